/*
 * Maps a flat dataset of coefficient rows, keyed by start date and duration in months, onto an
 * editable two-dimensional grid. ReadAxes collects the distinct dates and durations in sorted
 * order. LoadGridCoeffs turns them into rows, with the null date first, and columns, with the zero
 * duration last, and fills a row-major cell array from the dataset. Cell edits touch only that
 * array and set FbGridCoeffsModified, and SaveGridCoeffs writes every cell back. Adding or
 * removing a date or duration saves pending edits, changes the dataset, then reloads the grid from
 * the axes ReadAxes filled.
 */
#include "accounting/parameters/CoefficientGrid.h"

#include "platform/core/DateTimeFormat.h"
#include "platform/core/Format.h"
#include "platform/data/DataSet.h"

#include <algorithm>

namespace rz {

namespace {

const QString DateField = QStringLiteral("DateDébut");
const QString DurationField = QStringLiteral("Durée");
const QString CoefficientField = QStringLiteral("Coefficient");

/// A date as the grid compares it: its day, the null date for NULL.
DateTime dateOf(const QVariant &value)
{
    // Only the day counts, so two rows dated the same day at different times fall in one grid row.
    return value.isValid() ? value.value<DateTime>().datePart() : DateTime();
}

int durationOf(const QVariant &value)
{
    // A NULL duration reads as 0, the "au delà" column.
    return value.isValid() ? int(value.toLongLong()) : 0;
}

QVariant storedDate(DateTime date)
{
    // The inverse of dateOf and durationOf: the null date and 0 months are stored as NULL, so
    // locate matches the rows that read back as those values.
    return date.isNull() ? QVariant() : QVariant::fromValue(date);
}

QVariant storedDuration(int months)
{
    return months == 0 ? QVariant() : QVariant(months);
}

// Keeps the axis ascending and free of duplicates: inserting 6 into {3, 12} gives {3, 6, 12},
// while inserting 12 returns false.
template <typename T> bool addSorted(QList<T> &axis, const T &value)
{
    const auto at = std::lower_bound(axis.begin(), axis.end(), value);
    if (at != axis.end() && *at == value)
        return false;
    axis.insert(at, value);
    return true;
}

} // namespace

CoefficientGrid::CoefficientGrid(DataSet &coefficients) : m_rows(coefficients) {}

// 0 gives "au delà", 5 gives "< 5 mois", 18 gives "< 1 an et 6 mois", 24 gives "< 2 ans" and 30
// gives "< 2 ans et 6 mois". The test for 12 precedes the one-year case, which would otherwise
// produce "et 0 mois".
QString CoefficientGrid::DurationTitle(int months)
{
    const int years = months / 12;
    const int rest = months % 12;
    if (months == 0)
        return QStringLiteral("au delà");
    if (years == 0)
        return Format(QStringLiteral("< %d mois"), {rest});
    if (months == 12)
        return QStringLiteral("< 1 an");
    if (years == 1)
        return Format(QStringLiteral("< 1 an et %d mois"), {rest});
    if (rest == 0)
        return Format(QStringLiteral("< %d ans"), {years});
    return Format(QStringLiteral("< %d ans et %d mois"), {years, rest});
}

QString CoefficientGrid::DateTitle(DateTime date)
{
    if (date.isNull())
        return QStringLiteral("Depuis l'origine");
    return Format(QStringLiteral("Depuis le %s"), {DateToStr(date)});
}

QString CoefficientGrid::CellText(Currency coefficient)
{
    return Format(QStringLiteral("%1.2f"), {coefficient});
}

void CoefficientGrid::ReadAxes()
{
    m_dateAxis.clear();
    m_durationAxis.clear();
    const int date = m_rows.fieldByName(DateField).index();
    const int duration = m_rows.fieldByName(DurationField).index();
    for (int row = 0; row < m_rows.recordCount(); ++row) {
        addSorted(m_dateAxis, dateOf(m_rows.valueAt(row, date)));
        addSorted(m_durationAxis, durationOf(m_rows.valueAt(row, duration)));
    }
}

void CoefficientGrid::LoadGridCoeffs()
{
    // The null-date row is always first, even with no NULL-dated row, and null dates from the axis
    // are skipped so it appears once.
    FDates.assign(1, DateTime());
    for (const DateTime &date : std::as_const(m_dateAxis))
        if (!date.isNull())
            FDates.push_back(date);
    FDurations.clear();
    for (int months : std::as_const(m_durationAxis))
        if (months > 0)
            FDurations.push_back(months);
    FDurations.push_back(0);

    // Combinations without a dataset row start at zero.
    m_cells.assign(FDates.size() * FDurations.size(), Currency());
    const int date = m_rows.fieldByName(DateField).index();
    const int duration = m_rows.fieldByName(DurationField).index();
    const int coefficient = m_rows.fieldByName(CoefficientField).index();
    for (int row = 0; row < m_rows.recordCount(); ++row) {
        const auto r = std::find(FDates.begin(), FDates.end(), dateOf(m_rows.valueAt(row, date)));
        const auto c = std::find(FDurations.begin(), FDurations.end(), durationOf(m_rows.valueAt(row, duration)));
        if (r == FDates.end() || c == FDurations.end())
            continue; // a negative duration the grid has no column for
        const QVariant value = m_rows.valueAt(row, coefficient);
        // Row-major index: with 4 durations, row 1 and column 2 give 1 * 4 + 2 = 6.
        m_cells[size_t(r - FDates.begin()) * FDurations.size() + size_t(c - FDurations.begin())] =
            value.isValid() ? value.value<Currency>() : Currency();
    }
    FbGridCoeffsModified = false;
}

bool CoefficientGrid::locate(DateTime date, int months)
{
    return m_rows.locate(DateField + u';' + DurationField, {storedDate(date), storedDuration(months)});
}

void CoefficientGrid::SaveGridCoeffs()
{
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < columnCount(); ++c) {
            const Currency value = cell(r, c);
            if (locate(rowDate(r), columnDuration(c))) {
                Field &coefficient = m_rows.fieldByName(CoefficientField);
                // Unchanged cells are skipped to avoid needless posts, but a NULL coefficient is
                // always written.
                if (!coefficient.isNull() && coefficient.asCurrency() == value)
                    continue;
                m_rows.edit();
                coefficient.setAsCurrency(value);
                m_rows.post();
            } else {
                // A cell with no dataset row, such as one in the null-date row, gets a new row.
                appendRow(rowDate(r), columnDuration(c), value);
            }
        }
    }
    FbGridCoeffsModified = false;
}

