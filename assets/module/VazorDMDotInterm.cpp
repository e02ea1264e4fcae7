/*
 * Keeps, for the asset open in cldsMain, a list of intermediate-depreciation dates in
 * m_datesDotInterm, tagged with that asset's Id_Bien so that another asset reads no dates from it.
 * LoadDatesDotInterm fills the list from the asset's stored entries, and SetDateDotInterm resets
 * it to a single date; one of them must run before the calls that dereference the list.
 * BuildEcrDotInt checks a date against the acquisition and service dates and the last annuity,
 * then hands the build to BuildEcrs. Once an intermediate entry is written, UpdateDotIntAnaDates
 * sets the analytic dates of its category 1 and 2 entries, found by the day number in Id_RefExt.
 */
#include "assets/module/VazorDM.h"

#include "assets/module/ModuleFields.h"

#include "platform/core/Format.h"

#include <algorithm>
#include <optional>
#include <vector>

// Intermediate depreciation: the dates of the current asset at which an
// entry of type 406 books the depreciation since the start of the year, the
// status that says whether one can be made, and the analytic dates that tie
// an intermediate entry to its reversal and to a regularisation.

using namespace rz::fields;
namespace col = rz::col;

namespace {

using rz::DataSet;
using rz::DateTime;
using rz::Field;

// Id_Type values of the two kinds of entries read here; rows of cldsEcr are matched on these
// numbers.
constexpr int DotIntermType = rz::EcrTypeId(etPartDot);
constexpr int DotationType = rz::EcrTypeId(etDotation);

/// The whole day number of a date (days since 30 December 1899), as the
/// intermediate entries keep their date in Id_RefExt.
int dayNumber(DateTime date)
{
    // datePart drops the time first, so two stamps of the same day give the same number, which
    // setDotIntAnaDate compares with Id_RefExt.
    return int(date.datePart().serial());
}

DateTime dateAt(const DataSet &dataSet, int row, const Field &field)
{
    // A missing, null or non-date cell gives a null DateTime; LoadDatesDotInterm skips entries
    // with such a date.
    const QVariant v = dataSet.valueAt(row, field.index());
    if (!v.isValid() || v.isNull() || !v.canConvert<DateTime>())
        return {};
    return v.value<DateTime>().datePart();
}

bool closed(const TDateDotInterm &item)
{
    // Either a closed fiscal year or a closed journal period closes the item: OpenDatesDotInterm
    // leaves it out, and LoadDatesDotInterm turns it into a regularisation.
    return item.EtatExercice() == esClosed || item.EtatJournal() == esClosed;
}

/// The active entries of the asset (the filtered view of cldsEcr holds
/// those not reversed), read once.
struct ActiveEntry
{
    // Row index in cldsEcr at read time, used by setDotIntAnaDate to move there; it holds only
    // while the rows keep their order.
    int row = 0;
    int type = 0;
    int reference = 0;
    int category = 0;
    int voucher = 0;
    DateTime date;
    bool transferred = false;
};

std::vector<ActiveEntry> activeEntries(const DataSet &ecr)
{
    std::vector<ActiveEntry> entries;
    if (!ecr.isActive())
        return entries;
    const Field &type = ecr.fieldByName(col::Id_Type);
    const Field &ref = ecr.fieldByName(col::Id_RefExt);
    const Field &categ = ecr.fieldByName(col::CategEcr);
    const Field &seq = ecr.fieldByName(col::LocSeq);
    const Field &date = ecr.fieldByName(col::DateEffet);
    const Field &cancelled = ecr.fieldByName(col::Annulee);
    const Field &transfer = ecr.fieldByName(col::DateTransfert);
    for (int row = 0; row < ecr.recordCount(); ++row) {
        // Rows flagged Annulee are skipped too, so a reversed entry never takes part even when the
        // filter is off.
        if (intAt(ecr, row, cancelled) != 0)
            continue;
        const QVariant when = ecr.valueAt(row, transfer.index());
        entries.push_back(ActiveEntry{row, intAt(ecr, row, type), intAt(ecr, row, ref), intAt(ecr, row, categ),
                                      intAt(ecr, row, seq), dateAt(ecr, row, date), when.isValid() && !when.isNull()});
    }
    return entries;
}

} // namespace

