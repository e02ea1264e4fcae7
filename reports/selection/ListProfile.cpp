/*
 * Reads and writes a list window's saved settings as keys of a MemIniFile that ListProfile holds
 * by reference: form size, tree position and width, tree levels, shown and sorted columns, row
 * colours and the classic filter. The getters read with a default when a key is absent. The
 * writers of list settings erase their section first, so keys left by a longer earlier list do not
 * survive. Tree levels are numbered from 0 and filter rows from 1.
 */
#include "reports/selection/ListProfile.h"

#include "framework/ZEPHBlobIniFile.h"

#include <limits>

namespace rz {

namespace {

// The section names shared by each getter and its writer, so both use the same section.
const QString Form = QStringLiteral("Form");
const QString TreeView = QStringLiteral("TreeView");
const QString TreeViewLayout = QStringLiteral("TreeViewLayout");
const QString VisibleCols = QStringLiteral("VisibleCols");
const QString SortedCols = QStringLiteral("SortedCols");
const QString RowsColor = QStringLiteral("RowsColor");
const QString ClassicFilter = QStringLiteral("ClassicFilter");

// Gives nullopt both when the key is absent and when the read returns the sentinel, so the caller
// applies its own default.
std::optional<int> optionalInteger(const MemIniFile &ini, const QString &section, const QString &ident)
{
    if (!ini.ValueExists(section, ident))
        return std::nullopt;
    // The int minimum is the fallback; a stored value equal to it also reads as absent.
    constexpr int Missing = std::numeric_limits<int>::min();
    const int value = ini.ReadInteger(section, ident, Missing);
    if (value == Missing)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<int> ListProfile::formWidth() const
{
    return optionalInteger(m_ini, Form, QStringLiteral("Width"));
}

std::optional<int> ListProfile::formHeight() const
{
    return optionalInteger(m_ini, Form, QStringLiteral("Height"));
}

void ListProfile::writeFormSize(const QSize &size)
{
    m_ini.WriteInteger(Form, QStringLiteral("Width"), size.width());
    m_ini.WriteInteger(Form, QStringLiteral("Height"), size.height());
}

int ListProfile::treePos() const
{
    // TreeLeft when the key is absent.
    return m_ini.ReadInteger(TreeView, QStringLiteral("Pos"), TreeLeft);
}

void ListProfile::writeTreePos(int pos)
{
    m_ini.WriteInteger(TreeView, QStringLiteral("Pos"), pos);
}

int ListProfile::treeWidth() const
{
    return m_ini.ReadInteger(TreeView, QStringLiteral("Width"), DefaultTreeWidth);
}

void ListProfile::writeTreeWidth(int width)
{
    m_ini.WriteInteger(TreeView, QStringLiteral("Width"), width);
}

QList<ListTreeLevel> ListProfile::levels() const
{
    QList<ListTreeLevel> levels;
    // The level count comes from LevelsCount, not from the keys present; a missing Level key reads
    // as an empty string.
    const int count = m_ini.ReadInteger(TreeViewLayout, QStringLiteral("LevelsCount"), 0);
    for (int i = 0; i < count; ++i)
        levels.append({m_ini.ReadString(TreeViewLayout, QStringLiteral("Level%1_FieldName").arg(i), QString()),
                       m_ini.ReadString(TreeViewLayout, QStringLiteral("Level%1_Part").arg(i), QString())});
    return levels;
}

void ListProfile::writeLevels(const QList<ListTreeLevel> &levels)
{
    // Erased first so a shorter list leaves no old Level<n> keys; the count is written after the
    // levels.
    m_ini.EraseSection(TreeViewLayout);
    for (qsizetype i = 0; i < levels.size(); ++i) {
        m_ini.WriteString(TreeViewLayout, QStringLiteral("Level%1_FieldName").arg(i), levels[i].fieldName);
        m_ini.WriteString(TreeViewLayout, QStringLiteral("Level%1_Part").arg(i), levels[i].part);
    }
    m_ini.WriteInteger(TreeViewLayout, QStringLiteral("LevelsCount"), int(levels.size()));
}

QList<ListColumnWidth> ListProfile::visibleColumns() const
{
    QList<ListColumnWidth> columns;
    // The section's key order gives the display order; -1 is the fallback width.
    for (const QString &name : m_ini.ReadSection(VisibleCols))
        columns.append({name, m_ini.ReadInteger(VisibleCols, name, -1)});
    return columns;
}

void ListProfile::writeVisibleColumns(const QList<ListColumnWidth> &columns)
{
    // Erased and then written in list order so the key order is the display order.
    m_ini.EraseSection(VisibleCols);
    for (const ListColumnWidth &column : columns)
        m_ini.WriteInteger(VisibleCols, column.fieldName, column.width);
}

void ListProfile::writeColumnWidth(const QString &fieldName, int width)
{
    // Writes a single key and leaves the other columns' keys as they are.
    m_ini.WriteInteger(VisibleCols, fieldName, width);
}

GridSortFields ListProfile::sortedColumns() const
{
    GridSortFields fields;
    for (const QString &name : m_ini.ReadSection(SortedCols))
        fields.append({name, m_ini.ReadBool(SortedCols, name, true)});
    return fields;
}

void ListProfile::writeSortedColumns(const GridSortFields &fields)
{
    m_ini.EraseSection(SortedCols);
    for (const GridSortField &field : fields)
        m_ini.WriteBool(SortedCols, field.fieldName, field.ascending);
}

qint32 ListProfile::evenRowColor() const
{
    // Both colours fall back to DefaultRowColor.
    return m_ini.ReadInteger(RowsColor, QStringLiteral("Even"), DefaultRowColor);
}

qint32 ListProfile::oddRowColor() const
{
    return m_ini.ReadInteger(RowsColor, QStringLiteral("Odd"), DefaultRowColor);
}

void ListProfile::writeEvenRowColor(qint32 color)
{
    m_ini.WriteInteger(RowsColor, QStringLiteral("Even"), color);
}

void ListProfile::writeOddRowColor(qint32 color)
{
    m_ini.WriteInteger(RowsColor, QStringLiteral("Odd"), color);
}

QList<ListFilterRow> ListProfile::filterRows() const
{
    QList<ListFilterRow> rows;
    // Reading stops at the first n without a Rownum key, so stored rows 1, 2 and 4 read back as
    // two rows. A missing operator reads 0 (Egale), and a missing connector reads 0, which is Et,
    // not NoConnector.
    for (int n = 1; m_ini.ValueExists(ClassicFilter, QStringLiteral("Rownum%1").arg(n)); ++n) {
        ListFilterRow row;
        row.rowNum = m_ini.ReadInteger(ClassicFilter, QStringLiteral("Rownum%1").arg(n), 0);
        row.fieldName = m_ini.ReadString(ClassicFilter, QStringLiteral("FieldName%1").arg(n), QString());
        row.op = m_ini.ReadInteger(ClassicFilter, QStringLiteral("Operateur%1").arg(n), 0);
        row.value = m_ini.ReadString(ClassicFilter, QStringLiteral("Valeur%1").arg(n), QString());
        row.logic = m_ini.ReadInteger(ClassicFilter, QStringLiteral("Logique%1").arg(n), 0);
        row.fieldType = m_ini.ReadInteger(ClassicFilter, QStringLiteral("FieldType%1").arg(n), 0);
        rows.append(row);
    }
    return rows;
}

void ListProfile::writeFilterRows(const QList<ListFilterRow> &rows)
{
    m_ini.EraseSection(ClassicFilter);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Rows are renumbered from 1 in list order, and Rownum stores n, not row.rowNum.
        const int n = int(i) + 1;
        const ListFilterRow &row = rows[i];
        m_ini.WriteInteger(ClassicFilter, QStringLiteral("Rownum%1").arg(n), n);
        m_ini.WriteString(ClassicFilter, QStringLiteral("FieldName%1").arg(n), row.fieldName);
        m_ini.WriteInteger(ClassicFilter, QStringLiteral("Operateur%1").arg(n), row.op);
        m_ini.WriteString(ClassicFilter, QStringLiteral("Valeur%1").arg(n), row.value);
        m_ini.WriteInteger(ClassicFilter, QStringLiteral("Logique%1").arg(n), row.logic);
        m_ini.WriteInteger(ClassicFilter, QStringLiteral("FieldType%1").arg(n), row.fieldType);
    }
}

} // namespace rz
