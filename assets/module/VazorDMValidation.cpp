/*
 * Checks an asset record and its provision, revaluation and annuity rows before they post, and
 * records what each change leaves to rebuild. installValidationHooks wires the dataset events and
 * field changes to the methods here. Posting the asset runs CheckMainBeforePost, whose checks
 * throw through failOn at the first failure, and then SetMainBuildFlags. SetMainBuildFlags
 * compares the record with the values stored before editing and sets plan rebuild dates,
 * entry-type rebuild flags and the family update flag. Detail rows set the same flags from their
 * own snapshots, and field handlers keep dependent fields in step during editing, guarded against
 * re-entry.
 */
#include "assets/module/VazorDM.h"

#include "assets/module/ModuleFields.h"

#include "assets/engine/AssetTexts.h"
#include "platform/core/Exception.h"
#include "platform/core/FloatFormat.h"
#include "platform/core/Format.h"
#include "shell/GlobalDM.h"

#include <QtCore/QScopeGuard>

#include <algorithm>
#include <initializer_list>

// Validation of the asset and of its details before they are posted, and the
// rebuild flags the change leaves for the save: which plan from which date,
// which entry types, whether the family must follow.

using namespace rz::fields;
namespace col = rz::col;

namespace {

using rz::DataSet;
using rz::DateTime;
using rz::Field;

// Returns the least of the dates given. Every caller passes a non-empty list, which std::min over
// an initializer list requires.
DateTime earliest(std::initializer_list<DateTime> dates)
{
    return std::min(dates);
}

/// Assigns a value even to a field the entry states made read-only.
void setFree(Field &field, const QVariant &value)
{
    // The read-only state is captured first so that it can be put back afterwards, whatever it
    // was.
    const bool readOnly = field.isReadOnly();
    field.setReadOnly(false);
    // The guard restores the read-only state even when setValue throws, so a failing change never
    // leaves a locked field unlocked.
    const auto restore = qScopeGuard([&field, readOnly] { field.setReadOnly(readOnly); });
    field.setValue(value);
}

// The pages and controls of the card that show the fields checked here.
const QString TsDescription = QStringLiteral("tsDescription");
const QString TsAnalytique = QStringLiteral("tsAnalytique");
const QString TsCession = QStringLiteral("tsCession");
const QString TsReval = QStringLiteral("tsReval");
const QString TsProvis = QStringLiteral("tsProvis");

// Each message's %s takes the date's words supplied by the caller, for example "d'acquisition" or
// "de cession".
const QString MsgNoYear = QStringLiteral(
    "L'exercice incluant la date %s n'existe pas - Veuillez composer une autre date ou créer l'exercice!");
const QString MsgClosedYear =
    QStringLiteral("L'exercice incluant la date %s est clos - Veuillez composer une autre date!");
const QString MsgNoJournal =
    QStringLiteral("Journal %s non trouvé, ou période non ouverte dans la comptabilité - Veuillez vérifier l'existence "
                   "du journal, de l'exercice et de la période dans la comptabilité");
const QString MsgClosedJournal = QStringLiteral("Journal ou exercice %s clos dans la comptabilité - Veuillez composer "
                                                "une autre date ou invalider la comptabilisation automatique!");

// The asset fields whose change makes the plans stale, by scope.
const QString BothPlansFields[] = {col::DateAcquisition,   col::ValeurHT,   col::DateMiseEnService,
                                   col::Id_TypeAnnee,      col::Id_Plafond, col::ValeurResiduelle,
                                   col::CalculRetrospectif};
const QString TaxPlanFields[] = {col::BaseFiscale, col::DureeVieFiscale, col::Id_RegleCalculFiscale};
const QString AccountingPlanFields[] = {col::BaseComptable, col::DureeVieComptable, col::Id_RegleCalculComptable};
const QString DisposalPlanFields[] = {col::DateCession, col::MontantCession, col::DotationComp};

// The asset fields whose change makes the entries of a type stale.
const QString AchatFields[] = {col::DateAcquisition, col::ValeurHT,     col::CompteRiza, col::CompteAchat,
                               col::MontantTVA,      col::ValHTInduite, col::TVAInduite};
const QString CessionFields[] = {
    col::DateCession,    col::MontantCession, col::CompteCession,   col::TVAReversee,     col::ValeurHT,
    col::CompteRiza,     col::Derogatoire,    col::DotationComp,    col::CompteProvision, col::CompteAmortissement,
    col::CompteDotation, col::CessionInduite, col::TVAReversInduite};
const QString DotationFields[] = {col::Derogatoire, col::CompteAmortissement, col::CompteDotation};
const QString EcartDotFields[] = {col::ExClosStockDotCpt, col::ExClosComputedDotCpt, col::ExClosStockDotFisc,
                                  col::ExClosComputedDotFisc, col::Derogatoire};
// The fields a composite shares with its components.
const QString FamilyFields[] = {
    col::DateCession,        col::DateMiseEnService, col::ValeurHT,       col::MontantTVA,  col::ValeurResiduelle,
    col::BaseTaxeProf,       col::BaseComptable,     col::BaseFiscale,    col::Derogatoire, col::Id_Nature,
    col::CalculRetrospectif, col::Id_TypeCession,    col::MontantCession, col::TVAReversee};
// SetMainBuildFlags compares these against each field's old value, not against the snapshot, to
// decide whether entries go to the accounting again.
const QString AnalyticFields[] = {col::Id_TypeAnalytique, col::Id_AnaModele, col::Id_AnaSection, col::DateAppAnalyt};

// The parts of an annuity, per plan, and the columns of the forced annuity.
const QString AccountingDotFields[] = {col::DotationComptable, col::DotCptAcquisition, col::DotCptValResid,
                                       col::DotCptReeval, col::DotCptProv};
const QString TaxDotFields[] = {col::DotationFiscale, col::DotFiscAcquisition, col::DotFiscValResid, col::DotFiscReeval,
                                col::DotFiscProv};
// These are the annuity parts of both plans plus FinEx, without the two totals; any change here
// makes the dotation entries stale, whoever posts the row.
const QString AnnuityPartFields[] = {col::DotCptAcquisition, col::DotCptValResid,     col::DotCptReeval,
                                     col::DotCptProv,        col::DotFiscAcquisition, col::DotFiscValResid,
                                     col::DotFiscReeval,     col::DotFiscProv,        col::FinEx};

// A hook on each of these flags calls GenererChange, which finds the entry type whose FfAGenerer
// pointer is that field.
const QString GenerateFields[] = {col::GenererAchat, col::GenererDotation, col::GenererCession,
                                  col::GenererReevaluation, col::GenererProvision};

// Collects the fields in array order, with N taken from the array's own size, so each list matches
// its name table one for one.
template <std::size_t N> QList<const Field *> fieldsOf(const DataSet &dataSet, const QString (&names)[N])
{
    QList<const Field *> fields;
    for (const QString &n : names)
        fields.append(dataSet.findField(n));
    return fields;
}

/// The same, found through the dataset's kept references (a path run at every row).
template <std::size_t N>
QList<const Field *> fieldsOf(const DataSet &dataSet, rz::FieldRefs &refs, const QString (&names)[N])
{
    QList<const Field *> fields;
    // The count is known from the array size, so the list is sized once before the lookups.
    fields.reserve(qsizetype(N));
    for (const QString &n : names)
        fields.append(refs.find(dataSet, n));
    return fields;
}

/// What differs between the provision and the revaluation rows.
struct DetailKind
{
    // The QString members are references, so each must bind a string that outlives the kind; both
    // kinds below bind namespace-scope strings.
    TEcrType et;
    const QString &dateField;
    const QString &keyField;
    const QString &generateField;
    const char *which;    // the date's words in the messages
    const char *noDate;   // the message of a missing date
    const char *noAmount; // the message of a missing amount
    const QString &page;
    const char *dateControl;
    const char *amountControl;
};

// Code picks between the two kinds by comparing the dataset's address with cldsProv, so any
// dataset other than cldsProv is treated as a revaluation.
const DetailKind ProvKind{etProvision,
                          col::DateProvision,
                          col::Id_Provision,
                          col::GenererProvision,
                          "de provision",
                          "Veuillez préciser la date de provision!",
                          "Veuillez préciser le montant de la provision!",
                          TsProvis,
                          "edProvDate",
                          "edProvMontant"};
const DetailKind RevalKind{etReval,
                           col::DateReval,
                           col::Id_Revalorisation,
                           col::GenererReevaluation,
                           "de réévaluation",
                           "Veuillez préciser la date de réévaluation!",
                           "Veuillez préciser le montant de la réévaluation!",
                           TsReval,
                           "edReevalDate",
                           "edReevalMontant"};

} // namespace

