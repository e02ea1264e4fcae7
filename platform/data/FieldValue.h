#pragma once

#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"

#include <QtCore/QMetaType>
#include <QtCore/QStringView>
#include <QtCore/QVariant>

#include <vector>


namespace rz {

/// What a field holds. Values travel as QVariant in one canonical form per
/// type: qint64 (Integer), QString (String, Memo), rz::Currency (Currency),
/// double (Float), rz::DateTime (Date, DateTime), bool (Boolean), QByteArray
/// (Blob); an invalid QVariant is null.
enum class FieldType { Integer, String, Currency, Float, Date, DateTime, Boolean, Memo, Blob };

/// The values of one row, in the order of the dataset's fields.
using RowValues = std::vector<QVariant>;

namespace value {

/// Converts \a v to the canonical form of \a type. Raises rz::ConvertError
/// with a French message when it cannot (a text that is not a number...).
/// Texts are parsed with either decimal separator and French dates.
QVariant coerce(const QVariant &v, FieldType type);
/// As coerce, without raising: false when \a v cannot become \a type.
bool tryCoerce(const QVariant &v, FieldType type, QVariant &out);

/// Order of two canonical values of one type; null sorts first.
int compare(const QVariant &a, const QVariant &b, FieldType type, bool caseInsensitive = false);
/// Order of two texts as compare() orders String values.
int compareText(QStringView a, QStringView b, bool caseInsensitive);
/// Equality of canonical values (null equals null only).
bool same(const QVariant &a, const QVariant &b, FieldType type);

/// The plain text of a value, as the system's AsString gives it: "1234,5",
/// "12/03/2024", "12/03/2024 10:15:00", "Vrai"; empty for null.
QString toText(const QVariant &v, FieldType type);

/// The text a canonical String/Memo value holds, without a copy (an empty
/// text for null or another type).
const QString &textOf(const QVariant &v);

/// Registers the metatypes once (called by the dataset; harmless to repeat).
void registerMetaTypes();

} // namespace value
} // namespace rz

namespace rz::value {
/// The metatype id of the canonical form of \a type.
int metaTypeId(FieldType type);
} // namespace rz::value
