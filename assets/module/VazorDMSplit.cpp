/*
 * Builds and drives the working data of the split dialog: one in-memory dataset of component rows
 * and a one-row dataset holding the composite asset's split settings and running totals.
 * MdEclComponentsLoad fills both from the family records in cldsMain. Each user post on a
 * component row then takes the row's old amounts, kept in a snapshot at edit time, out of
 * m_eclTotals, adds its new ones, and writes the totals back onto the composite row. CheckSplit
 * refuses bad codes, labels and shares and asks about totals that differ from the asset.
 * SplitComposite then writes the composite row and the changed components into cldsMain and
 * rebuilds their plans, while UnSplitComposite deletes the split components and turns the asset
 * back into a simple one. FbEclComponentsLoading is raised during loads so that the handlers
 * neither mark rows Modified nor subtract old amounts.
 */
#include "assets/engine/AssetTexts.h"
#include "assets/module/DetailControlsHeld.h"
#include "assets/module/ModuleFields.h"
#include "assets/module/SavedFlags.h"
#include "assets/module/VazorDM.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/core/MessageBox.h"
#include "shell/GlobalDM.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QScopedValueRollback>

#include <algorithm>
#include <utility>

// Splitting an asset into components and undoing a split: the working rows
// of the split dialog, their totals, their checks, and the split applied to
// the family's datasets, which the one save of the family writes.

using rz::Currency;
using rz::DataSet;
using rz::DateTime;
using rz::Field;
using rz::FieldKind;
using rz::FieldType;
using namespace rz::fields;
namespace col = rz::col;

namespace {

/// A field of the working component rows: its name, type and size, and
/// whether a new row takes it from the asset being split (group 1).
struct WorkingField
{
    // UTF-8 name, converted with QString::fromUtf8 and looked up by that name both in the working
    // dataset and in cldsMain; a name cldsMain lacks is skipped when copying either way.
    const char *Name;
    FieldType Type;
    // Length of the string fields; 0 for every non-string type in the table.
    int Size;
    // Only fields with this set are copied from the asset by MdEclComponentsInitRecord; the others
    // keep their default, or get a remainder or a fixed value there.
    bool FromAsset;
};

// The asset fields a component row carries, named as in IM_Biens.
const WorkingField ComponentFields[] = {
    {"Id_Bien", FieldType::Integer, 0, false},
    {"Code", FieldType::String, 20, false},
    {"Intitulé", FieldType::String, 80, false},
    {"CodeBarre", FieldType::String, 13, true},
    {"Id_Regroupement_1", FieldType::Integer, 0, true},
    {"Id_Regroupement_2", FieldType::Integer, 0, true},
    {"Id_Regroupement_3", FieldType::Integer, 0, true},
    {"Id_Nature", FieldType::Integer, 0, true},
    {"DateAcquisition", FieldType::DateTime, 0, true},
    {"DateMiseEnService", FieldType::DateTime, 0, true},
    {"Id_TypeAnnée", FieldType::Integer, 0, true},
    {"ValeurHT", FieldType::Currency, 0, false},
    {"MontantTVA", FieldType::Currency, 0, false},
    {"ValeurRésiduelle", FieldType::Currency, 0, false},
    {"Id_Plafond", FieldType::Integer, 0, false},
    {"DuréeVieComptable", FieldType::Integer, 0, true},
    {"DuréeVieComptableAn", FieldType::Integer, 0, true},
    {"DuréeVieComptableMois", FieldType::Integer, 0, true},
    {"DuréeVieFiscale", FieldType::Integer, 0, true},
    {"DuréeVieFiscaleAn", FieldType::Integer, 0, true},
    {"DuréeVieFiscaleMois", FieldType::Integer, 0, true},
    {"BaseComptable", FieldType::Currency, 0, false},
    {"Id_RègleCalculComptable", FieldType::Integer, 0, true},
    {"BaseFiscale", FieldType::Currency, 0, false},
    {"Id_RègleCalculFiscale", FieldType::Integer, 0, true},
    {"Dérogatoire", FieldType::Boolean, 0, true},
    {"CompteRiza", FieldType::String, 20, true},
    {"CompteAmortissement", FieldType::String, 20, true},
    {"CompteDotation", FieldType::String, 20, true},
    {"CompteAchat", FieldType::String, 20, true},
    {"CompteProvision", FieldType::String, 20, true},
    {"GénérerAchat", FieldType::Boolean, 0, false},
    {"GénérerDotation", FieldType::Boolean, 0, true},
    {"GénérerCession", FieldType::Boolean, 0, true},
    {"GénérerRéévaluation", FieldType::Boolean, 0, true},
    {"GénérerProvision", FieldType::Boolean, 0, true},
    {"SoumisTaxeProf", FieldType::Boolean, 0, true},
    {"BaseTaxeProf", FieldType::Currency, 0, false},
    {"Id_TypeCession", FieldType::Integer, 0, false},
    {"DateCession", FieldType::DateTime, 0, false},
    {"MontantCession", FieldType::Currency, 0, false},
    {"PlusOuMoinsValueCT", FieldType::Currency, 0, false},
    {"PlusOuMoinsValueLT", FieldType::Currency, 0, false},
    {"CompteCession", FieldType::String, 20, true},
    {"DotationComp", FieldType::Boolean, 0, true},
    {"TVAReversée", FieldType::Currency, 0, false},
    {"Note", FieldType::Memo, 0, false},
    {"DateModif", FieldType::DateTime, 0, false},
    {"Id_Etablissement", FieldType::Integer, 0, true},
    {"DateEclatement", FieldType::DateTime, 0, false},
    {"Id_TypeRiza", FieldType::Integer, 0, false},
    {"Id_Parent", FieldType::Integer, 0, false},
    {"ValHTInduite", FieldType::Currency, 0, false},
    {"TVAInduite", FieldType::Currency, 0, false},
    {"CessionInduite", FieldType::Currency, 0, false},
    {"TVAReversInduite", FieldType::Currency, 0, false},
    {"CalculRetrospectif", FieldType::Boolean, 0, false},
    {"ExClosStockDotCpt", FieldType::Currency, 0, false},
    {"ExClosComputedDotCpt", FieldType::Currency, 0, false},
    {"ExClosStockDotFisc", FieldType::Currency, 0, false},
    {"ExClosComputedDotFisc", FieldType::Currency, 0, false},
    {"Id_TypeAnalytique", FieldType::Integer, 0, true},
    {"Id_AnaModele", FieldType::Integer, 0, true},
    {"Id_AnaSection", FieldType::Integer, 0, true},
    {"DateModifAnalyt", FieldType::DateTime, 0, true},
    {"DateAppAnalyt", FieldType::DateTime, 0, true},
    {"Quantité", FieldType::Integer, 0, false},
};

// Currency columns of the composite row, added in this order by openSplitTables; writeEclTotals
// fills each of them from m_eclTotals.
const char *const CompositeAmounts[] = {"VREclat",
                                        "CumValeurHT",
                                        "CumMontantTVA",
                                        "CumValeurRésiduelle",
                                        "CumVREclat",
                                        "CumBaseTaxeProf",
                                        "CumBaseComptable",
                                        "CumBaseFiscale",
                                        "CumCession",
                                        "CumTVAReversee",
                                        "CumValHTCedeInduit",
                                        "CumNonEclValeurHT",
                                        "PlusOuMoinsValueCT",
                                        "PlusOuMoinsValueLT",
                                        "ExClosComputedDotCpt",
                                        "ExClosComputedDotFisc"};

// Names of the bookkeeping fields that are not asset columns. Modified marks rows to write back,
// Deleted hides a row and deletes its record on save, and ReadOnly locks the component fields.
// VREclat is the residual value that CheckSplit compares the components' residual values against.
const QString Modified = QStringLiteral("Modified");
const QString Deleted = QStringLiteral("Deleted");
const QString ReadOnly = QStringLiteral("ReadOnly");
const QString VREclat = QStringLiteral("VREclat");

/// An asset amount, its total on the composite row, and its name in the messages.
struct TotalPair
{
    // Asset names the column both in cldsMain and in the component rows; Total names the
    // composite-row column that sums it; Label is only shown in refusals and questions.
    QString Asset, Total, Label;
};

/// The amounts a new row takes as what the other rows have not yet been given.
const std::pair<QString, QString> Remainders[] = {
    {col::ValeurHT, QStringLiteral("CumValeurHT")},
    {col::MontantTVA, QStringLiteral("CumMontantTVA")},
    {col::ValeurResiduelle, QStringLiteral("CumValeurRésiduelle")},
    {col::BaseTaxeProf, QStringLiteral("CumBaseTaxeProf")},
    {col::BaseComptable, QStringLiteral("CumBaseComptable")},
    {col::BaseFiscale, QStringLiteral("CumBaseFiscale")},
};

/// What the totals read of a component row, through \a value (the row's
/// fields, or its snapshot before the edit).
template <typename Read> rz::CompositeTotals::Row totalsRow(const Read &value)
{
    // An invalid (null) value gives nullopt rather than a zero amount, so the totals can tell an
    // unset amount from 0.
    const auto amount = [&value](const QString &column) -> std::optional<Currency> {
        const QVariant v = value(column);
        if (!v.isValid())
            return std::nullopt;
        return v.value<Currency>();
    };
    rz::CompositeTotals::Row row;
    // Type ids are read through toLongLong, so a null type reads as 0.
    row.Id_TypeRiza = int(value(col::Id_TypeRiza).toLongLong());
    row.ValeurHT = amount(col::ValeurHT);
    row.MontantTVA = amount(col::MontantTVA);
    row.ValeurResiduelle = amount(col::ValeurResiduelle);
    row.BaseTaxeProf = amount(col::BaseTaxeProf);
    row.BaseComptable = amount(col::BaseComptable);
    row.BaseFiscale = amount(col::BaseFiscale);
    row.Id_TypeCession = int(value(col::Id_TypeCession).toLongLong());
    row.CessionInduite = amount(col::CessionInduite);
    row.TVAReversInduite = amount(col::TVAReversInduite);
    row.PlusOuMoinsValueCT = amount(col::PlusOuMoinsValueCT);
    row.PlusOuMoinsValueLT = amount(col::PlusOuMoinsValueLT);
    row.ExClosComputedDotCpt = amount(col::ExClosComputedDotCpt);
    row.ExClosComputedDotFisc = amount(col::ExClosComputedDotFisc);
    return row;
}

/// The codes in error joined, or nothing when none is.
QString codesInError(const QStringList &order, const QHash<QString, int> &counts)
{
    // Keeps the codes in the first-seen order given by order, and only those counted more than
    // once; a code absent from counts reads as 0.
    QStringList codes;
    for (const QString &code : order)
        if (counts.value(code) > 1)
            codes << code;
    return codes.join(QStringLiteral(", "));
}

// Throws only when codesInError finds something. The singular or plural message is chosen by
// whether the joined text holds the separator: codes A counted 2 and B counted 3 give "A, B" and
// the plural text.
void refuseCodes(const QStringList &order, const QHash<QString, int> &counts)
{
    const QString codes = codesInError(order, counts);
    if (codes.isEmpty())
        return;
    const bool several = codes.contains(QStringLiteral(", "));
    throw EVazor_DM(rz::Format(several ? QStringLiteral("Les codes immobilisation '%s' sont déja utilisés!")
                                       : QStringLiteral("Le code immobilisation '%s' est déja utilisé!"),
                               {codes}));
}

} // namespace

