#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringView>

namespace rz {

class Connection;

/// What a column of the folder holds, as a value typed or read from a file
/// is converted for it (the import of assets, the selection of reports).
enum class ColumnKind {
    Flag,     ///< 0/1 in a SMALLINT (see isFlagColumn)
    Integer,  ///< identifiers, counts, durations
    Amount,   ///< decimals (amounts, rates)
    Date,     ///< DATE
    DateTime, ///< TIMESTAMP
    Text,     ///< a text of a stated length
    Memo,     ///< a text without length
    Other,    ///< binary
};

/// One column of a table or view with its kind; \a length: the text's
/// length, 0 when not stated.
struct ColumnKindInfo
{
    QString name;
    ColumnKind kind = ColumnKind::Other;
    int length = 0;
};

/// True for the columns of the folder that hold a yes/no flag. They are
/// SMALLINT, like a few numbers (CategEcr, NbrDecimales...), so the schema
/// names them here rather than by their type.
bool isFlagColumn(const QString &name);

/// The kind of column \a name declared \a declaredType (either engine's spelling).
ColumnKindInfo columnKindOf(const QString &name, QStringView declaredType);

/// The columns of \a table in the table's order, with their kinds. A view's
/// computed column without declared type takes the type the schema gives it.
QList<ColumnKindInfo> columnKinds(Connection &connection, const QString &table);

} // namespace rz
