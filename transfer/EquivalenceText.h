#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace rz {

/// The text of an equivalence file: a byte-order mark says UTF-8 or UTF-16
/// (either order); without one, valid UTF-8 is read as such (the files this
/// program writes) and anything else as Windows-1252 (the files of the older
/// program). The lines end with CR LF, LF or CR.
QStringList equivalenceTextLines(const QByteArray &bytes);

/// The lines of the equivalence file \a path; false (and no line) when it
/// cannot be opened.
bool readEquivalenceFile(const QString &path, QStringList &lines);

} // namespace rz