// The early return makes repeated calls harmless: both datasets get their fields and handlers only
// on the first call, while JvMdEclComponents is not yet active.
void TVazor_DM::openSplitTables()
{
    if (JvMdEclComponents.isActive())
        return;
    for (const WorkingField &f : ComponentFields)
        JvMdEclComponents.addField(QString::fromUtf8(f.Name), f.Type, f.Size);
    // These two fields are not in ComponentFields, so they are never copied to or from cldsMain.
    JvMdEclComponents.addField(QStringLiteral("Modified"), FieldType::Boolean);
    JvMdEclComponents.addField(QStringLiteral("Deleted"), FieldType::Boolean);
    // Lookup fields show the label of each row's rules, found in cldsRgCalc by rule id.
    JvMdEclComponents.addField(QStringLiteral("LibRegleComptable"), FieldType::String, 80, FieldKind::Lookup)
        .setLookup(&cldsRgCalc, col::Id_RegleCalculComptable, col::Id_RegleCalcul, col::Libelle);
    JvMdEclComponents.addField(QStringLiteral("LibRegleFiscale"), FieldType::String, 80, FieldKind::Lookup)
        .setLookup(&cldsRgCalc, col::Id_RegleCalculFiscale, col::Id_RegleCalcul, col::Libelle);
    JvMdEclComponents.addField(QStringLiteral("DurCptStr"), FieldType::String, 24, FieldKind::Calculated);
    JvMdEclComponents.addField(QStringLiteral("DurFiscStr"), FieldType::String, 24, FieldKind::Calculated);
    JvMdEclComponents.addField(col::ValeurTTC, FieldType::Currency, 0, FieldKind::Calculated);
    JvMdEclComponents.open();
    // The filter hides rows marked Deleted and also every attached component. MdEclComponentsLoad
    // loads those rows too, so they still take part in the totals and in the code checks of
    // unfiltered scans.
    JvMdEclComponents.setFilter([](DataSet &d) {
        return !d.fieldByName(Deleted).asBoolean() &&
               intOf(d.fieldByName(col::Id_TypeRiza)) == rz::AssetTexts::SplitComponent;
    });
    // Holds the row's values as they were before the current edit; JvMdEclComponentsAfterPost
    // reads it to take the old amounts out of the totals.
    m_eclSnapshot = std::make_unique<TZEPHStoredFieldsValue>();
    JvMdEclComponents.beforeEdit = [this](DataSet &d) { m_eclSnapshot->StoreValues(d); };
    // Loaded rows are skipped here because the loader initialises their snapshot itself. A row the
    // user inserts gets a fresh snapshot and its defaults from MdEclComponentsInitRecord.
    JvMdEclComponents.afterInsert = [this](DataSet &d) {
        if (FbEclComponentsLoading)
            return;
        m_eclSnapshot->InitValues(d);
        MdEclComponentsInitRecord();
    };
    // Modified is true only for posts made by the user. Posts made during a load clear it, so
    // MdEclComponentsToMain writes back only the rows changed in the dialog.
    JvMdEclComponents.beforePost = [this](DataSet &d) {
        d.fieldByName(Modified).setAsBoolean(!FbEclComponentsLoading);
    };
    JvMdEclComponents.afterPost = [this](DataSet &) { JvMdEclComponentsAfterPost(); };
    // Calculated fields: the two lives as text through GetEllapsedYM, and ValeurTTC as ValeurHT
    // plus MontantTVA, e.g. 1000 + 200 gives 1200.
    JvMdEclComponents.onCalcFields = [](DataSet &d) {
        d.fieldByName(QStringLiteral("DurCptStr"))
            .setAsString(rz::AssetTexts::GetEllapsedYM(intOf(d.fieldByName(col::DureeVieComptable)), {}));
        d.fieldByName(QStringLiteral("DurFiscStr"))
            .setAsString(rz::AssetTexts::GetEllapsedYM(intOf(d.fieldByName(col::DureeVieFiscale)), {}));
        d.fieldByName(col::ValeurTTC)
            .setAsCurrency(currencyOf(d.fieldByName(col::ValeurHT)) + currencyOf(d.fieldByName(col::MontantTVA)));
    };
    // A row's bases follow its amount, and its lives and rules stay in
    // step, as the asset's do.
    JvMdEclComponents.fieldByName(col::ValeurHT).onChange = [this](Field &) {
        // Skipped while loading, so a loaded row keeps the bases stored on its record.
        if (!FbEclComponentsLoading)
            BasesFollowAmount(JvMdEclComponents);
    };
    // Each pass wires the four fields of one plan: the life, its years and months, and its
    // calculation rule.
    for (TDotType dt : {dtComptable, dtFiscale}) {
        const QString lives[2][4] = {
            {col::DureeVieComptable, col::DureeVieComptableAn, col::DureeVieComptableMois,
             col::Id_RegleCalculComptable},
            {col::DureeVieFiscale, col::DureeVieFiscaleAn, col::DureeVieFiscaleMois, col::Id_RegleCalculFiscale}};
        Field *life = &JvMdEclComponents.fieldByName(lives[dt][0]);
        Field *years = &JvMdEclComponents.fieldByName(lives[dt][1]);
        Field *months = &JvMdEclComponents.fieldByName(lives[dt][2]);
        Field *rule = &JvMdEclComponents.fieldByName(lives[dt][3]);
        // Every field of the group gets a handler that captures the whole group, so a change to
        // any one of them lets SyncDurationFields bring the other three in line.
        for (Field *f : {life, years, months, rule})
            f->onChange = [this, life, years, months, rule](Field &changed) {
                if (!FbEclComponentsLoading)
                    SyncDurationFields(life, years, months, rule, changed);
            };
    }

    // The composite row: the asset id, the split date and flags, then the currency totals and the
    // two bookkeeping flags.
    JvMdEclComposite.addField(col::Id_Bien, FieldType::Integer);
    JvMdEclComposite.addField(col::DateEclatement, FieldType::DateTime);
    JvMdEclComposite.addField(col::CalculRetrospectif, FieldType::Boolean);
    JvMdEclComposite.addField(col::Derogatoire, FieldType::Boolean);
    for (const char *name : CompositeAmounts)
        JvMdEclComposite.addField(QString::fromUtf8(name), FieldType::Currency);
    JvMdEclComposite.addField(QStringLiteral("ReadOnly"), FieldType::Boolean);
    JvMdEclComposite.addField(QStringLiteral("Modified"), FieldType::Boolean);
    JvMdEclComposite.open();
    // Unlike the component rows, the composite leaves Modified alone while loading;
    // MdEclComponentsLoad clears it itself before its final post.
    JvMdEclComposite.beforePost = [this](DataSet &d) {
        if (!FbEclComponentsLoading)
            d.fieldByName(Modified).setAsBoolean(true);
    };
}