// ---------------------------------------------------------------- rebuild flags

void TVazor_DM::SetPlanBuildNeeded(TDotTypes plans, bool value, rz::DateTime date)
{
    // Only the plans named in plans are touched, and the rebuild date moves only within them.
    bool changed = false;
    for (TDotType type : {dtComptable, dtFiscale}) {
        if (!plans.contains(type))
            continue;
        // The comparison reads the flag before it is overwritten at the end of the step, so
        // changed records whether any named plan actually switched state.
        changed = changed || FbPlanBuildNeeded[type] != value;
        if (!value) {
            // A plan that waits for nothing waits from no date.
            FbPlanBuildBaseDate[type] = DateTime();
        } else if (!FbPlanBuildNeeded[type]) {
            // The first request for a plan sets its base date as given; a later request can only
            // move that date earlier.
            FbPlanBuildBaseDate[type] = date;
        } else {
            // A pending rebuild only widens: a stored 0 is the whole plan and stays.
            FbPlanBuildBaseDate[type] = std::min(FbPlanBuildBaseDate[type], date);
        }
        // The flag is written last because both branches above read its previous value.
        FbPlanBuildNeeded[type] = value;
    }
    // Fields are recomputed once per call, and only when a flag really switched.
    if (changed)
        cldsMain.recalculateFields(); // the gains' text waits for the rebuild
}

void TVazor_DM::setEcrBuildNeeded(TEcrType et, bool value)
{
    // Clearing a type's flag leaves FbCheckEcrStatesNeeded as it was; only setting a flag raises
    // it.
    FbEcrBuildNeeded[et] = value;
    if (value)
        FbCheckEcrStatesNeeded = true;
}

void TVazor_DM::SetAllEcrBuildNeeded(bool value)
{
    // Walks every entry type by its integer value from 0 to EcrTypeCount - 1, so the enum must be
    // dense from zero.
    for (int et = 0; et < rz::EcrTypeCount; ++et)
        setEcrBuildNeeded(TEcrType(et), value);
}

// ---------------------------------------------------------------- hooks

void TVazor_DM::installValidationHooks()
{
    // The asset's only pre-post hook runs every check and then sets the build flags, so a failed
    // check posts nothing and sets no flag.
    cldsMain.beforePost = [this](DataSet &) { cldsMainBeforePost(); };

    for (DataSet *details : {&cldsProv, &cldsReval}) {
        // Each lambda captures its own copy of et, so provisions and revaluations keep their types
        // apart even though they share the same handlers.
        const TEcrType et = details == &cldsProv ? etProvision : etReval;
        // Stores the row's values when editing begins; detailBeforePost later compares the edited
        // row with this snapshot.
        details->beforeEdit = [this](DataSet &d) { snapshotOf(d)->StoreValues(d); };
        // The entry state is checked with true on insert; detailAfterCancel checks it with false.
        details->beforeInsert = [this, et](DataSet &) { CheckEcrState(et, true); };
        details->beforePost = [this](DataSet &d) { detailBeforePost(d); };
        details->afterPost = [this](DataSet &d) { detailAfterPost(d); };
        details->beforeDelete = [this](DataSet &d) { detailBeforeDelete(d); };
        details->afterDelete = [this](DataSet &) { detailAfterDelete(); };
        details->afterCancel = [this, et](DataSet &) { detailAfterCancel(et); };
    }
    // The annuity snapshot is taken at edit time, just as for the detail rows, so
    // cldsAnnuiteBeforePost can tell which parts changed.
    cldsAnnuite.beforeEdit = [this](DataSet &d) { FcldsAnnuiteSFV->StoreValues(d); };
    cldsAnnuite.beforeInsert = [this](DataSet &) { cldsAnnuiteBeforeInsert(); };
    cldsAnnuite.beforePost = [this](DataSet &) { cldsAnnuiteBeforePost(); };
    cldsAnnuite.afterPost = [this](DataSet &) { AnnuiteAfterPost(); };
    cldsAnnuite.beforeDelete = [this](DataSet &) { cldsAnnuiteBeforeDelete(); };
    // A cancelled annuity edit clears the dotation build flag, as a cancelled detail row clears
    // its own type's flag.
    cldsAnnuite.afterCancel = [this](DataSet &) { detailAfterCancel(etDotation); };

    // A name missing from cldsMain is skipped without error, and each handler replaces any
    // onChange already set on the field.
    auto hook = [this](const QString &field, std::function<void(Field &)> handler) {
        if (Field *f = cldsMain.findField(field))
            f->onChange = std::move(handler);
    };
    for (TDotType dt : {dtComptable, dtFiscale}) {
        // The rows are indexed by dt, so the accounting row comes first and the tax row second,
        // matching the TDotType values used as indexes; each plan hooks its life, its years, its
        // months and its rule.
        const QString lives[2][4] = {
            {col::DureeVieComptable, col::DureeVieComptableAn, col::DureeVieComptableMois,
             col::Id_RegleCalculComptable},
            {col::DureeVieFiscale, col::DureeVieFiscaleAn, col::DureeVieFiscaleMois, col::Id_RegleCalculFiscale}};
        for (const QString &field : lives[dt])
            hook(field, [this, dt](Field &f) { SyncDuration(dt, f); });
    }
    hook(col::Id_TypeCession, [this](Field &) { IdTypeCessionChange(); });
    hook(col::DateAcquisition, [this](Field &) { DateAcquisitionChange(); });
    hook(col::SoumisTaxeProf, [this](Field &) { SoumisTaxeProfChange(); });
    hook(col::ValeurHT, [this](Field &) { ValeurHTChange(); });
    hook(col::Intitule, [this](Field &) { IntituleChange(); });
    hook(col::CompteRiza, [this](Field &) { CompteRizaChange(); });
    // The card shows the derogatory page only while the asset asks for it.
    hook(col::Derogatoire, [this](Field &) { NotifyOwnerOptions(); });
    // Every generate flag shares one handler, which works out the entry type from the field
    // itself.
    for (const QString &flag : GenerateFields)
        hook(flag, [this](Field &f) { GenererChange(f); });
    installAnalyticHooks();
}