bool TVazor_DM::DatesDotIntermLoaded() const
{
    // True once the list object exists; it may still be empty or have been filled for another
    // asset.
    return m_datesDotInterm != nullptr;
}

QList<DateTime> TVazor_DM::OpenDatesDotInterm() const
{
    QList<DateTime> dates;
    // The list belongs to the asset it was filled for: another asset has none.
    if (!cldsMain.isActive() || intOf(cldsMain.fieldByName(col::Id_Bien)) != m_datesDotIntermAsset)
        return dates;
    for (int i = 0; i < m_datesDotInterm->Count(); ++i) {
        const TDateDotInterm *item = m_datesDotInterm->GetItem(i);
        // Closed items are skipped; the open dates keep the list's order, which BuildEcrs follows
        // when it builds them one by one.
        if (!closed(*item))
            dates.append(item->DateEffet());
    }
    return dates;
}

DateTime TVazor_DM::CurrentDateDotInterm() const
{
    const TDateDotInterm *item = CurDateDotInterm();
    return item ? item->DateEffet() : DateTime();
}

const TDateDotInterm *TVazor_DM::CurDateDotInterm() const
{
    return m_datesDotInterm ? m_datesDotInterm->CurDateDotInterm() : nullptr;
}

void TVazor_DM::SetCurrentDateDotInterm(DateTime date)
{
    // BuildEcrs calls this for each open date before building that date's etPartDot entries, which
    // read the date back through CurrentDateDotInterm.
    m_datesDotInterm->AddDateDotInterm(date);
}

int TVazor_DM::SetDateDotInterm(DateTime aDate)
{
    m_datesDotInterm->Clear();
    // The list is tied to the asset now open, or to 0 when cldsMain is inactive, so
    // OpenDatesDotInterm serves it to that asset only.
    m_datesDotIntermAsset = cldsMain.isActive() ? intOf(cldsMain.fieldByName(col::Id_Bien)) : 0;
    // The new item's status is returned as is; BuildEcrDotInt builds only when it is 0.
    return m_datesDotInterm->AddDateDotInterm(aDate)->Status();
}

void TVazor_DM::LoadDatesDotInterm()
{
    m_datesDotInterm->Clear();
    m_datesDotIntermAsset = cldsMain.isActive() ? intOf(cldsMain.fieldByName(col::Id_Bien)) : 0;
    std::vector<ActiveEntry> entries = activeEntries(cldsEcr);
    // stable_sort keeps entries of the same date in dataset order, so the last closed entry, which
    // wins below, is chosen the same way on every load.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ActiveEntry &a, const ActiveEntry &b) { return a.date < b.date; });
    const DateTime firstOpen = FirstNotClosedEx();
    DateTime toRegul, regulDate;
    int regulSeq = 0;
    bool regulFound = false;
    for (const ActiveEntry &entry : entries) {
        // Only category 0 intermediate entries dated on or after FirstNotClosedEx are listed: with
        // the first open year starting on 1 January, an entry of the previous 31 December is
        // skipped.
        if (entry.type != DotIntermType || entry.category != 0 || entry.date.isNull() || entry.date < firstOpen)
            continue;
        const TDateDotInterm *item = m_datesDotInterm->AddDateDotInterm(entry.date);
        if (!closed(*item))
            continue;
        // The entry lies in a closed period: it is regularised at the first open one.
        regulFound = true;
        toRegul = entry.date;
        // The voucher is kept only for a transferred entry; an untransferred one gives 0.
        regulSeq = entry.transferred ? entry.voucher : 0;
        regulDate = item->DatePremPerOuverte();
    }
    if (!regulFound)
        return;
    // A single regularisation item is added, at the first open period of the latest closed entry,
    // recording that entry's date and voucher.
    TDateDotInterm *regul = m_datesDotInterm->AddDateDotInterm(regulDate);
    regul->SetRegul(true);
    regul->SetSeqAnaErcToRegul(regulSeq);
    regul->SetDateEcrToRegul(toRegul);
}

