/*
 * Tests for the report preparer: each test builds a layout with ReportBuilder, puts in-memory
 * TableSource rows in a DataSourceRegistry and runs ReportPreparer with test expressions, then
 * checks the prepared pages, items, texts or pass count. The cases cover pagination by band
 * height, stretching text, group headers and footers with totals, master and detail bands, totals
 * kept apart on each page, error messages, stopping through the progress callback, a golden dump
 * and the quick one-line height bound. The helpers in the anonymous namespaces give every text one
 * font and keep the preparer's result together with its pass count.
 */
#include "TestExpressions.h"

#include "platform/core/Currency.h"
#include "platform/core/Exception.h"
#include "platform/report/ReportBuilder.h"
#include "platform/report/ReportDataSource.h"
#include "platform/report/ReportPreparer.h"
#include "platform/report/ReportRenderer.h"
#include "tests/support/Golden.h"
#include "tests/support/ThrowsWithMessage.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace rz;
using namespace rz::report;

namespace {

// Name under which the tests register their main source; band bindings and field references such
// as <Rows."Code"> use the same name.
const QString Rows = QStringLiteral("Rows");

// A fixed family at 8 points, so the heights that wrapping and stretching produce in these tests
// come from one known font rather than the default one.
Font testFont()
{
    Font f;
    f.family = QStringLiteral("DejaVu Sans");
    f.sizePt = 8;
    return f;
}

// One column of texts L1, L2 … Ln; a count of 0 gives no rows, which the "no rows" pagination case
// relies on.
QList<QVariantList> numberedRows(int count)
{
    QList<QVariantList> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({QStringLiteral("L%1").arg(i)});
    return rows;
}

// The prepared report together with the number of passes the preparer made, which can only be read
// from the preparer after prepare() returns.
struct Prepared
{
    PreparedReport report;
    int passes = 0;
};

// Runs one preparation with a fresh TestExpressions and preparer; passes() is read after prepare()
// and the preparer is then dropped, so each call starts anew.
Prepared prepare(const Report &report, const DataSourceRegistry &sources)
{
    test::TestExpressions expressions;
    ReportPreparer preparer(report, sources, expressions);
    Prepared p;
    p.report = preparer.prepare();
    p.passes = preparer.passes();
    return p;
}

// Counts a page's items by the name of their band; where a band holds one object, as in the
// pagination tests, this is the number of times the band was printed.
int countBand(const PreparedPage &page, const QString &band)
{
    return static_cast<int>(
        std::count_if(page.items.begin(), page.items.end(), [&](const PreparedItem &i) { return i.band == band; }));
}

// Adds a text object to the band through the builder and gives it testFont(), returning it so
// callers can still set its format, style or wrapping.
ReportObject &text(ReportBuilder &b, int band, const QRectF &rect, const QString &t)
{
    ReportObject &o = b.addText(band, rect, t);
    o.font = testFont();
    return o;
}

} // namespace

