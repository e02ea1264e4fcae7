// Shows the preview of a small grouped list, to look at it under a display (not a test).
//   show_preview [find text] [zoom percent]

#include "platform/core/Currency.h"
#include "platform/report/ReportBuilder.h"
#include "platform/report/ReportPreparer.h"
#include "platform/reportui/PreviewWindow.h"
#include "tests/platform/report/TestExpressions.h"

#include <QtWidgets/QApplication>

using namespace rz;
using namespace rz::report;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Report report;
    report.fileName = QStringLiteral("Liste des immobilisations");
    Style title;
    title.name = QStringLiteral("EntPage_Titre1");
    title.font.sizePt = 12;
    title.font.bold = true;
    title.frame = Frame{BottomSide, 2, Qt::black, LineStyle::Solid};
    Style column;
    column.name = QStringLiteral("Col_Titre");
    column.font.bold = true;
    column.fill = QColor(225, 230, 240);
    column.frame = Frame{AllSides, 1, Qt::gray, LineStyle::Solid};
    ReportBuilder b(report);
    b.setStyle(title);
    b.setStyle(column);
    const int header = b.addBand(BandKind::PageHeader, 15);
    b.addText(header, {0, 0, 190, 8}, QStringLiteral("Liste des immobilisations"), title.name);
    const int cols = b.addBand(BandKind::ColumnHeader, 6);
    b.addText(cols, {0, 0, 30, 6}, QStringLiteral("Code"), column.name);
    b.addText(cols, {30, 0, 110, 6}, QStringLiteral("Libellé"), column.name);
    b.addText(cols, {140, 0, 50, 6}, QStringLiteral("Valeur d'origine"), column.name, AllSides, 1, HAlign::Right);
    const int group = b.addBand(BandKind::GroupHeader, 7);
    b.setGroup(group, QStringLiteral("<Rows.\"Critère1\">"));
    b.addText(group, {0, 1, 190, 6}, QStringLiteral("[<Rows.\"Critère1\">]")).font.bold = true;
    const int data = b.addBand(BandKind::MasterData, 5);
    b.bindSource(data, QStringLiteral("Rows"));
    b.addText(data, {0, 0, 30, 5}, QStringLiteral("[<Rows.\"Code\">]"));
    b.addText(data, {30, 0, 75, 5}, QStringLiteral("[<Rows.\"Libellé\">]"));
    ReportObject &code = b.addObject(data, ObjectKind::Barcode, {105, 0.5, 35, 4});
    code.text = QStringLiteral("[<Rows.\"Code\">]");
    b.addText(data, {140, 0, 50, 5}, QStringLiteral("[<Rows.\"Montant\">]"), {}, NoSide, 1, HAlign::Right).format =
        QStringLiteral("# ##0.00");
    const int footer = b.addBand(BandKind::GroupFooter, 7);
    b.addText(footer, {140, 0, 50, 6}, QStringLiteral("[SUM(<Rows.\"Montant\">)]"), {}, TopSide, 1, HAlign::Right)
        .format = QStringLiteral("# ##0.00");
    const int pageFooter = b.addBand(BandKind::PageFooter, 8);
    b.addText(pageFooter, {140, 2, 50, 5}, QStringLiteral("Page : [Page]/[TotalPages]"), {}, NoSide, 1, HAlign::Right);
    QList<QVariantList> rows;
    const QStringList groups{QStringLiteral("Bâtiments"), QStringLiteral("Machines"), QStringLiteral("Véhicules")};
    for (int i = 1; i <= 120; ++i) {
        rows.append({groups[(i - 1) * 3 / 120], QStringLiteral("MACH%1").arg(i, 3, 10, QLatin1Char('0')),
                     QStringLiteral("Immobilisation n° %1").arg(i),
                     QVariant::fromValue(Currency::fromTicks(i * 1234567LL))});
    }
    TableSource source({{QStringLiteral("Critère1")},
                        {QStringLiteral("Code")},
                        {QStringLiteral("Libellé")},
                        {QStringLiteral("Montant"), FieldType::Amount}},
                       rows);
    DataSourceRegistry sources;
    sources.add(QStringLiteral("Rows"), &source);
    test::TestExpressions expressions;
    const auto prepare = [&](const Page &setup) {
        Report r = report;
        for (Page &p : r.pages) {
            QList<Band> bands = p.bands;
            p = setup;
            p.bands = bands;
        }
        return ReportPreparer(r, sources, expressions).prepare();
    };
    PreviewWindow window(prepare(report.pages[0]));
    window.setReprepare(prepare, report.pages[0]);
    window.resize(1000, 760);
    if (argc > 2)
        window.setZoom(PreviewWindow::ZoomMode::Percent, QString::fromLocal8Bit(argv[2]).toDouble());
    if (argc > 1)
        window.find(QString::fromLocal8Bit(argv[1]));
    return window.exec() == QDialog::Accepted ? 0 : 1;
}
