#include "assets/module/VazorDM.h"

#include "assets/module/ModuleFields.h"

#include "assets/engine/AssetTexts.h"
#include "assets/engine/EcrLabels.h"
#include "assets/engine/PlanEngine.h"
#include "assets/module/SavedFlags.h"
#include "shell/GlobalDM.h"

#include <QtCore/QScopedValueRollback>

#include <algorithm>

// The accounting entries of the asset: built from the asset, its details and
// the folder's parameters, matched against the stored entries, reversed or
// replaced, written and relabelled.

using namespace rz::fields;

namespace {

using rz::DataSet;
using rz::Field;

rz::Currency currencyAt(const DataSet &dataSet, int row, const Field &field)
{
    const QVariant v = dataSet.valueAt(row, field.index());
    return v.isValid() ? v.value<rz::Currency>() : rz::Currency();
}

/// The provision or revaluation rows of the current asset.
std::vector<rz::EcrDetailRow> detailRows(const DataSet &d, const char *id, const char *dateField)
{
    std::vector<rz::EcrDetailRow> out;
    if (!d.isActive())
        return out;
    const Field &fid = d.fieldByName(name(id));
    const Field &fdate = d.fieldByName(name(dateField));
    const Field &montant = d.fieldByName(QStringLiteral("Montant"));
    const Field &induit = d.fieldByName(QStringLiteral("MontantInduit"));
    for (int row = 0; row < d.recordCount(); ++row) {
        const QVariant when = d.valueAt(row, fdate.index());
        out.push_back(rz::EcrDetailRow{int(d.valueAt(row, fid.index()).toLongLong()),
                                       when.isValid() ? when.value<rz::DateTime>() : rz::DateTime(),
                                       currencyAt(d, row, montant), currencyAt(d, row, induit)});
    }
    return out;
}

/// Two references are equal when both are null or both hold the same number.
bool sameReference(const QVariant &a, const QVariant &b)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    return a.toLongLong() == b.toLongLong();
}

/// The entries unfiltered for a scope; the filter comes back on every exit.
class Unfiltered
{
public:
    explicit Unfiltered(DataSet &dataSet) : m_dataSet(dataSet), m_old(dataSet.isFiltered())
    {
        m_dataSet.setFiltered(false);
    }
    ~Unfiltered() { m_dataSet.setFiltered(m_old); }
    Unfiltered(const Unfiltered &) = delete;
    Unfiltered &operator=(const Unfiltered &) = delete;

private:
    DataSet &m_dataSet;
    bool m_old;
};

/// The journal column of IM_ParamsJournaux of each entry type, by Id_Type - 401.
const char *const JournalFields[] = {"Id_JournAcquisition", "Id_JournDotation",  "Id_JournCession",
                                     "Id_JournReval",       "Id_JournProvision", "Id_JournDotInterm"};

/// The control of the card holding the account of a line's kind, with its
/// page and the field of the asset behind it; none for the accounts of the
/// nature's parameters.
struct AccountControl
{
    int cptType;
    const char *page;
    const char *control;
    const char *field;
};
const AccountControl AccountControls[] = {
    {1, "tsCompta", "edCptAchat", "CompteAchat"},         {3, "tsCompta", "edCptRiza", "CompteRiza"},
    {4, "tsCompta", "edCptAmort", "CompteAmortissement"}, {5, "tsCompta", "edCptDotation", "CompteDotation"},
    {10, "tsCompta", "edCptProv", "CompteProvision"},     {14, "tsCession", "edCptCession", "CompteCession"}};

