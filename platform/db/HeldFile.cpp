#include "platform/db/HeldFile.h"

#include <QtCore/QFile>

#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace rz {

HeldFile::HeldFile(const QString &path)
{
#ifdef Q_OS_UNIX
    m_descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
#else
    Q_UNUSED(path);
#endif
}

HeldFile::~HeldFile()
{
#ifdef Q_OS_UNIX
    if (m_descriptor < 0)
        return;
    if (m_onItsOwnThread)
        std::thread([descriptor = m_descriptor] { ::close(descriptor); }).detach();
    else
        ::close(m_descriptor);
#endif
}

void HeldFile::startWriteback(int descriptor)
{
#ifdef Q_OS_LINUX
    if (descriptor >= 0)
        ::sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(descriptor);
#endif
}

} // namespace rz