// ---------------------------------------------------------------- what may be split

bool TVazor_DM::CanSplitMain() const
{
    // No current asset means nothing to split.
    if (!cldsMain.isActive() || cldsMain.isEmpty())
        return false;
    const auto value = [this](const QString &column) { return intOf(cldsMain.fieldByName(column)); };
    const int type = value(col::Id_TypeRiza);
    // Only simple and composite assets may be split; components and other types are refused.
    if (type != rz::AssetTexts::SimpleAsset && type != rz::AssetTexts::CompositeAsset)
        return false;
    // An asset with a nonzero Id_Plafond is refused.
    if (value(col::Id_Plafond) != 0)
        return false;
    // A nonzero Id_TypeCession blocks a simple asset but not a composite one.
    if (value(col::Id_TypeCession) != 0 && type != rz::AssetTexts::CompositeAsset)
        return false;
    // Both the accounting rule and the fiscal rule must be set.
    return value(col::Id_RegleCalculComptable) != 0 && value(col::Id_RegleCalculFiscale) != 0;
}

bool TVazor_DM::CanUnSplitMain() const
{
    // Undoing is offered exactly when the current asset is a composite.
    return IsComposite();
}

QString TVazor_DM::SplitNatureText() const
{
    // The nature's label comes from the global enumeration, keyed by the asset's Id_Nature.
    return rz::Format(QStringLiteral("Nature: %s"),
                      {m_globalData.EnumLib(intOf(cldsMain.fieldByName(col::Id_Nature)))});
}

// With no label for the rule, the result is the prefix followed by "<Pas de calcul>". Otherwise it
// is the prefix, the rule label, then the life from GetEllapsedYM with " sur " as its separator.
QString TVazor_DM::SplitRuleText(TDotType type) const
{
    const QString prefix = type == dtComptable ? QStringLiteral("Comptable:") : QStringLiteral("Fiscal:");
    const QString rule = type == dtComptable ? col::Id_RegleCalculComptable : col::Id_RegleCalculFiscale;
    const QString life = type == dtComptable ? col::DureeVieComptable : col::DureeVieFiscale;
    const QString label = m_rules->GetRuleLabel(intOf(cldsMain.fieldByName(rule)));
    if (label.isEmpty())
        return prefix + QStringLiteral("<Pas de calcul>");
    return prefix + label + rz::AssetTexts::GetEllapsedYM(intOf(cldsMain.fieldByName(life)), QStringLiteral(" sur "));
}

