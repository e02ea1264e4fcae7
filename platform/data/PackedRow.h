#pragma once

#include "platform/data/FieldValue.h"

#include <QtCore/QString>
#include <QtCore/QStringView>

#include <utility>
#include <vector>

namespace rz {

/// The types of a dataset's fields, in field order: what a packed row needs
/// to read its slots.
using FieldTypes = std::vector<FieldType>;

/// The values of one stored row in a single block: a null bitmap, an 8-byte
/// slot per field (an integer, amount ticks, a float or date serial, a
/// boolean; or where a text or blob lies), then the texts themselves, in
/// Latin-1 when every character fits, else UTF-16. Holding 100,000 rows this
/// way takes a fraction of what a vector of QVariant per row with a string
/// allocation per text takes; values are decoded on read and stay exact
/// (ticks and serials are kept as they are).
class PackedRow
{
public:
    PackedRow() = default;
    /// \a values hold the canonical form of \a types (FieldValue.h).
    PackedRow(const RowValues &values, const FieldTypes &types);
    PackedRow(PackedRow &&other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
    PackedRow &operator=(PackedRow &&other) noexcept;
    PackedRow(const PackedRow &) = delete;
    PackedRow &operator=(const PackedRow &) = delete;
    ~PackedRow();

    /// No block (a row never packed, or moved from).
    bool isEmpty() const { return m_block == nullptr; }
    bool isNull(int field) const;
    QVariant value(int field, FieldType type) const;
    RowValues values(const FieldTypes &types) const;

    /// Order of one field of two rows, as value::compare orders the values.
    static int compare(const PackedRow &a, const PackedRow &b, int field, FieldType type, bool caseInsensitive);
    /// As value::compare(value(field), v), without decoding numbers and dates.
    int compareTo(int field, FieldType type, const QVariant &v, bool caseInsensitive = false) const;
    /// As value::same(value(field), v).
    bool holds(int field, FieldType type, const QVariant &v) const;
    /// A text field equals \a want, or starts with it when \a partial; false when null.
    bool textMatches(int field, QStringView want, Qt::CaseSensitivity cs, bool partial) const;

private:
    struct Text
    {
        const char *data;
        qsizetype size;
        bool latin1;
    };
    quint32 count() const;
    quint64 slot(int field) const;
    Text text(int field) const;
    static QString toString(const Text &t);

    char *m_block = nullptr; // malloc'd, freed by the destructor
};

} // namespace rz
