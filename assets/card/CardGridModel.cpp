/*
 * Builds a grid model over a DataSet that shows chosen fields under given titles and styles each
 * cell from facts read for its row. The constructor hands the field names to DataSetModel, then
 * applies the titles and applies them again after every model reset. data() answers the font, text
 * colour and background roles from cellStyle. cellStyle asks the Facts callback about the cell's
 * row and field, then passes the answer and the stored colours to gridCellStyle. Every other role
 * goes to DataSetModel.
 */
#include "assets/card/CardGridModel.h"

#include "platform/data/DataSet.h"

namespace rz {

CardGridModel::CardGridModel(DataSet *dataSet, const QList<QPair<QString, QString>> &columns, Facts facts,
                             QObject *parent)
    : DataSetModel(dataSet, parent), m_columns(columns), m_facts(std::move(facts))
{
    QStringList names;
    for (const auto &[name, title] : columns)
        names << name;
    setFieldNames(names);
    setTitles();
    // The fields come and go with the dataset: the titles follow them.
    connect(this, &QAbstractItemModel::modelReset, this, &CardGridModel::setTitles);
}

// Matches each shown column's field to the column list by case-insensitive name, and writes a
// title only when it differs from the current one.
void CardGridModel::setTitles()
{
    for (int column = 0; column < columnCount(); ++column) {
        const Field *f = fieldAt(column);
        for (const auto &[name, title] : std::as_const(m_columns))
            if (f && f->fieldName().compare(name, Qt::CaseInsensitive) == 0 &&
                headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() != title)
                setHeaderData(column, Qt::Horizontal, title);
    }
}

void CardGridModel::setColors(const GridColors &colors)
{
    m_colors = colors;
    // With no rows or no columns there is no valid range, so nothing is emitted. Otherwise the
    // whole table is reported, e.g. 3 rows by 5 columns from (0,0) to (2,4).
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

GridCellStyle CardGridModel::cellStyle(const QModelIndex &index) const
{
    const Field *f = fieldAt(index.column());
    // An empty Facts callback, as the dialogs pass with {}, leaves every cell unstyled.
    if (!f || !m_facts || !index.isValid() || index.row() >= rowCount())
        return {};
    return gridCellStyle(m_facts(index.row(), *f), m_colors);
}

QVariant CardGridModel::data(const QModelIndex &index, int role) const
{
    switch (role) {
    case Qt::FontRole: {
        const GridCellStyle style = cellStyle(index);
        // With no bold, no italic and no point size, no font is returned and the view keeps its
        // own.
        if (!style.bold && !style.italic && style.pointSize == 0)
            return {};
        QFont font = m_baseFont;
        font.setBold(style.bold);
        font.setItalic(style.italic);
        if (style.pointSize > 0)
            font.setPointSize(style.pointSize);
        return font;
    }
    case Qt::ForegroundRole: {
        const GridCellStyle style = cellStyle(index);
        return style.text.isValid() ? QVariant(style.text) : QVariant();
    }
    case Qt::BackgroundRole: {
        const GridCellStyle style = cellStyle(index);
        return style.background.isValid() ? QVariant(style.background) : QVariant();
    }
    default:
        return DataSetModel::data(index, role);
    }
}

} // namespace rz