TZEPHStoredFieldsValue *TVazor_DM::snapshotOf(const DataSet &details) const
{
    // Any dataset that is not one of the three details falls through to the asset's own snapshot.
    if (&details == &cldsProv)
        return FcldsProvSFV.get();
    if (&details == &cldsReval)
        return FcldsRevalSFV.get();
    if (&details == &cldsAnnuite)
        return FcldsAnnuiteSFV.get();
    return FcldsMainSFV.get();
}

bool TVazor_DM::InFamily() const
{
    // A composite asset and any type that AssetTexts counts as a component both belong to a
    // family.
    const int type = intOf(cldsMain.fieldByName(col::Id_TypeRiza));
    return type == rz::AssetTexts::CompositeAsset || rz::AssetTexts::isComponent(type);
}

bool TVazor_DM::HasDisposal() const
{
    // Only a disposal type above zero counts, so 0 and negative values both mean the asset has no
    // disposal.
    return intOf(cldsMain.fieldByName(col::Id_TypeCession)) > 0;
}

// ---------------------------------------------------------------- checks of the asset

void TVazor_DM::failOn(const QString &page, const QString &control, const QString &message, Field *field) const
{
    // The card's control gets focus before the exception is thrown, so the user lands on the field
    // in error.
    if (OwnedByCard())
        m_owner->focusControl(page, control);
    // failOn never returns: it throws a field error when a field is given and an EVazor_DM
    // otherwise.
    if (field)
        throw rz::fieldError(message, *field);
    throw EVazor_DM(message);
}

void TVazor_DM::cldsMainBeforePost()
{
    // Checks run before the stamp, so a failed check leaves DateModif untouched.
    CheckMainBeforePost();
    cldsMain.fieldByName(col::DateModif).setAsDateTime(m_stamps.now());
}

void TVazor_DM::CheckMainBeforePost()
{
    // The checks run in this order and the first failure throws, so a record with several faults
    // reports the earliest one; SetMainBuildFlags runs only after all of them have passed.
    CheckCode();
    CheckValeurHT();
    CheckDateAcquisition();
    CheckDateMiseEnService();
    CheckDerogatoire();
    CheckDateAppAnalyt();
    CheckAnaDateApp();
    CheckCession();
    CheckRevalDates();
    CheckProvDates();
    // What no asset can have is refused here too, not left to the card:
    // imports and recomputations post without one.
    CheckValeurResiduelle();
    CheckQuantite();
    CheckDureeVie(dtComptable);
    CheckDureeVie(dtFiscale);
    // The analytic module checks its own distribution against the date of
    // application when it offers that check; rz::AssetAnalytics has none.
    SetMainBuildFlags();
}

void TVazor_DM::CheckCode()
{
    Field &code = cldsMain.fieldByName(col::Code);
    // A code made only of spaces counts as empty.
    if (code.asString().trimmed().isEmpty())
        failOn(TsDescription, QStringLiteral("edCode"),
               QStringLiteral("Le code de l' immobilisation doit être renseigné!"), &code);
}

void TVazor_DM::CheckValeurHT()
{
    Field &value = cldsMain.fieldByName(col::ValeurHT);
    // A null amount and a zero amount are both refused; the message names TTC or HT according to
    // EditTTC.
    if (value.isNull() || value.asCurrency().isZero())
        failOn(TsDescription, QStringLiteral("edMontantHT"),
               rz::Format(QStringLiteral("Veuillez renseigner le montant %s"),
                          {m_globalData.EditTTC() ? QStringLiteral("TTC") : QStringLiteral("HT")}),
               &value);
}

void TVazor_DM::CheckExercice(Field &date, const QString &which, const QString &page, const QString &control)
{
    TExeState state = esNotOpen;
    DateTime begin, end, nextNotClosed;
    // A return of 0 from IsExerciceFound means no year holds the date, and the record fails before
    // the closed-year test is reached.
    if (m_globalData.IsExerciceFound(date.asDateTime(), state, begin, end, nextNotClosed) == 0)
        failOn(page, control, rz::Format(MsgNoYear, {which}), &date);
    // A split component takes its composite's dates, closed or not: they are checked on the composite.
    const bool inherited = intOf(cldsMain.fieldByName(col::Id_TypeRiza)) == rz::AssetTexts::SplitComponent;
    // A date left unchanged in a closed year passes, so an existing asset there can still be
    // posted; only moving a date into or within a closed year fails.
    if (state == esClosed && FieldOldValueChanged(date) && !inherited)
        failOn(page, control, rz::Format(MsgClosedYear, {which}), &date);
}