// Rows of 5 mm fill each page's printable height and the rest flow onto later pages; headers and
// footer take their heights from every page, and a footer reading [TotalPages] calls for a second
// pass.
TEST(Pagination, RowsSpreadOverThePagesTheyFill)
{
    struct Case
    {
        const char *name;
        int rows;
        bool headers; // page header 10, column header 5, page footer 10 (millimetres)
        Orientation orientation;
        QList<int> rowsPerPage;
    };
    // A4 with margins of 10 mm leaves 277 mm (portrait) or 190 mm (landscape); rows are 5 mm.
    const Case cases[] = {
        {"rows alone", 100, false, Orientation::Portrait, {55, 45}},
        {"headers and footer", 100, true, Orientation::Portrait, {50, 50}},
        {"one row more", 101, true, Orientation::Portrait, {50, 50, 1}},
        {"landscape", 100, false, Orientation::Landscape, {38, 38, 24}},
        {"no rows", 0, true, Orientation::Portrait, {0}},
    };
    // Portrait without headers gives 277 / 5 = 55 rows, leaving 45 for page two; with 10 + 5 + 10
    // mm of headers and footer 252 mm remain, 50 rows, so 101 rows put one on a third page;
    // landscape gives 190 / 5 = 38 per page, so 38 + 38 + 24; with no rows one page is still made.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Report report;
        report.pages[0].orientation = c.orientation;
        ReportBuilder b(report);
        // The three bands exist only in the header cases, so that both the smaller row count and
        // the column header repeated on every page can be checked.
        if (c.headers) {
            text(b, b.addBand(BandKind::PageHeader, 10, QStringLiteral("Head")), {0, 0, 100, 5},
                 QStringLiteral("Titre"));
            text(b, b.addBand(BandKind::ColumnHeader, 5, QStringLiteral("Cols")), {0, 0, 100, 5},
                 QStringLiteral("Code"));
            text(b, b.addBand(BandKind::PageFooter, 10, QStringLiteral("Foot")), {0, 0, 100, 5},
                 QStringLiteral("Page: [Page]/[TotalPages]"));
        }
        const int data = b.addBand(BandKind::MasterData, 5, QStringLiteral("Data"));
        b.bindSource(data, Rows);
        text(b, data, {0, 0, 100, 5}, QStringLiteral("[<Rows.\"Code\">]"));
        TableSource source({{QStringLiteral("Code")}}, numberedRows(c.rows));
        DataSourceRegistry sources;
        sources.add(Rows, &source);
        const Prepared p = prepare(report, sources);
        ASSERT_EQ(p.report.pages.size(), c.rowsPerPage.size());
        for (qsizetype i = 0; i < c.rowsPerPage.size(); ++i) {
            const PreparedPage &page = p.report.pages[i];
            EXPECT_EQ(countBand(page, QStringLiteral("Data")), c.rowsPerPage[i]) << "page " << i + 1;
            if (c.headers) {
                EXPECT_EQ(countBand(page, QStringLiteral("Cols")), 1) << "page " << i + 1;
            }
        }
        // The footer's [TotalPages] is only known once all pages are laid out, so two passes are
        // expected just when that footer is present.
        EXPECT_EQ(p.passes, c.headers ? 2 : 1);
        if (c.headers) {
            // The footer is the last item of the last page; its top is the page height less the
            // bottom margin and its own height, 297 − 10 − 10 = 277 mm, whether the page holds one
            // row or fifty.
            const PreparedItem &footer = p.report.pages.last().items.last();
            EXPECT_EQ(footer.text, QStringLiteral("Page: %1/%1").arg(c.rowsPerPage.size()));
            EXPECT_DOUBLE_EQ(footer.rectMm.top(), 297 - 10 - 10);
        }
    }
}

// A wrapping, stretching memo that grows past the space left at the foot of a page takes its whole
// band to the next page instead of being cut.
TEST(Pagination, StretchingTextGrowsItsBandAndMovesToTheNextPage)
{
    Report report;
    ReportBuilder b(report);
    const int data = b.addBand(BandKind::MasterData, 5, QStringLiteral("Data"));
    b.bindSource(data, Rows);
    ReportObject &memo = text(b, data, {0, 0, 30, 5}, QStringLiteral("[<Rows.\"Code\">]"));
    memo.wordWrap = true;
    memo.stretch = true;
    // Of 56 rows, 54 fit on page one, ending at 10 + 54 × 5 = 280 mm; the 55th would end at 285
    // mm, 2 mm above the 287 mm limit, only if it kept its 5 mm.
    QList<QVariantList> rows = numberedRows(56);
    // The 55th row would end the first page 2 mm from its bottom: long, it cannot stay there.
    rows[54] = {QStringLiteral("un texte long qui passe sur plusieurs lignes de la colonne étroite")};
    TableSource source({{QStringLiteral("Code")}}, rows);
    DataSourceRegistry sources;
    sources.add(Rows, &source);
    const Prepared p = prepare(report, sources);
    ASSERT_EQ(p.report.pages.size(), 2);
    EXPECT_EQ(countBand(p.report.pages[0], QStringLiteral("Data")), 54);
    // The moved row opens page two at the 10 mm top margin and, wrapped in a 30 mm box, grows to
    // over twice its designed 5 mm.
    const PreparedItem &longItem = p.report.pages[1].items[0];
    EXPECT_EQ(longItem.text, rows[54][0].toString());
    EXPECT_DOUBLE_EQ(longItem.rectMm.top(), 10);
    EXPECT_GT(longItem.rectMm.height(), 10);
    // The next row starts where the grown band ends.
    EXPECT_DOUBLE_EQ(p.report.pages[1].items[1].rectMm.top(), longItem.rectMm.bottom());
}

