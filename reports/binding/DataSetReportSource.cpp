/*
 * Presents a DataSet's rows to the report engine by row index, so the dataset's own cursor is
 * never moved. A source built from a leader shares the leader's dataset and reads the leader's row
 * through row(). Calling first() or next() on the leader therefore moves both sources, and the
 * follower's own m_row is ignored. Field lookups by name are cached in m_fields. eof() and
 * valueAt() guard every read: an inactive dataset, a row past recordCount() or a field index out
 * of range gives an invalid QVariant.
 */
#include "reports/binding/DataSetReportSource.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

namespace rz {

namespace {
// Currency maps to Amount, both Date and DateTime map to Date, and both String and Memo map to
// Text. Any value not listed falls back to Text.
report::FieldType reportType(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
        return report::FieldType::Integer;
    case FieldType::Currency:
        return report::FieldType::Amount;
    case FieldType::Float:
        return report::FieldType::Float;
    case FieldType::Date:
    case FieldType::DateTime:
        return report::FieldType::Date;
    case FieldType::Boolean:
        return report::FieldType::Boolean;
    case FieldType::Blob:
        return report::FieldType::Blob;
    case FieldType::String:
    case FieldType::Memo:
        return report::FieldType::Text;
    }
    return report::FieldType::Text;
}
} // namespace

DataSetReportSource::DataSetReportSource(const DataSet &dataSet, bool displayTexts)
    : m_dataSet(dataSet), m_displayTexts(displayTexts)
{
}

DataSetReportSource::DataSetReportSource(const DataSetReportSource &leader, bool displayTexts)
    : m_leader(&leader), m_dataSet(leader.m_dataSet), m_displayTexts(displayTexts)
{
}

QList<report::SourceField> DataSetReportSource::fields() const
{
    QList<report::SourceField> out;
    for (int i = 0; i < m_dataSet.fieldCount(); ++i) {
        const Field &f = m_dataSet.field(i);
        // With display texts, every field is declared Text, because valueAt() then returns the
        // field's formatted string rather than the stored value.
        out.append({f.fieldName(), m_displayTexts ? report::FieldType::Text : reportType(f.dataType())});
    }
    return out;
}

bool DataSetReportSource::eof() const
{
    return !m_dataSet.isActive() || row() >= m_dataSet.recordCount();
}

QVariant DataSetReportSource::value(const QString &name) const
{
    auto found = m_fields.constFind(name);
    if (found == m_fields.constEnd())
        found = m_fields.insert(name, m_dataSet.findField(name));
    const Field *f = *found;
    return f ? valueAt(f->index()) : QVariant();
}

int DataSetReportSource::fieldIndex(const QString &field) const
{
    const Field *f = m_dataSet.findField(field);
    return f ? f->index() : -1;
}

QVariant DataSetReportSource::valueAt(int field) const
{
    if (field < 0 || field >= m_dataSet.fieldCount() || eof())
        return {};
    const QVariant v = m_dataSet.valueAt(row(), field);
    return m_displayTexts ? QVariant(m_dataSet.field(field).textOf(v, true)) : v;
}

} // namespace rz
