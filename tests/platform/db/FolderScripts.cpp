#include "tests/platform/db/FolderScripts.h"

#include "platform/core/Exception.h"
#include "platform/db/Connection.h"
#include "platform/db/FolderSchema.h"
#include "platform/db/NameDictionary.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace rz::test {

namespace {

QString fixturesRoot()
{
    const QString fixtures = qEnvironmentVariable("RIZA_FIXTURES");
    if (fixtures.isEmpty())
        throw Exception(QStringLiteral("RIZA_FIXTURES n'est pas défini"));
    return fixtures;
}

QString variantOf(const Connection &connection, const QString &path)
{
    const QFileInfo info(path);
    const QString suffix =
        connection.engine() == Engine::SQLite ? QStringLiteral(".sqlite.sql") : QStringLiteral(".pgsql.sql");
    const QString variant = info.path() + u'/' + info.completeBaseName() + suffix;
    return QFileInfo::exists(variant) ? variant : path;
}

} // namespace

QString scriptsRoot()
{
    return QDir(fixturesRoot() + QStringLiteral("/../../Scripts")).absolutePath();
}

void runScriptFile(Connection &connection, const QString &path)
{
    QFile file(variantOf(connection, path));
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Script illisible: %1").arg(file.fileName()));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    QString batch;
    const auto send = [&] {
        if (!batch.trimmed().isEmpty()) {
            connection.execute(batch);
            connection.names().addIdentifiersFrom(batch);
        }
        batch.clear();
    };
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().compare(QStringLiteral("GO"), Qt::CaseInsensitive) == 0)
            send();
        else if (!line.startsWith(QStringLiteral("/*** ")) && !line.startsWith(QStringLiteral("-- ")))
            batch += line + u'\n';
    }
    send();
}

void layFolderSchema(Connection &connection, bool integrated)
{
    const QString create = scriptsRoot() + QStringLiteral("/1.0/Create/");
    runScriptFile(connection, create + QStringLiteral("CreateTables.sql"));
    runScriptFile(connection, create + QStringLiteral("CreateViews.sql"));
    runScriptFile(connection, create + QStringLiteral("CreateAnnuityViews.sql"));
    if (integrated) {
        runScriptFile(connection, fixturesRoot() + QStringLiteral("/accounting/accounting.sql"));
        runScriptFile(connection, create + QStringLiteral("CreateKVViews.sql"));
    }
    completeFolderSchema(connection);
}

} // namespace rz::test
