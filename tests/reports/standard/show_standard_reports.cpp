// Lays a SQLite folder with the sample (tools/SampleFolder.h), prepares the
// delivered reports named on the command line for a year and writes each page
// as a PNG, to look at them (not a test):
//   show_standard_reports OUT_DIR YEAR "2054 - Immobilisations" ...

#include "platform/db/Query.h"
#include "platform/report/ReportPreparer.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/ReportXml.h"
#include "reports/binding/FolderStyleSheet.h"
#include "reports/binding/ReportEvalExpressions.h"
#include "shell/GlobalDM.h"
#include "tests/reports/standard/StandInSources.h"
#include "tests/support/ShowFolder.h"
#include "tools/SampleFolder.h"

#include <QtCore/QDir>
#include <QtCore/QLocale>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The French default locale is set before any report is prepared, so numbers formatted through
    // the default QLocale use French separators.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // An output directory, a year and at least one report description are required. Bad usage
    // exits with 2, apart from the 1 used when the folder, year or report is missing.
    if (argc < 4) {
        std::fprintf(stderr, "usage: show_standard_reports OUT_DIR YEAR DESCRIPTION...\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // A year that is not a number converts to 0, finds no year below and ends with exit code 1.
    const int year = QString::fromLocal8Bit(argv[2]).toInt();
    QDir().mkpath(out);
    rz::test::ShowFolder folder(false);
    if (!folder.error().isEmpty()) {
        std::fprintf(stderr, "folder not laid\n");
        return 1;
    }
    TGlobalDataModule &global = folder.globals();
    rz::fillSampleFolder(global);
    rz::Connection &db = global.SQLConnection();

    // A year is matched only by its start date being 1 January of YEAR. For example, 2024 finds
    // the year beginning 01/01/2024, and a year starting on another day is never found.
    rz::Query y(db, QStringLiteral("SELECT Id_Exercice, Début, Fin FROM IM_Exercices WHERE Début = ?"));
    y.bindAll({QVariant::fromValue(rz::DateTime::encodeDate(year, 1, 1))});
    y.exec();
    if (!y.next()) {
        std::fprintf(stderr, "no year %d\n", year);
        return 1;
    }
    const int exercice = y.value(0).toInt();
    const rz::DateTime start = y.dateTime(1), end = y.dateTime(2);
    y.finish();
    const rz::report::StyleSheet sheet = rz::loadFolderStyleSheet(db, QStringLiteral("Standard"));
    // Each argument from index 3 on names one layout by its Description. The first unknown one
    // stops the run with exit code 1, and PNGs already written for earlier reports stay.
    for (int a = 3; a < argc; ++a) {
        const QString description = QString::fromUtf8(argv[a]);
        rz::Query q(db, QStringLiteral("SELECT Layout FROM IM_SysReportLayout WHERE Description = ?"));
        q.bindAll({description});
        q.exec();
        if (!q.next()) {
            std::fprintf(stderr, "no report %s\n", argv[a]);
            return 1;
        }
        rz::report::Report layout = rz::report::readReport(q.blob(0));
        q.finish();
        rz::report::applyActiveSheet(layout, sheet);
        // The registry is declared inside the loop, so each layout gets fresh sources for the same
        // year and its dates.
        rz::report::DataSourceRegistry sources;
        std::vector<std::unique_ptr<rz::QueryReportSource>> owned;
        rz::test::registerStandInSources(db, sources, owned, exercice, start, end);
        const rz::ReportEvalExpressions expressions;
        const rz::LayoutQuerySources queries(db, layout, sources, expressions);
        rz::report::ReportPreparer preparer(layout, sources, expressions);
        const rz::report::PreparedReport prepared = preparer.prepare();
        for (int page = 0; page < prepared.pages.size(); ++page) {
            // 150 dots per inch over 25.4 mm per inch is about 5.906 pixels per millimetre. A 210
            // × 297 mm page gives 1240 × 1753 pixels once truncated by int().
            const double dpmm = 150 / 25.4; // pixels per millimetre
            QImage image(int(prepared.pages[page].widthMm * dpmm), int(prepared.pages[page].heightMm * dpmm),
                         QImage::Format_RGB32);
            // A Format_RGB32 image is not cleared on creation, so the white fill gives blank areas
            // a defined background.
            image.fill(Qt::white);
            QPainter painter(&image);
            rz::report::PainterRenderer renderer;
            renderer.render({&painter, QRectF(QPointF(0, 0), QSizeF(image.size())), {}, false}, prepared, page);
            // Painting is ended before the image is saved, so every drawn item is in the file.
            painter.end();
            // Spaces in the description become underscores, and pages count from 1. For example,
            // "2054 - Immobilisations" page 1 becomes OUT_DIR/2054_-_Immobilisations-1.png.
            const QString name = QStringLiteral("%1/%2-%3.png")
                                     .arg(out, QString(description).replace(QLatin1Char(' '), QLatin1Char('_')))
                                     .arg(page + 1);
            image.save(name);
            // Each written path goes to standard output, one per line.
            std::printf("%s\n", qPrintable(name));
        }
    }
    return 0;
}
