/*
 * Turns the asset into accounting entries in cldsEcr. ecrSources gathers the asset row, its
 * nature's accounts, annuities, provisions and revaluations into one EcrSources, and buildEcrLines
 * hands them to EcrLines for one entry type and detail row. BuildEcrsOfType compares these lines
 * with the stored active entries of the same type and reference, then reverses or deletes the old
 * ones, keeping their voucher numbers, and writes the new ones; BuildEcrs and CheckEcrs drive it
 * over the types and detail rows. Inside a VoucherDraw scope vouchers are drawn as negative
 * placeholders, which the outermost scope replaces with reserved sequence numbers. Appends are
 * accepted only while FbEcrsIsInBuild is set.
 */
#include "assets/module/VazorDM.h"

#include "assets/module/ModuleFields.h"

#include "assets/engine/AssetTexts.h"
#include "assets/engine/EcrLabels.h"
#include "assets/engine/PlanEngine.h"
#include "assets/engine/PlanRebuild.h"
#include "assets/module/SavedFlags.h"
#include "platform/db/Procedures.h"
#include "shell/GlobalDM.h"

#include <QtCore/QScopedValueRollback>

#include <algorithm>
#include <exception>
#include <map>

// The accounting entries of the asset: built from the asset, its details and
// the folder's parameters, matched against the stored entries, reversed or
// replaced, written and relabelled.

using namespace rz::fields;
namespace col = rz::col;