// A single word too wide for its 8 mm box is broken over several lines when wrapping, so the
// stretched height counts every piece of it rather than one clipped line.
TEST(Pagination, AWordWiderThanItsBoxBreaksRatherThanLosingItsEnd)
{
    Report report;
    ReportBuilder b(report);
    const int data = b.addBand(BandKind::ReportTitle, 5, QStringLiteral("Title"));
    ReportObject &memo = text(b, data, {0, 0, 8, 5}, QStringLiteral("Immobilisation"));
    memo.wordWrap = true;
    memo.stretch = true;
    DataSourceRegistry sources;
    const Prepared p = prepare(report, sources);
    // Subtracting 0.01 mm keeps the comparison from failing on rounding when the height is exactly
    // three line heights.
    const PreparedItem &item = p.report.pages[0].items[0];
    // Seven millimetres take some five letters of 8 points: the word needs three lines.
    EXPECT_GT(item.rectMm.height(), 3 * measureTextHeightMm(QStringLiteral("I"), item.font, 8, true, false) - 0.01);
}

namespace {

/// Groups on Critère1 with their footers' totals, and the total of the report.
Report groupedReport(bool newPageOnBreak)
{
    Report report;
    ReportBuilder b(report);
    // The group header's condition is the Critère1 value, and a change in it between rows breaks
    // the group; newPageOnBreak decides whether the next group starts a new page.
    const int header = b.addBand(BandKind::GroupHeader, 6, QStringLiteral("GroupHead"));
    b.setGroup(header, QStringLiteral("<Rows.\"Critère1\">"), newPageOnBreak);
    text(b, header, {0, 0, 60, 6}, QStringLiteral("Groupe [<Rows.\"Critère1\">]"));
    const int data = b.addBand(BandKind::MasterData, 5, QStringLiteral("Data"));
    b.bindSource(data, Rows);
    text(b, data, {0, 0, 60, 5}, QStringLiteral("[<Rows.\"Code\">]"));
    text(b, data, {60, 0, 40, 5}, QStringLiteral("[<Rows.\"Montant\">]")).format = QStringLiteral("0.000");
    const int footer = b.addBand(BandKind::GroupFooter, 6, QStringLiteral("GroupFoot"));
    // In the group footer COUNT and SUM run over the group's rows; the same SUM in the summary
    // band runs over every row of the report.
    text(b, footer, {0, 0, 60, 6}, QStringLiteral("Total [<Rows.\"Critère1\">] ([COUNT(<Rows.\"Code\">)])"));
    text(b, footer, {60, 0, 40, 6}, QStringLiteral("[SUM(<Rows.\"Montant\">)]")).format = QStringLiteral("0.000");
    const int summary = b.addBand(BandKind::Summary, 6, QStringLiteral("Summary"));
    text(b, summary, {60, 0, 40, 6}, QStringLiteral("[SUM(<Rows.\"Montant\">)]")).format = QStringLiteral("0.000");
    return report;
}

// Six rows in three groups, already ordered by Critère1, with Montant typed as an amount and
// parsed as Currency so the three-decimal sums can be compared exactly.
TableSource groupedRows()
{
    const auto row = [](const char *group, const char *code, const char *amount) {
        return QVariantList{QString::fromUtf8(group), QString::fromUtf8(code),
                            QVariant::fromValue(Currency::parse(QString::fromLatin1(amount)))};
    };
    return TableSource(
        {{QStringLiteral("Critère1")}, {QStringLiteral("Code")}, {QStringLiteral("Montant"), FieldType::Amount}},
        {row("Atelier", "MACH001", "1234.105"), row("Atelier", "MACH002", "0.205"),
         row("Atelier", "MACH003", "99999.115"), row("Bureau", "BUR001", "2.335"), row("Bureau", "BUR002", "0.001"),
         row("Véhicules", "VEH001", "15000.999")});
}

} // namespace

