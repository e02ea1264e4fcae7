#pragma once

#include "platform/report/PreparedReport.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace rz::report {

/// Prepared pages kept in a file of their own, which a preview opens again without
/// the report's data: printed, exported and searched as when they were prepared.
///
/// The file (".rzp"):
///   bytes 0-7   the mark "\x89RZP\r\n\x1a\n" (a file of another kind, or one that
///               went through a text-mode copy, does not begin so);
///   bytes 8-11  the format's version, big-endian (xml::PreparedReportVersion);
///   bytes 12-15 the length in bytes of the pages' XML (writePreparedReport), big-endian;
///   then        that XML compressed as one zlib stream, whose checksum ends the file.
/// A reader reads the whole file, checks every part and only then gives the pages.
namespace preparedfile {
constexpr char Mark[] = "\x89RZP\r\n\x1a\n";
constexpr qsizetype MarkSize = 8;
constexpr qsizetype HeaderSize = 16;
/// The most a file and the pages' XML may hold (bytes): far above any real report,
/// so that a damaged length or a foreign file cannot make the reader take all memory.
constexpr qint64 MaxBytes = qint64(256) * 1024 * 1024;
} // namespace preparedfile

inline QString preparedReportExtension()
{
    return QStringLiteral("rzp");
}
inline QString preparedReportFilter()
{
    return QStringLiteral("Etats préparés (*.rzp)");
}

/// The bytes of the file that holds the pages.
QByteArray preparedReportFileBytes(const PreparedReport &report);
/// The pages of a file's bytes; raises rz::Exception with a French message naming
/// the file (\a path) on a file empty, of another kind, cut, damaged, too large or
/// of a later version.
PreparedReport preparedReportFromFileBytes(const QByteArray &bytes, const QString &path);

/// Writes the file whole or not at all (rz::Exception "Impossible d'enregistrer le fichier ...").
void savePreparedReportFile(const QString &path, const PreparedReport &report);
/// Reads the file (rz::Exception as preparedReportFromFileBytes, or when it cannot be read).
PreparedReport loadPreparedReportFile(const QString &path);

} // namespace rz::report