DateTime TVazor_DM::GetLastFinEx() const
{
    if (!cldsAnnuite.isActive() || cldsAnnuite.isEmpty())
        return {};
    // The latest FinEx over all annuity rows, the end of the last year planned.
    const QVariant last = cldsAnnuite.aggregate(rz::AggregateKind::Max, col::FinEx);
    if (!last.isValid() || last.isNull() || !last.canConvert<DateTime>())
        return {};
    return last.value<DateTime>();
}

int TVazor_DM::CheckDateDotInt(DateTime aDate) const
{
    const DateTime acquisition = cldsMain.fieldByName(col::DateAcquisition).asDateTime();
    const DateTime service = cldsMain.fieldByName(col::DateMiseEnService).asDateTime();
    // Status 5 unless the date is strictly after both the acquisition and the service date: with
    // acquisition on 1 March, service on 15 March and a date of 15 March, the later date is not
    // before it and 5 comes back.
    if (!(std::max(acquisition, service).datePart() < aDate.datePart()))
        return 5;
    const DateTime lastFinEx = GetLastFinEx();
    // Status 7 when no annuity end can be read, 6 when the date lies after the last one; 0 means
    // the date can be used.
    if (lastFinEx.isNull())
        return 7;
    if (lastFinEx.datePart() < aDate.datePart())
        return 6;
    return 0;
}

int TVazor_DM::BuildEcrDotInt(DateTime aDate, bool bToDelete)
{
    int status = CheckDateDotInt(aDate);
    // The list is reset to this date only once the date passes the checks, and entries are built
    // only if the new item's status is also 0.
    if (status == 0)
        status = SetDateDotInterm(aDate);
    if (status == 0)
        BuildEcrs(TEcrTypes{etPartDot}, bToDelete);
    return status;
}

int TVazor_DM::BuildEcrDotInt(bool bToDelete)
{
    // Only the first date of the list is checked, and a list with no item throws; BuildEcrs then
    // builds every open date of the list.
    m_datesDotInterm->First();
    const TDateDotInterm *item = m_datesDotInterm->CurDateDotInterm();
    if (!item)
        throw EVazor_DM(QStringLiteral("Liste des dates de dotations intermédiaires non initialisées!"));
    const int status = CheckDateDotInt(item->DateEffet());
    if (status == 0)
        BuildEcrs(TEcrTypes{etPartDot}, bToDelete);
    return status;
}

void TVazor_DM::CheckEcrDotInt(int iStatus) const
{
    if (iStatus <= 0)
        return;
    // A positive status indexes DotIntStatusLib; one past its end gets a generic text carrying the
    // number.
    const QString text = iStatus < int(DotIntStatusLib.size())
                             ? DotIntStatusLib[size_t(iStatus)]
                             : QStringLiteral("Statut de dotation intermédiaire inconnu (%1)").arg(iStatus);
    throw EVazor_DM(text, iStatus);
}

bool TVazor_DM::EcrIsDotInt() const
{
    if (!cldsEcr.isActive() || cldsEcr.isEmpty())
        return false;
    return intOf(cldsEcr.fieldByName(col::Id_Type)) == DotIntermType && intOf(cldsEcr.fieldByName(col::CategEcr)) == 0;
}

// ---------------------------------------------------------------- analytic dates

