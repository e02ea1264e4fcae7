#pragma once

#include "platform/db/SqlValues.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace rz {

class Connection;
class SqliteCallReader;

enum class ParamDirection { Return, Input, InputOutput };

/// One parameter of a folder procedure, as the system's stored-procedure
/// components list them ("RETURN_VALUE" first, then the in and in/out
/// parameters in the system's order).
struct ProcParam
{
    QString name;
    ParamDirection direction = ParamDirection::Input;
    ColumnType type = ColumnType::Text;
    QVariant value;
};
using ProcParams = QList<ProcParam>;

/// The C++ body of a procedure: runs on the caller's connection, inside the
/// caller's transaction when there is one, reads its inputs from \a params and
/// writes its outputs there (by position: the declared order).
using ProcRoutine = std::function<void(Connection &connection, ProcParams &params)>;

struct ProcedureDef
{
    QString name;
    ProcParams params; ///< declared parameters, values empty
    ProcRoutine routine;
};

/// A scalar function that SQL of the folder calls. One definition serves both
/// engines: SQLite runs \a evaluate (registered on every connection as it
/// opens); PostgreSQL runs \a postgresDefinition, a `CREATE OR REPLACE
/// FUNCTION` statement executed by createFunctions() when a folder is
/// created or upgraded. A body that needs tables (as the PostgreSQL
/// definition may read them) reads through the SqliteCallReader it is given:
/// statements that only read, values bound, on the connection of the call.
struct ScalarFunction
{
    /// A body that reads only its arguments.
    using Pure = std::function<QVariant(const QVariantList &args)>;
    /// A body that also reads tables of the database running the call.
    using Reading = std::function<QVariant(const QVariantList &args, const SqliteCallReader &tables)>;

    ScalarFunction(QString functionName, int arguments, Pure body, QString postgres);
    ScalarFunction(QString functionName, int arguments, Reading body, QString postgres);

    QString name;
    int argCount = 0;
    Reading evaluate;
    QString postgresDefinition;
};

/// The folder's procedures and scalar functions by name (case-insensitive).
/// They live in C++ rather than in the database, so that one implementation
/// serves both engines.
class ProcedureRegistry
{
public:
    /// Adds or replaces.
    void addProcedure(ProcedureDef def);
    /// Null when there is no procedure of that name.
    const ProcedureDef *procedure(const QString &name) const;
    QStringList procedureNames() const;

    void addFunction(ScalarFunction function);
    const std::vector<std::shared_ptr<const ScalarFunction>> &functions() const { return m_functions; }
    /// PostgreSQL: creates (or replaces) every function in the connected
    /// database. SQLite: nothing to do (functions come with each connection).
    void createFunctions(Connection &connection) const;

    /// The registry that connections use unless told otherwise, holding the
    /// layer's own procedures (IM_spIncID). Modules add theirs at start-up.
    static std::shared_ptr<ProcedureRegistry> standard();

private:
    QMap<QString, ProcedureDef> m_procedures; // key: case-folded name
    std::vector<std::shared_ptr<const ScalarFunction>> m_functions;
};

/// The stored-procedure object the system's modules fill and execute: bound
/// to a procedure by name, it takes its parameter list from the registry of
/// routines (the folder's procedures are C++ routines, not server objects),
/// keeps the values between executions, and runs the routine on its connection.
class StoredProc
{
public:
    /// Does NOT take ownership of \a connection.
    explicit StoredProc(Connection &connection, const QString &procName = {});

    /// Binds to a procedure; raises DbError when no procedure has that name.
    void setProcName(const QString &name);
    const QString &procName() const { return m_name; }

    int paramCount() const { return int(m_params.size()); }
    ProcParam &param(int index);
    /// Raises DbError on an unknown name.
    ProcParam &paramByName(const QString &name);
    void setParamValue(const QString &name, const QVariant &value) { paramByName(name).value = value; }
    QVariant paramValue(const QString &name) { return paramByName(name).value; }

    /// Runs the procedure with the current parameter values.
    void execProc();

    Connection &connection() const { return m_connection; }

private:
    Connection &m_connection;
    QString m_name;
    ProcParams m_params;
    ProcRoutine m_routine;
};

/// The identifier counters behind IM_spIncID: one row per key (a table name,
/// or a table name followed by "_STD"). Keys are matched without regard to
/// case, as the system's server matched them: "IM_Revalorisations" and
/// "im_revalorisations" draw from one counter, stored under the system's
/// spelling of the name.
struct IdentCounters
{
    static const QString TableName; ///< "IM_SysCompteurs"
    /// Portable DDL of the counter table (idempotent).
    static QString createTableSql();
    /// The spelling under which the counter of \a name is stored: the name
    /// dictionary's spelling of the table (with "_STD" kept after it), or
    /// \a name as given when the dictionary does not know it.
    static QString keyOf(const Connection &connection, const QString &name);
    /// Hands out the next \a count identifiers of the counter of \a name
    /// (IM_spIncID's logic, which draws one): the counter moves up by \a count
    /// and the last of them is returned, the first being that minus
    /// \a count - 1. Everything runs in one transaction, the caller's or one of
    /// its own that it commits: on PostgreSQL a second session drawing from the
    /// same counter waits for the first one's row lock and then reads its
    /// value (READ COMMITTED); SQLite's write transaction excludes it. So no
    /// identifier is handed out twice, even from a folder whose counter table
    /// spells one key twice. A \a count below 1 raises DbError.
    static qint64 reserve(Connection &connection, const QString &name, int count);
    /// Folds the rows that spell one key differently into one row under the
    /// key's spelling, holding the largest of their values, so that no
    /// identifier is handed out twice. Run by every upgrade (see
    /// completeFolderSchema()); does nothing without the counter table.
    static void mergeSpellings(Connection &connection);
};

} // namespace rz
