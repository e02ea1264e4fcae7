/*
 * Tests for the report XML format and style sheets: a layout and a style sheet set away from their
 * defaults must come back equal after a write and a read, and a second write must give the same
 * bytes. Empty input, unknown formats, newer versions and the old engine's files are refused with
 * their own messages, and style names are matched without regard to case. The last tests check
 * that replacing a report's styles, or applying the active sheet, restyles the objects that name a
 * style and leaves the others alone.
 */
#include "platform/core/Exception.h"
#include "platform/report/ReportXml.h"
#include "tests/support/ThrowsWithMessage.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace rz;
using namespace rz::report;

namespace {

// A style with colours, a dashed frame on two sides and a font unlike the default, used by the
// report, by its text object and by the style-sheet tests.
Style titleStyle()
{
    Style s;
    s.name = QStringLiteral("EntPage_Titre1");
    s.font = Font{QStringLiteral("Liberation Sans"), 12, true, false, true, false, QColor(10, 20, 30)};
    s.fill = QColor(200, 220, 240);
    s.frame = Frame{BottomSide | TopSide, 2, Qt::darkBlue, LineStyle::Dash};
    return s;
}

/// A layout with every attribute away from its default, so that one lost on the way shows.
Report fullReport()
{
    // The file name holds guillemets and spaces, and the query has a parameter bound to an
    // expression, so quoting and nested lists must pass through the format.
    Report r;
    r.fileName = QStringLiteral("Liste des immobilisations « test »");
    r.styles.add(titleStyle());
    r.queries.append({QStringLiteral("Assets"),
                      QStringLiteral("SELECT * FROM IM_Immo WHERE Ident > :Min"),
                      {{QStringLiteral("Min"), QStringLiteral("<Params.\"Min\">")}}});
    // Margins such as 33.3333 mm check that numbers are written precisely enough to read back
    // equal.
    Page &p = r.pages.first();
    p.orientation = Orientation::Landscape;
    p.leftMarginMm = 12.5;
    p.topMarginMm = 7.25;
    p.rightMarginMm = 0.1;
    p.bottomMarginMm = 33.3333;
    Band header;
    header.kind = BandKind::GroupHeader;
    header.name = QStringLiteral("Groupe");
    header.heightMm = 6.35;
    header.condition = QStringLiteral("<Rows.\"Critère1\">");
    header.newPageOnBreak = true;
    header.visibleIf = QStringLiteral("(<Rows.\"A\"> > 0) AND (<Rows.\"B\"> = 1)");
    Band data;
    data.kind = BandKind::MasterData;
    data.name = QStringLiteral("Data");
    data.dataSource = QStringLiteral("Rows");
    data.stretch = true;
    data.columns = 3;
    ReportObject text;
    text.name = QStringLiteral("Memo1");
    text.rectMm = QRectF(1.1, 2.2, 33.3, 4.4);
    // The text mixes a newline, an escaped ampersand and tags, which must come back as the same
    // plain text for the round trip to match.
    text.text = QStringLiteral("Total : [SUM(<Rows.\"Montant\">)] <b>&amp;</b>\nligne 2");
    text.format = QStringLiteral("# ##0.00");
    text.hAlign = HAlign::Right;
    text.vAlign = VAlign::Center;
    text.wordWrap = true;
    text.stretch = true;
    text.style = QStringLiteral("EntPage_Titre1");
    text.font = titleStyle().font;
    text.fill = QColor(1, 2, 3, 4);
    text.frame = Frame{LeftSide, 0.5, Qt::red, LineStyle::DashDot};
    text.visibleIf = QStringLiteral("<Rows.\"Visible\">");
    ReportObject picture;
    picture.kind = ObjectKind::Picture;
    picture.name = QStringLiteral("Logo");
    picture.rectMm = QRectF(0, 0, 10, 10);
    picture.picture = QByteArray("\x89PNG\r\n\x1a\n\0\1\2", 11);
    ReportObject check;
    check.kind = ObjectKind::CheckBox;
    check.name = QStringLiteral("Check");
    check.text = QStringLiteral("<Rows.\"Cédé\">");
    ReportObject barcode;
    barcode.kind = ObjectKind::Barcode;
    barcode.name = QStringLiteral("CodeBarre");
    barcode.barcode = BarcodeType::Code39;
    barcode.text = QStringLiteral("[<Rows.\"Code\">]");
    // Each object kind appears once: the data band holds the text, picture, check box and bar
    // code, the header band the line, rectangle and rich text.
    data.objects = {text, picture, check, barcode};
    ReportObject line;
    line.kind = ObjectKind::Line;
    line.name = QStringLiteral("Trait");
    ReportObject box;
    box.kind = ObjectKind::Rectangle;
    box.name = QStringLiteral("Cadre");
    ReportObject rich;
    rich.kind = ObjectKind::RichText;
    rich.name = QStringLiteral("Rtf");
    rich.text = QStringLiteral("<p>Texte <i>riche</i></p>");
    header.objects = {line, box, rich};
    p.bands = {header, data};
    // A second page with its own paper size checks that pages after the first are written and read
    // too.
    Page second;
    second.paperWidthMm = 148;
    second.paperHeightMm = 210;
    r.pages.append(second);
    return r;
}

} // namespace

