#include "platform/db/PostgresClientPrograms.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

namespace rz {

namespace {

QMutex observerLock;
PostgresClientPrograms::Observer &observer()
{
    static PostgresClientPrograms::Observer instance;
    return instance;
}

/// The major version that "<program> --version" tells ("pg_dump (PostgreSQL)
/// 15.18 (Debian ...)" gives 15); 0 when it tells none.
int majorVersionOf(const QString &program)
{
    QProcess process;
    process.start(program, {QStringLiteral("--version")});
    if (!process.waitForStarted(5000) || !process.waitForFinished(10000) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return 0;
    static const QRegularExpression version(QStringLiteral("\\(PostgreSQL\\)\\s+(\\d+)"));
    const QRegularExpressionMatch match = version.match(QString::fromLocal8Bit(process.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

/// The first candidate for \a name whose version is \a major; empty when none.
QString findProgram(const QString &name, int major, const QString &folder)
{
    QStringList candidates;
    if (!folder.trimmed().isEmpty())
        candidates.append(QDir(folder.trimmed()).filePath(name));
    const QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty())
        candidates.append(onPath);
    candidates.append(QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(major).arg(name));
    for (const QString &candidate : std::as_const(candidates)) {
        const QFileInfo file(candidate);
        if (file.isFile() && file.isExecutable() && majorVersionOf(file.absoluteFilePath()) == major)
            return file.absoluteFilePath();
    }
    return {};
}

/// A field of a password file line: ":" and "\" escaped.
QString passFileField(const QString &value)
{
    QString escaped = value;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u':', QStringLiteral("\\:"));
    return escaped;
}

} // namespace

PostgresClientPrograms PostgresClientPrograms::find(int major, const QString &folder)
{
    PostgresClientPrograms programs;
    programs.m_pgDump = findProgram(QStringLiteral("pg_dump"), major, folder);
    programs.m_pgRestore = findProgram(QStringLiteral("pg_restore"), major, folder);
    if (programs.m_pgDump.isEmpty() || programs.m_pgRestore.isEmpty())
        programs.m_missing =
            QStringLiteral("Les programmes pg_dump et pg_restore de PostgreSQL %1 sont introuvables sur "
                           "ce poste : la sauvegarde et la restauration des dossiers ne sont pas "
                           "disponibles.")
                .arg(major);
    return programs;
}

QStringList PostgresClientPrograms::connectionArguments(const Connection &connection)
{
    QString host;
    int port = -1;
    Connection::splitHostName(connection.hostName(), host, port);
    QStringList arguments;
    if (!host.isEmpty())
        arguments << QStringLiteral("--host") << host;
    if (port > 0)
        arguments << QStringLiteral("--port") << QString::number(port);
    arguments << QStringLiteral("--username") << connection.userName().trimmed() << QStringLiteral("--no-password");
    return arguments;
}

void PostgresClientPrograms::setObserver(Observer newObserver)
{
    const QMutexLocker locker(&observerLock);
    observer() = std::move(newObserver);
}

void PostgresClientPrograms::run(const QString &program, const QStringList &arguments, const Connection &connection)
{
    // The password file lives in a folder of this user's only, and goes with it.
    const QTemporaryDir folder;
    if (!folder.isValid())
        throw DbError(QStringLiteral("Répertoire temporaire impossible : %1").arg(folder.errorString()));
    const QString passFile = folder.filePath(QStringLiteral("pgpass"));
    {
        QFile file(passFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw DbError(
                QStringLiteral("Le fichier de mot de passe ne peut pas être écrit : %1").arg(file.errorString()));
        const QString line =
            QStringLiteral("*:*:*:%1:%2\n")
                .arg(passFileField(connection.userName().trimmed()), passFileField(connection.password()));
        if (file.write(line.toUtf8()) < 0 || !file.flush())
            throw DbError(
                QStringLiteral("Le fichier de mot de passe ne peut pas être écrit : %1").arg(file.errorString()));
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("PGPASSWORD"));
    environment.remove(QStringLiteral("PGSERVICE"));
    environment.insert(QStringLiteral("PGPASSFILE"), passFile);
    {
        const QMutexLocker locker(&observerLock);
        if (observer())
            observer()(Start{program, arguments, environment});
    }

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    const QString name = QFileInfo(program).fileName();
    if (!process.waitForStarted(30000))
        throw DbError(QStringLiteral("Le programme %1 n'a pas pu être lancé : %2").arg(name, process.errorString()));
    process.waitForFinished(-1);
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit)
        throw DbError(QStringLiteral("Le programme %1 s'est arrêté anormalement.\n%2").arg(name, errors));
    if (process.exitCode() != 0)
        throw DbError(QStringLiteral("Le programme %1 a échoué (code %2) :\n%3")
                          .arg(name, QString::number(process.exitCode()), errors));
}

} // namespace rz