void TVazor_DM::CheckJournal(TEcrType et, Field &date, const QString &which, const QString &page,
                             const QString &control)
{
    bool found = false;
    TExeState yearState = esNotOpen;
    TExeState periodState = esNotOpen;
    DateTime exBegin, exEnd, exFirstNotClosed, periodBegin, periodEnd, periodFirstNotClosed;
    m_globalData.CheckTypeJourn(rz::EcrTypeId(et), date.asDateTime(), found, yearState, periodState, exBegin, exEnd,
                                exFirstNotClosed, periodBegin, periodEnd, periodFirstNotClosed);
    // The tests run in order: a missing journal first, then a closed year or period, then a period
    // never opened, which reuses the missing-journal message.
    if (!found)
        failOn(page, control, rz::Format(MsgNoJournal, {which}), &date);
    if (yearState == esClosed || periodState == esClosed)
        failOn(page, control, rz::Format(MsgClosedJournal, {which}), &date);
    if (periodState == esNotOpen)
        failOn(page, control, rz::Format(MsgNoJournal, {which}), &date);
}

void TVazor_DM::CheckDateAcquisition()
{
    const QString control = QStringLiteral("edDateAcqu");
    const QString which = QStringLiteral("d'acquisition");
    Field &date = cldsMain.fieldByName(col::DateAcquisition);
    if (!hasDate(date))
        failOn(TsDescription, control, QStringLiteral("Veuillez renseigner la date d'acquisition"), &date);
    CheckExercice(date, which, TsDescription, control);
    // The purchase journal is checked only when purchase entries are generated and the acquisition
    // date actually moved.
    if (flagOf(*FfAGenerer[etAchat]) && FieldOldValueChanged(date))
        CheckJournal(etAchat, date, which, TsDescription, control);
    // The order of the dates holds whether or not the entry is generated.
    const Field &disposal = cldsMain.fieldByName(col::DateCession);
    // A missing disposal date skips this test. For example, a disposal in month 3 with an
    // acquisition in month 5 of the same year fails.
    if (hasDate(disposal) && disposal.asDateTime() < date.asDateTime())
        failOn(TsDescription, control,
               QStringLiteral("La date d'acquisition ne peut être postérieure à la date de cession - Veuillez composer "
                              "une autre date!"),
               &date);
}

void TVazor_DM::CheckDateMiseEnService()
{
    const QString control = QStringLiteral("edDateMES");
    Field &date = cldsMain.fieldByName(col::DateMiseEnService);
    if (!hasDate(date))
        failOn(TsDescription, control, QStringLiteral("Veuillez renseigner la date de mise en service"), &date);
    // The date of service has its year checked but, unlike acquisition and disposal, no journal
    // check.
    CheckExercice(date, QStringLiteral("de mise en service"), TsDescription, control);
    const Field &disposal = cldsMain.fieldByName(col::DateCession);
    if (hasDate(disposal) && disposal.asDateTime() < date.asDateTime())
        failOn(TsDescription, control,
               QStringLiteral("La date la date de mise en service ne peut être postérieure à la date de cession - "
                              "Veuillez composer une autre date!"),
               &date);
}

void TVazor_DM::CheckValeurResiduelle()
{
    Field &residual = cldsMain.fieldByName(col::ValeurResiduelle);
    // The residual value is deducted from the accounting base (the value
    // itself for an asset without one): it lies between 0 and that base.
    const Field &accountingBase = cldsMain.fieldByName(col::BaseComptable);
    // A null accounting base falls back to ValeurHT, so the bound is always an amount.
    const rz::Currency base =
        accountingBase.isNull() ? cldsMain.fieldByName(col::ValeurHT).asCurrency() : accountingBase.asCurrency();
    const rz::Currency value = currencyOf(residual);
    // The bounds are ordered around zero, so a negative base also works. With base 1000 the
    // residual must lie in 0..1000; with base -200 it must lie in -200..0.
    if (value < std::min(base, rz::Currency()) || value > std::max(base, rz::Currency()))
        failOn(TsDescription, QStringLiteral("edValResid"),
               rz::Format(QStringLiteral("La valeur résiduelle doit être comprise entre 0 et %s, base amortissable de "
                                         "l'immobilisation"),
                          {rz::FormatFloat(m_globalData.MtMaskFormat(), base)}),
               &residual);
}

void TVazor_DM::CheckQuantite()
{
    Field &quantity = cldsMain.fieldByName(col::Quantite);
    if (quantity.isNull() || quantity.asInteger() < 1)
        failOn(TsDescription, QStringLiteral("edQuantite"), QStringLiteral("La quantité doit être au moins égale à 1"),
               &quantity);
}

void TVazor_DM::CheckDureeVie(TDotType dt)
{
    constexpr int MaximumLife = 1200; // months: a hundred years
    const char *const which[2] = {"comptable", "fiscale"};
    const char *const control[2] = {"edDureeVieComptableAn", "edDureeVieFiscaleAn"};
    Field &life = *FfMainDureeVie[dt];
    // A null life reads as 0 months, which only a plan without a rule accepts.
    const qint64 months = life.isNull() ? 0 : life.asInteger();
    const int rule = intOf(*FfMainRegleCalcul[dt]);
    // Without a rule the plan has no life: 0 stands for none.
    if (months < (rule == 0 ? 0 : 1) || months > MaximumLife)
        failOn(TsDescription, name(control[dt]),
               rz::Format(QStringLiteral("La durée de vie %s doit être comprise entre 1 et %d mois"),
                          {name(which[dt]), MaximumLife}),
               &life);
    // The rule's minimum is tested after the range. For example, 24 months under a rule whose
    // minimum is 36 passes the first test and fails here.
    const int minimum = RuleMinimumLife(rule);
    if (months < minimum)
        failOn(TsDescription, name(control[dt]),
               rz::Format(QStringLiteral("La durée de vie %s ne peut être inférieure à %d mois, durée minimale de la "
                                         "règle de calcul '%s'"),
                          {name(which[dt]), minimum, GetRuleLabel(rule)}),
               &life);
}

void TVazor_DM::CheckDerogatoire()
{
    Field &derogatoire = cldsMain.fieldByName(col::Derogatoire);
    if (!flagOf(derogatoire))
        return;
    const struct
    {
        TDotType dt;
        const char *message;
    } rules[] = {
        {dtComptable, "La règle de calcul comptable '%s' n'autorise pas l'amortissement dérogatoire"},
        {dtFiscale, "La règle de calcul fiscale '%s' n'autorise pas l'amortissement dérogatoire"},
    };
    // The accounting rule is checked first, so when both rules forbid the derogatory plan the
    // message names the accounting one.
    for (const auto &rule : rules) {
        const int id = intOf(*FfMainRegleCalcul[rule.dt]);
        if (IsDerogatoryForbidden(id))
            failOn(TsDescription, QStringLiteral("edDerogatoire"), rz::Format(name(rule.message), {GetRuleLabel(id)}),
                   &derogatoire);
    }
}

