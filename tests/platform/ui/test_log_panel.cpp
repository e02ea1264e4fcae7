// The log panel of the administration dialogs and the batch wizards.
#include "platform/ui/LogPanel.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

namespace {

/// A small window holding the panel under an edit, shown.
struct Window
{
    Window()
    {
        auto *layout = new QVBoxLayout(&widget);
        edit = new QLineEdit(&widget);
        panel = new rz::LogPanel(&widget);
        layout->addWidget(edit);
        layout->addWidget(panel);
        widget.resize(400, 150);
        widget.show();
        widget.activateWindow();
        QApplication::processEvents();
    }
    QWidget widget;
    QLineEdit *edit;
    rz::LogPanel *panel;
};

TEST(LogPanel, TitlesDetailsAndErrorLinesAsTheyAreShaped)
{
    rz::LogPanel panel;
    panel.addLog(QStringLiteral("Création du dossier 'Compta'"), true);
    panel.addLog(QStringLiteral("- IM_Enums"));
    panel.addLog(QString());
    panel.addLog(QString(), true);
    panel.addLog(QStringLiteral("Fichier"), false, {QStringLiteral("ligne 3"), QStringLiteral("ligne 9")});
    EXPECT_EQ(panel.logText().split(u'\n'),
              (QStringList{QStringLiteral("Création du dossier 'Compta'"), QStringLiteral("   - IM_Enums"),
                           QStringLiteral("   "), QString(), QStringLiteral("   Fichier"),
                           QStringLiteral("      -ligne 3"), QStringLiteral("      -ligne 9")}));
    EXPECT_TRUE(panel.isReadOnly());
    EXPECT_TRUE(panel.font().fixedPitch());
    panel.clearLog();
    EXPECT_TRUE(panel.logText().isEmpty());
}

TEST(LogPanel, TakesTheFocusAndKeepsTheLastLineInView)
{
    Window window;
    window.edit->setFocus();
    for (int i = 0; i < 200; ++i)
        window.panel->addLog(QStringLiteral("ligne %1").arg(i));
    EXPECT_EQ(window.widget.focusWidget(), window.panel);
    EXPECT_TRUE(window.panel->textCursor().atEnd());
    const QScrollBar *bar = window.panel->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST(LogPanel, FollowsOnlyWhileFocusedWhenAsked)
{
    Window window;
    window.panel->setFollow(rz::LogPanel::Follow::WhileFocused);
    window.edit->setFocus();
    for (int i = 0; i < 50; ++i)
        window.panel->addLog(QStringLiteral("ligne %1").arg(i));
    QScrollBar *bar = window.panel->verticalScrollBar();
    bar->setValue(0); // the user reads the top
    for (int i = 0; i < 50; ++i)
        window.panel->addLog(QStringLiteral("suite %1").arg(i));
    EXPECT_EQ(window.widget.focusWidget(), window.edit);
    EXPECT_EQ(bar->value(), 0);
}

TEST(LogPanel, ABlockOfLinesAppearsWhenItEnds)
{
    Window w;
    w.panel->addLog(QStringLiteral("Avant"), true);
    {
        const rz::LogSink::Block block(*w.panel);
        w.panel->addLog(QStringLiteral("2: A01 - Bien"), false, {QStringLiteral("Erreur")});
        {
            const rz::LogSink::Block inner(*w.panel);
            w.panel->addLog(QStringLiteral("Dedans"));
        }
        EXPECT_EQ(w.panel->logText(), QStringLiteral("Avant"));
    }
    EXPECT_EQ(w.panel->logText(), QStringLiteral("Avant\n   2: A01 - Bien\n      -Erreur\n   Dedans"));
    w.panel->addLog(QStringLiteral("Après"), true);
    EXPECT_TRUE(w.panel->logText().endsWith(QStringLiteral("\nAprès")));
}

TEST(LogPanel, PrintsTheWholeLogAsOneJob)
{
    rz::LogPanel panel;
    for (int i = 0; i < 300; ++i)
        panel.addLog(QStringLiteral("ligne %1 du rapport").arg(i), i % 50 == 0);
    const QTemporaryDir dir;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("journal.pdf")));
    panel.printLog(printer, QStringLiteral("Divavuzoduduviz : Création de dossier"));
    EXPECT_EQ(printer.docName(), QStringLiteral("Divavuzoduduviz : Création de dossier"));
    QFile pdf(printer.outputFileName());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray content = pdf.readAll();
    EXPECT_GE(content.count("/Type /Page\n"), 2) << "every page in the one document";
}

// A panel that does not wrap its lines on screen (a batch wizard's) still
// prints each line whole: a long line goes on over the next printed lines
// rather than past the paper's edge.
TEST(LogPanel, PrintsLongLinesWhole)
{
    const QTemporaryDir dir;
    auto pagesOf = [&](QPlainTextEdit::LineWrapMode mode, const QString &line) {
        rz::LogPanel panel;
        panel.setLineWrapMode(mode);
        for (int i = 0; i < 60; ++i)
            panel.addLog(line, false);
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("long.pdf")));
        panel.printLog(printer, QStringLiteral("Journal"));
        QFile pdf(printer.outputFileName());
        EXPECT_TRUE(pdf.open(QIODevice::ReadOnly));
        return pdf.readAll().count("/Type /Page\n");
    };
    const QString shortLine = QStringLiteral("Avertissement");
    const QString longLine = QStringLiteral("Avertissement : immobilisation ").repeated(10);
    const auto shortPages = pagesOf(QPlainTextEdit::NoWrap, shortLine);
    EXPECT_EQ(pagesOf(QPlainTextEdit::WidgetWidth, longLine), pagesOf(QPlainTextEdit::NoWrap, longLine));
    EXPECT_GT(pagesOf(QPlainTextEdit::NoWrap, longLine), shortPages) << "the long lines take more printed lines";
}

#ifndef Q_OS_WIN
// Qt's own dialog offers the PDF file as a printer only with this option: on
// a machine without a printer, the log could not be printed otherwise.
TEST(LogPanel, ThePrintDialogOffersAPdfFile)
{
    rz::LogPanel panel;
    panel.addLog(QStringLiteral("ligne"), false);
    bool offered = false;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        seen = dialog != nullptr;
        if (!dialog)
            return;
        offered = dialog->testOption(QAbstractPrintDialog::PrintToFile);
        dialog->reject();
    });
    EXPECT_FALSE(panel.printLogWithDialog(QStringLiteral("Journal")));
    ASSERT_TRUE(seen);
    EXPECT_TRUE(offered);
}
#endif

} // namespace