namespace {

using rz::DataSet;
using rz::Field;

// An invalid cell gives a default Currency rather than failing.
rz::Currency currencyAt(const DataSet &dataSet, int row, const Field &field)
{
    const QVariant v = dataSet.valueAt(row, field.index());
    return v.isValid() ? v.value<rz::Currency>() : rz::Currency();
}

/// The provision or revaluation rows of the current asset.
std::vector<rz::EcrDetailRow> detailRows(const DataSet &d, rz::FieldRefs &fields, const QString &id,
                                         const QString &dateField)
{
    std::vector<rz::EcrDetailRow> out;
    if (!d.isActive())
        return out;
    const Field &fid = fields.in(d, id);
    const Field &fdate = fields.in(d, dateField);
    const Field &montant = fields.in(d, col::Montant);
    const Field &induit = fields.in(d, col::MontantInduit);
    for (int row = 0; row < d.recordCount(); ++row) {
        const QVariant when = d.valueAt(row, fdate.index());
        // The id is read as a 64-bit number and narrowed to int; a missing date gives a null
        // DateTime.
        out.push_back(rz::EcrDetailRow{int(d.valueAt(row, fid.index()).toLongLong()),
                                       when.isValid() ? when.value<rz::DateTime>() : rz::DateTime(),
                                       currencyAt(d, row, montant), currencyAt(d, row, induit)});
    }
    return out;
}

/// Two references are equal when both are null or both hold the same number.
bool sameReference(const QVariant &a, const QVariant &b)
{
    // A null reference equals only another null one: QVariant() and QVariant(0) differ, while "12"
    // and 12 are equal.
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    return a.toLongLong() == b.toLongLong();
}

/// The entries unfiltered for a scope; the filter comes back on every exit.
class Unfiltered
{
public:
    // Records the current filter state and turns the filter off, so cancelled entries become
    // visible; copying is deleted so the restore runs exactly once.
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
const QString JournalFields[] = {col::Id_JournAcquisition, col::Id_JournDotation,  col::Id_JournCession,
                                 col::Id_JournReval,       col::Id_JournProvision, col::Id_JournDotInterm};

/// The control of the card holding the account of a line's kind, with its
/// page and the field of the asset behind it; none for the accounts of the
/// nature's parameters.
struct AccountControl
{
    int cptType;
    const char *page;
    const char *control;
    const QString &field;
};
// Account types not listed here get no control, so CheckEcrLines reports their errors as a plain
// exception.
const AccountControl AccountControls[] = {
    {1, "tsCompta", "edCptAchat", col::CompteAchat},         {3, "tsCompta", "edCptRiza", col::CompteRiza},
    {4, "tsCompta", "edCptAmort", col::CompteAmortissement}, {5, "tsCompta", "edCptDotation", col::CompteDotation},
    {10, "tsCompta", "edCptProv", col::CompteProvision},     {14, "tsCession", "edCptCession", col::CompteCession}};

// Linear search; the first row with the type wins.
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
    // Every post, including each edit, reversal and relabelling below, stamps DateModif from
    // m_stamps.
    cldsEcr.beforePost = [this](DataSet &d) { d.fieldByName(col::DateModif).setAsDateTime(m_stamps.now()); };
}

// ---------------------------------------------------------------- sources of the lines

rz::EcrSources TVazor_DM::ecrSources()
{
    rz::EcrSources src;
    // Read at every annuity a rebuild posts: the fields are found once per open.
    auto f = [this](const QString &field) -> const Field & { return m_mainFields.in(cldsMain, field); };
    // Null fields read as an empty string, a zero amount or a null date, so a blank card field
    // gives an empty value in the sources.
    auto str = [&f](const QString &field) { return f(field).isNull() ? QString() : f(field).asString(); };
    auto cur = [&f](const QString &field) { return f(field).isNull() ? rz::Currency() : f(field).asCurrency(); };
    auto date = [&f](const QString &field) { return f(field).isNull() ? rz::DateTime() : f(field).asDateTime(); };

    rz::EcrAsset &a = src.Asset;
    a.Code = str(col::Code);
    a.Intitule = str(col::Intitule);
    a.Id_TypeRiza = intOf(f(col::Id_TypeRiza));
    a.Derogatoire = flagOf(f(col::Derogatoire));
    a.DateAcquisition = date(col::DateAcquisition);
    a.ValeurHT = cur(col::ValeurHT);
    a.MontantTVA = cur(col::MontantTVA);
    a.ValHTInduite = cur(col::ValHTInduite);
    a.TVAInduite = cur(col::TVAInduite);
    a.CompteRiza = str(col::CompteRiza);
    a.CompteAmortissement = str(col::CompteAmortissement);
    a.CompteDotation = str(col::CompteDotation);
    a.CompteAchat = str(col::CompteAchat);
    a.CompteProvision = str(col::CompteProvision);
    a.CompteCession = str(col::CompteCession);
    a.GenererAchat = flagOf(f(col::GenererAchat));
    a.GenererDotation = flagOf(f(col::GenererDotation));
    a.GenererCession = flagOf(f(col::GenererCession));
    a.GenererReevaluation = flagOf(f(col::GenererReevaluation));
    a.GenererProvision = flagOf(f(col::GenererProvision));
    a.Id_TypeCession = intOf(f(col::Id_TypeCession));
    a.DateCession = date(col::DateCession);
    a.MontantCession = cur(col::MontantCession);
    a.TVAReversee = cur(col::TVAReversee);
    a.CessionInduite = cur(col::CessionInduite);
    a.TVAReversInduite = cur(col::TVAReversInduite);
    a.ExClosStockDotCpt = cur(col::ExClosStockDotCpt);
    a.ExClosComputedDotCpt = cur(col::ExClosComputedDotCpt);
    a.ExClosStockDotFisc = cur(col::ExClosStockDotFisc);
    a.ExClosComputedDotFisc = cur(col::ExClosComputedDotFisc);
    a.BaseComptable = cur(col::BaseComptable);
    a.BaseFiscale = cur(col::BaseFiscale);
    a.MainCptRiza = FsMainCptRiza;

    // The accounts of the asset's nature, read without moving the parameters.
    if (cldsParCpts.isActive()) {
        const QVariant natureId = f(col::Id_Nature).value();
        const QVariantList nature{natureId};
        // The parameters stand on the asset's nature after each move: read
        // there, else looked up.
        const Field *current = cldsParCpts.isEmpty() ? nullptr : cldsParCpts.findField(col::Id_Nature);
        // The current parameter row is used only when both ids are non-null and equal; otherwise
        // each account below goes through lookup.
        const bool onNature = current && !current->isNull() && !natureId.isNull() &&
                              current->value().toLongLong() == natureId.toLongLong();
        // A nature without parameters gives no account: not looked up 13 times.
        const bool found = onNature || cldsParCpts.lookup(col::Id_Nature, nature, col::Id_Nature).isValid();
        auto param = [this, &nature, onNature, found](const QString &field) {
            if (onNature)
                return cldsParCpts.fieldByName(field).value().toString();
            // When the nature has no parameter row, every account is an empty string.
            return found ? cldsParCpts.lookup(col::Id_Nature, nature, field).toString() : QString();
        };
        rz::EcrAccountParams &p = src.Params;
        p.TVADeductible = param(col::TVADeductible);
        p.TVACollecte = param(col::TVACollectee);
        p.AmortDrog = param(col::AmortDerog);
        p.DotDrog = param(col::DotDerog);
        p.ReprDotDrog = param(col::ReprDotDerog);
        p.DotExcept = param(col::DotExcept);
        p.RepDotExcept = param(col::RepDotExcept);
        p.EcartRevalorisation = param(col::EcartRevalorisation);
        p.DotProvision = param(col::DotProvision);
        p.ReprDotProvision = param(col::ReprDotProvision);
        p.VCEAC = param(col::VCEAC);
        p.ProdCessElAct = param(col::ProdCessElAct);
        p.EcartEclatement = param(col::EcartEclatement);
    }

    if (cldsAnnuite.isActive()) {
        const rz::AnnuityRows &rows = annuityRows();
        for (int i = 0; i < rows.rowCount(); ++i)
            src.Annuites.push_back(rows.row(i));
        // A row not given its derogatory movement yet takes it from the plans,
        // as the view computes it, and so do the rows after it.
        const auto unset = std::find_if(src.Annuites.begin(), src.Annuites.end(),
                                        [](const rz::AnnuityRow &r) { return !r.AmortDerogatoire; });
        // The derogatory figures are recomputed from the first unset row's FinEx on a copy, then
        // copied back by Id_Annuite; a row the copy cannot locate keeps its own values.
        if (unset != src.Annuites.end()) {
            rz::AnnuityRowList computed(src.Annuites);
            rz::PlanRebuild::recomputeDerogatory(computed, unset->FinEx);
            for (rz::AnnuityRow &row : src.Annuites)
                if (const int at = computed.locate(row.Id_Annuite); at >= 0) {
                    row.AmortDerogatoire = computed.at(at).AmortDerogatoire;
                    row.SoldeAmortDerogatoire = computed.at(at).SoldeAmortDerogatoire;
                }
        }
    }
    src.Provisions = detailRows(cldsProv, m_provFields, col::Id_Provision, col::DateProvision);
    src.Revaluations = detailRows(cldsReval, m_revalFields, col::Id_Revalorisation, col::DateReval);

    src.FirstNotClosedEx = FirstNotClosedEx();
    if (m_globalData.KVIntegrated())
        src.IsCptFound = [this](const QString &account) { return m_globalData.IsKVCptFound(account); };
    // The partial plans are given as a callback, so plans are only computed when a line asks for
    // them.
    src.PartialPlan = ecrPartialPlans();
    return src;
}

rz::PartialPlanSource TVazor_DM::ecrPartialPlans()
{
    // Each call rebuilds the asset, rule and engine; StoredPlans points at these locals, which
    // stay alive because partialPlansOf is evaluated before the lambda returns. A type with no
    // rule uses a default PlanRule.
    return [this](TDotType type, rz::DateTime since, rz::DateTime until) {
        // The asset as the plans read it: its closed years' carried depreciation included.
        const rz::PlanAsset asset = planAsset();
        // The evaluators hold one rule at a time: the plan type's own is loaded for each cut.
        const rz::PlanRule rule = m_rules->LoadRuleFormulas(asset, type).value_or(rz::PlanRule{});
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
    // row stays -1 with no reference, for types other than dotation, revaluation and provision,
    // and when the id is not among the source rows.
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
    // Null when the list has no current item, so callers fall back to reading the journal
    // directly.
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
        // Without a list item the journal and year context are read now for the date.
        const rz::JournalCheck check = journalAt(rz::EcrTypeId(etPartDot), interim.DateEffet);
        jnFound = check.JnFound;
        interim.DebutExercice = check.ExDebut;
        interim.FinExercice = check.ExFin;
        finPeriode = check.JnPerFin;
        interim.DatePremPerOuverte = check.JnPerPremNonClos;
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
    const Field &bien = m_ecrFields.in(cldsEcr, col::Id_Bien);
    const Field &type = m_ecrFields.in(cldsEcr, col::Id_Type);
    const Field &ref = m_ecrFields.in(cldsEcr, col::Id_RefExt);
    const Field &id = m_ecrFields.in(cldsEcr, col::Id_Ecriture);
    const QVariant asset = m_mainFields.in(cldsMain, col::Id_Bien).value();
    std::vector<std::pair<qint64, rz::Bookmark>> found;
    const rz::ControlsDisabler hold(cldsEcr, true);
    // Scans every row visible now (callers lift the filter) for the asset, type and reference.
    for (cldsEcr.first(); !cldsEcr.eof(); cldsEcr.next())
        if (sameReference(bien.value(), asset) && intOf(type) == idType && sameReference(ref.value(), reference))
            found.emplace_back(id.asInteger(), cldsEcr.bookmark());
    // Sorting by Id_Ecriture returns the rows in id order, whatever the dataset's index.
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<rz::Bookmark> out;
    for (const auto &entry : found)
        out.push_back(entry.second);
    return out;
}

bool TVazor_DM::ActiveEcrFound(TEcrType et, const QVariant &reference)
{
    // Without the filter cancelled rows are seen too; the loops below test Annulee themselves.
    const Unfiltered all(cldsEcr);
    const std::vector<rz::Bookmark> rows = ecrRowsOf(rz::EcrTypeId(et), reference);
    const Field &cancelled = m_ecrFields.in(cldsEcr, col::Annulee);
    const Field &date = m_ecrFields.in(cldsEcr, col::DateEffet);
    const Field &id = m_ecrFields.in(cldsEcr, col::Id_Ecriture);
    // For any type but etEcartDot, one non-cancelled row is enough.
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
            // The pair compares date first, then id: two entries of 1 January with ids 8 and 5
            // give id 5.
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
    // The cursor is left on the chosen entry, so the caller reads it as the current row.
    cldsEcr.gotoBookmark(bestRow);
    return true;
}

bool TVazor_DM::EcrsChanged(TEcrType et, const QVariant &reference, const std::vector<TEcrLine> *lines)
{
    // With no lines (a deletion) the entries always count as changed, so deletion proceeds.
    if (!lines)
        return true;
    const Unfiltered all(cldsEcr);
    const rz::ControlsDisabler hold(cldsEcr, true);
    const Field &cancelled = m_ecrFields.in(cldsEcr, col::Annulee);
    const Field &compte = m_ecrFields.in(cldsEcr, col::Compte);
    const Field &date = m_ecrFields.in(cldsEcr, col::DateEffet);
    const Field &debit = m_ecrFields.in(cldsEcr, col::Debit);
    const Field &credit = m_ecrFields.in(cldsEcr, col::Credit);
    std::vector<rz::StoredEcr> active;
    for (const rz::Bookmark &b : ecrRowsOf(rz::EcrTypeId(et), reference)) {
        cldsEcr.gotoBookmark(b);
        if (flagOf(cancelled))
            continue;
        active.push_back(rz::StoredEcr{compte.isNull() ? QString() : compte.asString(),
                                       date.isNull() ? rz::DateTime() : date.asDateTime(), amountOf(debit),
                                       amountOf(credit)});
    }
    // With no generate field for the type the flag passed is false.
    const Field *generate = FfAGenerer[et];
    return rz::EcrMatcher::EcrsChanged(active, lines, generate && flagOf(*generate));
}

// ---------------------------------------------------------------- writing

int TVazor_DM::ecrJournal(TEcrType et) const
{
    if (!cldsParJourn.isActive() || cldsParJourn.isEmpty())
        return 0;
    // Relies on the array order matching the type ids: an entry of type 406 gives index 5,
    // Id_JournDotInterm. With no journal parameters the id is 0.
    const int index = rz::EcrTypeId(et) - rz::EcrTypeId(etAchat);
    const Field &journal = cldsParJourn.fieldByName(JournalFields[index]);
    return intOf(journal);
}

void TVazor_DM::CheckEcrLines(TEcrType et, const std::vector<TEcrLine> &lines, bool journalFound)
{
    for (const TEcrLine &line : lines) {
        // Lines before the first open year are not written, so they are not checked either.
        if (rz::EcrLines::IsBeforeFirstNotClosed(line, FirstNotClosedEx()))
            continue;
        const QString errors = rz::EcrLines::EcrLineErrors(line, et, journalFound);
        if (errors.isEmpty())
            continue;
        // Only an account error (CptState above 0) of a type with a card control is tied to a
        // field; the first failing line stops the check.
        const AccountControl *control = line.CptState > 0 ? accountControlOf(line.CptType) : nullptr;
        if (!control)
            throw EVazor_DM(errors);
        // The account is the asset's own: the card shows it for the user to fill.
        if (OwnedByCard())
            m_owner->focusControl(name(control->page), name(control->control));
        throw rz::fieldError(errors, cldsMain.fieldByName(control->field));
    }
}

// The exception count at construction lets the destructor tell a normal exit from unwinding; the
// counter lets draws nest.
TVazor_DM::VoucherDraw::VoucherDraw(TVazor_DM &module) : m_module(module), m_exceptions(std::uncaught_exceptions())
{
    ++module.m_voucherDraws;
}

TVazor_DM::VoucherDraw::~VoucherDraw() noexcept(false)
{
    // Only the outermost draw numbers the placeholders.
    if (--m_module.m_voucherDraws > 0)
        return;
    // Outside a transaction the numbers wait for the save, which draws them
    // inside its own: an asset rebuilt and not saved writes nothing.
    if (!m_module.m_globalData.InTrans())
        return;
    if (std::uncaught_exceptions() == m_exceptions) {
        // On a normal exit a numbering failure propagates, as the destructor is noexcept(false).
        m_module.numberProvisionalVouchers();
        return;
    }
    // Leaving on an exception, which is the one to report: entries that
    // could not be numbered now keep their provisional numbers until the
    // next draw, or the save, numbers them.
    try {
        m_module.numberProvisionalVouchers();
    } catch (...) {
    }
}

int TVazor_DM::nextVoucher()
{
    // Inside a draw the numbers are -1, -2, -3 in drawing order; outside, a real sequence number
    // is taken at once.
    if (m_voucherDraws > 0)
        return -++m_provisionalVouchers;
    return nextId(QStringLiteral("IM_Ecritures_Seq"));
}

std::vector<std::pair<rz::Bookmark, int>> TVazor_DM::numberProvisionalVouchers()
{
    std::vector<std::pair<rz::Bookmark, int>> numbered;
    if (m_provisionalVouchers == 0)
        return numbered;
    if (!cldsEcr.isActive()) {
        m_provisionalVouchers = 0;
        return numbered;
    }
    cldsEcr.checkBrowseMode();
    const int seq = m_ecrFields.in(cldsEcr, col::LocSeq).index();
    // Every member of the family drew from the same numbers: the entries of
    // the members other than the current one are numbered too, found among
    // the rows written since the family was read, in the order the numbers
    // were drawn; numbers whose entries went since take no number.
    std::vector<rz::ChangeRecord> changes = cldsEcr.changes();
    // The map groups the change records by drawn number, so all lines sharing one placeholder get
    // the same voucher; deleted records are left out.
    std::map<int, std::vector<rz::ChangeRecord *>> provisional;
    for (rz::ChangeRecord &change : changes) {
        if (change.kind() == rz::UpdateKind::Delete)
            continue;
        const QVariant voucher = change.value(seq);
        if (voucher.isValid() && !voucher.isNull() && voucher.toLongLong() < 0)
            provisional[-int(voucher.toLongLong())].push_back(&change);
    }
    if (!provisional.empty()) {
        const int count = int(provisional.size());
        // Taking reserve's result as the last of count numbers: with 3 placeholders and 120
        // returned, placeholders 1, 2, 3 get 118, 119, 120 in map order, which keeps the drawing
        // order.
        qint64 number =
            rz::IdentCounters::reserve(m_globalData.SQLConnection(), QStringLiteral("IM_Ecritures_Seq"), count) -
            count + 1;
        for (const auto &[drawn, rows] : provisional) {
            for (rz::ChangeRecord *row : rows) {
                row->setNewValue(seq, int(number));
                // Each numbered record keeps its negative placeholder so
                // restoreProvisionalVouchers can undo the numbering.
                numbered.emplace_back(row->bookmark(), -drawn);
            }
            ++number;
        }
        resortEcrs();
    }
    // The counter restarts, so the next draw starts again at -1.
    m_provisionalVouchers = 0;
    return numbered;
}

void TVazor_DM::restoreProvisionalVouchers(const std::vector<std::pair<rz::Bookmark, int>> &numbered)
{
    if (numbered.empty())
        return;
    std::map<quint64, int> drawnOf;
    for (const auto &[b, drawn] : numbered)
        drawnOf[b.id] = drawn;
    const int seq = cldsEcr.fieldByName(col::LocSeq).index();
    for (rz::ChangeRecord &change : cldsEcr.changes()) {
        const auto found = drawnOf.find(change.bookmark().id);
        if (found == drawnOf.end())
            continue;
        change.setNewValue(seq, found->second);
        // The counter is raised to the highest placeholder restored: restoring -3 leaves it at 3,
        // so the next draw gives -4 and no placeholder is reused.
        m_provisionalVouchers = std::max(m_provisionalVouchers, -found->second);
    }
    resortEcrs();
}

void TVazor_DM::resortEcrs()
{
    // The entries' order holds their voucher numbers: the view and the
    // searches in it follow the numbers written.
    const rz::ControlsDisabler hold(cldsEcr, true);
    // Setting the current index name again makes the dataset reorder its rows by it.
    cldsEcr.setIndexName(cldsEcr.indexName());
}

bool TVazor_DM::WriteEcrLines(TEcrType et, const std::vector<TEcrLine> &lines, const QVariant &reference,
                              const rz::SavedVouchers &saved)
{
    std::vector<TEcrLine> written;
    for (const TEcrLine &line : lines)
        if (!rz::EcrLines::IsBeforeFirstNotClosed(line, FirstNotClosedEx()))
            written.push_back(line);
    // One voucher per written line, taken from saved where it applies, else drawn through
    // nextVoucher.
    const std::vector<int> vouchers = rz::EcrMatcher::VoucherNumbers(written, saved, [this] { return nextVoucher(); });

    // With no journal parameters the journal column gets 0, not null.
    const QVariant journal = ecrJournal(et);
    const QVariant asset = m_mainFields.in(cldsMain, col::Id_Bien).value();
    auto f = [this](const QString &field) -> Field & { return m_ecrFields.in(cldsEcr, field); };
    for (std::size_t i = 0; i < written.size(); ++i) {
        const TEcrLine &line = written[i];
        cldsEcr.append();
        try {
            f(col::Id_Ecriture).setAsInteger(nextDetailId(QStringLiteral("IM_Ecritures")));
            f(col::LocSeq).setAsInteger(vouchers[i]);
            f(col::Id_Type).setAsInteger(rz::EcrTypeId(et));
            f(col::Id_Journal).setValue(journal);
            f(col::Id_Bien).setValue(asset);
            f(col::DateEffet).setValue(line.DateEffet.isNull() ? QVariant() : QVariant::fromValue(line.DateEffet));
            f(col::Compte).setValue(line.Compte.isEmpty() ? QVariant() : QVariant(line.Compte));
            f(col::CategEcr).setAsInteger(line.CategEcr);
            f(col::Libelle).setAsString(line.Libelle);
            f(col::Debit).setValue(line.Debit ? QVariant::fromValue(*line.Debit) : QVariant());
            f(col::Credit).setValue(line.Credit ? QVariant::fromValue(*line.Credit) : QVariant());
            // A new entry is always marked to transfer, untransferred and active.
            f(col::ATransferer).setAsInteger(1);
            f(col::DateTransfert).clear();
            f(col::Annulee).setAsInteger(0);
            f(col::Id_RefExt).setValue(reference);
            cldsEcr.post();
        } catch (...) {
            // A failing field or post cancels the appended row, so no half-filled entry stays in
            // cldsEcr.
            cldsEcr.cancel();
            throw;
        }
    }
    // True whenever lines were given, even if all of them lay before the first open year and none
    // was written.
    return !lines.empty();
}

// ---------------------------------------------------------------- building

void TVazor_DM::BuildEcrsOfType(TEcrType et, Field *reference, bool bToDelete)
{
    // Set for the whole build so the beforeInsert hook accepts the appends; the rollback restores
    // it on every exit, thrown or not.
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
        // An intermediate build needs both a journal id and a journal found for the period; its
        // reference is the date's serial.
        journalFound = journalFound && jnFound;
        ref = qint64(interim->DateEffet.serial());
    }

    std::optional<rz::EcrSources> own;
    // Builds of detail rows share the sources set by buildDetailEcrs; otherwise they are read for
    // this build alone.
    if (!m_detailEcrSources)
        own = ecrSources();
    const rz::EcrSources &sources = m_detailEcrSources ? *m_detailEcrSources : *own;
    std::optional<std::vector<TEcrLine>> lines;
    // On deletion no lines are built, so every active entry found is removed or mirrored below.
    if (!bToDelete)
        lines = buildEcrLines(et, sources, reference, interim ? &*interim : nullptr);

    const bool found = ActiveEcrFound(et, ref);
    // Unchanged entries stay as they are and only the rebuild flag is cleared.
    if (found && !EcrsChanged(et, ref, lines ? &*lines : nullptr)) {
        setEcrBuildNeeded(et, false);
        return;
    }
    // A line that cannot be written refuses the build before any entry is touched.
    if (lines)
        CheckEcrLines(et, *lines, journalFound);

    rz::SavedVouchers saved;
    if (found) {
        auto f = [this](const QString &field) -> Field & { return m_ecrFields.in(cldsEcr, field); };
        for (const rz::Bookmark &b : ecrRowsOf(rz::EcrTypeId(et), ref)) {
            cldsEcr.gotoBookmark(b);
            const rz::DateTime date = f(col::DateEffet).isNull() ? rz::DateTime() : f(col::DateEffet).asDateTime();
            if (date < FirstNotClosedEx())
                continue; // entries of closed years are frozen
            const bool cancelled = flagOf(f(col::Annulee));
            // Categories are clamped into the three slots of saved: a category of 5 uses slot 2.
            // The last row of a slot in id order sets its voucher.
            const int categ = std::clamp(intOf(f(col::CategEcr)), 0, 2);
            const QVariant voucher = f(col::LocSeq).value();
            auto keepVoucher = [&] {
                if (voucher.isValid())
                    saved[std::size_t(categ)] = rz::SavedVoucher{int(voucher.toLongLong()), date};
            };
            // Transferred and cancelled entries are left alone; untransferred ones are deleted,
            // but a cancelled one only when deleting.
            if (!f(col::DateTransfert).isNull()) {
                if (cancelled)
                    continue;
                // Transferred: the accounting holds it, so it is cancelled by its mirror image.
                keepVoucher();
                cldsEcr.edit();
                const QVariant debit = f(col::Debit).value();
                f(col::Debit).setValue(f(col::Credit).value());
                f(col::Credit).setValue(debit);
                f(col::Libelle).setAsString(rz::EcrLabels::ReversedLabel(f(col::Libelle).asString()));
                f(col::Annulee).setAsInteger(1);
                f(col::ATransferer).setAsInteger(1);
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
    // The callback runs with details positioned on each row in turn.
    for (details.first(); !details.eof(); details.next())
        build();
}

void TVazor_DM::buildDetailEcrs(TEcrType et, DataSet &details, Field &id, bool bToDelete)
{
    if (!details.isActive() || details.isEmpty())
        return;
    // Each row's build writes entries only: what the lines read stays the same over the rows.
    const rz::EcrSources sources = ecrSources();
    // The local sources outlive the loop, and the rollback restores the previous pointer
    // afterwards.
    const QScopedValueRollback<const rz::EcrSources *> shared(m_detailEcrSources, &sources);
    forEachDetailRow(details, [&] { BuildEcrsOfType(et, &id, bToDelete); });
}

void TVazor_DM::buildDeferredAnnuityEcrs(const std::vector<qint64> &annuities)
{
    if (annuities.empty() || !cldsAnnuite.isActive())
        return;
    const rz::ControlsDisabler hold(cldsAnnuite, true);
    Field &id = cldsAnnuite.fieldByName(col::Id_Annuite);
    const rz::EcrSources sources = ecrSources();
    const QScopedValueRollback<const rz::EcrSources *> shared(m_detailEcrSources, &sources);
    for (const qint64 annuity : annuities)
        if (cldsAnnuite.locate(col::Id_Annuite, annuity))
            BuildEcrsOfType(etDotation, &id, false);
}

void TVazor_DM::BuildSplitComponentsAchat(bool bToDelete)
{
    // Moving to a component clears the flags of the row left: the composite gets its own back at the end.
    TSavedFlags composite(*this);
    const Field &type = cldsMain.fieldByName(col::Id_TypeRiza);
    const Field &id = cldsMain.fieldByName(col::Id_Bien);
    QList<qint64> split;
    // The component ids are collected first, since locate moves the cursor of cldsMain.
    for (int row = 0; row < cldsMain.recordCount(); ++row) {
        const QVariant t = cldsMain.valueAt(row, type.index());
        if (t.isValid() && t.toInt() == rz::AssetTexts::SplitComponent)
            split << cldsMain.valueAt(row, id.index()).toLongLong();
    }
    for (const qint64 component : split)
        if (cldsMain.locate(col::Id_Bien, component))
            BuildEcrsOfType(etAchat, nullptr, bToDelete);
    composite.Restore();
}

void TVazor_DM::BuildEcrs(TEcrTypes EcrTypes, bool bToDelete)
{
    // Scopes close in reverse order, so the detail controls are re-enabled and the filter restored
    // before VoucherDraw numbers the placeholders.
    const rz::StampClock::Hold stamp(m_stamps);
    const VoucherDraw vouchers(*this);
    const CalendarScope calendar(*this);
    DisableDetailControls();
    struct Enable
    {
        TVazor_DM &module;
        ~Enable() { module.EnableDetailControls(); }
    } enable{*this};
    const Unfiltered all(cldsEcr);
    const QScopedValueRollback<bool> noStates(FbInhibCheckEcrState, true);

    // Types are built in enum order, whatever order the set holds them in.
    for (int t = 0; t < rz::EcrTypeCount; ++t) {
        const TEcrType et = TEcrType(t);
        if (!EcrTypes.contains(et))
            continue;
        switch (et) {
        case etAchat:
            BuildEcrsOfType(etAchat, nullptr, bToDelete);
            // A composite asset also builds the acquisition entries of each split component.
            if (intOf(cldsMain.fieldByName(col::Id_TypeRiza)) == rz::AssetTexts::CompositeAsset)
                BuildSplitComponentsAchat(bToDelete);
            break;
        case etDotation:
            buildDetailEcrs(etDotation, cldsAnnuite, cldsAnnuite.fieldByName(col::Id_Annuite), bToDelete);
            break;
        case etReval:
            buildDetailEcrs(etReval, cldsReval, cldsReval.fieldByName(col::Id_Revalorisation), bToDelete);
            break;
        case etProvision:
            buildDetailEcrs(etProvision, cldsProv, cldsProv.fieldByName(col::Id_Provision), bToDelete);
            break;
        case etPartDot:
            if (!DatesDotIntermLoaded())
                throw EVazor_DM(QStringLiteral("Liste des dates de dotations intermédiaires non initialisées!"));
            // Each open date becomes current in turn, then its entries are built.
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
    const rz::StampClock::Hold stamp(m_stamps);
    const VoucherDraw vouchers(*this);
    // Runs on both the normal and the thrown path: with no pending change all rebuild flags are
    // cleared.
    auto clearWhenNothingPending = [this] {
        if (!DataModified())
            SetAllEcrBuildNeeded(false);
    };
    try {
        // The plans are checked before any entry is rebuilt from them.
        CheckPlans();
        TEcrTypes flagged;
        for (int t = 0; t < rz::EcrTypeCount; ++t)
            if (getEcrBuildNeeded(TEcrType(t)))
                flagged.insert(TEcrType(t));
        if (!flagged.empty())
            BuildEcrs(flagged, bToDelete);
        // The entries that were not rebuilt (or did not change) still name the
        // asset as it was: a new code or label relabels them too.
        if (FieldOldValueChanged(cldsMain.fieldByName(col::Code)) ||
            (!bToDelete && FieldOldValueChanged(cldsMain.fieldByName(col::Intitule))))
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
    const QString code = cldsMain.fieldByName(col::Code).asString();
    const QString intitule = cldsMain.fieldByName(col::Intitule).asString();
    const bool wasFiltered = cldsEcr.isFiltered();
    // The filter is forced on for the loop; the Restore guard puts the previous state back on
    // every exit.
    cldsEcr.setFiltered(true);
    struct Restore
    {
        DataSet &entries;
        bool filtered;
        ~Restore() { entries.setFiltered(filtered); }
    } restoreFilter{cldsEcr, wasFiltered};
    const rz::ControlsDisabler hold(cldsEcr, true);
    Field &label = cldsEcr.fieldByName(col::Libelle);
    const Field &type = cldsEcr.fieldByName(col::Id_Type);
    const Field &categ = cldsEcr.fieldByName(col::CategEcr);
    for (cldsEcr.first(); !cldsEcr.eof(); cldsEcr.next()) {
        const QString relabelled =
            rz::EcrLabels::RelabelledEcr(intOf(type), intOf(categ), label.asString(), intitule, code);
        // Only labels that differ are posted, so an unchanged entry keeps its DateModif.
        if (relabelled == label.asString())
            continue;
        cldsEcr.edit();
        label.setAsString(relabelled);
        cldsEcr.post();
    }
}
