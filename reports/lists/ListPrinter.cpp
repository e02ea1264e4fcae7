/*
 * Turns a list window's grid into a report built in code, then prepares it through the report
 * engine for preview, printing or PDF. The constructor reads every row and stamps the print time
 * once. BuildReport lays out a page header, a stretching column-title band and a master-data band
 * bound to the rows; Columns fits the visible grid columns to the printable width. Prepare lets
 * the owner adjust the report, registers the detail rows under two source names (grid text and
 * stored values) and runs the preparer. Preview turns on a cancellable progress dialog only for
 * its own duration and hands Prepare to the preview for page-setup changes.
 */
#include "reports/lists/ListPrinter.h"

#include "framework/lists/ZEPHList.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/databind/DBGrid.h"
#include "platform/report/ReportBuilder.h"
#include "platform/report/ReportDataSource.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportPreparer.h"
#include "platform/report/ReportRenderer.h"
#include "platform/reportui/PreviewWindow.h"
#include "platform/reportui/ReportPrinting.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/RichTextDocument.h"
#include "platform/ui/WaitCursor.h"
#include "reports/binding/DataSetReportSource.h"
#include "reports/binding/ReportEvalExpressions.h"
#include "reports/lists/ZEPHFullListDM.h"
#include "reports/lists/ZEPHFullListFrm.h"

#include <QtCore/QDateTime>
#include <QtGui/QFontMetricsF>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QProgressDialog>

#include <cmath>

namespace rz {

namespace {

using report::BandKind;
using report::HAlign;

// Cells bound to this source print the grid's text; cells that must keep stored values read
// ValuesSource instead.
const QString RowsSource = QStringLiteral("Rows");
/// The same rows with their stored values: the rich-text memos read their RTF there.
const QString ValuesSource = QStringLiteral("RowValues");
// The six style names a folder's sheet can redefine; listStyles gives their default look and the
// report objects refer to them by name.
const QString TitleStyle = QStringLiteral("EntPage_Titre1");
const QString FolderStyle = QStringLiteral("EntPage_Titre2");
const QString OtherStyle = QStringLiteral("EntPage_AutreTrans");
const QString CriteriaStyle = QStringLiteral("Crit_Autre");
const QString ColumnStyle = QStringLiteral("Col_Titre");
const QString RowStyle = QStringLiteral("Maitre_Autre");

constexpr double DefaultPointSize = 8; // points
// Heights are in layout units and become millimetres when multiplied by UnitMm at placement.
constexpr double HeaderHeight = 60;    // layout units (ListPrinter::UnitMm)
constexpr double LineHeight = 20;
constexpr double ColumnHeaderHeight = 30;
constexpr double DataHeight = 20;
// Each cell is 16 units high inside the 20-unit data band; both stretch when wrapped text needs
// more room.
constexpr double DataTextHeight = 16;
/// Codes this long or shorter print whole: their column is widened to them.
constexpr int CodeLength = 30;

// Every list style is Arial; unless told otherwise it has no frame, and a frame drawn with it is 1
// pt wide.
report::Style style(const QString &name, double sizePt, bool bold, int frameSides = report::NoSide,
                    double frameWidthPt = 1)
{
    report::Style s;
    s.name = name;
    s.font.family = QStringLiteral("Arial");
    s.font.sizePt = sizePt;
    s.font.bold = bold;
    s.frame.sides = frameSides;
    s.frame.widthPt = frameWidthPt;
    return s;
}

/// The builder's own look of the six styles, which a folder's sheet may replace.
QList<report::Style> listStyles()
{
    report::Style columns = style(ColumnStyle, DefaultPointSize, true, report::BottomSide);
    columns.fill = QColor(230, 230, 230);
    // The order is relied on: Columns and BuildReport read entries 3, 4 and 5 as the criteria,
    // column-title and row styles, so reordering changes their fonts.
    return {style(TitleStyle, DefaultPointSize + 2, true, report::AllSides, 2),
            style(FolderStyle, DefaultPointSize + 1, true),
            style(OtherStyle, DefaultPointSize, false),
            style(CriteriaStyle, DefaultPointSize, false),
            columns,
            style(RowStyle, DefaultPointSize, false)};
}

/// The width in millimetres a text takes in the style, with the gaps of its box.
double textWidthMm(const QFontMetricsF &metrics, const QString &text)
{
    // horizontalAdvance is in layout units; dividing by LayoutUnitsPerMm gives millimetres, then
    // the box's gap on both sides and 0.2 mm are added.
    return metrics.horizontalAdvance(text) / report::LayoutUnitsPerMm + 2 * report::TextGapMm + 0.2;
}

/// A column of numbers or dates prints its stored values in the field's display
/// format, the very text the grid shows: a data export keeps them as numbers. An
/// amount without a format, and a field whose text its owner gives, print the
/// grid's text.
bool printsValue(const Field &field)
{
    // A field whose owner supplies its text prints that text, because its stored value would
    // bypass the hook.
    if (field.onGetText)
        return false;
    switch (field.dataType()) {
    case FieldType::Integer:
    case FieldType::Float:
    case FieldType::Date:
    case FieldType::DateTime:
        return true;
    case FieldType::Currency:
        // An amount prints its stored value only when it has a display format to show it with.
        return !field.displayFormat().isEmpty();
    default:
        return false;
    }
}

HAlign alignmentOf(const Field &field)
{
    // Explicit flags decide first, right over centre over left; with none set, numeric fields go
    // right and all others left.
    const Qt::Alignment a = field.alignment();
    if (a & Qt::AlignRight)
        return HAlign::Right;
    if (a & Qt::AlignHCenter)
        return HAlign::Center;
    if (a & Qt::AlignLeft)
        return HAlign::Left;
    return field.isNumeric() ? HAlign::Right : HAlign::Left;
}

} // namespace

ListPrinter::ListPrinter(TZEPHFullList_Frm &list) : m_list(list)
{
    m_list.ReadAllRows(); // every row of the list is printed, not only those read so far
    // Rich-text memos are drawn with the look the memo editors give them.
    report::setRichTextReader([](const QString &rtf, QTextDocument &document) { readRichText(rtf, document); });
    // Stamped once here, so every page and every re-preparation in one preview shows the same
    // time.
    m_printedAt = QDateTime::currentDateTime().toString(QStringLiteral("'Le' dd/MM/yyyy 'à' HH:mm"));
}

ListPrinter::~ListPrinter() = default;

QString ListPrinter::Title() const
{
    TZEPHFullList &owner = m_list.Owner();
    // A labelled profile titles the report with the tree's first level and the profile's code, not
    // its label.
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
    // With no branch the line starts directly with "Tri: "; with neither branch nor sort it is
    // empty.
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
    // Sections are walked in visual order and mapped to logical indexes, so titles follow the
    // columns as the user arranged them.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            titles << fnStripNumPrefix(grid->titleCaption(logical));
    }
    return titles;
}