// ---------------------------------------------------------------- the working rows

void TVazor_DM::PrepareSplit()
{
    // Analytic settings are saved and a pending edit of the asset is posted first, so the refresh
    // and the load read stored values.
    SaveAnaParam();
    if (cldsMain.state() == rz::DataSetState::Edit || cldsMain.state() == rz::DataSetState::Insert)
        cldsMain.post();
    CheckRefresh(true);
    // A component cannot itself be split; the check comes after the refresh, so it sees the
    // current type.
    if (IsComponent())
        throw EVazor_DM(QStringLiteral("Un composant ne peut être éclaté!"));
    CheckEcrs(false);
    // The dialog opens on the filtered view, which shows only split components that are not
    // deleted.
    MdEclComponentsLoad(true);
}

void TVazor_DM::MdEclComponentsLoad(bool bFiltered)
{
    openSplitTables();
    // Detail controls stay held for the whole load, including the locking step after the loading
    // scope.
    const rz::DetailControlsHeld held(*this);
    {
        // The rollback restores the flag on any exit, including the throws below.
        const QScopedValueRollback<bool> loading(FbEclComponentsLoading, true);
        // Unfiltered so that emptying and appending reach every row, hidden or not.
        JvMdEclComponents.setFiltered(false);
        // Pending edits are cancelled so emptyDataSet does not meet an open row.
        if (JvMdEclComponents.state() != rz::DataSetState::Browse)
            JvMdEclComponents.cancel();
        if (JvMdEclComposite.state() != rz::DataSetState::Browse)
            JvMdEclComposite.cancel();
        JvMdEclComponents.emptyDataSet();
        JvMdEclComposite.emptyDataSet();
        // Totals restart from zero and are rebuilt by afterPost as each loaded row is posted.
        m_eclTotals = {};
        // Data fields are unlocked so the load can write them; the lock is set again after the
        // loading scope.
        for (int i = 0; i < JvMdEclComponents.fieldCount(); ++i)
            if (JvMdEclComponents.field(i).kind() == FieldKind::Data)
                JvMdEclComponents.field(i).setReadOnly(false);

        const Field &typeField = cldsMain.fieldByName(col::Id_TypeRiza);
        const Field &idField = cldsMain.fieldByName(col::Id_Bien);
        // Reads a cell of cldsMain by row index without moving its cursor, so the family can be
        // scanned without posting.
        const auto at = [this](int row, const QString &column) {
            return cldsMain.valueAt(row, cldsMain.fieldByName(column).index());
        };
        bool found = false;
        // The single composite row stays in insert state while the loop fills it from whichever
        // family record is the asset; it is posted after the totals.
        JvMdEclComposite.append();
        for (int row = 0; row < cldsMain.recordCount(); ++row) {
            const int type = intAt(cldsMain, row, typeField);
            switch (type) {
            case rz::AssetTexts::SimpleAsset:
            case rz::AssetTexts::CompositeAsset: {
                // A simple asset gets today as its split date, the folder's retrospective setting
                // and VREclat from its residual value. A composite keeps its stored date and flag,
                // and VREclat is not set here.
                const bool simple = type == rz::AssetTexts::SimpleAsset;
                JvMdEclComposite.fieldByName(col::Id_Bien).setValue(at(row, col::Id_Bien));
                JvMdEclComposite.fieldByName(col::DateEclatement)
                    .setValue(simple ? QVariant::fromValue(DateTime::today()) : at(row, col::DateEclatement));
                JvMdEclComposite.fieldByName(col::CalculRetrospectif)
                    .setValue(simple ? QVariant(m_globalData.EclRetrospectif())
                                     : QVariant(at(row, col::CalculRetrospectif).toLongLong() != 0));
                JvMdEclComposite.fieldByName(col::Derogatoire)
                    .setAsBoolean(at(row, col::Derogatoire).toLongLong() != 0);
                if (simple) {
                    const QVariant residual = at(row, col::ValeurResiduelle);
                    // A null residual value gives a zero VREclat.
                    m_eclTotals.VREclat = residual.isValid() ? residual.value<Currency>() : Currency();
                }
                found = true;
                break;
            }
            case rz::AssetTexts::AttachedComponent:
            case rz::AssetTexts::SplitComponent: {
                // Attached components listed in FiComponentLinkedRemoved are skipped, so a
                // component detached earlier does not come back into the dialog.
                if (type == rz::AssetTexts::AttachedComponent &&
                    FiComponentLinkedRemoved.contains(intAt(cldsMain, row, idField)))
                    break;
                JvMdEclComponents.append();
                // Only fields that exist in cldsMain are copied; the others stay null.
                for (const WorkingField &w : ComponentFields) {
                    const QString name = QString::fromUtf8(w.Name);
                    if (const Field *source = cldsMain.findField(name))
                        JvMdEclComponents.fieldByName(name).setValue(at(row, source->fieldName()));
                }
                // The snapshot is initialised before the post, so afterPost reads Deleted from
                // this row and not from the previous one; with loading raised it only adds the
                // row's amounts.
                m_eclSnapshot->InitValues(JvMdEclComponents);
                JvMdEclComponents.post();
                break;
            }
            default:
                // An unknown type aborts the whole load; the rollback still lowers the loading
                // flag.
                throw EVazor_DM(rz::Format(QStringLiteral("Type d'immobilisation '%d' inconnue"), {type}));
            }
        }
        // A family with no simple or composite record is treated as a program error.
        if (!found)
            throw EVazor_DM(QStringLiteral("Composé non retrouvé - Anormal"), EZEPHException::ErrorProgIndex);
        JvMdEclComposite.fieldByName(ReadOnly).setAsBoolean(false);
        writeEclTotals();
        // Cleared after writeEclTotals, so a freshly loaded dialog reports no change through
        // EclModified.
        JvMdEclComposite.fieldByName(Modified).setAsBoolean(false);
        JvMdEclComposite.post();
    }
    // Locks the component fields according to the composite's ReadOnly field, which this load has
    // set to false.
    const bool readOnly = JvMdEclComposite.fieldByName(ReadOnly).asBoolean();
    for (int i = 0; i < JvMdEclComponents.fieldCount(); ++i)
        if (JvMdEclComponents.field(i).kind() == FieldKind::Data)
            JvMdEclComponents.field(i).setReadOnly(readOnly);
    // The caller chooses the view; PrepareSplit asks for the filtered one.
    JvMdEclComponents.setFiltered(bFiltered);
    JvMdEclComponents.first();
}