void TVazor_DM::CheckDateAppAnalyt()
{
    // Without the analytic module an asset needs no date of application.
    if (!FAnaModule)
        return;
    Field &date = cldsMain.fieldByName(col::DateAppAnalyt);
    if (!hasDate(date))
        failOn(TsAnalytique, QStringLiteral("edDateAppAnalyt"),
               QStringLiteral("Veuillez renseigner la date de mise en application de l'analytique"), &date);
}

void TVazor_DM::CheckAnaDateApp()
{
    // Without the accounting's consent an asset that had no distribution
    // keeps its date of application on its acquisition.
    if (!FAnaModule || m_globalData.AnalytAllowed())
        return;
    const Field &type = cldsMain.fieldByName(col::Id_TypeAnalytique);
    // Only an asset whose old analytic type was absent or 0 is held to its acquisition date.
    if (type.oldValue().isValid() && type.oldValue().toLongLong() != 0)
        return;
    Field &date = cldsMain.fieldByName(col::DateAppAnalyt);
    const Field &acquisition = cldsMain.fieldByName(col::DateAcquisition);
    // A date equal to the acquisition, or one not changed since the old value, is accepted as it
    // stands.
    if (date.value() == acquisition.value() || !FieldOldValueChanged(date))
        return;
    // An invalid old value yields a default DateTime, so the max picks the acquisition. Otherwise
    // the later of the old date and the acquisition is taken.
    const DateTime previous = date.oldValue().isValid() ? date.oldValue().value<DateTime>() : DateTime();
    const DateTime acquired = dateOf(acquisition);
    date.setAsDateTime(std::max(previous, acquired));
    // The date is reset before the throw, so the record still in edit already shows the allowed
    // value when the card regains focus.
    failOn(TsAnalytique, QStringLiteral("edDateAppAnalyt"), AnalyticRefusedMessage(), &date);
}

void TVazor_DM::CheckCession()
{
    const int type = intOf(cldsMain.fieldByName(col::Id_TypeCession));
    // The remaining checks apply only while a disposal type is set.
    if (type <= 0)
        return;
    const QString dateControl = QStringLiteral("edDateCession");
    const QString which = QStringLiteral("de cession");
    Field &date = cldsMain.fieldByName(col::DateCession);
    if (!hasDate(date))
        failOn(TsCession, dateControl, QStringLiteral("Veuillez préciser la date de cession!"), &date);
    CheckExercice(date, which, TsCession, dateControl);
    const bool generated = flagOf(*FfAGenerer[etCession]);
    // As for the acquisition, the disposal journal is consulted only when disposal entries are
    // generated and the date moved.
    if (generated && FieldOldValueChanged(date))
        CheckJournal(etCession, date, which, TsCession, dateControl);
    // The order of the dates holds whether or not the entry is generated.
    const DateTime disposal = date.asDateTime();
    if (disposal < cldsMain.fieldByName(col::DateAcquisition).asDateTime() ||
        disposal < cldsMain.fieldByName(col::DateMiseEnService).asDateTime())
        failOn(TsCession, dateControl,
               QStringLiteral("La date de cession ne peut être antérieure, ni à la date d'acquisition, ni à la date de "
                              "mise en service - Veuillez composer une autre date!"),
               &date);
    // The price and account tests below apply to disposal type 301 alone; every other type stops
    // here after the date checks.
    if (type != 301)
        return;
    Field &price = cldsMain.fieldByName(col::MontantCession);
    if (price.isNull() || price.asCurrency().isZero())
        failOn(TsCession, QStringLiteral("edPrixCession"),
               QStringLiteral("Veuillez préciser le montant de la cession!"), &price);
    Field &account = cldsMain.fieldByName(col::CompteCession);
    // The disposal account is required only when disposal entries are generated; the price is
    // required either way.
    if (generated && account.asString().trimmed().isEmpty())
        failOn(TsCession, QStringLiteral("edCptCession"), QStringLiteral("Veuillez préciser le compte de cession!"),
               &account);
}

void TVazor_DM::CheckDetailDates(const DataSet &details, const QString &page, const QString &before,
                                 const QString &after)
{
    // An inactive or empty detail set, whose DateMin is invalid, passes. The rows are then judged
    // by their earliest and latest dates rather than one by one.
    if (!details.isActive())
        return;
    const QVariant first = DateMin(details);
    if (!first.isValid())
        return;
    // Rows must start no earlier than the later of acquisition and service. With acquisition in
    // month 2 and service in month 4, a row in month 3 fails.
    const DateTime start = std::max(cldsMain.fieldByName(col::DateAcquisition).asDateTime(),
                                    cldsMain.fieldByName(col::DateMiseEnService).asDateTime());
    if (first.value<DateTime>() < start)
        failOn(page, QString(), before, nullptr);
    if (!HasDisposal())
        return;
    const QVariant last = DateMax(details);
    if (last.value<DateTime>() > cldsMain.fieldByName(col::DateCession).asDateTime())
        failOn(page, QString(), after, nullptr);
}

void TVazor_DM::CheckProvDates()
{
    CheckDetailDates(cldsProv, TsProvis,
                     QStringLiteral("Une provision au moins a une date antérieure à la date d'acquisition ou de mise "
                                    "en service"),
                     QStringLiteral("Une provision au moins a une date postérieure à la date de cession"));
}

void TVazor_DM::CheckRevalDates()
{
    CheckDetailDates(cldsReval, TsReval,
                     QStringLiteral("Une réévaluation au moins a une date antérieure à la date d'acquisition ou de "
                                    "mise en service"),
                     QStringLiteral("Une réévaluation au moins a une date postérieure à la date de cession"));
}

// ---------------------------------------------------------------- flags of the asset

