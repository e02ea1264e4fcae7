#pragma once

#include "assets/engine/AssetColumns.h"
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/data/DataSet.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <optional>

// The small readers of fields and rows that every section of the module
// uses; the column names are the engine's (AssetColumns.h).

namespace rz::fields {

/// A field or index name written in the source's UTF-8.
inline QString name(const char *text)
{
    return QString::fromUtf8(text);
}

/// The integer of a field; 0 when null.
inline int intOf(const Field &field)
{
    return field.isNull() ? 0 : int(field.asInteger());
}

/// A flag as the folder stores it (0 or 1); null is clear.
inline bool flagOf(const Field &field)
{
    return !field.isNull() && field.asInteger() != 0;
}

/// The date of a field; null when the field is.
inline DateTime dateOf(const Field &field)
{
    return field.isNull() ? DateTime() : field.asDateTime();
}

/// A date that is null or 0 is no date.
inline bool hasDate(const Field &field)
{
    return !field.isNull() && !field.asDateTime().isNull();
}

/// The amount of a field; 0 when null.
inline Currency currencyOf(const Field &field)
{
    return field.isNull() ? Currency() : field.asCurrency();
}

/// The amount of a field; none when null.
inline std::optional<Currency> amountOf(const Field &field)
{
    if (field.isNull())
        return std::nullopt;
    return field.asCurrency();
}

/// An amount as a field value; none is null.
inline QVariant amountValue(const std::optional<Currency> &amount)
{
    return amount ? QVariant::fromValue(*amount) : QVariant();
}

/// Writes \a value into \a field when it differs, its read-only state lifted for the write.
inline void writeWhenDifferent(Field &field, const QVariant &value)
{
    if (field.isNull() && !value.isValid())
        return;
    if (!field.isNull() && value.isValid() && field.value() == value)
        return;
    const bool readOnly = field.isReadOnly();
    field.setReadOnly(false);
    field.setValue(value);
    field.setReadOnly(readOnly);
}

/// The integer of \a field in \a row of \a dataSet, without moving; 0 when null.
inline int intAt(const DataSet &dataSet, int row, const Field &field)
{
    const QVariant v = dataSet.valueAt(row, field.index());
    return v.isValid() && !v.isNull() ? int(v.toLongLong()) : 0;
}

} // namespace rz::fields
