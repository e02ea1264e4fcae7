#pragma once

#include "assets/card/GridCellStyle.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"

#include <QtGui/QFont>

#include <functional>

namespace rz {

/// A grid model of the asset card: chosen columns with their titles, each
/// cell styled by gridCellStyle (font, text and background colour roles)
/// from the facts that \a facts reads of the cell's row.
class CardGridModel : public DataSetModel
{
    Q_OBJECT
public:
    /// The facts of the cell at view row \a row for the field \a field.
    using Facts = std::function<GridCellFacts(int row, const Field &field)>;

    /// Does NOT take ownership of \a dataSet. \a columns: field name and
    /// title of each column, in order.
    CardGridModel(DataSet *dataSet, const QList<QPair<QString, QString>> &columns, Facts facts,
                  QObject *parent = nullptr);

    /// The folder's colours; the cells are drawn again.
    void setColors(const GridColors &colors);
    const GridColors &colors() const { return m_colors; }
    /// The font the styles start from (the grid's).
    void setBaseFont(const QFont &font) { m_baseFont = font; }

    /// The style of a cell, as its roles serve it.
    GridCellStyle cellStyle(const QModelIndex &index) const;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void setTitles();

    QList<QPair<QString, QString>> m_columns;
    Facts m_facts;
    GridColors m_colors;
    QFont m_baseFont;
};

} // namespace rz
