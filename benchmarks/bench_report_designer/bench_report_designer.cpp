// The report designer opening a layout the size of a tax form (a page header of
// titles, then 45 rows of 11 framed amounts bound to a source, their labels and
// rules: some 560 objects), ready to edit: the layout read from its stored bytes,
// the designer built over it, shown and its page painted once.
// Floors in the same run: reading the stored layout alone, and painting the same
// objects once through the preview's renderer.
// Goal: the designer ready under 500 ms.
#include "platform/report/PreparedReport.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/ReportXml.h"
#include "platform/reportui/ReportDesigner.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsView>
#include <benchmark/benchmark.h>

using namespace rz::report;

namespace {

// With Columns, this sets the body's size. 45 rows, each with one label and 11 amounts, give 45 *
// 12 = 540 text objects. Adding 8 titles and 12 rules makes the 560 objects the designer benchmark
// counts.
constexpr int Rows = 45;
constexpr int Columns = 11;

// Builds the layout in memory and returns it as the bytes writeReport produces, so every benchmark
// starts by reading it back through readReport as from storage.
QByteArray taxFormLayout()
{
    Report report;
    report.fileName = QStringLiteral("2055 - Amortissements");
    Band header;
    header.kind = BandKind::PageHeader;
    header.name = QStringLiteral("EnTete");
    header.heightMm = 30;
    for (int i = 0; i < 8; ++i) {
        // Titles stand 23 mm apart and step down 8 mm over three heights, since i % 3 gives 0, 1,
        // 2. Title 4 (i = 3) therefore returns to y = 2.
        ReportObject title = ReportDesigner::newObject(ObjectKind::Text, QPointF(5 + i * 23, 2 + (i % 3) * 8));
        title.text = QStringLiteral("Titre de colonne %1").arg(i + 1);
        title.rectMm.setWidth(22);
        title.wordWrap = true;
        title.name = QStringLiteral("Titre%1").arg(i);
        header.objects.append(title);
    }
    Band body;
    body.kind = BandKind::MasterData;
    body.name = QStringLiteral("Corps");
    body.dataSource = QStringLiteral("Tableau");
    body.heightMm = Rows * 5.0;
    for (int r = 0; r < Rows; ++r) {
        ReportObject label = ReportDesigner::newObject(ObjectKind::Text, QPointF(0, r * 5.0));
        label.name = QStringLiteral("Libelle%1").arg(r);
        label.text = QStringLiteral("Ligne %1 du tableau des immobilisations").arg(r + 1);
        label.rectMm.setWidth(45);
        body.objects.append(label);
        for (int c = 0; c < Columns; ++c) {
            // Amounts start at 46 mm, just right of the 45 mm label, and each is 13 mm wide. The
            // last one (c = 10) ends at 46 + 130 + 13 = 189 mm, inside the 190 mm rules.
            ReportObject amount = ReportDesigner::newObject(ObjectKind::Text, QPointF(46 + c * 13.0, r * 5.0));
            amount.name = QStringLiteral("M%1_%2").arg(r).arg(c);
            amount.text = QStringLiteral("[<Tableau.\"Col%1\">]").arg(c + 1);
            amount.rectMm.setWidth(13);
            amount.hAlign = HAlign::Right;
            amount.frame.sides = AllSides;
            amount.format = QStringLiteral("# ##0");
            body.objects.append(amount);
        }
    }
    // Twelve rules 20 mm apart run from 0 to 220 mm, all within the 225 mm body (45 rows of 5 mm).
    for (int i = 0; i < 12; ++i) {
        ReportObject rule = ReportDesigner::newObject(ObjectKind::Line, QPointF(0, i * 20.0));
        rule.name = QStringLiteral("Trait%1").arg(i);
        rule.rectMm.setWidth(190);
        body.objects.append(rule);
    }
    report.pages.first().bands = {header, body};
    return writeReport(report);
}

// The bytes are built on the first call only; later calls return the same array.
const QByteArray &layout()
{
    static const QByteArray bytes = taxFormLayout();
    return bytes;
}

void designerReady(benchmark::State &state)
{
    int objects = 0;
    for (auto _ : state) {
        // The read stays inside the loop, so the designer's time includes parsing the stored
        // bytes, as when it opens a saved layout.
        const Report report = readReport(layout());
        ReportDesigner designer;
        designer.setReport(report);
        designer.resize(1400, 900);
        designer.show();
        // Grabbing the graphics view's viewport paints the designer's page, so the measured time
        // includes that first paint.
        const QImage shown = designer.findChild<QGraphicsView *>()->viewport()->grab().toImage();
        benchmark::DoNotOptimize(shown.constBits());
        // Counts the two bands taxFormLayout wrote, header then body: 8 + (540 + 12) = 560.
        objects = int(report.pages.first().bands[0].objects.size() + report.pages.first().bands[1].objects.size());
    }
    state.counters["objects"] = objects;
}

// The parse alone, the floor that designerReady's time is compared with.
void readLayoutFloor(benchmark::State &state)
{
    for (auto _ : state) {
        const Report report = readReport(layout());
        benchmark::DoNotOptimize(report.pages.size());
    }
}

void paintFloor(benchmark::State &state)
{
    // The same objects as prepared items on one page, painted once.
    const Report report = readReport(layout());
    PreparedReport document;
    PreparedPage page;
    // Bands stack from 10 mm down. Header items are moved to 10 mm, body items to 10 + 30 = 40 mm,
    // and all are shifted 10 mm right.
    double top = 10;
    for (const Band &band : report.pages.first().bands) {
        for (const ReportObject &o : band.objects) {
            PreparedItem item;
            item.kind = o.kind;
            item.rectMm = o.rectMm.translated(10, top);
            item.text = o.text;
            item.font = o.font;
            item.frame = o.frame;
            item.hAlign = o.hAlign;
            page.items.append(item);
        }
        top += band.heightMm;
    }
    document.pages.append(page);
    for (auto _ : state) {
        // 794 by 1123 pixels is an A4 page (210 by 297 mm) at 96 dpi. The target rectangle matches
        // it, so the page fills the image.
        QImage image(794, 1123, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        RenderContext context;
        context.painter = &painter;
        context.target = QRectF(0, 0, 794, 1123);
        // Page 0 is the only page appended to the document.
        PainterRenderer().render(context, document, 0);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

BENCHMARK(designerReady)->Name("designer/open_tax_form_ready_to_edit")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(readLayoutFloor)->Name("designer/floor_read_layout")->Unit(benchmark::kMillisecond);
BENCHMARK(paintFloor)->Name("designer/floor_paint_same_objects")->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // When no platform plugin is named, the offscreen one lets the designer be shown and grabbed
    // without a display; a value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object must exist before any widget is built in the benchmarks.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