void TVazor_DM::SetMainBuildFlags()
{
    // The snapshot taken when editing began is what every changed test below compares with.
    const TZEPHStoredFieldsValue &before = *FcldsMainSFV;
    auto f = [this](const QString &field) -> Field & { return cldsMain.fieldByName(field); };
    auto changed = [this, &before](const auto &names) {
        return before.AtLeastOneFieldsValueChanged(fieldsOf(cldsMain, names));
    };
    auto changedOne = [&before, &f](const QString &field) { return before.FieldValueChanged(f(field)); };
    auto stored = [&before, &f](const QString &field) { return before.getAsDateTime(f(field)); };

    // Plans.
    const DateTime acquisition = f(col::DateAcquisition).asDateTime();
    const DateTime service = f(col::DateMiseEnService).asDateTime();
    // The stored dates are included so that moving a date later still rebuilds from where the plan
    // began. For example, acquisition moved from month 6 to month 9 with service in month 7
    // rebuilds from month 6.
    const DateTime fromStart =
        earliest({acquisition, service, stored(col::DateAcquisition), stored(col::DateMiseEnService)});
    // A new asset has no snapshot worth comparing, so both plans are built from the earlier of its
    // two dates.
    if (cldsMain.state() == rz::DataSetState::Insert) {
        SetPlanBuildNeeded({dtComptable, dtFiscale}, true, std::min(acquisition, service));
    } else if (changed(BothPlansFields)) {
        SetPlanBuildNeeded({dtComptable, dtFiscale}, true, fromStart);
    } else {
        if (changed(TaxPlanFields))
            SetPlanBuildNeeded({dtFiscale}, true, fromStart);
        if (changed(AccountingPlanFields))
            SetPlanBuildNeeded({dtComptable}, true, fromStart);
        // This disposal test sits in the else branch because a rebuild from fromStart already
        // covers any disposal date; on its own, the rebuild starts at the earlier of the new and
        // stored disposal dates.
        if (changed(DisposalPlanFields))
            SetPlanBuildNeeded({dtComptable, dtFiscale}, true,
                               std::min(f(col::DateCession).asDateTime(), stored(col::DateCession)));
    }

    // Entries.
    if (changed(AchatFields))
        setEcrBuildNeeded(etAchat, true);
    // With a disposal, any disposal field stales the disposal entries. Without one, only a change
    // of the disposal type does, which covers a disposal being removed.
    if (HasDisposal() ? changed(CessionFields) : changedOne(col::Id_TypeCession))
        setEcrBuildNeeded(etCession, true);
    if (changed(DotationFields))
        setEcrBuildNeeded(etDotation, true);
    // The provision account feeds both the provision and the revaluation entries.
    if (changedOne(col::CompteProvision)) {
        setEcrBuildNeeded(etProvision, true);
        setEcrBuildNeeded(etReval, true);
    }
    // A change of nature stales every entry type at once.
    if (changedOne(col::Id_Nature))
        SetAllEcrBuildNeeded(true);
    if (changed(EcartDotFields))
        setEcrBuildNeeded(etEcartDot, true);

    // The family follows the fields it shares.
    if (!InWriteBack() && InFamily() && changed(FamilyFields))
        FbUpdateComponentsNeeded = true;

    // These two tests compare with each field's old value, not with the snapshot, before the
    // induced amounts are recomputed.
    if (FieldOldValueChanged(f(col::ValeurHT)) || FieldOldValueChanged(f(col::MontantTVA)))
        UpdateInducedAmounts();

    // A new analytic setting sends the entries from its date to the accounting again.
    if (FAnaModule && (AtLeastOneFieldOldValueChanged(fieldsOf(cldsMain, AnalyticFields)) || AnaDataModified())) {
        // The analytic stamp is set, then every entry type is marked for transfer from the date of
        // application.
        f(col::DateModifAnalyt).setAsDateTime(m_stamps.now());
        const DateTime from = f(col::DateAppAnalyt).asDateTime();
        for (int et = 0; et < rz::EcrTypeCount; ++et)
            MarkEcrsToTransfer(TEcrType(et), from);
    }
}

// ---------------------------------------------------------------- provisions and revaluations

void TVazor_DM::CheckDetail(DataSet &details)
{
    // The provision kind is chosen only for cldsProv; every other set is checked as a revaluation.
    const DetailKind &kind = &details == &cldsProv ? ProvKind : RevalKind;
    const QString dateControl = name(kind.dateControl);
    const QString which = name(kind.which);
    Field &date = details.fieldByName(kind.dateField);
    if (!hasDate(date))
        failOn(kind.page, dateControl, name(kind.noDate), &date);
    CheckExercice(date, which, kind.page, dateControl);
    // The generate flag is read from the asset, not from the row, and the journal is consulted
    // only when the row's date moved.
    if (flagOf(cldsMain.fieldByName(kind.generateField)) && FieldOldValueChanged(date))
        CheckJournal(kind.et, date, which, kind.page, dateControl);
    Field &amount = details.fieldByName(col::Montant);
    if (amount.isNull() || amount.asCurrency().isZero())
        failOn(kind.page, name(kind.amountControl), name(kind.noAmount), &amount);
}

void TVazor_DM::detailBeforePost(DataSet &details)
{
    CheckDetail(details);
    const DetailKind &kind = &details == &cldsProv ? ProvKind : RevalKind;
    // The stamp is written after the checks, so a rejected row keeps its old DateModif.
    details.fieldByName(col::DateModif).setAsDateTime(m_stamps.now());

    const TZEPHStoredFieldsValue &before = *snapshotOf(details);
    const Field &date = details.fieldByName(kind.dateField);
    const Field &amount = details.fieldByName(col::Montant);
    // An inserted row rebuilds both plans from its own date; an edited row rebuilds from the
    // earlier of its new and stored dates, so moving it later still clears its old effect.
    if (details.state() == rz::DataSetState::Insert)
        SetPlanBuildNeeded({dtComptable, dtFiscale}, true, date.asDateTime());
    else if (before.AtLeastOneFieldsValueChanged({&date, &amount}))
        SetPlanBuildNeeded({dtComptable, dtFiscale}, true, std::min(date.asDateTime(), before.getAsDateTime(date)));

    // The induced amount joins the test for entries, though not for plans, so a family-driven
    // change still regenerates the entries of this type.
    if (before.AtLeastOneFieldsValueChanged({&date, &amount, &details.fieldByName(col::MontantInduit)})) {
        setEcrBuildNeeded(kind.et, true);
        if (HasDisposal())
            setEcrBuildNeeded(etCession, true);
        if (InFamily() && !InWriteBack())
            FbUpdateComponentsNeeded = true;
    }
}

void TVazor_DM::detailAfterPost(DataSet &details)
{
    const DetailKind &kind = &details == &cldsProv ? ProvKind : RevalKind;
    // Entries are rebuilt for this row's key only, and only when something flagged its type since
    // editing began.
    if (getEcrBuildNeeded(kind.et))
        BuildEcrsOfType(kind.et, &details.fieldByName(kind.keyField), false);
    // The dates of all the rows are checked again after the post, so a row that breaks the order
    // throws even though it has been posted.
    if (kind.et == etProvision)
        CheckProvDates();
    else
        CheckRevalDates();
}

