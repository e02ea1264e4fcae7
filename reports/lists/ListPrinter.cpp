#include "reports/lists/ListPrinter.h"

#include "framework/lists/ZEPHList.h"
#include "platform/core/Format.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/databind/DBGrid.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/WaitCursor.h"
#include "reports/lists/ZEPHFullListDM.h"
#include "reports/lists/ZEPHFullListFrm.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtGui/QAction>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrintPreviewDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QToolBar>

namespace rz {

namespace {

constexpr double TitleHeight = 24;  // points
constexpr double LineHeight = 13;   // points, a line of the header
constexpr double TitlesHeight = 18; // points, the band of the column titles
constexpr double CellPadding = 2;   // points
constexpr double BodyPointSize = 8;

QFont font(double points, bool bold = false)
{
    QFont f(QStringLiteral("Sans Serif"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

/// Lines of \a text wrapped within \a width (device units) with the painter's font.
int lineCount(QPainter &painter, const QString &text, double width)
{
    if (text.isEmpty() || width <= 0)
        return 1;
    const QRectF bounds = painter.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text);
    const double line = painter.fontMetrics().lineSpacing();
    return std::max(1, int(std::ceil(bounds.height() / line - 0.01)));
}

} // namespace

ListPrinter::ListPrinter(TZEPHFullList_Frm &list) : m_list(list)
{
    m_list.ReadAllRows(); // every row of the list is printed, not only those read so far
    m_printedAt = QDateTime::currentDateTime().toString(QStringLiteral("'Le' dd/MM/yyyy 'à' HH:mm"));
}

ListPrinter::~ListPrinter() = default;

QString ListPrinter::Title() const
{
    TZEPHFullList &owner = m_list.Owner();
    if (!m_list.DM().ProfileLabel().isEmpty())
        return owner.TreeLevel0() + QStringLiteral(" - ") + m_list.DM().ProfileCode();
    return owner.Title();
}

QString ListPrinter::ReportName() const
{
    return Title() + QStringLiteral(" - ") + m_list.Owner().Etablishment();
}

QString ListPrinter::Criteria() const
{
    QString text = m_list.BranchDescript();
    const GridSortFields sort = m_list.Grid()->sortedFields();
    if (!sort.isEmpty()) {
        QStringList columns;
        for (const GridSortField &s : sort)
            columns << fnStripNumPrefix(m_list.DM().ColumnTitle(s.fieldName)) +
                           (s.ascending ? QStringLiteral("(Asc)") : QStringLiteral("(Desc)"));
        text += (text.isEmpty() ? QStringLiteral("Tri: ") : QStringLiteral(" - Tri: ")) +
                columns.join(QStringLiteral(" + "));
    }
    return text;
}

QString ListPrinter::FilterLine() const
{
    if (!m_list.FilterActive())
        return {};
    return Format(QStringLiteral("Filtre: %s"), {m_list.GetClassicFilterDescription()});
}

QStringList ListPrinter::ColumnTitles() const
{
    QStringList titles;
    const DBGrid *grid = m_list.Grid();
    const QHeaderView *header = grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            titles << fnStripNumPrefix(grid->titleCaption(logical));
    }
    return titles;
}

void ListPrinter::PrepareColumns(double pageWidth)
{
    m_columns.clear();
    const DBGrid *grid = m_list.Grid();
    const QHeaderView *header = grid->horizontalHeader();
    const DataSetModel *model = grid->dataSetModel();
    if (!model)
        return;
    double total = 0;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const Field *field = model->fieldAt(logical);
        if (header->isSectionHidden(logical) || !field)
            continue;
        Column column;
        column.title = fnStripNumPrefix(grid->titleCaption(logical));
        column.field = field;
        // Screen pixels at 96 per inch become points.
        column.width = header->sectionSize(logical) * 72.0 / 96.0;
        column.left = total;
        const Qt::Alignment alignment = field->alignment();
        column.alignment = alignment ? alignment : (field->isNumeric() ? Qt::AlignRight : Qt::AlignLeft);
        total += column.width;
        m_columns.append(column);
    }
    // Columns wider than the page are narrowed together to fit it.
    if (total > pageWidth && total > 0) {
        const double scale = pageWidth / total;
        for (Column &column : m_columns) {
            column.left *= scale;
            column.width *= scale;
        }
    }
}

double ListPrinter::HeaderHeight(QPainter &painter, double pageWidth) const
{
    double height = TitleHeight + 4 + LineHeight; // title, then folder and date
    if (!Criteria().isEmpty())
        height += LineHeight;
    const QString filter = FilterLine();
    if (!filter.isEmpty()) {
        painter.setFont(font(BodyPointSize));
        const double scale = painter.device()->logicalDpiX() / 72.0;
        height += LineHeight * lineCount(painter, filter, pageWidth * scale);
    }
    return height + LineHeight; // "Page: x/y"
}

double ListPrinter::RowHeight(QPainter &painter, int row) const
{
    const DataSet &rows = m_list.DM().cldsDetail();
    const double scale = painter.device()->logicalDpiX() / 72.0;
    int lines = 1;
    for (const Column &column : m_columns) {
        const QString text = column.field->textOf(rows.valueAt(row, column.field->index()), true);
        if (text.size() * BodyPointSize * 0.45 > column.width - 2 * CellPadding) // may wrap: measure it
            lines = std::max(lines, lineCount(painter, text, (column.width - 2 * CellPadding) * scale));
    }
    return lines * (painter.fontMetrics().lineSpacing() / scale) + 2 * CellPadding;
}

void ListPrinter::Paginate(QPainter &painter, const QRectF &page)
{
    m_pages.clear();
    const double scale = painter.device()->logicalDpiX() / 72.0;
    const double pageWidth = page.width() / scale;
    const double pageHeight = page.height() / scale;
    PrepareColumns(pageWidth);
    const double body = pageHeight - HeaderHeight(painter, pageWidth) - TitlesHeight;
    painter.setFont(font(BodyPointSize));
    const DataSet &rows = m_list.DM().cldsDetail();
    const int count = rows.isActive() ? rows.recordCount() : 0;
    int first = 0;
    double used = 0;
    for (int row = 0; row < count; ++row) {
        const double height = RowHeight(painter, row);
        if (used + height > body && row > first) {
            m_pages.append({first, row - 1});
            first = row;
            used = 0;
        }
        used += height;
    }
    m_pages.append({first, count - 1}); // the last page (an empty list prints its header)
}

double ListPrinter::PaintHeader(QPainter &painter, const QRectF &page, int index) const
{
    const double scale = painter.device()->logicalDpiX() / 72.0;
    const auto pt = [scale](double points) { return points * scale; };
    double y = page.top();

    // The title, centred, bold, framed.
    painter.setFont(font(BodyPointSize + 5, true));
    const QRectF titleBox(page.left(), y, page.width(), pt(TitleHeight));
    painter.setPen(QPen(Qt::black, pt(2)));
    painter.drawRect(titleBox.adjusted(pt(1), pt(1), -pt(1), -pt(1)));
    painter.drawText(titleBox, Qt::AlignCenter, Title());
    y += pt(TitleHeight + 4);

    painter.setPen(QPen(Qt::black, pt(0.5)));
    painter.setFont(font(BodyPointSize + 1, true));
    const QRectF line(page.left(), y, page.width(), pt(LineHeight));
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Dossier: ") + m_list.Owner().Etablishment());
    painter.setFont(font(BodyPointSize));
    painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, m_printedAt);
    y += pt(LineHeight);

