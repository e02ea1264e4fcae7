#pragma once

#include "framework/expressions/ZEPHDataSource.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <memory>
#include <optional>
#include <vector>

// A dataset double: named columns, rows of optional values (nullopt = null),
// and a current row that tests move.
class TableDataSet : public ZEPHDataSet
{
public:
    struct Column
    {
        QString name;
        ZEPHField::Category category;
    };
    using Row = std::vector<std::optional<ZEPHValue>>;

    TableDataSet(QString name, std::vector<Column> columns) : m_name(std::move(name))
    {
        for (size_t i = 0; i < columns.size(); ++i)
            m_fields.push_back(std::make_unique<Field>(this, columns[i], i));
    }

    void addRow(Row row) { m_rows.push_back(std::move(row)); }
    // The object whose destruction stands for the dataset's (null: none).
    QObject *lifetime = nullptr;
    QObject *lifetimeObject() const override { return lifetime; }
    void setCurrent(int row) { m_current = row; }

    QString dataSetName() const override { return m_name; }
    ZEPHField *findField(const QString &name) const override
    {
        for (const auto &f : m_fields)
            if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
                return f.get();
        return nullptr;
    }
    QStringList fieldNames() const override
    {
        QStringList names;
        for (const auto &f : m_fields)
            names << f->fieldName();
        return names;
    }

private:
    class Field : public ZEPHField
    {
    public:
        Field(const TableDataSet *ds, Column column, size_t index)
            : m_ds(ds), m_column(std::move(column)), m_index(index)
        {
        }
        QString fieldName() const override { return m_column.name; }
        Category category() const override { return m_column.category; }
        bool isNull() const override { return !cell().has_value(); }
        ZEPHValue value() const override { return cell().value_or(ZEPHValue::null()); }

    private:
        const std::optional<ZEPHValue> &cell() const
        {
            return m_ds->m_rows[static_cast<size_t>(m_ds->m_current)][m_index];
        }
        const TableDataSet *m_ds;
        Column m_column;
        size_t m_index;
    };

    QString m_name;
    std::vector<std::unique_ptr<Field>> m_fields;
    std::vector<Row> m_rows;
    int m_current = 0;
};