void TVazor_DM::writeEclTotals()
{
    DataSet &row = JvMdEclComposite;
    // The row is edited and posted here only when it was browsing. Inside a caller's open edit,
    // such as the load's insert, posting is left to the caller.
    const bool browsing = row.state() == rz::DataSetState::Browse;
    if (browsing)
        row.edit();
    const rz::CompositeTotals &t = m_eclTotals;
    const std::pair<const char *, Currency> amounts[] = {
        {"VREclat", t.VREclat},
        {"CumValeurHT", t.CumValeurHT},
        {"CumMontantTVA", t.CumMontantTVA},
        {"CumValeurRésiduelle", t.CumValeurResiduelle},
        {"CumVREclat", t.CumVREclat},
        {"CumBaseTaxeProf", t.CumBaseTaxeProf},
        {"CumBaseComptable", t.CumBaseComptable},
        {"CumBaseFiscale", t.CumBaseFiscale},
        {"CumCession", t.CumCession},
        {"CumTVAReversee", t.CumTVAReversee},
        {"CumValHTCedeInduit", t.CumValHTCedeInduit},
        {"CumNonEclValeurHT", t.CumNonEclValeurHT},
        {"ExClosComputedDotCpt", t.ExClosComputedDotCpt},
        {"ExClosComputedDotFisc", t.ExClosComputedDotFisc},
    };
    for (const auto &[name, value] : amounts)
        row.fieldByName(QString::fromUtf8(name)).setAsCurrency(value);
    // The plus/minus values go through amountValue instead of setAsCurrency, unlike the other
    // totals.
    row.fieldByName(col::PlusOuMoinsValueCT).setValue(amountValue(t.PlusOuMoinsValueCT));
    row.fieldByName(col::PlusOuMoinsValueLT).setValue(amountValue(t.PlusOuMoinsValueLT));
    // Marks the composite changed only outside loading, so totals written during a load do not
    // count as user changes.
    if (!FbEclComponentsLoading)
        row.fieldByName(Modified).setAsBoolean(true);
    if (browsing)
        row.post();
}

void TVazor_DM::JvMdEclComponentsAfterPost()
{
    DataSet &rows = JvMdEclComponents;
    const TZEPHStoredFieldsValue &before = *m_eclSnapshot;
    // The old contribution is read from the snapshot taken before the edit, not from the posted
    // values.
    const rz::CompositeTotals::Row old =
        totalsRow([&rows, &before](const QString &column) { return before.getValue(rows.fieldByName(column)); });
    const bool deletedNow = rows.fieldByName(Deleted).asBoolean();
    const bool deletedBefore = before.getValue(rows.fieldByName(Deleted)).toBool();
    // The old amounts are subtracted only when the row counted before, and never while loading,
    // when the row was not yet in the totals. For example, ValeurHT edited from 400 to 600 removes
    // 400 and adds 600, so CumValeurHT rises by 200; a row newly marked Deleted is only removed.
    if (!deletedBefore && !FbEclComponentsLoading)
        m_eclTotals.remove(old);
    if (!deletedNow)
        m_eclTotals.add(totalsRow([&rows](const QString &column) { return rows.fieldByName(column).value(); }),
                        FbEclComponentsLoading);
    writeEclTotals();
    // The next post starts from this row as it now stands.
    m_eclSnapshot->StoreValues(rows);
}

void TVazor_DM::MdEclComponentsInitRecord()
{
    DataSet &rows = JvMdEclComponents;
    const QScopedValueRollback<bool> quiet(FbDurationChange, true);
    // Only group-1 fields are copied, each one only if cldsMain has it.
    for (const WorkingField &w : ComponentFields) {
        if (!w.FromAsset)
            continue;
        const QString name = QString::fromUtf8(w.Name);
        if (const Field *source = cldsMain.findField(name))
            rows.fieldByName(name).setValue(source->value());
    }
    // Marked as a split component so the filter shows it and MdEclComponentsToMain writes it back,
    // with the asset as its parent.
    rows.fieldByName(col::Id_TypeRiza).setAsInteger(rz::AssetTexts::SplitComponent);
    rows.fieldByName(col::Id_Parent).setValue(cldsMain.fieldByName(col::Id_Bien).value());
    // A new row follows the composite's retrospective setting, which CheckSplit enforces on every
    // row again.
    rows.fieldByName(col::CalculRetrospectif)
        .setAsBoolean(JvMdEclComposite.fieldByName(col::CalculRetrospectif).asBoolean());
    rows.fieldByName(col::GenererAchat).setAsBoolean(false);
    rows.fieldByName(col::Quantite).setAsInteger(1);
    rows.fieldByName(Deleted).setAsBoolean(false);
    // Each remainder amount is the asset's amount less what the rows already hold: an asset
    // ValeurHT of 1000 with CumValeurHT at 700 gives the new row 300.
    for (const auto &[asset, total] : Remainders)
        rows.fieldByName(asset).setAsCurrency(currencyOf(cldsMain.fieldByName(asset)) -
                                              currencyOf(JvMdEclComposite.fieldByName(total)));
}

void TVazor_DM::MdEclComponentsApplyCoeff(double dCoeff)
{
    // Does nothing without working rows or when the composite is locked.
    if (!JvMdEclComponents.isActive() || JvMdEclComposite.fieldByName(ReadOnly).asBoolean())
        return;
    DataSet &rows = JvMdEclComponents;
    // A browsing, empty dataset has no row to share into; otherwise the current row is opened and
    // left in edit for its owner to post.
    if (rows.state() == rz::DataSetState::Browse) {
        if (rows.isEmpty())
            return;
        rows.edit();
    }
    const rz::CompositeSharing sharing(rz::CompositeIdentity{cldsMain.fieldByName(col::Code).asString(),
                                                             cldsMain.fieldByName(col::Intitule).asString(),
                                                             m_globalData.nbDecDossier()});
    // Each remainder amount is set to the share that CompositeSharing computes from the asset's
    // amount and the coefficient, built with the asset's code, label and the folder's decimal
    // count.
    for (const auto &[asset, total] : Remainders)
        rows.fieldByName(asset).setAsCurrency(sharing.share(currencyOf(cldsMain.fieldByName(asset)), dCoeff));
}

void TVazor_DM::MdEclComponentsDelete()
{
    DataSet &rows = JvMdEclComponents;
    if (!rows.isActive())
        return;
    // A row being inserted is only cancelled; it never existed, so there is nothing to mark.
    if (rows.state() == rz::DataSetState::Insert) {
        rows.cancel();
        return;
    }
    // Cancelling a pending edit first restores the row's stored values, which its snapshot
    // subtracts when the deletion is posted.
    if (rows.state() == rz::DataSetState::Edit)
        rows.cancel();
    if (rows.isEmpty())
        return;
    // The Deleted mark is posted with the filter lifted, on the same row found again by its
    // bookmark. The guard restores the filter on every exit, including a throw from post.
    const bool filtered = rows.isFiltered();
    const rz::Bookmark current = rows.bookmark();
    rows.setFiltered(false);
    const auto refilter = qScopeGuard([&rows, filtered] { rows.setFiltered(filtered); });
    rows.gotoBookmark(current);
    rows.edit();
    rows.fieldByName(Deleted).setAsBoolean(true);
    // The post runs afterPost, which takes the row out of the totals; the row stays in the dataset
    // and its record is deleted only by MdEclComponentsToMain.
    rows.post();
}