QList<ListPrinter::Column> ListPrinter::Columns(double pageWidthMm) const
{
    QList<Column> columns;
    const DBGrid *grid = m_list.Grid();
    const QHeaderView *header = grid->horizontalHeader();
    const DataSetModel *model = grid->dataSetModel();
    // Without a model no columns are laid out, and the report prints only its page header.
    if (!model)
        return columns;
    const QList<report::Style> styles = listStyles();
    // Titles are measured in the column-title style (4) and codes in the row style (5), the fonts
    // those cells print with.
    const QFontMetricsF titleMetrics(report::layoutFont(styles[4].font));
    const QFontMetricsF rowMetrics(report::layoutFont(styles[5].font));
    const DataSet &rows = m_list.DM().cldsDetail();
    // An inactive row set is measured as having no rows, so only the titles set the minimum
    // widths.
    const int count = rows.isActive() ? rows.recordCount() : 0;
    QList<double> minimums;
    double total = 0;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const Field *field = model->fieldAt(logical);
        if (header->isSectionHidden(logical) || !field)
            continue;
        Column column;
        column.title = fnStripNumPrefix(grid->titleCaption(logical));
        column.field = field;
        column.alignment = alignmentOf(*field);
        // A printed column is at least as wide as its title and its widest code,
        // so that no code loses its last characters.
        double minimum = textWidthMm(titleMetrics, column.title);
        // Every row of every printed column is measured, so the cost grows with rows times
        // columns.
        for (int row = 0; row < count; ++row) {
            const QString text = field->textOf(rows.valueAt(row, field->index()), true);
            // Only texts of at most 30 characters with no space count as codes; longer or spaced
            // texts wrap instead of widening the column.
            if (text.size() <= CodeLength && !text.contains(QLatin1Char(' ')))
                minimum = std::max(minimum, textWidthMm(rowMetrics, text));
        }
        // The grid's pixel width becomes millimetres: a 96-pixel section gives 25.4 mm, raised to
        // the minimum when narrower.
        column.widthMm = std::max(header->sectionSize(logical) * ListPrinter::UnitMm, minimum);
        minimums.append(minimum);
        total += column.widthMm;
        columns.append(column);
    }
    // Columns wider than the page give back what they have beyond their minimum;
    // what is still too wide wraps inside its column.
    if (total > pageWidthMm) {
        double spare = 0;
        for (qsizetype i = 0; i < columns.size(); ++i)
            spare += columns[i].widthMm - minimums[i];
        const double excess = total - pageWidthMm;
        // With no slack the share is zero, and only the proportional scaling below applies.
        const double share = spare > 0 ? std::min(1.0, excess / spare) : 0;
        total = 0;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            columns[i].widthMm -= (columns[i].widthMm - minimums[i]) * share;
            total += columns[i].widthMm;
        }
        if (total > pageWidthMm) {
            const double scale = pageWidthMm / total;
            for (Column &column : columns)
                column.widthMm *= scale;
        }
    }
    // Left edges are cumulative from zero within the band; the page margins lie outside it.
    double left = 0;
    for (Column &column : columns) {
        column.leftMm = left;
        left += column.widthMm;
    }
    return columns;
}

