#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace rz {

/// The system's ANSI code page, used by its ini files and its import and
/// export files. Characters outside it are written as "?".
QString fromWindows1252(const QByteArray &bytes);
QByteArray toWindows1252(const QString &text);
/// False when this Qt build has no ICU codec for windows-1252.
bool windows1252Available();

} // namespace rz
