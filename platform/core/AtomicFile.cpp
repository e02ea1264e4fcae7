#include "platform/core/AtomicFile.h"

#include <QtCore/QSaveFile>

namespace rz {

std::optional<FileWriteFailure> writeFileAtomically(const QString &path,
                                                    const std::function<bool(QFileDevice &)> &write)
{
    // An uncommitted QSaveFile removes its temporary file when destroyed,
    // an exception of write() included.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && write(file) && file.commit())
        return std::nullopt;
    FileWriteFailure failure;
    if (file.error() != QFileDevice::NoError)
        failure.error = file.error();
    failure.reason = file.errorString();
    return failure;
}

std::optional<FileWriteFailure> writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    return writeFileAtomically(path, [&bytes](QFileDevice &file) { return file.write(bytes) == bytes.size(); });
}

} // namespace rz