report::Page ListPrinter::DefaultPage()
{
    report::Page page;
    // Only the orientation is set here; the other page settings keep report::Page's defaults.
    page.orientation = report::Orientation::Landscape;
    return page;
}

report::Report ListPrinter::BuildReport(const report::Page &setup) const
{
    report::Report r;
    r.fileName = ReportName();
    r.pages = {setup};
    // The setup may come back from the preview with bands; clearing them keeps the builder from
    // adding its bands a second time.
    r.pages[0].bands.clear();
    report::ReportBuilder b(r);
    for (const report::Style &s : listStyles())
        b.setStyle(s);
    // Printable width in millimetres; every column and header object is laid out within it.
    const double width = setup.widthMm() - setup.leftMarginMm - setup.rightMarginMm; // millimetres
    // Multiplying by u converts layout units to millimetres, so 20 * u is the millimetre height of
    // 20 units.
    const double u = UnitMm;

    // The page header: 60 units, plus the lines of the filter.
    const QString filter = FilterLine();
    double filterHeight = 0;
    if (!filter.isEmpty()) {
        const QFontMetricsF metrics(report::layoutFont(listStyles()[3].font));
        const double textMm = metrics.horizontalAdvance(filter) / report::LayoutUnitsPerMm;
        // One line plus one more for each full three-quarter width the text exceeds: on a 277 mm
        // width, a 400 mm filter gives floor(400 / 207.75) = 1, so 40 units.
        filterHeight = LineHeight + LineHeight * std::floor(textMm / (width * 0.75));
    }
    // The band grows by the filter's height so the page number, placed from the band's bottom,
    // stays on the last line.
    const int header = b.addBand(BandKind::PageHeader, (HeaderHeight + filterHeight) * u, QStringLiteral("PageHeader"));
    report::ReportObject &title = b.addText(header, {0, 0, width, 20 * u}, Title(), TitleStyle);
    title.hAlign = HAlign::Center;
    title.vAlign = report::VAlign::Center;
    b.addText(header, {0, 20 * u, width / 2, LineHeight * u},
              QStringLiteral("Dossier: ") + m_list.Owner().Etablishment(), FolderStyle)
        .vAlign = report::VAlign::Center;
    // The folder and the print time share the second line, the time right-aligned on its half.
    b.addText(header, {width / 2, 20 * u, width / 2, LineHeight * u}, m_printedAt, OtherStyle, report::NoSide, 1,
              HAlign::Right)
        .vAlign = report::VAlign::Center;
    b.addText(header, {0, 40 * u, width * 0.75, LineHeight * u}, Criteria(), CriteriaStyle).vAlign =
        report::VAlign::Center;
    if (!filter.isEmpty()) {
        // The filter starts under the criteria line, at the header's base height of 60 units, and
        // wraps within three quarters of the width.
        report::ReportObject &f = b.addText(header, {0, 60 * u, width * 0.75, filterHeight * u}, filter, CriteriaStyle);
        f.wordWrap = true;
    }
    // Its top is the band height minus one line: 60 units without a filter, 80 with a 40-unit
    // filter.
    b.addText(header, {width * 0.75, (HeaderHeight + filterHeight - LineHeight) * u, width * 0.25, LineHeight * u},
              QStringLiteral("Page: [Page]/[TotalPages]"), OtherStyle, report::NoSide, 1, HAlign::Right)
        .vAlign = report::VAlign::Center;

    // The column titles and the rows.
    const int titles = b.addBand(BandKind::ColumnHeader, ColumnHeaderHeight * u, QStringLiteral("ColumnHeader"));
    // Both bands stretch, so wrapped titles and cells make their band taller instead of being
    // clipped.
    b.band(titles).stretch = true;
    const int data = b.addBand(BandKind::MasterData, DataHeight * u, QStringLiteral("MasterData"));
    b.band(data).stretch = true;
    // Binding the data band to the rows repeats it once per record of the detail set.
    b.bindSource(data, RowsSource);
    for (const Column &column : Columns(width)) {
        report::ReportObject &t =
            b.addText(titles, {column.leftMm, 0, column.widthMm, ColumnHeaderHeight * u}, column.title, ColumnStyle);
        t.hAlign = column.alignment;
        t.vAlign = report::VAlign::Center;
        t.wordWrap = true;
        t.stretch = true;
        const QRectF cellRect(column.leftMm, 0, column.widthMm, DataTextHeight * u);
        // Memos print as rich text only when the owner asks for it; otherwise they fall through to
        // a plain text cell.
        if (m_list.Owner().ShowRTFOnReport() && column.field->dataType() == FieldType::Memo) {
            // The memo keeps its look; the empty text over it gives the row's style.
            report::ReportObject &memo = b.addObject(data, report::ObjectKind::RichText, cellRect);
            // The expression reads the memo's stored RTF from the values source, quoting the field
            // name.
            memo.text = QStringLiteral("[<%1.\"%2\">]").arg(ValuesSource, column.field->fieldName());
            memo.font = listStyles()[5].font;
            memo.wordWrap = true;
            memo.stretch = true;
            b.addText(data, cellRect, QString(), RowStyle);
            continue;
        }
        // Numbers and dates read their stored value and get the field's display format applied by
        // the engine; other cells take the grid's text from the rows source.
        const bool value = printsValue(*column.field);
        report::ReportObject &cell =
            b.addText(data, cellRect,
                      QStringLiteral("[<%1.\"%2\">]").arg(value ? ValuesSource : RowsSource, column.field->fieldName()),
                      RowStyle);
        if (value)
            cell.format = column.field->displayFormat();
        cell.hAlign = column.alignment;
        cell.wordWrap = true;
        cell.stretch = true;
    }
    return r;
}

