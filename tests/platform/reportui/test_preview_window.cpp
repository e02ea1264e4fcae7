/*
 * Checks the preview dialog against reports built in memory by `pages`: zoom, search, the page
 * navigator, preparing again after a page setup, failed and cancelled exports, stored settings,
 * saving and reopening prepared pages, and printing a page range. Message boxes are caught by
 * ScriptedMessageBoxes, installed for a scope with ScopedMessageBoxHandler, so failure paths can
 * be checked with no user present. File dialogs are answered by clickAndChoose as soon as they
 * appear. Tests whose results depend on the window's geometry resize and show it before they zoom
 * or search.
 */
#include "platform/core/Exception.h"
#include "platform/core/MessageBox.h"
#include "platform/report/PreparedReportFile.h"
#include "platform/report/ReportExport.h"
#include "platform/reportui/PreviewWindow.h"
#include "platform/reportui/ReportPrinting.h"
#include "platform/settings/SettingsStore.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WhenShown.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

using namespace rz;
using namespace rz::report;

namespace {

/// Pages of the given size, each with a text "Page n" and, on the even ones, "MACH00n".
PreparedReport pages(int count, double widthMm = 210, double heightMm = 297)
{
    PreparedReport report;
    report.name = QStringLiteral("Liste des immobilisations");
    for (int i = 1; i <= count; ++i) {
        PreparedPage page;
        page.widthMm = widthMm;
        page.heightMm = heightMm;
        PreparedItem item;
        item.text = QStringLiteral("Page %1").arg(i);
        item.rectMm = QRectF(10, 10, 50, 5);
        page.items.append(item);
        // Only even pages carry a "MACH" text, so pages(6) gives hits on pages 2, 4 and 6, which
        // are the zero-based pages 1, 3 and 5 that the search test walks.
        if (i % 2 == 0) {
            item.text = QStringLiteral("MACH00%1").arg(i);
            // The same item is reused for the second text. Moving it 10 mm down puts it at y 20,
            // below "Page n" (10 to 15), so the two rectangles do not overlap.
            item.rectMm.translate(0, 10);
            page.items.append(item);
        }
        report.pages.append(page);
    }
    return report;
}

} // namespace

TEST(PreviewWindow, ZoomModes)
{
    PreviewWindow window(pages(3));
    window.resize(900, 700);
    window.show();
    window.setZoom(PreviewWindow::ZoomMode::Percent, 100);
    EXPECT_NEAR(window.zoomPercent(), 100, 0.01);
    window.setZoom(PreviewWindow::ZoomMode::Percent, 37);
    EXPECT_NEAR(window.zoomPercent(), 37, 0.01);
    // PageWidth and WholePage take no percent; the window works one out from its own size. That is
    // why this test resizes and shows the window first.
    window.setZoom(PreviewWindow::ZoomMode::PageWidth);
    const double width = window.zoomPercent();
    window.setZoom(PreviewWindow::ZoomMode::WholePage);
    const double whole = window.zoomPercent();
    // A portrait page in a landscape window: the whole page is smaller than the page width.
    EXPECT_LT(whole, width);
    // The lower bound makes sure WholePage gave a usable zoom and not a value near zero.
    EXPECT_GT(whole, 10);
}

TEST(PreviewWindow, FindHighlightsAndWalksThePagesWithHits)
{
    PreviewWindow window(pages(6));
    window.resize(900, 700);
    window.show();
    window.setZoom(PreviewWindow::ZoomMode::Percent, 50);
    // The lower-case "mach" matches "MACH002" and the other even-page texts, so the search ignores
    // case. It returns the hit count and moves to the first page with a hit, which is index 1.
    EXPECT_EQ(window.find(QStringLiteral("mach")), 3);
    EXPECT_EQ(window.currentPage(), 1);
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("lblFound"))->text(), QStringLiteral("3 trouvé(s)"));
    EXPECT_TRUE(window.findNext());
    EXPECT_EQ(window.currentPage(), 3);
    EXPECT_TRUE(window.findNext());
    EXPECT_EQ(window.currentPage(), 5);
    EXPECT_TRUE(window.findNext()); // around to the first
    EXPECT_EQ(window.currentPage(), 1);
    // With no hit, the count is 0 and the label changes to its "not found" text.
    EXPECT_EQ(window.find(QStringLiteral("absent")), 0);
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("lblFound"))->text(), QStringLiteral("Texte introuvable"));
}