void TVazor_DM::detailBeforeDelete(DataSet &details)
{
    const DetailKind &kind = &details == &cldsProv ? ProvKind : RevalKind;
    // A row the family induces goes with the family, not from here.
    if (!InWriteBack() && (details.fieldByName(col::Montant).isReadOnly() ||
                           !details.fieldByName(col::MontantInduit).asCurrency().isZero()))
        throw rz::Abort();
    // The row's entries are built with true, as for a deleted annuity, before the row goes, and
    // both plans are then rebuilt from the row's date.
    BuildEcrsOfType(kind.et, &details.fieldByName(kind.keyField), true);
    SetPlanBuildNeeded({dtComptable, dtFiscale}, true, details.fieldByName(kind.dateField).asDateTime());
    setEcrBuildNeeded(etDotation, true);
}

void TVazor_DM::detailAfterDelete()
{
    if (InFamily() && !InWriteBack())
        FbUpdateComponentsNeeded = true;
}

void TVazor_DM::detailAfterCancel(TEcrType et)
{
    // Both the state check and the flag clear use the type bound when the hooks were installed, so
    // a cancel never touches another type.
    CheckEcrState(et, false);
    setEcrBuildNeeded(et, false);
}

bool TVazor_DM::canDeleteDetail(const DataSet &details) const
{
    // An inactive, read-only or empty set, or a locked amount, offers no delete.
    if (!details.isActive() || details.isReadOnly() || details.isEmpty())
        return false;
    const Field &amount = details.fieldByName(col::Montant);
    if (amount.isReadOnly())
        return false;
    const rz::Currency induced = details.fieldByName(col::MontantInduit).asCurrency();
    // In browse mode a row with no induced part can simply be deleted.
    if (details.state() == rz::DataSetState::Browse && induced.isZero())
        return true;
    // Otherwise a delete means going back to the induced amount, which is possible only when the
    // row differs from it. For example, induced 500 and amount 800 returns true, while amount 500
    // returns false.
    return amount.asCurrency() != induced;
}

void TVazor_DM::deleteDetail(DataSet &details)
{
    const rz::Currency induced = details.fieldByName(col::MontantInduit).asCurrency();
    // A row with no induced part is deleted outright.
    if (induced.isZero()) {
        details.deleteRecord();
        return;
    }
    Field &amount = details.fieldByName(col::Montant);
    // A row already at its induced amount is left as it is.
    if (amount.asCurrency() == induced)
        return;
    // The row is put in edit and set to the induced amount but not posted; the post, and its
    // checks, are left to the caller.
    details.edit();
    amount.setAsCurrency(induced);
}

// ---------------------------------------------------------------- annuities

void TVazor_DM::cldsAnnuiteBeforeInsert()
{
    // Annuities come from the plan computation and the family's write-back only.
    if (!FbPlansIsInBuild && !InWriteBack())
        throw rz::Abort();
}

void TVazor_DM::cldsAnnuiteBeforePost()
{
    // The forced annuity is checked before anything is stamped or flagged, so a refusal leaves the
    // row as it was.
    CheckAnnuiteForcedDot();
    m_annuityFields.in(cldsAnnuite, col::DateModif).setAsDateTime(m_stamps.now());
    const TZEPHStoredFieldsValue &before = *FcldsAnnuiteSFV;
    // A manual edit rebuilds the changed plan from the year's start; edits made by the plan build
    // or by the family write-back must not request a rebuild of their own.
    if (!FbPlansIsInBuild && !InWriteBack()) {
        const DateTime start = cldsAnnuite.fieldByName(col::DebutEx).asDateTime();
        if (before.AtLeastOneFieldsValueChanged(fieldsOf(cldsAnnuite, m_annuityFields, AccountingDotFields)))
            SetPlanBuildNeeded({dtComptable}, true, start);
        if (before.AtLeastOneFieldsValueChanged(fieldsOf(cldsAnnuite, m_annuityFields, TaxDotFields)))
            SetPlanBuildNeeded({dtFiscale}, true, start);
    }
    // The dotation entries follow any change of part, whoever made it, and the disposal entries
    // follow too when there is a disposal.
    if (before.AtLeastOneFieldsValueChanged(fieldsOf(cldsAnnuite, m_annuityFields, AnnuityPartFields))) {
        setEcrBuildNeeded(etDotation, true);
        if (HasDisposal())
            setEcrBuildNeeded(etCession, true);
    }
}

void TVazor_DM::cldsAnnuiteBeforeDelete()
{
    // The annuity's entries are built with true before the row is removed.
    BuildEcrsOfType(etDotation, &cldsAnnuite.fieldByName(col::Id_Annuite), true);
}

// ---------------------------------------------------------------- field handlers

void TVazor_DM::SyncDuration(TDotType dt, const Field &changed)
{
    const QString split[2][2] = {{col::DureeVieComptableAn, col::DureeVieComptableMois},
                                 {col::DureeVieFiscaleAn, col::DureeVieFiscaleMois}};
    // The split fields are looked up with findField, so a missing one arrives as null and
    // SyncDurationFields then does nothing.
    SyncDurationFields(FfMainDureeVie[dt], cldsMain.findField(split[dt][0]), cldsMain.findField(split[dt][1]),
                       FfMainRegleCalcul[dt], changed);
}

void TVazor_DM::SyncDurationFields(Field *life, Field *years, Field *months, Field *rule, const Field &changed)
{
    // Setting the fields below fires their onChange hooks, which call back here; this flag turns
    // those nested calls into no-ops.
    if (FbDurationChange)
        return;
    // If any field is missing, or the life or one of its parts is read-only, nothing is synced.
    if (!life || !years || !months || !rule || life->isReadOnly() || years->isReadOnly() || months->isReadOnly())
        return;
    FbDurationChange = true;
    // The guard clears the flag on every exit, so an exception cannot leave later syncs blocked.
    const auto done = qScopeGuard([this] { FbDurationChange = false; });

    const int minimum = RuleMinimumLife(intOf(*rule));
    auto split12 = [years, months](int total) {
        years->setAsInteger(total / 12);
        months->setAsInteger(total % 12);
    };
    // A new rule raises the life to the rule's minimum, and a rule of 0 sets it to that minimum
    // outright. For example, minimum 60 and life 36 give life 60, that is 5 years and 0 months.
    if (&changed == rule) {
        if (intOf(*life) < minimum || intOf(*rule) == 0)
            life->setAsInteger(minimum);
        split12(intOf(*life));
    } else if (&changed == life) {
        // Only the parts are written here. Life 30 under minimum 36 shows 3 years and 0 months
        // while the life field keeps 30.
        split12(std::max(intOf(*life), minimum));
    } else {
        // The parts are totalled, raised to the minimum and then normalised. For example, 2 years
        // and 18 months give 42, shown as 3 years and 6 months.
        life->setAsInteger(std::max(intOf(*years) * 12 + intOf(*months), minimum));
        split12(intOf(*life));
    }
}

