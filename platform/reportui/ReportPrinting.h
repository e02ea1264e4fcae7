#pragma once

#include "platform/report/PreparedReport.h"

class QPrinter;

namespace rz::report {

/// Prints the pages from first to last (0-based, inclusive) through the page painter,
/// each on paper of its own size. Gives false when the printer cannot be opened.
bool printDocument(QPrinter &printer, const PreparedReport &document, int first, int last);

} // namespace rz::report
