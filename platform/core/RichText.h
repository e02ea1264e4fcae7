#pragma once

#include <QtCore/QString>

namespace rz {

/// True when \a text is a rich-text document ("{\rtf" at its start, blanks
/// before it allowed): what the system's memo editors store.
bool isRichText(const QString &text);

/// The plain text of a rich-text document, paragraphs and line breaks as
/// "\n", tabs as "\t": control words, font and colour tables, pictures and
/// other hidden groups left out, "\'hh" read in Windows-1252, "\uN" as the
/// character N (its replacement characters skipped), control characters
/// other than tab and line feed dropped (RtfReader). A text that is not rich
/// text comes back as it is.
QString richTextToPlain(const QString &text);

} // namespace rz