    painter.setFont(font(BodyPointSize, false));
    const QString criteria = Criteria();
    if (!criteria.isEmpty()) {
        painter.drawText(QRectF(page.left(), y, page.width(), pt(LineHeight)), Qt::AlignLeft | Qt::AlignVCenter,
                         criteria);
        y += pt(LineHeight);
    }
    const QString filter = FilterLine();
    if (!filter.isEmpty()) {
        const int lines = lineCount(painter, filter, page.width());
        painter.drawText(QRectF(page.left(), y, page.width(), pt(LineHeight) * lines),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, filter);
        y += pt(LineHeight) * lines;
    }
    painter.drawText(QRectF(page.left(), y, page.width(), pt(LineHeight)), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("Page: %1/%2").arg(index + 1).arg(m_pages.size()));
    y += pt(LineHeight);

    // The column titles.
    painter.setFont(font(BodyPointSize, true));
    const QRectF band(page.left(), y, page.width(), pt(TitlesHeight));
    painter.fillRect(band, QColor(230, 230, 230));
    for (const Column &column : m_columns) {
        const QRectF cell(page.left() + pt(column.left + CellPadding), y, pt(column.width - 2 * CellPadding),
                          pt(TitlesHeight));
        painter.drawText(cell, column.alignment | Qt::AlignVCenter, column.title);
    }
    painter.drawLine(QPointF(page.left(), band.bottom()), QPointF(page.right(), band.bottom()));
    return band.bottom();
}

