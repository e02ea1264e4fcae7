#pragma once

#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <string_view>

namespace rz {

enum class Engine;

/// What a column or a parameter holds, as the program sees it. Flags are
/// Integer columns holding 0/1.
enum class ColumnType {
    Integer,  ///< qint64
    Float,    ///< double
    Currency, ///< rz::Currency (decimal columns)
    DateTime, ///< rz::DateTime (DATE, TIMESTAMP)
    Text,     ///< QString
    Blob,     ///< QByteArray
};

/// The column type of a declared SQL type name ("NUMERIC(13,4)", "TIMESTAMP(3)",
/// "SMALLINT", "VARCHAR(60)"...), following SQLite's affinity rules extended
/// with the decimal and date types.
ColumnType columnTypeOfDeclaredType(QStringView declared);
/// True for a declared text type without a length ("TEXT", "CLOB"): where
/// the folder keeps its notes and formulas, shown as memos.
bool isMemoDeclaredType(QStringView declared);

/// The one text form of a date on SQLite: 'YYYY-MM-DD HH:MM:SS.zzz' (sorts as
/// it compares, keeps milliseconds); PostgreSQL reads its dates from it too.
QString dateTimeToSqlText(DateTime value);
constexpr int DateTimeSqlTextLength = 23;
/// The same text in bytes, without a terminating NUL.
void dateTimeToSqlText(DateTime value, char (&out)[DateTimeSqlTextLength]);
/// Reads 'YYYY-MM-DD', optionally followed by ' HH:MM', ':SS' and a fraction
/// (or the same with a 'T'). False on anything else. The second form reads
/// the ASCII text a server returns.
bool dateTimeFromSqlText(QStringView text, DateTime &out);
bool dateTimeFromSqlText(std::string_view text, DateTime &out);

/// Reads a plain decimal text ("-123.4567") as an amount, exactly (more than
/// four decimals round to nearest, ties to even). False on anything else.
bool currencyFromSqlText(QStringView text, Currency &out);
bool currencyFromSqlText(std::string_view text, Currency &out);

/// The form in which a value of the program is handed to the driver of
/// \a engine: amounts exactly, dates in the fixed text form (never through a
/// time zone), Booleans as 0/1; a null or invalid QVariant is SQL NULL.
QVariant toDriverValue(const QVariant &value, Engine engine);

/// An amount that SQLite kept as REAL, back to the nearest 1/10000.
Currency currencyOfReal(double value);

/// Converts what the driver returned for a column of type \a type into the
/// program's value (null stays a null QVariant).
QVariant fromDriverValue(const QVariant &raw, ColumnType type);

} // namespace rz