// Reading back must equal the layout, and writing what was read must give the same bytes, so
// nothing is lost and the output is stable.
TEST(ReportXml, ReportRoundTripIsLossless)
{
    const Report report = fullReport();
    const QByteArray first = writeReport(report);
    const Report read = readReport(first);
    EXPECT_TRUE(read == report);
    EXPECT_EQ(writeReport(read), first);
}

TEST(ReportXml, StyleSheetRoundTripIsLossless)
{
    StyleSheet sheet;
    sheet.add(titleStyle());
    Style plain;
    plain.name = QStringLiteral("Col_Titre");
    sheet.add(plain);
    const QByteArray first = writeStyleSheet(sheet);
    const StyleSheet read = readStyleSheet(first);
    EXPECT_TRUE(read == sheet);
    EXPECT_EQ(writeStyleSheet(read), first);
}

// An empty input, an unknown root element, the old engine's root and a version above 1 each get
// their own message; the style-sheet reader refuses a newer version in the same way.
TEST(ReportXml, RefusesWhatItCannotRead)
{
    struct Case
    {
        const char *data;
        QString message;
    };
    const Case cases[] = {
        {R"(<?xml version="1.0"?><RizaReport version="2"/>)",
         QStringLiteral("L'état est au format « RizaReport » version 2, plus récente que la version 1 que ce "
                        "programme sait lire.")},
        {R"(<?xml version="1.0" encoding="utf-8"?><TfrxReport Version="4.9"/>)",
         QStringLiteral("L'état a été enregistré par l'ancien générateur d'états (« TfrxReport ») : ce programme ne "
                        "peut pas le lire.")},
        {R"(<Rapport version="1"/>)",
         QStringLiteral("L'état est au format « Rapport », que ce programme ne connaît pas.")},
        {"", QStringLiteral("L'état est vide.")},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(test::throwsWithMessage<Exception>([&] { readReport(QByteArray(c.data)); }, c.message)) << c.data;
    }
    EXPECT_TRUE(test::throwsWithMessage<Exception>(
        [] { readStyleSheet(QByteArray(R"(<RizaStyleSheet version="7"/>)")); },
        QStringLiteral("La feuille de styles est au format « RizaStyleSheet » version 7, plus récente que la "
                       "version 1 que ce programme sait lire.")));
}

// The files hold the old engine's XML, yet the expected message names the file and its extension,
// taken with section() after the first dot, so these files are refused by their names.
TEST(ReportXml, OldEngineFilesAreRefusedByName)
{
    QTemporaryDir dir;
    for (const char *name : {"Etat.fr3", "Styles.fs3", "Export.rpe"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\"?><TfrxReport/>");
        file.close();
        const QString suffix = QString::fromLatin1(name).section(QLatin1Char('.'), 1);
        const QString expected = QStringLiteral("Le fichier « %1 » est un fichier « .%2 » de l'ancien générateur "
                                                "d'états : ce programme ne peut pas le lire.")
                                     .arg(QString::fromLatin1(name), suffix);
        EXPECT_TRUE(test::throwsWithMessage<Exception>([&] { loadReportFile(path); }, expected));
    }
}

