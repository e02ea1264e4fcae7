#include "platform/db/WaitingWriters.h"

#include "platform/db/SessionRegistry.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rz {

namespace {

/// A lock of \a type on the file's first byte, for fcntl().
struct flock firstByte(short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    return lock;
}

constexpr mode_t ReadableByAll = S_IRUSR | S_IRGRP | S_IROTH;

/// A descriptor for reading \a path, the file created when missing; -1 (and
/// errno) on failure. A shared lock and the test for another's lock need no
/// more than reading: an account that may read the file takes part.
int openForLocks(const QByteArray &path)
{
    // Twice: the file may be removed between the two opens of the first try.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int descriptor = ::open(path.constData(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, WaitingWriters::FileMode);
        if (descriptor >= 0) {
            // The umask does not decide who may announce itself.
            ::fchmod(descriptor, WaitingWriters::FileMode);
            return descriptor;
        }
        if (errno != EEXIST)
            return -1;
        descriptor = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) {
            if (errno == ENOENT)
                continue;
            return -1;
        }
        // A file this account made earlier under a stricter umask is opened
        // to the others.
        struct stat info = {};
        if (::fstat(descriptor, &info) == 0 && info.st_uid == ::geteuid() &&
            (info.st_mode & ReadableByAll) != ReadableByAll)
            ::fchmod(descriptor, (info.st_mode & 07777) | ReadableByAll);
        return descriptor;
    }
    return -1;
}

} // namespace

WaitingWriters::WaitingWriters(QString path) : m_path(std::move(path)), m_encodedPath(QFile::encodeName(m_path)) {}

WaitingWriters::~WaitingWriters()
{
    close();
}

void WaitingWriters::close()
{
    // Closing the descriptor drops its lock.
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
    m_announced = false;
}

bool WaitingWriters::replaced() const
{
    struct stat held = {};
    struct stat atPath = {};
    if (::fstat(m_descriptor, &held) != 0 || ::stat(m_encodedPath.constData(), &atPath) != 0)
        return true;
    return held.st_dev != atPath.st_dev || held.st_ino != atPath.st_ino;
}

bool WaitingWriters::open()
{
    if (m_descriptor >= 0 && !replaced())
        return true;
    close();
    if (m_unavailable || m_path.isEmpty())
        return false;
    m_descriptor = openForLocks(m_encodedPath);
    // The sessions folder removed: made again.
    if (m_descriptor < 0 && errno == ENOENT && SessionRegistry::makeFolder(QFileInfo(m_path).absolutePath()))
        m_descriptor = openForLocks(m_encodedPath);
    m_unavailable = m_descriptor < 0;
    return !m_unavailable;
}

void WaitingWriters::announce()
{
    if (!open() || m_announced)
        return;
    struct flock lock = firstByte(F_RDLCK);
    m_announced = ::fcntl(m_descriptor, F_OFD_SETLK, &lock) == 0;
}

void WaitingWriters::withdraw()
{
    if (!m_announced)
        return;
    m_announced = false;
    struct flock lock = firstByte(F_UNLCK);
    ::fcntl(m_descriptor, F_OFD_SETLK, &lock);
}

std::optional<bool> WaitingWriters::othersWaiting()
{
    if (!open())
        return std::nullopt;
    // An exclusive lock would meet every other description's shared one
    // (this one's own never counts).
    struct flock lock = firstByte(F_WRLCK);
    if (::fcntl(m_descriptor, F_OFD_GETLK, &lock) != 0)
        return std::nullopt;
    return lock.l_type != F_UNLCK;
}

} // namespace rz
