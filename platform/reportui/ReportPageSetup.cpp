#include "platform/reportui/ReportPageSetup.h"

#include <QtGui/QPageLayout>
#include <QtPrintSupport/QPageSetupDialog>
#include <QtPrintSupport/QPrinter>

namespace rz::report {

bool editPageSetup(Page &setup, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QSizeF(setup.paperWidthMm, setup.paperHeightMm), QPageSize::Millimeter));
    printer.setPageOrientation(setup.orientation == Orientation::Landscape ? QPageLayout::Landscape
                                                                           : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(setup.leftMarginMm, setup.topMarginMm, setup.rightMarginMm, setup.bottomMarginMm),
                           QPageLayout::Millimeter);
    QPageSetupDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Mise en page"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QPageLayout layout = printer.pageLayout();
    // The page size is read in portrait, as the model holds it.
    const QSizeF size = layout.pageSize().size(QPageSize::Millimeter);
    setup.paperWidthMm = size.width();
    setup.paperHeightMm = size.height();
    setup.orientation = layout.orientation() == QPageLayout::Landscape ? Orientation::Landscape : Orientation::Portrait;
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    setup.leftMarginMm = margins.left();
    setup.topMarginMm = margins.top();
    setup.rightMarginMm = margins.right();
    setup.bottomMarginMm = margins.bottom();
    return true;
}

} // namespace rz::report
