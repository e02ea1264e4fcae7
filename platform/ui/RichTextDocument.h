#pragma once

#include <QtCore/QString>

class QTextDocument;

namespace rz {

/// The rich text of the system's memo fields (notes, descriptions) as a
/// document for an editor, and back. The stored form is the RTF text that
/// lists and reports read; what the editors offer round-trips: paragraphs
/// and their alignment, line breaks, tabs, bold, italic, underline, struck
/// out, font family and size, text colour. Characters go out in
/// Windows-1252 ("\'e9") or as Unicode ("\u8364?") where the code page has
/// none; control characters other than tab and line ends, and objects
/// (pictures), are neither read nor written. rz::isRichText tells a stored
/// RTF text from a plain one, and rz::richTextToPlain reads its words alone.

/// Fills \a document from \a text: read as RTF when it is RTF (tables,
/// pictures and other hidden groups left out), else as plain text.
void readRichText(const QString &text, QTextDocument &document);

/// The RTF text of \a document; an empty text for an empty document, so that
/// a note nobody wrote stays empty.
QString writeRichText(const QTextDocument &document);

} // namespace rz