void TVazor_DM::ReleaseFieldLocks()
{
    // The handlers lock these fields for the asset being edited; the next
    // asset must not inherit the lock.
    for (const QString &field :
         {col::DateCession, col::MontantCession, col::TVAReversee, col::CompteCession, col::BaseTaxeProf})
        if (Field *f = m_mainFields.find(cldsMain, field))
            f->setReadOnly(false);
}

void TVazor_DM::IdTypeCessionChange()
{
    // The fields move together: their entry state is computed once they settle.
    const bool inhibited = FbInhibCheckEcrState;
    // The previous value is saved and restored rather than cleared, so a nested call leaves an
    // outer inhibition in place.
    FbInhibCheckEcrState = true;
    const auto restore = qScopeGuard([this, inhibited] { FbInhibCheckEcrState = inhibited; });

    auto f = [this](const QString &field) -> Field & { return cldsMain.fieldByName(field); };
    // All four fields are unlocked first; each branch below then locks only what its type
    // excludes.
    const QString writable[] = {col::DateCession, col::MontantCession, col::TVAReversee, col::CompteCession};
    for (const QString &field : writable)
        f(field).setReadOnly(false);
    const int type = intOf(f(col::Id_TypeCession));
    // With no disposal type, the date, the price, the VAT, the account and both induced amounts
    // are cleared through setFree, and the four editable fields are locked.
    if (type == 0) {
        for (const QString &field : {col::DateCession, col::MontantCession, col::TVAReversee, col::CompteCession,
                                     col::CessionInduite, col::TVAReversInduite})
            setFree(f(field), QVariant());
        for (const QString &field : writable)
            f(field).setReadOnly(true);
    } else if (type != 301) {
        // Only a sale has a price, VAT repaid and a disposal account.
        for (const QString &field :
             {col::MontantCession, col::TVAReversee, col::CompteCession, col::CessionInduite, col::TVAReversInduite})
            setFree(f(field), QVariant());
        for (const QString &field : {col::MontantCession, col::TVAReversee, col::CompteCession})
            f(field).setReadOnly(true);
    }
    // The owner is told once, after every field has settled; type 301 leaves all four fields open.
    NotifyOwnerOptions();
}

void TVazor_DM::DateAcquisitionChange()
{
    // Imports and recomputations keep their own dates: the dates follow only while a card owns the
    // data.
    if (!OwnedByCard())
        return;
    Field &acquisition = cldsMain.fieldByName(col::DateAcquisition);
    // The date of service lies in the acquisition's locked fields while the
    // acquisition sits in a closed year: moving the acquisition moves it too.
    setFree(cldsMain.fieldByName(col::DateMiseEnService), acquisition.value());
    if (Field *analytic = cldsMain.findField(col::DateAppAnalyt)) {
        // A date of application the user set apart from the acquisition stays.
        const bool ownDate = !analytic->isNull() && analytic->oldValue() != acquisition.oldValue();
        // The date of application follows only when it is null or was equal to the acquisition's
        // old value.
        if (!ownDate)
            analytic->setValue(acquisition.value());
    }
    // The check is made with true only for a new asset.
    CheckEcrState(etAchat, cldsMain.state() == rz::DataSetState::Insert);
}

void TVazor_DM::SoumisTaxeProfChange()
{
    Field &base = cldsMain.fieldByName(col::BaseTaxeProf);
    const bool subject = flagOf(cldsMain.fieldByName(col::SoumisTaxeProf));
    // Being subject copies ValeurHT into the base; not being subject clears it, through setFree in
    // case the base is locked.
    setFree(base, subject ? cldsMain.fieldByName(col::ValeurHT).value() : QVariant());
    // The base is locked when the asset is not subject, except during write-back, where the family
    // must still be able to set it.
    base.setReadOnly(!subject && !InWriteBack());
    NotifyOwnerOptions();
}

void TVazor_DM::ValeurHTChange()
{
    // Only a card drives the bases from the amount; other writers set them themselves.
    if (OwnedByCard())
        BasesFollowAmount(cldsMain);
}

void TVazor_DM::BasesFollowAmount(DataSet &record)
{
    // Both bases take the amount as it is, including null, overwriting any value entered apart.
    const QVariant value = record.fieldByName(col::ValeurHT).value();
    record.fieldByName(col::BaseComptable).setValue(value);
    record.fieldByName(col::BaseFiscale).setValue(value);
    // The professional tax base follows only when the asset is subject to it, through setFree
    // because it may be locked.
    if (flagOf(record.fieldByName(col::SoumisTaxeProf)))
        setFree(record.fieldByName(col::BaseTaxeProf), value);
}

void TVazor_DM::IntituleChange()
{
    if (intOf(cldsMain.fieldByName(col::Id_TypeRiza)) != rz::AssetTexts::CompositeAsset)
        return;
    // Only a composite rebuilds the text its components show, from its code and its title.
    FsComponentDescript = rz::AssetTexts::ComponentDescript(cldsMain.fieldByName(col::Code).asString(),
                                                            cldsMain.fieldByName(col::Intitule).asString());
    cldsMain.recalculateFields(); // the components' descriptions name their composite
}

void TVazor_DM::CompteRizaChange()
{
    // Only a composite keeps its asset account in FsMainCptRiza; other types leave the value as it
    // was.
    if (intOf(cldsMain.fieldByName(col::Id_TypeRiza)) == rz::AssetTexts::CompositeAsset)
        FsMainCptRiza = cldsMain.fieldByName(col::CompteRiza).asString();
}

void TVazor_DM::GenererChange(const Field &flag)
{
    // Every type whose flag is this field is marked for transfer from the first year not closed.
    for (int et = 0; et < rz::EcrTypeCount; ++et)
        if (FfAGenerer[et] == &flag)
            MarkEcrsToTransfer(TEcrType(et), FirstNotClosedEx());
}
