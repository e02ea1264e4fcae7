#include "platform/db/SessionRegistry.h"

#include "platform/db/DbError.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSysInfo>

#include <atomic>
#include <cerrno>

#include <sys/stat.h>

namespace rz {

namespace {

const QString LockSuffix = QStringLiteral(".lock");
const QString WritersSuffix = QStringLiteral(".writers");

/// The database part of a lock file name: the name without case, escaped as
/// in a URL (dots included), so that no name can lead the file elsewhere or
/// hide it.
QString keyOf(const QString &database)
{
    return QString::fromLatin1(database.trimmed().toCaseFolded().toUtf8().toPercentEncoding({}, "."));
}

/// "<key>.<pid>.<run>-<n>.lock" (or "<key>.<pid>.<n>.lock") -> "<key>"
QString keyOfFile(const QString &fileName)
{
    QString stem = fileName.chopped(LockSuffix.size());
    for (int part = 0; part < 2; ++part) {
        const qsizetype dot = stem.lastIndexOf(u'.');
        if (dot < 0)
            return {};
        stem.truncate(dot);
    }
    return stem;
}

/// This run of the program among those that had its process id: a process
/// id comes back after a crash (a restarted machine, a container), and the
/// lock files of the earlier run then name a live process of the same program.
const QString &runToken()
{
    static const QString token = QString::number(QRandomGenerator::system()->generate64(), 36);
    return token;
}

/// A lock file of this machine naming this process but not this run: left by
/// an earlier run that had the same process id.
bool isOfAnEarlierRun(const QString &path)
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (!QLockFile(path).getLockInfo(&pid, &host, &application) || pid != QCoreApplication::applicationPid() ||
        host != QSysInfo::machineHostName())
        return false;
    // "<key>.<pid>.<run>-<n>.lock"
    const QString run = QFileInfo(path).fileName().chopped(LockSuffix.size()).section(u'.', -1);
    return !run.startsWith(runToken() + u'-');
}

/// True while the lock's owner is alive (or cannot be judged); a stale lock
/// is removed on the way.
bool isLive(const QString &path)
{
    if (isOfAnEarlierRun(path)) {
        QFile::remove(path);
        return false;
    }
    QLockFile probe(path);
    // Only a dead process makes a lock stale, never its age: a session may
    // stay open for days.
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) {
        probe.unlock(); // it was stale: removed
        return false;
    }
    return QFileInfo::exists(path);
}

} // namespace

SessionRegistry::SessionRegistry(const QString &dataDirectory)
    : m_folder(QDir(dataDirectory).filePath(QStringLiteral(".sessions")))
{
}

std::unique_ptr<QLockFile> SessionRegistry::enter(const QString &database) const
{
    static std::atomic<quint64> counter{0};
    if (!makeFolder(m_folder))
        throw DbError(QStringLiteral("Impossible de créer le répertoire des sessions '%1'").arg(m_folder));
    // Joined, not formatted: the escaped name holds "%" signs.
    const QString name = keyOf(database) + u'.' + QString::number(QCoreApplication::applicationPid()) + u'.' +
                         runToken() + u'-' + QString::number(++counter) + LockSuffix;
    auto lock = std::make_unique<QLockFile>(QDir(m_folder).filePath(name));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        throw DbError(QStringLiteral("Impossible d'inscrire la session dans '%1'").arg(m_folder));
    return lock;
}

bool SessionRegistry::makeFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    const QString dataDirectory = info.absolutePath();
    struct stat parent = {};
    if (!QDir().mkpath(dataDirectory) || ::stat(QFile::encodeName(dataDirectory).constData(), &parent) != 0)
        return false;
    const QByteArray path = QFile::encodeName(info.absoluteFilePath());
    if (::mkdir(path.constData(), S_IRWXU) != 0)
        return errno == EEXIST && QFileInfo(folder).isDir(); // made by another session meanwhile
    // The set-group-ID bit keeps the group of a shared data directory on what is created in it.
    return ::chmod(path.constData(), parent.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO | S_ISGID)) == 0;
}

template <typename Accept> int SessionRegistry::countLive(Accept accept) const
{
    int live = 0;
    const QDir dir(m_folder);
    const QStringList files = dir.entryList({QStringLiteral("*") + LockSuffix}, QDir::Files | QDir::Hidden);
    for (const QString &file : files) {
        const QString path = dir.filePath(file);
        if (accept(file, path) && isLive(path))
            ++live;
    }
    return live;
}

QString SessionRegistry::writersFile(const QString &database) const
{
    return QDir(m_folder).filePath(keyOf(database) + WritersSuffix);
}

int SessionRegistry::count(const QString &database) const
{
    const QString key = keyOf(database);
    return countLive([&key](const QString &file, const QString &) { return keyOfFile(file) == key; });
}

int SessionRegistry::countProgram(const QString &program) const
{
    const QString wanted = program.trimmed();
    return countLive([&wanted](const QString &, const QString &path) {
        qint64 pid = 0;
        QString host;
        QString application;
        // The lock file records the program's file name.
        return QLockFile(path).getLockInfo(&pid, &host, &application) &&
               application.compare(wanted, Qt::CaseInsensitive) == 0;
    });
}

} // namespace rz
