#pragma once

#include <QtCore/QString>

class QSqlDatabase;

namespace rz {

class ProcedureRegistry;

/// What every SQLite connection gets as it opens, through the C API on the
/// handle that QtSql exposes: the "FRENCH" collation (French order, ICU via
/// QCollator), Unicode `upper` and `lower` in place of SQLite's ASCII-only
/// ones, and the folder's scalar functions. Raises DbError when the handle
/// is not available.
void installSqliteExtensions(const QSqlDatabase &db, const ProcedureRegistry &registry);

/// True while the SQLite connection is inside a transaction (SQLite ends one
/// by itself after some errors).
bool sqliteInTransaction(const QSqlDatabase &db);

/// The file registered for \a folder in the catalogue file of an SQLite
/// server (table sys_databases), or an empty text.
QString sqliteRegisteredFolderPath(const QString &catalogueFile, const QString &folder);

} // namespace rz