TEST(PreviewWindow, Navigator)
{
    PreviewWindow window(pages(5));
    window.resize(900, 700);
    window.show();
    window.setZoom(PreviewWindow::ZoomMode::WholePage);
    window.showPage(4);
    EXPECT_EQ(window.currentPage(), 4);
    // The spin box counts from one while currentPage counts from zero, so page index 4 shows as 5.
    EXPECT_EQ(window.findChild<QSpinBox *>(QStringLiteral("sbPage"))->value(), 5);
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("lblPageCount"))->text(), QStringLiteral("/ 5"));
    // A page index past the end is ignored and the current page stays 4; index 0 is accepted.
    window.showPage(99);
    EXPECT_EQ(window.currentPage(), 4);
    window.showPage(0);
    EXPECT_EQ(window.currentPage(), 0);
}

TEST(PreviewWindow, PageSetupPreparesTheReportAgain)
{
    PreviewWindow window(pages(2));
    Page asked;
    window.setReprepare(
        [&](const Page &setup) {
            asked = setup;
            // Pages are sized from the setup passed in. A landscape A4 setup gives a width of 297,
            // which is what the check two lines down expects.
            return pages(3, setup.widthMm(), setup.heightMm());
        },
        Page());
    Page landscape;
    landscape.orientation = Orientation::Landscape;
    ASSERT_TRUE(window.applyPageSetup(landscape));
    EXPECT_EQ(asked.orientation, Orientation::Landscape);
    EXPECT_EQ(window.document().pages.size(), 3);
    EXPECT_EQ(window.document().pages[0].widthMm, 297);
    // A preparation that fails keeps the pages shown.
    window.setReprepare(
        [](const Page &) -> PreparedReport { throw Exception(QStringLiteral("Préparation impossible")); }, landscape);
    ScriptedMessageBoxes boxes;
    const ScopedMessageBoxHandler install(&boxes);
    EXPECT_FALSE(window.applyPageSetup(Page()));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Préparation impossible")});
    // After the failed preparation, the three landscape pages from the earlier successful one are
    // still the document.
    EXPECT_EQ(window.document().pages.size(), 3);
}

TEST(PreviewWindow, AnExportThatFailsSaysSo)
{
    PreviewWindow window(pages(2));
    QTemporaryDir dir;
    ScriptedMessageBoxes boxes;
    const ScopedMessageBoxHandler install(&boxes);
    // The "absent" subdirectory is never created, so the PDF cannot be written. Exactly one
    // message box must name the path.
    const QString path = dir.filePath(QStringLiteral("absent/liste.pdf"));
    EXPECT_FALSE(window.exportTo(QStringLiteral("pdf"), path));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(
        boxes.texts().first().startsWith(QStringLiteral("Impossible d'enregistrer le fichier « %1 »").arg(path)));
    // The same window then writes a CSV into the existing directory, which shows the failure came
    // from the path and not from the window.
    EXPECT_TRUE(window.exportTo(QStringLiteral("csv"), dir.filePath(QStringLiteral("liste.csv"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("liste.csv"))));
}

TEST(PreviewWindow, AStoppedPdfExportLeavesNoFile)
{
    PreviewWindow window(pages(40));
    // A delay of 0 makes the progress dialog appear at once, so the timer below can find it during
    // the 40-page export.
    window.setProgressDelay(0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("liste.pdf"));
    // The progress window processes events as the pages go: the user's click on
    // "Annuler" arrives while the export runs.
    QStringList labels;
    QTimer stop;
    stop.setInterval(0);
    // The zero-interval timer fires each time the export lets events run. The first time the
    // dialog exists, its label is recorded and Cancel is pressed. Only one recorded label proves
    // the export stopped after that first cancel.
    QObject::connect(&stop, &QTimer::timeout, [&] {
        auto *progress = window.findChild<QProgressDialog *>(QStringLiteral("pdfProgress"));
        if (!progress)
            return;
        labels.append(progress->labelText());
        progress->cancel();
    });
    stop.start();
    EXPECT_FALSE(window.exportTo(QStringLiteral("pdf"), path));
    stop.stop();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_TRUE(labels.first().endsWith(QStringLiteral(" sur 40"))) << labels.first().toStdString();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList()); // no half file either
    // With the timer stopped, the same path exports fully, so the cancelled run left nothing that
    // blocks a later export.
    EXPECT_TRUE(window.exportTo(QStringLiteral("pdf"), path));
    EXPECT_TRUE(QFile::exists(path));
}