bool TVazor_DM::EclModified() const
{
    if (!JvMdEclComposite.isActive() || JvMdEclComposite.isEmpty())
        return false;
    // The composite flag covers every user post of either dataset, since writeEclTotals sets it
    // outside loading.
    if (JvMdEclComposite.fieldByName(Modified).asBoolean())
        return true;
    if (JvMdEclComposite.state() != rz::DataSetState::Browse && JvMdEclComposite.isModified())
        return true;
    // A component row still being edited or inserted also counts as a change.
    return JvMdEclComponents.state() != rz::DataSetState::Browse;
}

// ---------------------------------------------------------------- the split applied

void TVazor_DM::CheckSplit()
{
    DataSet &rows = JvMdEclComponents;
    // Pending rows are posted first so their amounts are in the totals checked below.
    if (rows.state() != rz::DataSetState::Browse)
        rows.post();
    if (JvMdEclComposite.state() != rz::DataSetState::Browse)
        JvMdEclComposite.post();
    const bool retrospective = JvMdEclComposite.fieldByName(col::CalculRetrospectif).asBoolean();
    const int assetId = intOf(JvMdEclComposite.fieldByName(col::Id_Bien));

    // Codes and labels of the visible rows, each code counted.
    QStringList order;
    QHash<QString, int> counts;
    std::vector<std::pair<QString, int>> codes; // each row's code and Id_Bien
    // Scans only the rows the current filter shows, normally the split components not deleted.
    for (rows.first(); !rows.eof(); rows.next()) {
        const QString code = rows.fieldByName(col::Code).asString().trimmed();
        if (code.isEmpty())
            throw EVazor_DM(QStringLiteral("Le code de l' immobilisation doit être renseigné!"));
        if (rows.fieldByName(col::Intitule).asString().trimmed().isEmpty())
            throw EVazor_DM(
                rz::Format(QStringLiteral("Le libellé de  l' immobilisation '%s' n'est pas renseigné!"), {code}));
        // For example, rows coded A, B, A give order [A, B] with A counted twice, and the first
        // refusal names A.
        if (!counts.contains(code))
            order << code;
        ++counts[code];
        codes.emplace_back(code, intOf(rows.fieldByName(col::Id_Bien)));
        // Each row's retrospective flag is aligned with the composite's; the post runs afterPost,
        // which has no amount to change.
        if (rows.fieldByName(col::CalculRetrospectif).asBoolean() != retrospective) {
            rows.edit();
            rows.fieldByName(col::CalculRetrospectif).setAsBoolean(retrospective);
            rows.post();
        }
    }
    refuseCodes(order, counts);

    // The codes of the family's other records (the asset's own).
    const Field &idField = cldsMain.fieldByName(col::Id_Bien);
    const Field &parentField = cldsMain.fieldByName(col::Id_Parent);
    const Field &codeField = cldsMain.fieldByName(col::Code);
    // Each code gains at most one count from the family, taken from a record that is neither the
    // row itself nor a child of this composite.
    for (const auto &[code, id] : codes)
        for (int row = 0; row < cldsMain.recordCount(); ++row)
            if (intAt(cldsMain, row, idField) != id && intAt(cldsMain, row, parentField) != assetId &&
                cldsMain.valueAt(row, codeField.index()).toString().trimmed() == code) {
                ++counts[code];
                break;
            }
    refuseCodes(order, counts);

    // The codes of the folder's other assets, the family's components aside;
    // an asset without parent is one of them.
    for (const auto &[code, id] : codes)
        if (m_globalData.RecordsCount(
                QStringLiteral("IM_Biens"),
                QStringLiteral("Code = ? AND Id_Bien <> ? AND (Id_Parent IS NULL OR Id_Parent <> ?)"),
                {code, id, assetId}) > 0)
            ++counts[code];
    refuseCodes(order, counts);

    // The totals against the asset: a locked amount blocks, a free one is asked for.
    const QString amountLabel = m_globalData.EditTTC() ? QStringLiteral("Montant TTC") : QStringLiteral("Montant HT");
    const TotalPair pairs[] = {
        {col::ValeurHT, QStringLiteral("CumValeurHT"), amountLabel},
        {col::MontantTVA, QStringLiteral("CumMontantTVA"), QStringLiteral("Montant TVA")},
        {col::BaseTaxeProf, QStringLiteral("CumBaseTaxeProf"), QStringLiteral("Base Taxe pro.")},
        {col::BaseComptable, QStringLiteral("CumBaseComptable"), QStringLiteral("Base Cpt.")},
        {col::BaseFiscale, QStringLiteral("CumBaseFiscale"), QStringLiteral("Base Fisc.")},
        // The residual value at the split counts the attached components'
        // too, as the composite's does: it is matched by every component's.
        {col::ValeurResiduelle, QStringLiteral("CumValeurRésiduelle"), QStringLiteral("Val Rés.")},
    };
    // Residual values are matched against VREclat on the composite row; every other amount is
    // matched against the asset's field in cldsMain.
    const auto wholeOf = [this](const TotalPair &pair) {
        return pair.Asset == col::ValeurResiduelle ? currencyOf(JvMdEclComposite.fieldByName(VREclat))
                                                   : currencyOf(cldsMain.fieldByName(pair.Asset));
    };

    // A negative share, or one above an amount the asset has, is a typing
    // error, which no total may hide. An amount the asset has none of is
    // the user's to give the composite: the totals below ask for it.
    for (rows.first(); !rows.eof(); rows.next())
        for (const TotalPair &pair : pairs) {
            const Currency whole = wholeOf(pair);
            const Currency share = currencyOf(rows.fieldByName(pair.Asset));
            const char *refusal = nullptr;
            // For example, with an asset ValeurHT of 1000, a row at 1200 is refused, while with an
            // asset amount of 0 no upper bound applies.
            if (share < Currency())
                refusal = "Le montant '%s' du composant '%s' ne peut être négatif!";
            else if (whole > Currency() && share > whole)
                refusal = "Le montant '%s' du composant '%s' dépasse celui du composé!";
            if (refusal)
                throw EVazor_DM(rz::Format(QString::fromUtf8(refusal),
                                           {pair.Label, rows.fieldByName(col::Code).asString().trimmed()}));
        }

    QStringList blocking, questions;
    // Every total that differs from its whole is sorted by the asset field's lock: read-only
    // fields block, editable ones are asked about.
    for (const TotalPair &pair : pairs) {
        const Field &asset = cldsMain.fieldByName(pair.Asset);
        const Currency value = wholeOf(pair);
        if (value == currencyOf(JvMdEclComposite.fieldByName(pair.Total)))
            continue;
        (asset.isReadOnly() ? blocking : questions) << pair.Label;
    }
    // One blocked amount is enough to refuse the split, before any question is asked.
    if (!blocking.isEmpty())
        throw EVazor_DM(rz::Format(blocking.size() == 1
                                       ? QStringLiteral("Le cumul '%s' ne correspond pas à la valeur du composé!")
                                       : QStringLiteral("Les cumuls '%s' ne correspondent pas aux valeurs du composé!"),
                                   {blocking.join(QStringLiteral(", "))}));
    if (!questions.isEmpty()) {
        const QString text = rz::Format(
            questions.size() == 1 ? QStringLiteral("Le cumul '%s' ne correspond pas à la valeur du composé! "
                                                   "Voulez-vous appliquer cette valeur au composé?")
                                  : QStringLiteral("Le cumul '%s' ne correspondent pas aux valeurs du composé! "
                                                   "Voulez-vous appliquer ces valeurs au composé?"),
            {questions.join(QStringLiteral(", "))});
        // Anything but Yes aborts before anything is written. On Yes the differing totals reach
        // the asset through MdEclCompositeToMain.
        if (rz::showMessage(rz::MessageIcon::Question, text, rz::MessageButton::Yes | rz::MessageButton::No,
                            rz::MessageButton::Yes) != rz::MessageButton::Yes)
            throw rz::Abort();
    }
}