void CoefficientGrid::appendRow(DateTime date, int months, Currency coefficient)
{
    m_rows.append();
    if (!date.isNull())
        m_rows.fieldByName(DateField).setAsDateTime(date);
    if (months != 0)
        m_rows.fieldByName(DurationField).setAsInteger(months);
    m_rows.fieldByName(CoefficientField).setAsCurrency(coefficient);
    m_rows.post();
}

void CoefficientGrid::saveIfModified()
{
    if (FbGridCoeffsModified)
        SaveGridCoeffs();
}

bool CoefficientGrid::AddDate(DateTime date)
{
    date = date.datePart();
    if (m_dateAxis.contains(date))
        return false;
    // Pending edits are saved first because LoadGridCoeffs below rebuilds the cells from the
    // dataset and would drop them.
    saveIfModified();
    addSorted(m_dateAxis, date);
    // One zero-coefficient row for each existing duration.
    for (int months : std::as_const(m_durationAxis))
        appendRow(date, months, Currency());
    LoadGridCoeffs();
    return true;
}

bool CoefficientGrid::AddDuration(int months)
{
    if (m_durationAxis.contains(months))
        return false;
    saveIfModified();
    addSorted(m_durationAxis, months);
    for (const DateTime &date : std::as_const(m_dateAxis))
        appendRow(date, months, Currency());
    LoadGridCoeffs();
    return true;
}

void CoefficientGrid::deleteRowsWhere(const QString &field, const QVariant &value)
{
    // locate is repeated after each deletion, so every matching row goes.
    while (m_rows.locate(field, value))
        m_rows.deleteRecord();
}

void CoefficientGrid::DeleteDate(DateTime date)
{
    date = date.datePart();
    saveIfModified();
    m_dateAxis.removeAll(date);
    deleteRowsWhere(DateField, storedDate(date));
    LoadGridCoeffs();
}

void CoefficientGrid::DeleteDuration(int months)
{
    saveIfModified();
    m_durationAxis.removeAll(months);
    deleteRowsWhere(DurationField, storedDuration(months));
    LoadGridCoeffs();
}

Currency CoefficientGrid::cell(int row, int column) const
{
    // at() throws std::out_of_range for an index past the cells.
    return m_cells.at(size_t(row) * FDurations.size() + size_t(column));
}

void CoefficientGrid::setCell(int row, int column, Currency coefficient)
{
    m_cells.at(size_t(row) * FDurations.size() + size_t(column)) = coefficient;
    FbGridCoeffsModified = true;
}

void CoefficientGrid::setCellText(int row, int column, const QString &text)
{
    // The trimmed text is coerced to Currency, and setCell marks the grid modified.
    setCell(row, column, value::coerce(text.trimmed(), FieldType::Currency).value<Currency>());
}

} // namespace rz