// Saving to disk and loading back gives a layout equal to a fresh fullReport().
TEST(ReportXml, SavedFileReadsBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("liste.rzr"));
    saveReportFile(path, fullReport());
    EXPECT_TRUE(loadReportFile(path) == fullReport());
}

// Names compare without case: adding TITRE beside Titre gives TITRE1, renaming to a name another
// style holds fails, renaming a style to its own name in other case succeeds, and remove and
// definesAll find names in any case.
TEST(StyleSheet, NamesAreUniqueWithoutRegardToCase)
{
    StyleSheet sheet;
    Style s;
    s.name = QStringLiteral("Titre");
    EXPECT_EQ(sheet.add(s), QStringLiteral("Titre"));
    s.name = QStringLiteral("TITRE");
    EXPECT_EQ(sheet.add(s), QStringLiteral("TITRE1"));
    EXPECT_TRUE(sheet.contains(QStringLiteral("titre1")));
    EXPECT_FALSE(sheet.rename(QStringLiteral("Titre1"), QStringLiteral("titre")));
    EXPECT_TRUE(sheet.rename(QStringLiteral("Titre1"), QStringLiteral("Sous-titre")));
    EXPECT_TRUE(sheet.rename(QStringLiteral("titre"), QStringLiteral("TITRE")));
    EXPECT_TRUE(sheet.remove(QStringLiteral("sous-TITRE")));
    EXPECT_EQ(sheet.size(), 1);
    EXPECT_TRUE(sheet.definesAll({QStringLiteral("titre")}));
    EXPECT_FALSE(sheet.definesAll({QStringLiteral("titre"), QStringLiteral("Col_Titre")}));
}

TEST(StyleSheet, ReplacingTheCollectionRestylesTheObjects)
{
    // usedStyleNames finds the one style the text object names; replaceStyles then copies the new
    // font colour and frame onto that object, while the picture, which names no style, keeps its
    // default frame.
    Report report = fullReport();
    EXPECT_EQ(usedStyleNames(report), QStringList{QStringLiteral("EntPage_Titre1")});
    Style red = titleStyle();
    red.font.color = Qt::red;
    red.frame.sides = AllSides;
    replaceStyles(report, StyleSheet({red}));
    const ReportObject &text = report.pages[0].bands[1].objects[0];
    EXPECT_EQ(text.font.color, QColor(Qt::red));
    EXPECT_EQ(text.frame.sides, AllSides);
    // Objects without a style keep their own look.
    EXPECT_EQ(report.pages[0].bands[1].objects[1].frame, Frame());
}

// applyActiveSheet replaces the styles only when the sheet defines every style the report uses, or
// when the report has none; otherwise it returns false and leaves the report equal to the copy
// taken before.
TEST(StyleSheet, TheActiveSheetReplacesTheStylesOnlyWhenItDefinesEveryOneUsed)
{
    Style used = titleStyle();
    Style other;
    other.name = QStringLiteral("Col_Titre");
    Style red = titleStyle();
    red.font.color = Qt::red;
    struct Case
    {
        const char *name;
        bool reportHasStyles;
        StyleSheet active;
        bool applied;
    };
    const Case cases[] = {
        {"every used style defined", true, StyleSheet({red, other}), true},
        {"a used style missing", true, StyleSheet({other}), false},
        {"a report without styles takes it", false, StyleSheet({other}), true},
        {"an empty sheet", true, StyleSheet(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Report report = fullReport();
        if (!c.reportHasStyles)
            report.styles.clear();
        const Report before = report;
        EXPECT_EQ(applyActiveSheet(report, c.active), c.applied);
        if (c.applied) {
            EXPECT_TRUE(report.styles == c.active);
        } else {
            EXPECT_TRUE(report == before);
        }
    }
    // Once the sheet is applied, the objects take its look, here the red font colour.
    Report report = fullReport();
    ASSERT_TRUE(applyActiveSheet(report, StyleSheet({red})));
    EXPECT_EQ(report.pages[0].bands[1].objects[0].font.color, QColor(Qt::red));
}
