#pragma once

#include "platform/report/ReportDataSource.h"

#include <QtCore/QHash>
#include <QtCore/QList>

namespace rz {

class DataSet;
class Field;

/// A report source over the rows of an rz::DataSet, read by row index: the
/// dataset's own cursor never moves, so it stands where it stood after printing.
/// With displayTexts, each value is the text the field shows (its display format
/// and lookups), as a grid shows it.
class DataSetReportSource : public report::ReportDataSource
{
public:
    explicit DataSetReportSource(const DataSet &dataSet, bool displayTexts = false);
    /// A source over the same rows that stands on the leader's row wherever the
    /// engine moves it: the stored values beside the shown texts. The leader must
    /// outlive it.
    DataSetReportSource(const DataSetReportSource &leader, bool displayTexts);

    QList<report::SourceField> fields() const override;
    void first() override { m_row = 0; }
    void next() override { ++m_row; }
    bool eof() const override;
    QVariant value(const QString &field) const override;
    int recordNumber() const override { return row() + 1; }
    int fieldIndex(const QString &field) const override;
    QVariant valueAt(int field) const override;

private:
    int row() const { return m_leader ? m_leader->m_row : m_row; }

    const DataSetReportSource *m_leader = nullptr;
    const DataSet &m_dataSet;
    bool m_displayTexts;
    int m_row = 0;
    mutable QHash<QString, const Field *> m_fields; // by name as asked
};

} // namespace rz