// Atelier totals 1234.105 + 0.205 + 99999.115 = 101233.425, Bureau 2.335 + 0.001 = 2.336,
// Véhicules 15000.999, and the report 116236.760; the 0.000 format prints them with a decimal
// comma.
TEST(Groups, FootersTotalTheirRowsExactly)
{
    TableSource source = groupedRows();
    DataSourceRegistry sources;
    sources.add(Rows, &source);
    const Prepared p = prepare(groupedReport(false), sources);
    ASSERT_EQ(p.report.pages.size(), 1);
    // texts() lists the band's item texts in print order, so a footer with two objects yields its
    // label and then its sum, group after group.
    EXPECT_EQ(p.report.texts(QStringLiteral("GroupHead")),
              (QStringList{QStringLiteral("Groupe Atelier"), QStringLiteral("Groupe Bureau"),
                           QStringLiteral("Groupe Véhicules")}));
    // The footer reads the last row of its group, not the row that broke it.
    EXPECT_EQ(p.report.texts(QStringLiteral("GroupFoot")),
              (QStringList{QStringLiteral("Total Atelier (3)"), QStringLiteral("101233,425"),
                           QStringLiteral("Total Bureau (2)"), QStringLiteral("2,336"),
                           QStringLiteral("Total Véhicules (1)"), QStringLiteral("15000,999")}));
    EXPECT_EQ(p.report.texts(QStringLiteral("Summary")), QStringList{QStringLiteral("116236,760")});
}

// With newPageOnBreak each of the three groups starts its own page, and the second page opens with
// its group header at the 10 mm top margin.
TEST(Groups, NewPageOnBreak)
{
    TableSource source = groupedRows();
    DataSourceRegistry sources;
    sources.add(Rows, &source);
    const Prepared p = prepare(groupedReport(true), sources);
    ASSERT_EQ(p.report.pages.size(), 3);
    EXPECT_EQ(p.report.pages[1].items.first().text, QStringLiteral("Groupe Bureau"));
    EXPECT_DOUBLE_EQ(p.report.pages[1].items.first().rectMm.top(), 10);
}

// The master source's rowChanged hook runs once for each master row before that row's details
// print, so it can refill the detail source; a master with no detail rows still prints.
TEST(Groups, DetailsFollowTheirMasterAfterItsHook)
{
    Report report;
    ReportBuilder b(report);
    const int master = b.addBand(BandKind::MasterData, 5, QStringLiteral("Master"));
    b.bindSource(master, QStringLiteral("Assets"));
    text(b, master, {0, 0, 50, 5}, QStringLiteral("[<Assets.\"Code\">]"));
    const int detail = b.addBand(BandKind::DetailData, 5, QStringLiteral("Detail"));
    b.bindSource(detail, QStringLiteral("Plan"));
    text(b, detail, {10, 0, 50, 5}, QStringLiteral("[<Plan.\"Year\">]"));
    TableSource assets({{QStringLiteral("Code")}},
                       {{QStringLiteral("A")}, {QStringLiteral("B")}, {QStringLiteral("C")}});
    TableSource plan({{QStringLiteral("Year")}}, {});
    int hooks = 0;
    // The hook reads the current master's Code and replaces Plan's rows, two years for A, one for
    // B and none for C, taken from the nested conditional.
    assets.rowChanged = [&] {
        ++hooks;
        const QString code = assets.value(QStringLiteral("Code")).toString();
        QList<QVariantList> years;
        for (int i = 0; i < (code == QLatin1String("A") ? 2 : code == QLatin1String("B") ? 1 : 0); ++i)
            years.append({code + QString::number(2021 + i)});
        plan.setRows(years);
    };
    DataSourceRegistry sources;
    sources.add(QStringLiteral("Assets"), &assets);
    sources.add(QStringLiteral("Plan"), &plan);
    const Prepared p = prepare(report, sources);
    EXPECT_EQ(hooks, 3);
    QStringList order;
    for (const PreparedItem &item : p.report.pages[0].items)
        order.append(item.band + QLatin1Char(':') + item.text);
    EXPECT_EQ(order,
              (QStringList{QStringLiteral("Master:A"), QStringLiteral("Detail:A2021"), QStringLiteral("Detail:A2022"),
                           QStringLiteral("Master:B"), QStringLiteral("Detail:B2021"), QStringLiteral("Master:C")}));
}

