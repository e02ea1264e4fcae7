// Memos stored as RTF in reports: a plain text prints their words, a rich-text
// object keeps them whole for its painter and grows with them, through the
// program's reader when one is installed.
#include "TestExpressions.h"

#include "platform/report/ReportBuilder.h"
#include "platform/report/ReportDataSource.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportPreparer.h"
#include "platform/report/ReportRenderer.h"

#include <QtGui/QTextDocument>
#include <gtest/gtest.h>

using namespace rz;
using namespace rz::report;

namespace {

const QString Memo = QStringLiteral("{\\rtf1\\ansi {\\b Premier} paragraphe\\par Second\\par Troisi\\'e8me}");

PreparedReport prepareMemo()
{
    Report report;
    ReportBuilder b(report);
    const int data = b.addBand(BandKind::MasterData, 5, QStringLiteral("Data"));
    b.bindSource(data, QStringLiteral("Rows"));
    b.addText(data, {0, 0, 80, 5}, QStringLiteral("[<Rows.\"Note\">]"));
    ReportObject &rich = b.addObject(data, ObjectKind::RichText, {80, 0, 80, 5});
    rich.text = QStringLiteral("[<Rows.\"Note\">]");
    rich.stretch = true;
    rich.wordWrap = true;
    TableSource rows({{QStringLiteral("Note")}}, {{Memo}});
    DataSourceRegistry sources;
    sources.add(QStringLiteral("Rows"), &rows);
    test::TestExpressions expressions;
    return ReportPreparer(report, sources, expressions).prepare();
}

} // namespace

TEST(RichTextMemo, PlainTextsPrintTheWordsAndRichTextsKeepTheMemo)
{
    const PreparedReport prepared = prepareMemo();
    ASSERT_EQ(prepared.pages.size(), 1);
    ASSERT_EQ(prepared.pages[0].items.size(), 2);
    const PreparedItem &plain = prepared.pages[0].items[0];
    const PreparedItem &rich = prepared.pages[0].items[1];
    EXPECT_EQ(plain.text, QStringLiteral("Premier paragraphe\nSecond\nTroisième"));
    EXPECT_EQ(rich.kind, ObjectKind::RichText);
    EXPECT_EQ(rich.text, Memo);
    EXPECT_EQ(plainText(rich), plain.text);
    // Three lines of a 10-point font, well over the 5 mm of its box.
    EXPECT_GT(rich.rectMm.height(), 12);
    // The text exports take its words.
    EXPECT_TRUE(QString::fromUtf8(csvBytes(prepared)).contains(QStringLiteral("Troisième")));
}

TEST(RichTextMemo, TheInstalledReaderGivesTheMemoItsLook)
{
    const double plainHeight = prepareMemo().pages[0].items[1].rectMm.height();
    // A reader that finds ten paragraphs where the plain words are three lines: the
    // object grows with what the reader gives.
    setRichTextReader([](const QString &, QTextDocument &document) {
        document.setPlainText(QStringLiteral("Un\nDeux\nTrois\nQuatre\nCinq\nSix\nSept\nHuit\nNeuf\nDix"));
    });
    const double readHeight = prepareMemo().pages[0].items[1].rectMm.height();
    setRichTextReader({});
    EXPECT_GT(readHeight, plainHeight * 2.5);
}
