#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QFileDevice>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace rz {

/// Why a file could not be written: the device's error (WriteError when a
/// write fell short without one) and its text.
struct FileWriteFailure
{
    QFileDevice::FileError error = QFileDevice::WriteError;
    QString reason;
};

/// Writes the file \a path whole or not at all: \a write fills a temporary
/// file beside it, which replaces the file only once \a write returned true
/// and everything reached the disk. When \a write returns false, a write
/// fails or \a write throws (the exception goes through), the file stays as
/// it was and the temporary file is removed. Returns the failure, none once
/// the file is written; the caller words its own message from it.
[[nodiscard]] std::optional<FileWriteFailure> writeFileAtomically(const QString &path,
                                                                  const std::function<bool(QFileDevice &)> &write);

/// The same for bytes already made.
[[nodiscard]] std::optional<FileWriteFailure> writeFileAtomically(const QString &path, const QByteArray &bytes);

} // namespace rz