TEST(PreviewWindow, SettingsAreKeptUnderOneKey)
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath(QStringLiteral("Riza.ini")));
    {
        PreviewWindow window(pages(1));
        window.setSettings(&store);
        window.setZoom(PreviewWindow::ZoomMode::Percent, 150);
        window.accept();
    }
    EXPECT_EQ(store.keyNames(QStringLiteral("Software/ZEPH/Riza")), QStringList{QStringLiteral("Fast Reports")});
    PreviewWindow again(pages(1));
    again.setSettings(&store);
    // setSettings alone brings back both the zoom mode and its 150 percent in a new window.
    EXPECT_EQ(again.zoomMode(), PreviewWindow::ZoomMode::Percent);
    EXPECT_NEAR(again.zoomPercent(), 150, 0.01);
}

namespace {

/// What the file dialog that a click opens showed, before the test answered it.
struct FileDialogSeen
{
    QString title;
    QStringList filters;
    QString name; // the name the dialog offers
};

/// Clicks the button and answers the file dialog it opens: the path typed in its
/// name field, as a user does (an empty path cancels it).
FileDialogSeen clickAndChoose(QToolButton *button, const QString &path)
{
    FileDialogSeen seen;
    rz::test::whenShown<QFileDialog>([&seen, path](QFileDialog *files) {
        seen.title = files->windowTitle();
        seen.filters = files->nameFilters();
        auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        seen.name = name->text();
        if (path.isEmpty()) {
            files->reject();
            return;
        }
        rz::test::typeAndAccept(files, path);
    });
    button->click();
    return seen;
}

// Returns nullptr when the window has no tool button of that object name.
QToolButton *button(const PreviewWindow &window, const char *name)
{
    return window.findChild<QToolButton *>(QLatin1String(name));
}

} // namespace

