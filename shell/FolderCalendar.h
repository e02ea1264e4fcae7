#pragma once

#include "platform/core/DateTime.h"
#include "shell/FolderQueries.h"

#include <QtCore/QHash>

#include <optional>
#include <vector>

namespace rz {

class Connection;
class Query;

/// A financial year or a journal period as the folder's year and journal
/// procedures answer it: its id (0 when none holds the date), its state
/// code (0 open, 1 closed, 2 not open), its bounds, and the start of the
/// first period not closed in start order.
struct CalendarPeriod
{
    static constexpr int NotClosed = 0;
    static constexpr int Closed = 1;
    static constexpr int NotOpen = 2;

    int id = 0;
    int state = NotOpen;
    DateTime begin;
    DateTime end;
    DateTime firstNotClosed;
};

/// The folder's financial years and the journal set for each entry type
/// (in an integrated folder: the accounting's years, journals and journal
/// periods), read at their first use and then answered from memory. It is
/// what IM_spExerciceFound and IM_spCheckTypeJourn (IMkv_spCheckTypeJourn)
/// answer: those procedures make one for each call. A walk over many rows
/// (the entry states of an asset's annuities, a save) keeps one for the walk
/// and drops it afterwards: what it read is never trusted beyond that.
///
/// Does NOT take ownership of the connection. Database errors reach the
/// caller unchanged.
class FolderCalendar
{
public:
    FolderCalendar(Connection &connection, bool integrated) : m_connection(connection), m_integrated(integrated) {}

    /// The asset folder's year holding \a date (of two overlapping years the
    /// one that starts last); a null date looks for none.
    CalendarPeriod folderYear(DateTime date);
    /// The accounting's year holding \a date (integrated folder).
    CalendarPeriod accountingYear(DateTime date);
    /// The period of the accounting's journal \a journal holding \a date.
    CalendarPeriod journalPeriod(int journal, DateTime date);
    /// The journal set for the entry type \a entryType (401 to 406); 0 for none.
    int journalOfType(int entryType);
    /// Whether the journal exists (the accounting's journals in an integrated folder).
    bool journalExists(int journal);

    /// The folder's year holding \a DateRef as FolderQueries::IsExerciceFound
    /// gives it: a null date answers 0, esNotOpen and null dates.
    int IsExerciceFound(DateTime DateRef, TExeState &ExEtat, DateTime &DebutEx, DateTime &FinEx,
                        DateTime &NextExNotClos);
    /// The journal of an entry type and the year and journal period at
    /// \a DateEffet, as FolderQueries::CheckTypeJourn gives them.
    JournalCheck CheckTypeJourn(int idType, DateTime DateEffet);

private:
    struct PeriodRow
    {
        int id;
        int state;
        DateTime begin;
        DateTime end;
    };
    using PeriodRows = std::vector<PeriodRow>;

    static CalendarPeriod find(const PeriodRows &rows, DateTime date);
    static PeriodRows read(Query &query, bool accountingStates);

    Connection &m_connection;
    bool m_integrated;
    std::optional<PeriodRows> m_folderYears;
    std::optional<PeriodRows> m_accountingYears;
    QHash<int, PeriodRows> m_journalPeriods;
    std::optional<std::vector<int>> m_journalsByType; // index: entry type - 400
    QHash<int, bool> m_journalsFound;
};

} // namespace rz
