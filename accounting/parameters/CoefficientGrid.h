#pragma once

#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <vector>

namespace rz {

class DataSet;

/// The declining-balance coefficients (IM_Coefficients) as a grid of
/// application dates by duration bounds, as the entry parameters window
/// shows and edits them; no widget here.
///
/// A coefficient row holds DateDébut (NULL: since the origin), Durée (NULL:
/// beyond the last bound) and Coefficient; here a NULL reads as 0 (a null
/// date, a duration of 0), and every comparison and sort is made on that
/// value, so that both engines give the same grid whatever order they give
/// their NULLs.
///
/// The two axes (the distinct dates and the distinct durations) are read
/// from the rows (ReadAxes) and then kept here: a date added while no
/// duration exists has no row yet but keeps its grid row. The grid itself
/// always has the row "Depuis l'origine" first and the column "au delà"
/// last; the other rows and columns follow the axes in increasing order.
///
/// Cells are loaded from the rows (LoadGridCoeffs) and written back to them
/// (SaveGridCoeffs): a cell whose row is missing inserts it, the dataset's
/// own insert hook giving the new row its key. Nothing here reaches the
/// folder: the module's save does.
///
/// Does NOT take ownership of the dataset, which must outlive the grid.
class CoefficientGrid
{
public:
    explicit CoefficientGrid(DataSet &coefficients);

    /// The title of the column of a duration bound of \a months: "< 6 mois",
    /// "< 1 an", "< 1 an et 6 mois", "< 2 ans", "< 2 ans et 6 mois"...;
    /// "au delà" for 0.
    static QString DurationTitle(int months);
    /// The title of the row of an application date: "Depuis le 01/01/2001";
    /// "Depuis l'origine" for the null date.
    static QString DateTitle(DateTime date);
    /// A coefficient as a cell shows it: two decimals, the locale's separator.
    static QString CellText(Currency coefficient);

    /// Reads both axes again from the rows (after opening, a refresh or a cancel).
    void ReadAxes();
    /// The distinct dates and durations kept, in increasing order (0 for NULL).
    const QList<DateTime> &Dates() const { return m_dateAxis; }
    const QList<int> &Durations() const { return m_durationAxis; }

    /// Builds the rows, columns and cells from the axes and the rows; the
    /// grid is then unmodified.
    void LoadGridCoeffs();
    /// Writes every cell into its coefficient row (inserting the missing
    /// ones, leaving alone those that already hold its value); the grid is
    /// then unmodified.
    void SaveGridCoeffs();

    /// Adds an application date (null: since the origin) with one row of
    /// coefficient 0 per duration of the axis, and reloads the grid. A date
    /// the axis has changes nothing; false then. Cells typed before are
    /// written first.
    bool AddDate(DateTime date);
    /// Adds a duration bound in months (0: beyond) with one row of
    /// coefficient 0 per date of the axis, and reloads the grid. A bound the
    /// axis has changes nothing; false then. Cells typed before are written
    /// first.
    bool AddDuration(int months);
    /// Removes a date from its axis and deletes every row of that date, then
    /// reloads the grid; cells typed before are written first.
    void DeleteDate(DateTime date);
    /// Removes a bound from its axis and deletes every row of that duration,
    /// then reloads the grid; cells typed before are written first.
    void DeleteDuration(int months);

    int rowCount() const { return int(FDates.size()); }
    int columnCount() const { return int(FDurations.size()); }
    /// The date of grid row \a row (null for the first) and the duration of
    /// column \a column (0 for the last).
    DateTime rowDate(int row) const { return FDates.at(size_t(row)); }
    int columnDuration(int column) const { return FDurations.at(size_t(column)); }
    QString rowTitle(int row) const { return DateTitle(rowDate(row)); }
    QString columnTitle(int column) const { return DurationTitle(columnDuration(column)); }

    Currency cell(int row, int column) const;
    QString cellText(int row, int column) const { return CellText(cell(row, column)); }
    /// Sets a cell and marks the grid modified.
    void setCell(int row, int column, Currency coefficient);
    /// Sets a cell from a typed text; raises rz::ConvertError with the
    /// platform's message, the cell unchanged, when the text is not a number.
    void setCellText(int row, int column, const QString &text);

    /// A cell was set since the last load or save.
    bool Modified() const { return FbGridCoeffsModified; }

private:
    /// Moves to the row of (date, duration); false when there is none.
    bool locate(DateTime date, int months);
    /// Inserts the row of (date, duration), 0 meaning NULL.
    void appendRow(DateTime date, int months, Currency coefficient);
    void deleteRowsWhere(const QString &field, const QVariant &value);
    void saveIfModified();

    DataSet &m_rows;
    QList<DateTime> m_dateAxis;
    QList<int> m_durationAxis;
    std::vector<DateTime> FDates;  // of the grid's rows: the null date first
    std::vector<int> FDurations;   // of the grid's columns: 0 last
    std::vector<Currency> m_cells; // row by row
    bool FbGridCoeffsModified = false;
};

} // namespace rz