TEST(PreviewWindow, SavedPagesOpenAgainInAPreview)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("immobilisations"));
    PreviewWindow saving(pages(4));
    saving.setReprepare([](const Page &) { return pages(4); }, Page());
    EXPECT_EQ(button(saving, "btnSave")->text(), QStringLiteral("Enregistrer"));
    const FileDialogSeen asked = clickAndChoose(button(saving, "btnSave"), path);
    EXPECT_EQ(asked.title, QStringLiteral("Enregistrer"));
    EXPECT_EQ(asked.filters, QStringList{QStringLiteral("Etats préparés (*.rzp)")});
    EXPECT_EQ(asked.name, QStringLiteral("Liste des immobilisations.rzp"));
    const QString saved = path + QStringLiteral(".rzp"); // the extension added to a name without one
    ASSERT_TRUE(QFile::exists(saved));

    // Another preview, of other pages found at their third page, shows the file's
    // pages from the first in their place.
    PreparedReport other = pages(2, 297, 210);
    other.name = QStringLiteral("Autre état");
    PreviewWindow opening(other);
    opening.resize(900, 700);
    opening.show();
    opening.setReprepare([](const Page &) { return pages(2); }, Page());
    // Searching here gives one hit, on page 2 of `other`. The "2 trouvé(s)" checked later can only
    // come from the search running again over the four opened pages.
    opening.find(QStringLiteral("mach"));
    EXPECT_EQ(button(opening, "btnOpen")->text(), QStringLiteral("Ouvrir"));
    const FileDialogSeen opened = clickAndChoose(button(opening, "btnOpen"), saved);
    EXPECT_EQ(opened.title, QStringLiteral("Ouvrir"));
    EXPECT_EQ(opened.filters,
              (QStringList{QStringLiteral("Etats préparés (*.rzp)"), QStringLiteral("Tous les fichiers (*)")}));
    EXPECT_TRUE(opening.document() == saving.document());
    EXPECT_EQ(opening.windowTitle(), QStringLiteral("Aperçu - Liste des immobilisations"));
    EXPECT_EQ(opening.findChild<QLabel *>(QStringLiteral("lblPageCount"))->text(), QStringLiteral("/ 4"));
    EXPECT_EQ(opening.currentPage(), 0);
    // The search goes on in the pages opened; page setup would prepare another report.
    EXPECT_EQ(opening.findChild<QLabel *>(QStringLiteral("lblFound"))->text(), QStringLiteral("2 trouvé(s)"));
    // Pages opened from a file have no report to prepare again, so page setup is turned off.
    EXPECT_FALSE(button(opening, "btnPageSetup")->isEnabled());
    EXPECT_TRUE(opening.exportTo(QStringLiteral("csv"), dir.filePath(QStringLiteral("ouvert.csv"))));
    EXPECT_EQ(csvBytes(opening.document()), csvBytes(saving.document()));

    // A dialog cancelled changes nothing.
    clickAndChoose(button(opening, "btnOpen"), QString());
    EXPECT_TRUE(opening.document() == saving.document());
}

TEST(PreviewWindow, AFileThatCannotBeOpenedLeavesThePagesShown)
{
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("liste.rzp"));
    // The 30-page file is saved so that half of its bytes can be written to `cut`, making a
    // truncated .rzp. A real PDF written under `foreign` serves as a file of another format.
    savePreparedReportFile(saved, pages(30));
    QFile whole(saved);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QString cut = dir.filePath(QStringLiteral("coupe.rzp"));
    const QString foreign = dir.filePath(QStringLiteral("liste.pdf"));
    PreviewWindow window(pages(3));
    window.resize(900, 700);
    window.show();
    window.setReprepare([](const Page &) { return pages(3); }, Page());
    ASSERT_TRUE(window.exportTo(QStringLiteral("pdf"), foreign));
    QFile half(cut);
    ASSERT_TRUE(half.open(QIODevice::WriteOnly));
    half.write(bytes.left(bytes.size() / 2));
    half.close();
    // Moving to page 2 first lets the loop check that a failed open keeps the current page as well
    // as the pages.
    window.showPage(2);
    const PreparedReport shown = window.document();
    // A fresh scripted handler is installed for each path, so each failed open must raise exactly
    // one message box naming that file. Page setup stays enabled because the shown pages can still
    // be prepared again.
    for (const QString &path : {cut, foreign}) {
        ScriptedMessageBoxes boxes;
        const ScopedMessageBoxHandler install(&boxes);
        clickAndChoose(button(window, "btnOpen"), path);
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_TRUE(boxes.texts().first().startsWith(QStringLiteral("Le fichier « %1 » ").arg(path)))
            << boxes.texts().first().toStdString();
        EXPECT_TRUE(window.document() == shown);
        EXPECT_EQ(window.currentPage(), 2);
        EXPECT_TRUE(button(window, "btnPageSetup")->isEnabled());
    }
}

TEST(ReportPrinting, EveryPageReachesThePrinter)
{
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("print.pdf")));
    // Printing the range 1 to 3 from a four-page report must produce three pages in the PDF.
    ASSERT_TRUE(printDocument(printer, pages(4), 1, 3));
    QFile file(dir.filePath(QStringLiteral("print.pdf")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each PDF page object has "/Type /Page". The page tree uses "/Type /Pages", which the
    // trailing [^s] leaves out of the count.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    EXPECT_EQ(QString::fromLatin1(file.readAll()).count(page), 3);
}
