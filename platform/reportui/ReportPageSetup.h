#pragma once

#include "platform/report/ReportModel.h"

class QWidget;

namespace rz::report {

/// Asks the paper, the orientation and the margins of a page in the printer's page
/// setup dialog, starting from the page given; false when the user cancels (the page
/// is then left as it was). Its bands are never touched.
bool editPageSetup(Page &setup, QWidget *parent);

} // namespace rz::report