void TVazor_DM::MdEclCompositeToMain()
{
    const DataSet &row = JvMdEclComposite;
    // The asset is found again by the id the composite row was loaded with; failing that is a
    // program error.
    if (!cldsMain.locate(col::Id_Bien, row.fieldByName(col::Id_Bien).value()))
        throw EVazor_DM(QStringLiteral("Composé non retrouvé - Anormal"), EZEPHException::ErrorProgIndex);
    if (cldsMain.state() == rz::DataSetState::Browse)
        cldsMain.edit();
    // Flags are written as 1 or 0, which is how booleans are stored in cldsMain.
    const auto flag = [&row](const QString &column) { return QVariant(row.fieldByName(column).asBoolean() ? 1 : 0); };
    writeWhenDifferent(cldsMain.fieldByName(col::DateEclatement), row.fieldByName(col::DateEclatement).value());
    writeWhenDifferent(cldsMain.fieldByName(col::CalculRetrospectif), flag(col::CalculRetrospectif));
    writeWhenDifferent(cldsMain.fieldByName(col::Derogatoire), flag(col::Derogatoire));
    writeWhenDifferent(cldsMain.fieldByName(col::Id_TypeRiza), rz::AssetTexts::CompositeAsset);
    // The asset's amounts take the composite totals, so after the split they equal the sums of the
    // components.
    for (const auto &[asset, total] : Remainders)
        writeWhenDifferent(cldsMain.fieldByName(asset), row.fieldByName(total).value());
    // Only for an Id_TypeCession of 301 are the cession amount and the reversed VAT also taken
    // from the totals.
    if (intOf(cldsMain.fieldByName(col::Id_TypeCession)) == 301) {
        writeWhenDifferent(cldsMain.fieldByName(col::MontantCession),
                           row.fieldByName(QStringLiteral("CumCession")).value());
        writeWhenDifferent(cldsMain.fieldByName(col::TVAReversee),
                           row.fieldByName(QStringLiteral("CumTVAReversee")).value());
    }
    cldsMain.post();
}

std::vector<int> TVazor_DM::MdEclComponentsToMain()
{
    const int assetId = intOf(cldsMain.fieldByName(col::Id_Bien));
    // The composite's analytic rows, which each new component copies.
    std::vector<std::vector<std::pair<int, QVariant>>> analytic;
    if (cldsAnaParamRepart.isActive()) {
        const int key = cldsAnaParamRepart.fieldByName(col::Id_AnaParamRepart).index();
        const int link = cldsAnaParamRepart.fieldByName(col::Id_Bien).index();
        for (int row = 0; row < cldsAnaParamRepart.recordCount(); ++row) {
            std::vector<std::pair<int, QVariant>> values;
            for (int i = 0; i < cldsAnaParamRepart.fieldCount(); ++i)
                if (i != key && i != link && cldsAnaParamRepart.field(i).kind() == FieldKind::Data)
                    values.emplace_back(i, cldsAnaParamRepart.valueAt(row, i));
            analytic.push_back(std::move(values));
        }
    }

    std::vector<int> written;
    DataSet &rows = JvMdEclComponents;
    const bool filtered = rows.isFiltered();
    // Unfiltered so that deleted rows, which the filter hides, are reached and their records
    // removed.
    rows.setFiltered(false);
    const auto refilter = qScopeGuard([&rows, filtered] { rows.setFiltered(filtered); });
    // The composite's rebuild flags outlive the moves over its members.
    TSavedFlags flags(*this);
    const QScopedValueRollback<bool> saving(FbEclComponentsSaving, true);
    for (rows.first(); !rows.eof(); rows.next()) {
        const int id = intOf(rows.fieldByName(col::Id_Bien));
        // A deleted row deletes its stored record; a new row never saved (id 0) or not found is
        // just dropped.
        if (rows.fieldByName(Deleted).asBoolean()) {
            if (id != 0 && cldsMain.locate(col::Id_Bien, id))
                cldsMain.deleteRecord();
            continue;
        }
        // Attached components and unchanged rows are never written back.
        if (intOf(rows.fieldByName(col::Id_TypeRiza)) != rz::AssetTexts::SplitComponent ||
            !rows.fieldByName(Modified).asBoolean())
            continue;
        // A row with no id or whose record is gone is inserted as a new record.
        const bool inserted = id == 0 || !cldsMain.locate(col::Id_Bien, id);
        if (inserted) {
            // A new member is free of the locks its composite's entries put on the fields.
            for (int i = 0; i < cldsMain.fieldCount(); ++i)
                if (cldsMain.field(i).kind() == FieldKind::Data)
                    cldsMain.field(i).setReadOnly(false);
            cldsMain.append();
        } else
            cldsMain.edit();
        for (const WorkingField &w : ComponentFields) {
            const QString name = QString::fromUtf8(w.Name);
            // Id_Bien is never copied, so an inserted record keeps whatever id cldsMain gives it.
            if (name == col::Id_Bien)
                continue;
            if (Field *target = cldsMain.findField(name)) {
                QVariant value = rows.fieldByName(name).value();
                // Booleans are stored as 1 or 0, and a null stays null.
                if (w.Type == FieldType::Boolean && value.isValid())
                    value = QVariant(value.toBool() ? 1 : 0);
                writeWhenDifferent(*target, value);
            }
        }
        cldsMain.post();
        // Read after the post, so an inserted record reports the id it was given.
        written.push_back(intOf(cldsMain.fieldByName(col::Id_Bien)));
        // Analytic rows are copied only to records inserted in this call, not to edited ones.
        if (inserted && cldsAnaParamRepart.isActive())
            for (const auto &values : analytic) {
                cldsAnaParamRepart.append();
                for (const auto &[index, value] : values)
                    if (!cldsAnaParamRepart.field(index).isReadOnly())
                        cldsAnaParamRepart.field(index).setValue(value);
                cldsAnaParamRepart.post();
            }
    }
    flags.Restore();
    // The cursor ends back on the asset whatever record was written last.
    if (intOf(cldsMain.fieldByName(col::Id_Bien)) != assetId)
        cldsMain.locate(col::Id_Bien, assetId);
    // The ids of the inserted and edited components; deleted ones are not listed.
    return written;
}

