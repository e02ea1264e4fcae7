#include "platform/db/Procedures.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/Query.h"

namespace rz {

const QString IdentCounters::TableName = QStringLiteral("IM_SysCompteurs");

QString IdentCounters::createTableSql()
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (ObjectName VARCHAR(128) NOT NULL PRIMARY KEY, "
                          "Ident INTEGER NOT NULL)")
        .arg(TableName);
}

namespace {

// IM_spIncID: ObjectName in, Ident in/out. One statement that both engines
// run atomically: the first call for a key creates its counter at 1, every
// later call adds one and returns the new value. On PostgreSQL a second
// session incrementing the same key waits for the first one's row lock and
// then sees its value (READ COMMITTED), so no identifier is handed out twice.
void incrementIdent(Connection &connection, ProcParams &params)
{
    Query query(connection,
                QStringLiteral("INSERT INTO %1 (ObjectName, Ident) VALUES (:ObjectName, 1) "
                               "ON CONFLICT (ObjectName) DO UPDATE SET Ident = %1.Ident + 1 RETURNING Ident")
                    .arg(IdentCounters::TableName));
    query.bind(0, params[1].value);
    query.exec();
    if (!query.next())
        throw DbError(QStringLiteral("IM_spIncID: aucun identifiant rendu pour '%1'").arg(params[1].value.toString()));
    params[2].value = QVariant(static_cast<int>(query.integer(0)));
    params[0].value = QVariant(0);
}

std::shared_ptr<ProcedureRegistry> makeStandardRegistry()
{
    auto registry = std::make_shared<ProcedureRegistry>();
    registry->addProcedure(ProcedureDef{
        QStringLiteral("IM_spIncID"),
        {
            ProcParam{QStringLiteral("RETURN_VALUE"), ParamDirection::Return, ColumnType::Integer, {}},
            ProcParam{QStringLiteral("ObjectName"), ParamDirection::Input, ColumnType::Text, {}},
            ProcParam{QStringLiteral("Ident"), ParamDirection::InputOutput, ColumnType::Integer, {}},
        },
        incrementIdent,
    });
    return registry;
}

} // namespace

void ProcedureRegistry::addProcedure(ProcedureDef def)
{
    const QString key = NameDictionary::key(def.name);
    m_procedures.insert(key, std::move(def));
}

const ProcedureDef *ProcedureRegistry::procedure(const QString &name) const
{
    const auto it = m_procedures.constFind(NameDictionary::key(name));
    return it == m_procedures.cend() ? nullptr : &*it;
}

QStringList ProcedureRegistry::procedureNames() const
{
    QStringList names;
    for (const ProcedureDef &def : m_procedures)
        names.append(def.name);
    return names;
}

ScalarFunction::ScalarFunction(QString functionName, int arguments, Pure body, QString postgres)
    : name(std::move(functionName)),
      argCount(arguments),
      evaluate([pure = std::move(body)](const QVariantList &args, const SqliteCallReader &) { return pure(args); }),
      postgresDefinition(std::move(postgres))
{
}

ScalarFunction::ScalarFunction(QString functionName, int arguments, Reading body, QString postgres)
    : name(std::move(functionName)),
      argCount(arguments),
      evaluate(std::move(body)),
      postgresDefinition(std::move(postgres))
{
}

void ProcedureRegistry::addFunction(ScalarFunction function)
{
    const QString key = NameDictionary::key(function.name);
    auto shared = std::make_shared<const ScalarFunction>(std::move(function));
    for (auto &existing : m_functions) {
        if (NameDictionary::key(existing->name) == key) {
            existing = std::move(shared);
            return;
        }
    }
    m_functions.push_back(std::move(shared));
}

void ProcedureRegistry::createFunctions(Connection &connection) const
{
    if (connection.engine() != Engine::PostgreSQL)
        return;
    for (const auto &function : m_functions) {
        if (!function->postgresDefinition.isEmpty())
            connection.execute(function->postgresDefinition);
    }
}

std::shared_ptr<ProcedureRegistry> ProcedureRegistry::standard()
{
    static const std::shared_ptr<ProcedureRegistry> registry = makeStandardRegistry();
    return registry;
}

StoredProc::StoredProc(Connection &connection, const QString &procName) : m_connection(connection)
{
    if (!procName.isEmpty())
        setProcName(procName);
}

void StoredProc::setProcName(const QString &name)
{
    const ProcedureDef *def = m_connection.procedures().procedure(name);
    if (!def)
        throw DbError(QStringLiteral("Procédure stockée inconnue: '%1'").arg(name));
    m_name = def->name;
    m_params = def->params;
    m_routine = def->routine;
}

ProcParam &StoredProc::param(int index)
{
    if (index < 0 || index >= m_params.size())
        throw DbError(QStringLiteral("Paramètre %1 hors limites pour la procédure '%2'").arg(index).arg(m_name));
    return m_params[index];
}

ProcParam &StoredProc::paramByName(const QString &name)
{
    const QString key = NameDictionary::key(name);
    for (ProcParam &p : m_params) {
        if (NameDictionary::key(p.name) == key)
            return p;
    }
    throw DbError(QStringLiteral("Paramètre '%1' inconnu pour la procédure '%2'").arg(name, m_name));
}

void StoredProc::execProc()
{
    if (!m_routine)
        throw DbError(QStringLiteral("Aucune procédure stockée n'est désignée"));
    m_routine(m_connection, m_params);
}

} // namespace rz
