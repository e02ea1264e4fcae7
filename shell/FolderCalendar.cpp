#include "shell/FolderCalendar.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

namespace rz {
namespace {

int accountingState(const QString &code)
{
    const QString state = code.trimmed().toUpper();
    if (state == u"CL")
        return CalendarPeriod::Closed;
    return state == u"OU" ? CalendarPeriod::NotClosed : CalendarPeriod::NotOpen;
}

JournalCheck journalCheckOf(bool found, const CalendarPeriod &year, const CalendarPeriod &period)
{
    JournalCheck check;
    check.JnFound = found;
    check.ExEtat = exeStateOfCode(year.state);
    check.ExDebut = year.begin;
    check.ExFin = year.end;
    check.ExPremNonClos = year.firstNotClosed;
    check.JnPerEtat = exeStateOfCode(period.state);
    check.JnPerDebut = period.begin;
    check.JnPerFin = period.end;
    check.JnPerPremNonClos = period.firstNotClosed;
    return check;
}

} // namespace

FolderCalendar::PeriodRows FolderCalendar::read(Query &query, bool accountingStates)
{
    query.exec();
    PeriodRows rows;
    while (query.next()) {
        int state = CalendarPeriod::NotClosed;
        if (accountingStates)
            state = accountingState(query.text(3));
        else if (query.integer(3) != 0)
            state = CalendarPeriod::Closed;
        rows.push_back({int(query.integer(0)), state, query.dateTime(1).datePart(), query.dateTime(2).datePart()});
    }
    query.finish();
    return rows;
}

CalendarPeriod FolderCalendar::find(const PeriodRows &rows, DateTime date)
{
    // The rows are in start order: the last one holding the date answers, so
    // that of two overlapping periods the later one does.
    CalendarPeriod found;
    const DateTime day = date.datePart();
    for (const PeriodRow &row : rows) {
        if (row.state == CalendarPeriod::NotClosed && found.firstNotClosed.isNull())
            found.firstNotClosed = row.begin;
        if (!date.isNull() && row.begin <= day && day <= row.end) {
            found.id = row.id;
            found.state = row.state;
            found.begin = row.begin;
            found.end = row.end;
        }
    }
    return found;
}

CalendarPeriod FolderCalendar::folderYear(DateTime date)
{
    if (!m_folderYears)
        m_folderYears = read(m_connection.cachedQuery(QStringLiteral(
                                 "SELECT Id_Exercice, Début, Fin, Clos FROM IM_Exercices ORDER BY Début")),
                             false);
    return find(*m_folderYears, date);
}

CalendarPeriod FolderCalendar::accountingYear(DateTime date)
{
    if (!m_accountingYears)
        m_accountingYears = read(m_connection.cachedQuery(QStringLiteral(
                                     "SELECT Id_Exercice, Début, Fin, Etat FROM IMVkv_Exercices ORDER BY Début")),
                                 true);
    return find(*m_accountingYears, date);
}

CalendarPeriod FolderCalendar::journalPeriod(int journal, DateTime date)
{
    auto periods = m_journalPeriods.constFind(journal);
    if (periods == m_journalPeriods.cend()) {
        Query query(m_connection, QStringLiteral("SELECT JPEID, JPEDEBUT, JPEFIN, JPEETAT FROM JOURNAUXPERIODES "
                                                 "WHERE JOUID = ? ORDER BY JPEDEBUT"));
        query.bind(0, journal);
        periods = m_journalPeriods.insert(journal, read(query, true));
    }
    return find(*periods, date);
}

int FolderCalendar::journalOfType(int entryType)
{
    if (!m_journalsByType) {
        // The entry-journal parameters keep one column per type, in type
        // order after the key.
        // Not kept prepared: "*" follows the table's columns as an upgrade changes them.
        std::vector<int> columns;
        Query query(m_connection, QStringLiteral("SELECT * FROM IM_ParamsJournaux ORDER BY 1 LIMIT 1"));
        query.exec();
        if (query.next())
            for (int column = 0; column < query.columnCount(); ++column)
                columns.push_back(int(query.integer(column)));
        query.finish();
        m_journalsByType = std::move(columns);
    }
    const int column = entryType - 400;
    if (column < 1 || column >= int(m_journalsByType->size()))
        return 0;
    return (*m_journalsByType)[std::size_t(column)];
}

bool FolderCalendar::journalExists(int journal)
{
    if (journal <= 0)
        return false;
    const auto known = m_journalsFound.constFind(journal);
    if (known != m_journalsFound.cend())
        return *known;
    const QString view = m_integrated ? QStringLiteral("IMV_Journaux") : QStringLiteral("IM_Journaux");
    Query &query = m_connection.cachedQuery(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Id_Journal = ?").arg(view));
    query.bind(0, journal);
    query.exec();
    const bool found = query.next() && query.integer(0) > 0;
    query.finish();
    m_journalsFound.insert(journal, found);
    return found;
}

int FolderCalendar::IsExerciceFound(DateTime DateRef, TExeState &ExEtat, DateTime &DebutEx, DateTime &FinEx,
                                    DateTime &NextExNotClos)
{
    ExEtat = esNotOpen;
    DebutEx = DateTime();
    FinEx = DateTime();
    NextExNotClos = DateTime();
    if (DateRef.isNull())
        return 0;
    const CalendarPeriod year = folderYear(DateRef);
    ExEtat = exeStateOfCode(year.state);
    DebutEx = year.begin;
    FinEx = year.end;
    NextExNotClos = year.firstNotClosed;
    return year.id;
}

JournalCheck FolderCalendar::CheckTypeJourn(int idType, DateTime DateEffet)
{
    const int journal = journalOfType(idType);
    const bool found = journalExists(journal);
    if (!m_integrated) {
        // An independent folder has no journal periods: the year stands for them.
        const CalendarPeriod year = folderYear(DateEffet);
        return journalCheckOf(found, year, year);
    }
    return journalCheckOf(found, accountingYear(DateEffet),
                          found ? journalPeriod(journal, DateEffet) : CalendarPeriod());
}

} // namespace rz
