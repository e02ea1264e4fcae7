#include "platform/db/WaitingWriters.h"

#include <QtCore/QFile>

#include <fcntl.h>
#include <unistd.h>

#include <utility>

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

} // namespace

WaitingWriters::WaitingWriters(QString path) : m_path(std::move(path)) {}

WaitingWriters::~WaitingWriters()
{
    // Closing the descriptor drops its lock.
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool WaitingWriters::open()
{
    if (m_descriptor >= 0)
        return true;
    if (m_unavailable || m_path.isEmpty())
        return false;
    m_descriptor = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    m_unavailable = m_descriptor < 0;
    return !m_unavailable;
}

void WaitingWriters::announce()
{
    if (m_announced || !open())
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