report::PreparedReport ListPrinter::Prepare(const report::Page &setup)
{
    report::Report r = BuildReport(setup);
    // The owner may adjust the report before it is prepared (its style sheet).
    m_list.Owner().ConfigReport(&r);
    report::DataSourceRegistry sources;
    // Both sources live only for this call; the preparation that reads them finishes before
    // Prepare returns.
    DataSetReportSource rows(m_list.DM().cldsDetail(), true);
    sources.add(RowsSource, &rows, Title());
    DataSetReportSource values(rows, false);
    sources.add(ValuesSource, &values, Title());
    const ReportEvalExpressions expressions;
    report::ReportPreparer preparer(r, sources, expressions);
    std::unique_ptr<QProgressDialog> progress;
    // Progress is shown only while Preview is running; Print and ExportPdf prepare without it.
    if (m_showProgress) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("Préparation de l'état..."),
                                                     QStringLiteral("Annuler"), 0, 0, &m_list);
        progress->setWindowTitle(ReportName());
        progress->setWindowModality(Qt::WindowModal);
        // The 0–0 range shows a busy bar, and preparations under half a second show no dialog at
        // all.
        progress->setMinimumDuration(500);
        preparer.setProgress([&](int page, int pass) {
            progress->setLabelText(QStringLiteral("Préparation de l'état... page %1 (passe %2)").arg(page).arg(pass));
            progress->setValue(0);
            // Returning false tells the preparer to stop once the user cancels.
            return !progress->wasCanceled();
        });
    }
    // The wait cursor covers the whole preparation and is restored when prepare returns or throws.
    const WaitCursor wait;
    report::PreparedReport prepared = preparer.prepare();
    prepared.name = ReportName();
    return prepared;
}

report::PreparedReport ListPrinter::Prepare()
{
    return Prepare(DefaultPage());
}

int ListPrinter::Print(QPrinter &printer)
{
    const report::PreparedReport prepared = Prepare();
    // The whole document is printed, first page to last; a refused print reports zero pages.
    if (!report::printDocument(printer, prepared, 0, static_cast<int>(prepared.pages.size()) - 1))
        return 0;
    return static_cast<int>(prepared.pages.size());
}

bool ListPrinter::ExportPdf(const QString &fileName)
{
    // Failures surface as exceptions, so a call that returns always returns true.
    report::exportPdf(Prepare(), fileName);
    return true;
}

void ListPrinter::Preview()
{
    // The flag is set only around this preview, so Print and ExportPdf stay without a progress
    // dialog.
    m_showProgress = true;
    report::PreparedReport prepared;
    try {
        prepared = Prepare();
    } catch (const Abort &) {
        m_showProgress = false;
        return;
    }
    report::PreviewWindow preview(std::move(prepared), &m_list);
    preview.setWindowTitle(ReportName());
    // A page-setup change in the preview rebuilds and re-prepares the whole report on the new
    // setup, with progress still shown.
    preview.setReprepare([this](const report::Page &setup) { return Prepare(setup); }, DefaultPage());
    // The store lives on the stack and must outlive exec(), which returns only when the preview
    // closes.
    SettingsStore settings;
    preview.setSettings(&settings);
    preview.exec();
    m_showProgress = false;
}

} // namespace rz