void ListPrinter::PaintPage(QPainter &painter, const QRectF &page, int index) const
{
    const double scale = painter.device()->logicalDpiX() / 72.0;
    double y = PaintHeader(painter, page, index);
    const auto [first, last] = m_pages.value(index, {0, -1});
    const DataSet &rows = m_list.DM().cldsDetail();
    painter.setFont(font(BodyPointSize));
    for (int row = first; row <= last; ++row) {
        const double height = RowHeight(painter, row) * scale;
        if (row % 2 == 1)
            painter.fillRect(QRectF(page.left(), y, page.width(), height), QColor(245, 245, 245));
        for (const Column &column : m_columns) {
            const QString text = column.field->textOf(rows.valueAt(row, column.field->index()), true);
            const QRectF cell(page.left() + (column.left + CellPadding) * scale, y + CellPadding * scale,
                              (column.width - 2 * CellPadding) * scale, height - 2 * CellPadding * scale);
            painter.drawText(cell, column.alignment | Qt::AlignTop | Qt::TextWordWrap, text);
        }
        y += height;
    }
}

int ListPrinter::Print(QPrinter &printer)
{
    const WaitCursor wait;
    // The owner may adjust the report before it is prepared (its styles).
    m_list.Owner().ConfigReport(nullptr);
    printer.setDocName(ReportName());
    QPainter painter;
    if (!painter.begin(&printer))
        return 0;
    const QRectF page = printer.pageLayout()
                            .paintRectPixels(printer.resolution())
                            .translated(-printer.pageLayout().paintRectPixels(printer.resolution()).topLeft());
    Paginate(painter, page);
    for (int index = 0; index < m_pages.size(); ++index) {
        if (index > 0)
            printer.newPage();
        PaintPage(painter, page, index);
    }
    painter.end();
    return int(m_pages.size());
}

bool ListPrinter::ExportPdf(const QString &fileName)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    if (Print(printer) == 0)
        return false;
    return QFile::exists(fileName);
}

void ListPrinter::Preview()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    QPrintPreviewDialog preview(&printer, &m_list);
    preview.setWindowTitle(ReportName());
    preview.resize(1000, 720);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [this](QPrinter *target) { runGuarded([&] { Print(*target); }); });
    if (auto *bar = preview.findChild<QToolBar *>()) {
        bar->addSeparator();
        QAction *pdf = bar->addAction(QStringLiteral("Exporter en PDF..."));
        pdf->setObjectName(QStringLiteral("aExportPdf"));
        QObject::connect(pdf, &QAction::triggered, &preview, [this, &preview] {
            const QString file =
                QFileDialog::getSaveFileName(&preview, QStringLiteral("Exporter en PDF"),
                                             Title() + QStringLiteral(".pdf"), QStringLiteral("Documents PDF (*.pdf)"));
            if (!file.isEmpty())
                runGuarded([&] {
                    if (!ExportPdf(file))
                        throw Exception(QStringLiteral("Le fichier '%1' n'a pas pu être écrit.").arg(file));
                });
        });
    }
    preview.exec();
}

} // namespace rz