void TVazor_DM::SplitComposite()
{
    // Checks run before the try, so a refusal or an Abort from the question leaves nothing to
    // cancel.
    CheckSplit();
    const int assetId = intOf(JvMdEclComposite.fieldByName(col::Id_Bien));
    try {
        const rz::DetailControlsHeld held(*this);
        MdEclCompositeToMain();
        const std::vector<int> written = MdEclComponentsToMain();
        // The component description and the asset's CompteRiza are kept for UpdateComponents and
        // later use.
        FsComponentDescript = rz::AssetTexts::ComponentDescript(cldsMain.fieldByName(col::Code).asString(),
                                                                cldsMain.fieldByName(col::Intitule).asString());
        FsMainCptRiza = cldsMain.fieldByName(col::CompteRiza).asString();
        cldsMain.recalculateFields();
        UpdateComponents(true);

        // A retrospective split computes its components' plans from their own
        // amounts; a component that took no share of the composite's plan
        // computes its own from its start.
        const bool retrospective = flagOf(cldsMain.fieldByName(col::CalculRetrospectif));
        {
            TSavedFlags flags(*this);
            // Each written component is found again by id; a missing one is skipped.
            for (int id : written) {
                if (!cldsMain.locate(col::Id_Bien, id))
                    continue;
                if (retrospective) {
                    BuildPlans({dtComptable, dtFiscale}, true, false);
                } else if (annuityRows().rowCount() == 0) {
                    // A non-retrospective component with no annuity rows is marked for a plan
                    // build starting at the earlier of its acquisition and service dates.
                    SetPlanBuildNeeded({dtComptable, dtFiscale}, true,
                                       std::min(dateOf(cldsMain.fieldByName(col::DateAcquisition)),
                                                dateOf(cldsMain.fieldByName(col::DateMiseEnService))));
                }
                CheckEcrs(false);
            }
            flags.Restore();
        }
        // After the components, plans are marked for aggregation and entries are checked once
        // more.
        FbAgregatePlans = true;
        CheckEcrs(false);
    } catch (...) {
        // Any failure cancels the pending changes of the family, puts the cursor back on the asset
        // and rethrows.
        ApplyCancel(false);
        cldsMain.locate(col::Id_Bien, assetId);
        throw;
    }
    // Reached only on success.
    SynchroFrmCode();
}

void TVazor_DM::UnSplitComposite()
{
    // Does nothing for an asset that is not a composite.
    if (!IsComposite())
        return;
    const Field &typeField = cldsMain.fieldByName(col::Id_TypeRiza);
    const Field &idField = cldsMain.fieldByName(col::Id_Bien);
    // The refusal comes before anything changes: what the user typed stays.
    for (int row = 0; row < cldsMain.recordCount(); ++row)
        if (intAt(cldsMain, row, typeField) == rz::AssetTexts::AttachedComponent &&
            !FiComponentLinkedRemoved.contains(intAt(cldsMain, row, idField)))
            throw EVazor_DM(QStringLiteral("Vous devez d'abord détacher tous les composants non issus d'un "
                                           "éclatement avant de supprimer l'éclatement!"));
    // Read from the current record before any deletion, so the composite can be found again
    // afterwards.
    const int compositeId = intOf(idField);
    try {
        const rz::DetailControlsHeld held(*this);
        {
            const QScopedValueRollback<bool> saving(FbEclComponentsSaving, true);
            // Ids are collected first and the records deleted afterwards, so the deletions do not
            // shift the row indices the scan reads.
            std::vector<int> split;
            for (int row = 0; row < cldsMain.recordCount(); ++row)
                if (intAt(cldsMain, row, typeField) == rz::AssetTexts::SplitComponent)
                    split.push_back(intAt(cldsMain, row, idField));
            for (int id : split)
                if (cldsMain.locate(col::Id_Bien, id))
                    cldsMain.deleteRecord();
            if (!cldsMain.locate(col::Id_Bien, compositeId))
                throw EVazor_DM(QStringLiteral("Composé non retrouvé - Anormal"), EZEPHException::ErrorProgIndex);
            // Deletes from the first row until cldsComponent is empty.
            while (cldsComponent.isActive() && !cldsComponent.isEmpty()) {
                cldsComponent.first();
                cldsComponent.deleteRecord();
            }
            if (cldsMain.state() == rz::DataSetState::Browse)
                cldsMain.edit();
            // The asset becomes simple again and its induced amounts are cleared to null.
            writeWhenDifferent(cldsMain.fieldByName(col::Id_TypeRiza), rz::AssetTexts::SimpleAsset);
            for (const QString &column :
                 {col::ValHTInduite, col::TVAInduite, col::CessionInduite, col::TVAReversInduite})
                writeWhenDifferent(cldsMain.fieldByName(column), QVariant());
            cldsMain.post();
            // The induced amounts of the provision and revaluation rows are cleared; rows already
            // null are not edited.
            for (DataSet *details : {&cldsProv, &cldsReval})
                for (details->first(); !details->eof(); details->next()) {
                    Field &induced = details->fieldByName(col::MontantInduit);
                    if (induced.isNull())
                        continue;
                    details->edit();
                    writeWhenDifferent(induced, QVariant());
                    details->post();
                }
        }
        if (JvMdEclComponents.isActive()) {
            // The working rows are emptied under the loading flag so the dialog holds no stale
            // split.
            const QScopedValueRollback<bool> loading(FbEclComponentsLoading, true);
            JvMdEclComponents.setFiltered(false);
            JvMdEclComponents.emptyDataSet();
        }
        // Takes the earlier of a date's current and old value, so if the date was moved later in
        // this session, the rebuild still starts from its former value.
        const auto earliest = [this](const QString &column) {
            const Field &f = cldsMain.fieldByName(column);
            const DateTime now = dateOf(f);
            const QVariant before = f.oldValue();
            return before.isValid() ? std::min(now, before.value<DateTime>()) : now;
        };
        // Both plans are rebuilt from the earliest of the four dates, then every entry is marked
        // for rebuilding.
        SetPlanBuildNeeded({dtComptable, dtFiscale}, true,
                           std::min(earliest(col::DateAcquisition), earliest(col::DateMiseEnService)));
        CheckPlans();
        SetAllEcrBuildNeeded(true);
        CheckEcrs(false);
        // The split's description, account and aggregation state are cleared only after the
        // rebuild succeeded.
        FsComponentDescript.clear();
        FsMainCptRiza.clear();
        FbAgregatePlans = false;
    } catch (...) {
        // Any failure cancels the pending changes and rethrows; SynchroFrmCode runs only on
        // success.
        ApplyCancel(false);
        throw;
    }
    SynchroFrmCode();
}