QVariant TVazor_DM::nextDotDateAfter(DateTime date) const
{
    // Finds the earliest category 0 depreciation of either type strictly after date; with none,
    // the invalid QVariant makes setDotIntAnaDate clear the analytic date.
    std::optional<DateTime> next;
    for (const ActiveEntry &entry : activeEntries(cldsEcr))
        if ((entry.type == DotationType || entry.type == DotIntermType) && entry.category == 0 && date < entry.date &&
            (!next || entry.date < *next))
            next = entry.date;
    return next ? QVariant::fromValue(*next) : QVariant();
}

void TVazor_DM::setDotIntAnaDate(int reference, int category, const QVariant &date)
{
    const DateTime wanted = date.isValid() && !date.isNull() ? date.value<DateTime>() : DateTime();
    Field &anaDate = cldsEcr.fieldByName(col::AnaDateEffet);
    Field &toTransfer = cldsEcr.fieldByName(col::ATransferer);
    // Rows are gathered before any edit, so the row numbers from activeEntries still match while
    // scanning; the edits then find their rows by bookmark.
    std::vector<rz::Bookmark> rows;
    for (const ActiveEntry &entry : activeEntries(cldsEcr)) {
        if (entry.type != DotIntermType || entry.reference != reference || entry.category != category)
            continue;
        cldsEcr.moveTo(entry.row);
        const DateTime current = anaDate.isNull() ? DateTime() : anaDate.asDateTime().datePart();
        // Dates are compared by day, and only differing rows are rewritten, so an entry already
        // right keeps its ATransferer flag.
        if (current != wanted.datePart())
            rows.push_back(cldsEcr.bookmark());
    }
    for (const rz::Bookmark &b : rows) {
        cldsEcr.gotoBookmark(b);
        cldsEcr.edit();
        if (wanted.isNull())
            anaDate.clear();
        else
            anaDate.setAsDateTime(wanted.datePart());
        // A changed analytic date marks the entry to be transferred again.
        toTransfer.setAsInteger(1);
        cldsEcr.post();
    }
}

void TVazor_DM::UpdateDotIntAnaDates()
{
    const TDateDotInterm *item = CurDateDotInterm();
    if (!item || !cldsEcr.isActive())
        return;
    const rz::ControlsDisabler hold(cldsEcr, true);
    cldsEcr.checkBrowseMode();
    const DateTime date = item->DateEffet().datePart();
    const int d = dayNumber(date);
    // For a regularisation, category 1 of the regularised entry (keyed by its own day) and
    // category 2 of this one both take the regularised date, and category 1 of this one runs to
    // the next depreciation.
    if (item->Regul()) {
        const DateTime regularised = item->DateEcrToRegul();
        const QVariant v = regularised.isNull() ? QVariant() : QVariant::fromValue(regularised.datePart());
        const int r = dayNumber(regularised);
        setDotIntAnaDate(r, 1, v);
        setDotIntAnaDate(d, 2, v);
        setDotIntAnaDate(d, 1, nextDotDateAfter(date));
        return;
    }
    // The reversal of this entry runs to the next depreciation; the reversal
    // of the previous intermediate entry runs to this one.
    setDotIntAnaDate(d, 1, nextDotDateAfter(date));
    const ActiveEntry *previous = nullptr;
    const std::vector<ActiveEntry> entries = activeEntries(cldsEcr);
    // Finds the latest category 0 depreciation strictly before date; on equal dates the later
    // entry in the dataset wins, since a tie does not stop the replacement.
    for (const ActiveEntry &entry : entries)
        if ((entry.type == DotationType || entry.type == DotIntermType) && entry.category == 0 && entry.date < date &&
            (!previous || !(entry.date < previous->date)))
            previous = &entry;
    // Only an intermediate predecessor is retied; when the previous entry is a full depreciation
    // nothing else changes.
    if (previous && previous->type == DotIntermType)
        setDotIntAnaDate(dayNumber(previous->date), 1, QVariant::fromValue(date));
}
