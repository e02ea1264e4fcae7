#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace rz {

/// How the bytes of a text file written by another program are read: a
/// byte-order mark says UTF-8, UTF-16 (either order); a file without one is
/// in the stated fallback, the system's ANSI code page (Windows-1252) for
/// the import and export files. The equivalence files take valid UTF-8 as
/// such (the files this program writes) and anything else as Windows-1252
/// (the files of the older program).
enum class TextFallback { Windows1252, Utf8, Utf8OrWindows1252 };

/// The text of \a bytes (the mark, when there is one, dropped).
QString decodeTextBytes(const QByteArray &bytes, TextFallback fallback = TextFallback::Windows1252);

/// The lines of \a text, each ended by CR LF, LF or CR (mixed in one file
/// too); the end of the last line, when present, gives no empty line.
QStringList splitTextLines(const QString &text);

/// The lines of the file \a path decoded as above; false (and no line) when
/// the file cannot be opened. An empty file gives true and no line.
bool readTextFileLines(const QString &path, QStringList &lines, TextFallback fallback = TextFallback::Windows1252);

/// The encoding of a file this program wrote itself: its own reading of it
/// takes the bytes in that encoding, whatever they begin with. Text that
/// begins with the characters that spell a byte-order mark in it ("ÿþ",
/// "ï»¿" in Windows-1252) is text there, not a mark.
enum class WrittenIn { Windows1252 };

/// The lines of the file \a path, written by this program in \a encoding;
/// false (and no line) when the file cannot be opened.
bool readTextFileLines(const QString &path, QStringList &lines, WrittenIn encoding);

} // namespace rz
