#include "platform/reportui/ReportPrinting.h"

#include "platform/report/ReportRenderer.h"

#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrinter>

namespace rz::report {

namespace {
void setPaper(QPrinter &printer, const PreparedPage &page)
{
    const bool landscape = page.widthMm > page.heightMm;
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    const QSizeF portrait = landscape ? QSizeF(page.heightMm, page.widthMm) : QSizeF(page.widthMm, page.heightMm);
    printer.setPageSize(QPageSize(portrait, QPageSize::Millimeter));
}
} // namespace

bool printDocument(QPrinter &printer, const PreparedReport &document, int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, static_cast<int>(document.pages.size()) - 1);
    if (first > last)
        return true;
    printer.setFullPage(true);
    printer.setDocName(document.name);
    setPaper(printer, document.pages[first]);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    PainterRenderer renderer;
    for (int i = first; i <= last; ++i) {
        if (i > first) {
            setPaper(printer, document.pages[i]);
            printer.newPage();
        }
        RenderContext context;
        context.painter = &painter;
        context.target = QRectF(0, 0, printer.width(), printer.height());
        renderer.render(context, document, i);
    }
    return painter.end();
}

} // namespace rz::report