// A layout of two pages whose data bands stand at the same place: the totals of
// the second page run over its own rows only, not over the first page's too.
TEST(Groups, EachPageTotalsItsOwnRows)
{
    Report report;
    report.pages.append(Page());
    ReportBuilder first(report, 0);
    const int assets = first.addBand(BandKind::MasterData, 5, QStringLiteral("Assets"));
    first.bindSource(assets, QStringLiteral("A"));
    text(first, assets, {0, 0, 50, 5}, QStringLiteral("[<A.\"Code\">]"));
    ReportBuilder second(report, 1);
    const int entries = second.addBand(BandKind::MasterData, 5, QStringLiteral("Entries"));
    // The assertion confirms that both data bands have index 0 on their own page, the clash this
    // test is built on.
    ASSERT_EQ(entries, assets);
    second.bindSource(entries, QStringLiteral("B"));
    text(second, entries, {0, 0, 50, 5}, QStringLiteral("[<B.\"Code\">]"));
    const int total = second.addBand(BandKind::DataFooter, 5, QStringLiteral("Total"));
    text(second, total, {0, 0, 50, 5}, QStringLiteral("[COUNT(<B.\"Code\">)]"));
    text(second, total, {50, 0, 50, 5}, QStringLiteral("[SUM(<B.\"Montant\">)]")).format = QStringLiteral("0.00");
    TableSource a({{QStringLiteral("Code")}}, {{QStringLiteral("A1")}, {QStringLiteral("A2")}, {QStringLiteral("A3")}});
    const auto amount = [](const char *text) {
        return QVariant::fromValue(Currency::parse(QString::fromLatin1(text)));
    };
    TableSource b({{QStringLiteral("Code")}, {QStringLiteral("Montant"), FieldType::Amount}},
                  {{QStringLiteral("B1"), amount("10")}, {QStringLiteral("B2"), amount("0.5")}});
    DataSourceRegistry sources;
    sources.add(QStringLiteral("A"), &a);
    sources.add(QStringLiteral("B"), &b);
    const Prepared p = prepare(report, sources);
    // Only B's two rows count: COUNT gives 2 and SUM gives 10 + 0.5, printed 10,50 by the 0.00
    // format; the first page's three rows of A stay out of both.
    EXPECT_EQ(p.report.texts(QStringLiteral("Total")), (QStringList{QStringLiteral("2"), QStringLiteral("10,50")}));
}