const AccountControl *accountControlOf(int cptType)
{
    for (const AccountControl &c : AccountControls)
        if (c.cptType == cptType)
            return &c;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- hooks

void TVazor_DM::installEcrHooks()
{
    // Entries are the builds' own: a row inserted from anywhere else is dropped without a word.
    cldsEcr.beforeInsert = [this](DataSet &) {
        if (!FbEcrsIsInBuild)
            throw rz::Abort();
    };
    cldsEcr.beforePost = [](DataSet &d) {
        d.fieldByName(QStringLiteral("DateModif")).setAsDateTime(rz::DateTime::now());
    };
}

// ---------------------------------------------------------------- sources of the lines

rz::EcrSources TVazor_DM::ecrSources()
{
    rz::EcrSources src;
    auto f = [this](const char *field) -> const Field & { return cldsMain.fieldByName(name(field)); };
    auto str = [&f](const char *field) { return f(field).isNull() ? QString() : f(field).asString(); };
    auto cur = [&f](const char *field) { return f(field).isNull() ? rz::Currency() : f(field).asCurrency(); };
    auto date = [&f](const char *field) { return f(field).isNull() ? rz::DateTime() : f(field).asDateTime(); };

    rz::EcrAsset &a = src.Asset;
    a.Code = str("Code");
    a.Intitule = str("Intitulé");
    a.Id_TypeRiza = intOf(f("Id_TypeRiza"));
    a.Derogatoire = flagOf(f("Dérogatoire"));
    a.DateAcquisition = date("DateAcquisition");
    a.ValeurHT = cur("ValeurHT");
    a.MontantTVA = cur("MontantTVA");
    a.ValHTInduite = cur("ValHTInduite");
    a.TVAInduite = cur("TVAInduite");
    a.CompteRiza = str("CompteRiza");
    a.CompteAmortissement = str("CompteAmortissement");
    a.CompteDotation = str("CompteDotation");
    a.CompteAchat = str("CompteAchat");
    a.CompteProvision = str("CompteProvision");
    a.CompteCession = str("CompteCession");
    a.GenererAchat = flagOf(f("GénérerAchat"));
    a.GenererDotation = flagOf(f("GénérerDotation"));
    a.GenererCession = flagOf(f("GénérerCession"));
    a.GenererReevaluation = flagOf(f("GénérerRéévaluation"));
    a.GenererProvision = flagOf(f("GénérerProvision"));
    a.Id_TypeCession = intOf(f("Id_TypeCession"));
    a.DateCession = date("DateCession");
    a.MontantCession = cur("MontantCession");
    a.TVAReversee = cur("TVAReversée");
    a.CessionInduite = cur("CessionInduite");
    a.TVAReversInduite = cur("TVAReversInduite");
    a.ExClosStockDotCpt = cur("ExClosStockDotCpt");
    a.ExClosComputedDotCpt = cur("ExClosComputedDotCpt");
    a.ExClosStockDotFisc = cur("ExClosStockDotFisc");
    a.MainCptRiza = FsMainCptRiza;

    // The accounts of the asset's nature, read without moving the parameters.
    if (cldsParCpts.isActive()) {
        const QVariantList nature{f("Id_Nature").value()};
        auto param = [this, &nature](const char *field) {
            return cldsParCpts.lookup(QStringLiteral("Id_Nature"), nature, name(field)).toString();
        };
        rz::EcrAccountParams &p = src.Params;
        p.TVADeductible = param("TVADeductible");
        p.TVACollecte = param("TVACollectée");
        p.AmortDrog = param("AmortDérog");
        p.DotDrog = param("DotDérog");
        p.ReprDotDrog = param("ReprDotDérog");
        p.DotExcept = param("DotExcept");
        p.RepDotExcept = param("RepDotExcept");
        p.EcartRevalorisation = param("EcartRevalorisation");
        p.DotProvision = param("DotProvision");
        p.ReprDotProvision = param("ReprDotProvision");
        p.VCEAC = param("VCEAC");
        p.ProdCessElAct = param("ProdCessElAct");
        p.EcartEclatement = param("EcartEclatement");
    }

    if (cldsAnnuite.isActive()) {
        const rz::AnnuityRows &rows = annuityRows();
        for (int i = 0; i < rows.rowCount(); ++i) {
            rz::AnnuityRow row = rows.row(i);
            // The derogatory part is the tax plan's excess over the accounting plan's, as the view computes it.
            if (!row.AmortDerogatoire)
                row.AmortDerogatoire = row.plan(dtFiscale).Dotation.value_or(rz::Currency()) -
                                       row.plan(dtComptable).Dotation.value_or(rz::Currency());
            src.Annuites.push_back(row);
        }
    }
    src.Provisions = detailRows(cldsProv, "Id_Provision", "DateProvision");
    src.Revaluations = detailRows(cldsReval, "Id_Revalorisation", "DateReval");

    src.FirstNotClosedEx = FirstNotClosedEx();
    if (m_globalData.KVIntegrated())
        src.IsCptFound = [this](const QString &account) { return m_globalData.IsKVCptFound(account); };
    src.PartialPlan = ecrPartialPlans();
    return src;
}

rz::PartialPlanSource TVazor_DM::ecrPartialPlans()
{
    return [this](TDotType type, rz::DateTime since, rz::DateTime until) {
        auto f = [this](const char *field) -> const Field & { return cldsMain.fieldByName(name(field)); };
        rz::PlanAsset asset;
        asset.Id_TypeAnnee = intOf(f("Id_TypeAnnée"));
        asset.Id_Plafond = intOf(f("Id_Plafond"));
        asset.Id_TypeCession = intOf(f("Id_TypeCession"));
        asset.DateCession = f("DateCession").isNull() ? rz::DateTime() : f("DateCession").asDateTime();
        asset.DotationComp = flagOf(f("DotationComp"));
        asset.ValeurResiduelle = f("ValeurRésiduelle").isNull() ? rz::Currency() : f("ValeurRésiduelle").asCurrency();
        for (const rz::EcrDetailRow &r : detailRows(cldsReval, "Id_Revalorisation", "DateReval"))
            asset.Revaluations.push_back(rz::DatedAmount{r.Date, r.Montant});
        for (const rz::EcrDetailRow &r : detailRows(cldsProv, "Id_Provision", "DateProvision"))
            asset.Provisions.push_back(rz::DatedAmount{r.Date, r.Montant});
        // The evaluators hold one rule at a time: the plan type's own is loaded for each cut.
        const rz::LoadedRule loaded = LoadRuleFormulas(type);
        const rz::PlanRule rule{loaded.Longevity, loaded.DateRef, loaded.Proratis};
        const rz::PlanEngine engine(m_years, m_globalData.nbDecDossier());
        rz::StoredPlans plans;
        plans.Engine = &engine;
        plans.Asset = &asset;
        plans.Rules[type] = &rule;
        plans.Formulas[type] = &planFormulas();
        plans.Rows = &annuityRows();
        return rz::partialPlansOf(plans)(type, since, until);
    };
}

std::vector<TEcrLine> TVazor_DM::buildEcrLines(TEcrType et, const rz::EcrSources &sources, const Field *reference,
                                               const rz::EcrInterimDate *interim)
{
    int row = -1;
    if (reference) {
        const int id = intOf(*reference);
        auto indexOf = [id](const auto &rows, auto idOf) {
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (idOf(rows[i]) == id)
                    return static_cast<int>(i);
            return -1;
        };
        const auto detailId = [](const rz::EcrDetailRow &r) { return r.Id; };
        if (et == etDotation)
            row = indexOf(sources.Annuites, [](const rz::AnnuityRow &r) { return r.Id_Annuite; });
        else if (et == etReval)
            row = indexOf(sources.Revaluations, detailId);
        else if (et == etProvision)
            row = indexOf(sources.Provisions, detailId);
    }
    rz::EcrLines builder(sources);
    return builder.BuildEcrLines(et, row, interim);
}

const TDateDotInterm *TVazor_DM::currentInterimItem() const
{
    const TDateDotInterm *item = CurDateDotInterm();
    return item && item->DateEffet() == CurrentDateDotInterm() ? item : nullptr;
}

rz::EcrInterimDate TVazor_DM::currentInterimDate(bool &jnFound)
{
    rz::EcrInterimDate interim;
    interim.DateEffet = CurrentDateDotInterm();
    rz::DateTime finPeriode;
    if (const TDateDotInterm *item = currentInterimItem()) {
        // The list's item keeps the context read when the date was added, and
        // whether the date regularises an entry of a closed period.
        jnFound = item->JnFound();
        interim.DebutExercice = item->DebutExercice();
        interim.FinExercice = item->FinExercice();
        interim.DatePremPerOuverte = item->DatePremPerOuverte();
        interim.Regul = item->Regul();
        finPeriode = item->FinPeriode();
    } else {
        TExeState exercice = esNotClosed;
        TExeState journal = esNotClosed;
        rz::DateTime premExOuvert, debutPeriode;
        m_globalData.CheckTypeJourn(rz::EcrTypeId(etPartDot), interim.DateEffet, jnFound, exercice, journal,
                                    interim.DebutExercice, interim.FinExercice, premExOuvert, debutPeriode, finPeriode,
                                    interim.DatePremPerOuverte);
    }
    // The reversal goes to the next open period: when the first period not
    // closed is not after the date (the date's own period is open), that is
    // the period following the date's.
    if (interim.DatePremPerOuverte <= interim.DateEffet && !finPeriode.isNull())
        interim.DatePremPerOuverte = finPeriode + 1;
    return interim;
}

// ---------------------------------------------------------------- matching

std::vector<rz::Bookmark> TVazor_DM::ecrRowsOf(int idType, const QVariant &reference)
{
    const Field &bien = cldsEcr.fieldByName(QStringLiteral("Id_Bien"));
    const Field &type = cldsEcr.fieldByName(QStringLiteral("Id_Type"));
    const Field &ref = cldsEcr.fieldByName(QStringLiteral("Id_RefExt"));
    const Field &id = cldsEcr.fieldByName(QStringLiteral("Id_Ecriture"));
    const QVariant asset = cldsMain.fieldByName(QStringLiteral("Id_Bien")).value();
    std::vector<std::pair<qint64, rz::Bookmark>> found;
    const rz::ControlsDisabler hold(cldsEcr, true);
    for (cldsEcr.first(); !cldsEcr.eof(); cldsEcr.next())
        if (sameReference(bien.value(), asset) && intOf(type) == idType && sameReference(ref.value(), reference))
            found.emplace_back(id.asInteger(), cldsEcr.bookmark());
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<rz::Bookmark> out;
    for (const auto &entry : found)
        out.push_back(entry.second);
    return out;
}

bool TVazor_DM::ActiveEcrFound(TEcrType et, const QVariant &reference)
{
    const Unfiltered all(cldsEcr);
    const std::vector<rz::Bookmark> rows = ecrRowsOf(rz::EcrTypeId(et), reference);
    const Field &cancelled = cldsEcr.fieldByName(QStringLiteral("Annulée"));
    const Field &date = cldsEcr.fieldByName(QStringLiteral("DateEffet"));
    const Field &id = cldsEcr.fieldByName(QStringLiteral("Id_Ecriture"));
    if (et != etEcartDot) {
        const rz::ControlsDisabler hold(cldsEcr, true);
        for (const rz::Bookmark &b : rows) {
            cldsEcr.gotoBookmark(b);
            if (!flagOf(cancelled))
                return true;
        }
        return false;
    }
    // The correction of the closed years: the first entry, by date, of an open year that is not reversed.
    std::optional<std::pair<rz::DateTime, qint64>> best;
    rz::Bookmark bestRow;
    {
        const rz::ControlsDisabler hold(cldsEcr, true);
        for (const rz::Bookmark &b : rows) {
            cldsEcr.gotoBookmark(b);
            const rz::DateTime when = date.isNull() ? rz::DateTime() : date.asDateTime();
            if (flagOf(cancelled) || when < FirstNotClosedEx())
                continue;
            const std::pair<rz::DateTime, qint64> key{when, id.asInteger()};
            if (!best || key < *best) {
                best = key;
                bestRow = b;
            }
        }
    }
    if (!best)
        return false;
    if (!cldsEcr.bookmarkValid(bestRow))
        throw EVazor_DM::CreateErrorProg(QStringLiteral("Ecriture %d non retrouvée"), {int(best->second)});
    cldsEcr.gotoBookmark(bestRow);
    return true;
}

bool TVazor_DM::EcrsChanged(TEcrType et, const QVariant &reference, const std::vector<TEcrLine> *lines)
{
    if (!lines)
        return true;
    const Unfiltered all(cldsEcr);
    const rz::ControlsDisabler hold(cldsEcr, true);
    const Field &cancelled = cldsEcr.fieldByName(QStringLiteral("Annulée"));
    const Field &compte = cldsEcr.fieldByName(QStringLiteral("Compte"));
    const Field &date = cldsEcr.fieldByName(QStringLiteral("DateEffet"));
    const Field &debit = cldsEcr.fieldByName(QStringLiteral("Débit"));
    const Field &credit = cldsEcr.fieldByName(QStringLiteral("Crédit"));
    std::vector<rz::StoredEcr> active;
    for (const rz::Bookmark &b : ecrRowsOf(rz::EcrTypeId(et), reference)) {
        cldsEcr.gotoBookmark(b);
        if (flagOf(cancelled))
            continue;
        active.push_back(rz::StoredEcr{compte.isNull() ? QString() : compte.asString(),
                                       date.isNull() ? rz::DateTime() : date.asDateTime(), amountOf(debit),
                                       amountOf(credit)});
    }
    const Field *generate = FfAGenerer[et];
    return rz::EcrMatcher::EcrsChanged(active, lines, generate && flagOf(*generate));
}

// ---------------------------------------------------------------- writing

int TVazor_DM::ecrJournal(TEcrType et) const
{
    if (!cldsParJourn.isActive() || cldsParJourn.isEmpty())
        return 0;
    const int index = rz::EcrTypeId(et) - rz::EcrTypeId(etAchat);
    const Field &journal = cldsParJourn.fieldByName(name(JournalFields[index]));
    return intOf(journal);
}

void TVazor_DM::CheckEcrLines(TEcrType et, const std::vector<TEcrLine> &lines, bool journalFound)
{
    for (const TEcrLine &line : lines) {
        if (rz::EcrLines::IsBeforeFirstNotClosed(line, FirstNotClosedEx()))
            continue;
        const QString errors = rz::EcrLines::EcrLineErrors(line, et, journalFound);
        if (errors.isEmpty())
            continue;
        const AccountControl *control = line.CptState > 0 ? accountControlOf(line.CptType) : nullptr;
        if (!control)
            throw EVazor_DM(errors);
        // The account is the asset's own: the card shows it for the user to fill.
        if (OwnedByCard())
            m_owner->focusControl(name(control->page), name(control->control));
        throw rz::fieldError(errors, cldsMain.fieldByName(name(control->field)));
    }
}

bool TVazor_DM::WriteEcrLines(TEcrType et, const std::vector<TEcrLine> &lines, const QVariant &reference,
                              const rz::SavedVouchers &saved)
{
    std::vector<TEcrLine> written;
    for (const TEcrLine &line : lines)
        if (!rz::EcrLines::IsBeforeFirstNotClosed(line, FirstNotClosedEx()))
            written.push_back(line);
    const std::vector<int> vouchers =
        rz::EcrMatcher::VoucherNumbers(written, saved, [this] { return nextId(QStringLiteral("IM_Ecritures_Seq")); });

    const QVariant journal = ecrJournal(et);
    const QVariant asset = cldsMain.fieldByName(QStringLiteral("Id_Bien")).value();
    auto f = [this](const char *field) -> Field & { return cldsEcr.fieldByName(name(field)); };
    for (std::size_t i = 0; i < written.size(); ++i) {
        const TEcrLine &line = written[i];
        cldsEcr.append();
        try {
            f("Id_Ecriture").setAsInteger(nextDetailId(QStringLiteral("IM_Ecritures")));
            f("LocSeq").setAsInteger(vouchers[i]);
            f("Id_Type").setAsInteger(rz::EcrTypeId(et));
            f("Id_Journal").setValue(journal);
            f("Id_Bien").setValue(asset);
            f("DateEffet").setValue(line.DateEffet.isNull() ? QVariant() : QVariant::fromValue(line.DateEffet));
            f("Compte").setValue(line.Compte.isEmpty() ? QVariant() : QVariant(line.Compte));
            f("CategEcr").setAsInteger(line.CategEcr);
            f("Libellé").setAsString(line.Libelle);
            f("Débit").setValue(line.Debit ? QVariant::fromValue(*line.Debit) : QVariant());
            f("Crédit").setValue(line.Credit ? QVariant::fromValue(*line.Credit) : QVariant());
            f("ATransferer").setAsInteger(1);
            f("DateTransfert").clear();
            f("Annulée").setAsInteger(0);
            f("Id_RefExt").setValue(reference);
            cldsEcr.post();
        } catch (...) {
            cldsEcr.cancel();
            throw;
        }
    }
    return !lines.empty();
}

// ---------------------------------------------------------------- building

void TVazor_DM::BuildEcrsOfType(TEcrType et, Field *reference, bool bToDelete)
{
    const QScopedValueRollback<bool> building(FbEcrsIsInBuild, true);
    const Unfiltered all(cldsEcr);
    const rz::ControlsDisabler hold(cldsEcr);

    QVariant ref;
    std::optional<rz::EcrInterimDate> interim;
    bool journalFound = ecrJournal(et) != 0;
    if (reference) {
        ref = reference->value();
    } else if (et == etPartDot) {
        bool jnFound = false;
        interim = currentInterimDate(jnFound);
        journalFound = journalFound && jnFound;
        ref = qint64(interim->DateEffet.serial());
    }

    const rz::EcrSources sources = ecrSources();
    std::optional<std::vector<TEcrLine>> lines;
    if (!bToDelete)
        lines = buildEcrLines(et, sources, reference, interim ? &*interim : nullptr);

    const bool found = ActiveEcrFound(et, ref);
    if (found && !EcrsChanged(et, ref, lines ? &*lines : nullptr)) {
        setEcrBuildNeeded(et, false);
        return;
    }
    // A line that cannot be written refuses the build before any entry is touched.
    if (lines)
        CheckEcrLines(et, *lines, journalFound);

    rz::SavedVouchers saved;
    if (found) {
        auto f = [this](const char *field) -> Field & { return cldsEcr.fieldByName(name(field)); };
        for (const rz::Bookmark &b : ecrRowsOf(rz::EcrTypeId(et), ref)) {
            cldsEcr.gotoBookmark(b);
            const rz::DateTime date = f("DateEffet").isNull() ? rz::DateTime() : f("DateEffet").asDateTime();
            if (date < FirstNotClosedEx())
                continue; // entries of closed years are frozen
            const bool cancelled = flagOf(f("Annulée"));
            const int categ = std::clamp(intOf(f("CategEcr")), 0, 2);
            const QVariant voucher = f("LocSeq").value();
            auto keepVoucher = [&] {
                if (voucher.isValid())
                    saved[std::size_t(categ)] = int(voucher.toLongLong());
            };
            if (!f("DateTransfert").isNull()) {
                if (cancelled)
                    continue;
                // Transferred: the accounting holds it, so it is cancelled by its mirror image.
                keepVoucher();
                cldsEcr.edit();
                const QVariant debit = f("Débit").value();
                f("Débit").setValue(f("Crédit").value());
                f("Crédit").setValue(debit);
                f("Libellé").setAsString(rz::EcrLabels::ReversedLabel(f("Libellé").asString()));
                f("Annulée").setAsInteger(1);
                f("ATransferer").setAsInteger(1);
                cldsEcr.post();
            } else if (!cancelled || bToDelete) {
                keepVoucher();
                cldsEcr.deleteRecord();
            }
        }
    }

    // The analytic dates tie the new intermediate entry to its reversal and
    // to the entries around it.
    if (lines && WriteEcrLines(et, *lines, ref, saved) && et == etPartDot && currentInterimItem())
        UpdateDotIntAnaDates();
    setEcrBuildNeeded(et, false);
}

void TVazor_DM::forEachDetailRow(DataSet &details, const std::function<void()> &build)
{
    if (!details.isActive())
        return;
    const rz::ControlsDisabler hold(details, true);
    for (details.first(); !details.eof(); details.next())
        build();
}

void TVazor_DM::BuildSplitComponentsAchat(bool bToDelete)
{
    // Moving to a component clears the flags of the row left: the composite gets its own back at the end.
    TSavedFlags composite(*this);
    const Field &type = cldsMain.fieldByName(QStringLiteral("Id_TypeRiza"));
    const Field &id = cldsMain.fieldByName(QStringLiteral("Id_Bien"));
    QList<qint64> split;
    for (int row = 0; row < cldsMain.recordCount(); ++row) {
        const QVariant t = cldsMain.valueAt(row, type.index());
        if (t.isValid() && t.toInt() == rz::AssetTexts::SplitComponent)
            split << cldsMain.valueAt(row, id.index()).toLongLong();
    }
    for (const qint64 component : split)
        if (cldsMain.locate(QStringLiteral("Id_Bien"), component))
            BuildEcrsOfType(etAchat, nullptr, bToDelete);
    composite.Restore();
}

void TVazor_DM::BuildEcrs(TEcrTypes EcrTypes, bool bToDelete)
{
    DisableDetailControls();
    struct Enable
    {
        TVazor_DM &module;
        ~Enable() { module.EnableDetailControls(); }
    } enable{*this};
    const Unfiltered all(cldsEcr);
    const QScopedValueRollback<bool> noStates(FbInhibCheckEcrState, true);

    for (int t = 0; t < rz::EcrTypeCount; ++t) {
        const TEcrType et = TEcrType(t);
        if (!EcrTypes.contains(et))
            continue;
        switch (et) {
        case etAchat:
            BuildEcrsOfType(etAchat, nullptr, bToDelete);
            if (intOf(cldsMain.fieldByName(QStringLiteral("Id_TypeRiza"))) == rz::AssetTexts::CompositeAsset)
                BuildSplitComponentsAchat(bToDelete);
            break;
        case etDotation: {
            Field &id = cldsAnnuite.fieldByName(QStringLiteral("Id_Annuité"));
            forEachDetailRow(cldsAnnuite, [&] { BuildEcrsOfType(etDotation, &id, bToDelete); });
            break;
        }
        case etReval: {
            Field &id = cldsReval.fieldByName(QStringLiteral("Id_Revalorisation"));
            forEachDetailRow(cldsReval, [&] { BuildEcrsOfType(etReval, &id, bToDelete); });
            break;
        }
        case etProvision: {
            Field &id = cldsProv.fieldByName(QStringLiteral("Id_Provision"));
            forEachDetailRow(cldsProv, [&] { BuildEcrsOfType(etProvision, &id, bToDelete); });
            break;
        }
        case etPartDot:
            if (!DatesDotIntermLoaded())
                throw EVazor_DM(QStringLiteral("Liste des dates de dotations intermédiaires non initialisées!"));
            for (const rz::DateTime date : OpenDatesDotInterm()) {
                SetCurrentDateDotInterm(date);
                BuildEcrsOfType(etPartDot, nullptr, bToDelete);
            }
            break;
        case etCession:
        case etEcartDot:
            BuildEcrsOfType(et, nullptr, bToDelete);
            break;
        }
    }
}

void TVazor_DM::CheckEcrs(bool bToDelete)
{
    auto clearWhenNothingPending = [this] {
        if (!DataModified())
            SetAllEcrBuildNeeded(false);
    };
    try {
        CheckPlans();
        TEcrTypes flagged;
        for (int t = 0; t < rz::EcrTypeCount; ++t)
            if (getEcrBuildNeeded(TEcrType(t)))
                flagged.insert(TEcrType(t));
        if (!flagged.empty())
            BuildEcrs(flagged, bToDelete);
        // The entries that were not rebuilt (or did not change) still name the
        // asset as it was: a new code or label relabels them too.
        if (FieldOldValueChanged(cldsMain.fieldByName(QStringLiteral("Code"))) ||
            (!bToDelete && FieldOldValueChanged(cldsMain.fieldByName(QStringLiteral("Intitulé")))))
            UpdateLibEcrs();
    } catch (...) {
        clearWhenNothingPending();
        throw;
    }
    clearWhenNothingPending();
}

void TVazor_DM::UpdateLibEcrs()
{
    // Reversed entries are filtered out: they keep the label they were cancelled with.
    const QString code = cldsMain.fieldByName(QStringLiteral("Code")).asString();
    const QString intitule = cldsMain.fieldByName(QStringLiteral("Intitulé")).asString();
    const bool wasFiltered = cldsEcr.isFiltered();
    cldsEcr.setFiltered(true);
    struct Restore
    {
        DataSet &entries;
        bool filtered;
        ~Restore() { entries.setFiltered(filtered); }
    } restoreFilter{cldsEcr, wasFiltered};
    const rz::ControlsDisabler hold(cldsEcr, true);
    Field &label = cldsEcr.fieldByName(QStringLiteral("Libellé"));
    const Field &type = cldsEcr.fieldByName(QStringLiteral("Id_Type"));
    const Field &categ = cldsEcr.fieldByName(QStringLiteral("CategEcr"));
    for (cldsEcr.first(); !cldsEcr.eof(); cldsEcr.next()) {
        const QString relabelled =
            rz::EcrLabels::RelabelledEcr(intOf(type), intOf(categ), label.asString(), intitule, code);
        if (relabelled == label.asString())
            continue;
        cldsEcr.edit();
        label.setAsString(relabelled);
        cldsEcr.post();
    }
}
