#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace rz::report {

/// The kind of a source's field, enough for formats and totals.
enum class FieldType { Text, Integer, Amount, Float, Date, Boolean, Blob };

struct SourceField
{
    SourceField(QString fieldName = {}, FieldType fieldType = FieldType::Text, QString format = {})
        : name(std::move(fieldName)), type(fieldType), displayFormat(std::move(format))
    {
    }
    QString name;
    FieldType type = FieldType::Text;
    /// The display format of the field (the system's picture or date format), empty for none.
    QString displayFormat;
};

/// The cursor the engine walks: the only way it reads data, so that it never sees
/// the database. A source over an amount field gives rz::Currency values.
class ReportDataSource
{
public:
    virtual ~ReportDataSource() = default;

    virtual QList<SourceField> fields() const = 0;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    /// The value of a field in the current row (field names match without regard to case).
    virtual QVariant value(const QString &field) const = 0;
    /// The 1-based number of the current row.
    virtual int recordNumber() const = 0;

    /// The position in fields() of a field (names match without regard to case),
    /// -1 when the source has none of that name.
    virtual int fieldIndex(const QString &field) const;
    /// The value in the current row of the field at a position that fieldIndex() gave:
    /// what the engine reads for the references resolved before the first page. The
    /// default reads it by the name fieldIndex() last saw at that position.
    virtual QVariant valueAt(int field) const;

    bool hasField(const QString &field) const;

    /// Told, before a walk, the fields that whoever compiled expressions over the
    /// source reads (by name, as its layout spells them; the calls add up), or
    /// nullopt when it may read any: a source may then keep, of the rows it reads
    /// afterwards, only those fields, but must still give any other field asked.
    virtual void expectFields(const std::optional<QStringList> &names) { Q_UNUSED(names) }

    /// Called by the engine each time a master band has moved this source to a new
    /// row, before the detail bands under it are walked (a detail source follows it here).
    std::function<void()> rowChanged;

private:
    mutable QStringList m_names; // the fields' names, as fieldIndex() last read them
};

/// A source over rows held in memory: the code-built reports' and the tests'.
class TableSource : public ReportDataSource
{
public:
    TableSource(QList<SourceField> fields, QList<QVariantList> rows);

    QList<SourceField> fields() const override { return m_fields; }
    void first() override { m_row = 0; }
    void next() override { ++m_row; }
    bool eof() const override { return m_row >= m_rows.size(); }
    QVariant value(const QString &field) const override;
    int recordNumber() const override { return m_row + 1; }
    int fieldIndex(const QString &field) const override;
    QVariant valueAt(int field) const override;

    void setRows(QList<QVariantList> rows);

private:
    QList<SourceField> m_fields;
    QList<QVariantList> m_rows;
    qsizetype m_row = 0;
};

/// The named sources a report may name in its bands and expressions, with the name
/// shown to a user and a description. The program registers them; names match
/// without regard to case.
class DataSourceRegistry
{
public:
    struct Entry
    {
        QString name;
        QString userName;
        QString description;
        ReportDataSource *source = nullptr;
    };

    /// The registry does not own the source; it must outlive the preparation.
    void add(const QString &name, ReportDataSource *source, const QString &userName = {},
             const QString &description = {});
    /// Keeps the source alive with the registry.
    void add(const QString &name, std::unique_ptr<ReportDataSource> source, const QString &userName = {},
             const QString &description = {});
    void remove(const QString &name);
    ReportDataSource *find(const QString &name) const;
    const Entry *entry(const QString &name) const;
    QList<Entry> entries() const;

private:
    QList<Entry> m_entries;
    std::vector<std::unique_ptr<ReportDataSource>> m_owned;
};

} // namespace rz::report