// Each failure is raised as an Exception whose message names the object (Memo1 for the builder's
// first text here) or the band, and quotes the faulty expression or text.
TEST(Preparation, ALayoutThatCannotBePreparedNamesItsObjectAndExpression)
{
    struct Case
    {
        const char *name;
        QString text;
        QString source;
        QString message;
    };
    const Case cases[] = {
        {"unknown field", QStringLiteral("[<Rows.\"Nope\">]"), Rows,
         QStringLiteral("L'objet « Memo1 » : l'expression « <Rows.\"Nope\"> » est incorrecte : le champ « Nope » de "
                        "« Rows » n'existe pas")},
        {"unknown source in a text", QStringLiteral("Total [<Autre.\"Code\">]"), Rows,
         QStringLiteral("L'objet « Memo1 » : l'expression « <Autre.\"Code\"> » est incorrecte : la source « Autre » "
                        "n'existe pas")},
        {"does not parse", QStringLiteral("[1 +]"), Rows,
         QStringLiteral("L'objet « Memo1 » : l'expression « 1 + » est incorrecte : syntaxe incorrecte")},
        {"bracket left open", QStringLiteral("Total [<Rows.\"Code\">"), Rows,
         QStringLiteral(
             "L'objet « Memo1 » : le texte « Total [<Rows.\"Code\"> » ouvre un crochet qu'il ne ferme pas.")},
        {"unknown band source", QStringLiteral("x"), QStringLiteral("Nope"),
         QStringLiteral("La bande « Data » : la source de données « Nope » n'existe pas.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Report report;
        ReportBuilder b(report);
        const int data = b.addBand(BandKind::MasterData, 5, QStringLiteral("Data"));
        b.bindSource(data, c.source);
        text(b, data, {0, 0, 50, 5}, c.text);
        TableSource source({{QStringLiteral("Code")}}, numberedRows(3));
        DataSourceRegistry sources;
        sources.add(Rows, &source);
        EXPECT_TRUE(test::throwsWithMessage<Exception>([&] { prepare(report, sources); }, c.message));
    }
}

// 50 mm rows leave five per 277 mm page, so 100 rows would make 20 pages; the callback returns
// false on page 3, prepare() then throws Abort, and the last page seen is 3.
TEST(Preparation, ProgressCanStopIt)
{
    Report report;
    ReportBuilder b(report);
    const int data = b.addBand(BandKind::MasterData, 50, QStringLiteral("Data"));
    b.bindSource(data, Rows);
    TableSource source({{QStringLiteral("Code")}}, numberedRows(100));
    DataSourceRegistry sources;
    sources.add(Rows, &source);
    test::TestExpressions expressions;
    ReportPreparer preparer(report, sources, expressions);
    int seen = 0;
    // The second argument is ignored here; only the page number decides whether preparation goes
    // on.
    preparer.setProgress([&](int page, int) {
        seen = page;
        return page < 3;
    });
    EXPECT_THROW(preparer.prepare(), Abort);
    EXPECT_EQ(seen, 3);
}

// Adds to the grouped layout a stretching framed memo, a detail band and a title, then compares
// the report's text dump with a stored golden file, so any change in measure or placement shows as
// a difference.
TEST(Golden, GroupDetailStretch)
{
    Report report = groupedReport(false);
    ReportBuilder b(report);
    // A stretching memo in the data band and a check box, to pin measure and place.
    Band &data = b.band(1);
    // Band 1 of the grouped layout is its data band; the memo is appended before the detail band
    // is inserted, since inserting into the band list may move the band that data refers to.
    ReportObject memo;
    memo.name = QStringLiteral("Note");
    memo.rectMm = QRectF(100, 0, 40, 5);
    memo.text = QStringLiteral("[<Rows.\"Code\">] : une note assez longue pour tenir sur deux lignes");
    memo.wordWrap = true;
    memo.stretch = true;
    memo.font = testFont();
    memo.style = QStringLiteral("Maitre_Autre");
    memo.frame.sides = AllSides;
    data.objects.append(memo);
    Band detail;
    detail.kind = BandKind::DetailData;
    detail.name = QStringLiteral("Detail");
    detail.dataSource = QStringLiteral("Notes");
    detail.heightMm = 4;
    ReportObject note;
    note.name = QStringLiteral("DetailText");
    note.rectMm = QRectF(10, 0, 80, 4);
    note.text = QStringLiteral("[<Notes.\"Texte\">] de [<Rows.\"Code\">]");
    note.font = testFont();
    detail.objects.append(note);
    // Index 2 puts the detail band right after the data band and before the group footer.
    report.pages[0].bands.insert(2, detail);
    const int title = b.addBand(BandKind::ReportTitle, 12, QStringLiteral("Title"));
    text(b, title, {0, 0, 190, 12}, QStringLiteral("Liste des immobilisations")).style =
        QStringLiteral("EntPage_Titre1");
    TableSource source = groupedRows();
    // Notes holds one row and has no hook to refill it, so the detail band prints the same one row
    // after each data row, with that row's Code.
    TableSource notes({{QStringLiteral("Texte")}}, {{QStringLiteral("détail")}});
    DataSourceRegistry sources;
    sources.add(Rows, &source);
    sources.add(QStringLiteral("Notes"), &notes);
    EXPECT_TRUE(test::matchesGolden(prepare(report, sources).report.dump(),
                                    QStringLiteral("reports/group_detail_stretch.txt")));
}

// oneLineHeightMm gives a positive height only when it finds the text fits on one line and 0
// otherwise; wherever it answers, it must agree with measureTextHeightMm.
TEST(Measure, TheQuickOneLineBoundNeverHidesAWrap)
{
    // Texts growing a character at a time across the width of their box: wherever
    // the quick bound says "one line", the painter's own measure says so too.
    for (const Font &font : {testFont(), Font()}) {
        for (const QString &base : {QStringLiteral("MACH-WAVE AVATAR "), QStringLiteral("iiiilll fjt "),
                                    QStringLiteral("WWWMMM Œuvre été ")}) {
            QString text;
            // Characters are added one at a time, up to sixty, in a 23 mm box, for the test font
            // and the default Font, over narrow, wide and accented letters, so each text passes
            // the point where it starts to wrap.
            for (int i = 0; i < 60; ++i) {
                text += base[i % base.size()];
                const double quick = oneLineHeightMm(text, font, 23, true);
                const double measured = measureTextHeightMm(text, font, 23, true, false);
                if (quick > 0) {
                    EXPECT_DOUBLE_EQ(quick, measured) << text.toStdString();
                }
            }
            // After sixty characters every text is about three box widths long, so the quick bound
            // must answer 0.
            EXPECT_EQ(oneLineHeightMm(text, font, 23, true), 0) << "a text of three widths is not one line";
        }
    }
}
