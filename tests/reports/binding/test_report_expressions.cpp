/*
 * These tests check that the report expression language computes inside a layout: field reads, IF,
 * arithmetic, group aggregates and page counters over a three-row table, reads from sources whose
 * names hold a hyphen or a blank, and faults that raise a message naming the object and the
 * expression. Each test builds a Report with ReportBuilder, registers a TableSource under a name
 * in a DataSourceRegistry, and runs a ReportPreparer with ReportEvalExpressions. The registry is
 * given the source's address, so the source is kept alive until prepare() returns.
 */
#include "platform/core/Currency.h"
#include "platform/core/Exception.h"
#include "platform/report/ReportBuilder.h"
#include "platform/report/ReportDataSource.h"
#include "platform/report/ReportPreparer.h"
#include "reports/binding/ReportEvalExpressions.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ThrowsWithMessage.h"

#include <gtest/gtest.h>

using namespace rz;
using namespace rz::report;

namespace {

// Three rows: two in the group "Atelier" and one in "Bureau". The amounts are parsed as Currency,
// so they keep their three decimals.
TableSource assets()
{
    const auto row = [](const char *group, const char *code, const char *amount, int life) {
        return QVariantList{QString::fromUtf8(group), QString::fromUtf8(code),
                            QVariant::fromValue(Currency::parse(QString::fromLatin1(amount))), life};
    };
    // The first column's name holds an accented letter, so the expressions refer to it in quotes.
    return TableSource({{QStringLiteral("Critère1")},
                        {QStringLiteral("Code")},
                        {QStringLiteral("VO"), FieldType::Amount},
                        {QStringLiteral("Duree"), FieldType::Integer}},
                       {row("Atelier", "MACH001", "1234.105", 5), row("Atelier", "MACH002", "0.205", 10),
                        row("Bureau", "BUR001", "2.335", 3)});
}

} // namespace

TEST(ReportEvalExpressions, TheSystemsLanguageInALayout)
{
    Report report;
    ReportBuilder b(report);
    const int group = b.addBand(BandKind::GroupHeader, 5, QStringLiteral("Head"));
    // The group key is read per row, so the header band changes once, between MACH002 and BUR001.
    b.setGroup(group, QStringLiteral("<Assets.\"Critère1\">"));
    const int data = b.addBand(BandKind::MasterData, 5, QStringLiteral("Data"));
    b.bindSource(data, QStringLiteral("Assets"));
    b.addText(data, {0, 0, 60, 5},
              QStringLiteral("[Line] [<Assets.\"Code\">] [IF(<Assets.\"Duree\"> > 4, 'long', 'court')]"));
    // Example: 1234.105 * 2 = 2468.210. With the format "#,##0.000" this is expected as "2
    // 468,210", with a blank between thousands and a comma before the decimals.
    b.addText(data, {60, 0, 40, 5}, QStringLiteral("[<Assets.\"VO\"> * 2]")).format = QStringLiteral("#,##0.000");
    const int footer = b.addBand(BandKind::GroupFooter, 5, QStringLiteral("Foot"));
    // Atelier footer: COUNT gives 2, MAX gives 1234.105 unformatted ("1234,105"), and SUM gives
    // 1234.105 + 0.205 = 1234.310, formatted as "1 234,310".
    b.addText(footer, {0, 0, 60, 5}, QStringLiteral("[COUNT(<Assets.\"Code\">)] lignes, max [MAX(<Assets.\"VO\">)]"));
    b.addText(footer, {60, 0, 40, 5}, QStringLiteral("[SUM(<Assets.\"VO\">)]")).format = QStringLiteral("#,##0.000");
    const int pageFooter = b.addBand(BandKind::PageFooter, 5, QStringLiteral("PageFoot"));
    b.addText(pageFooter, {0, 0, 60, 5}, QStringLiteral("Page: [Page]/[TotalPages]"));
    TableSource source = assets();
    DataSourceRegistry sources;
    sources.add(QStringLiteral("Assets"), &source);
    ReportEvalExpressions expressions;
    ReportPreparer preparer(report, sources, expressions);
    const PreparedReport prepared = preparer.prepare();
    EXPECT_EQ(preparer.passes(), 2);
    // Each row yields two texts, the line's and the amount's, in that order. [Line] counts 1, 2, 3
    // across both groups without restarting. Duree 5 and 10 are above 4 ("long"); Duree 3 is not
    // ("court").
    EXPECT_EQ(
        prepared.texts(QStringLiteral("Data")),
        (QStringList{QStringLiteral("1 MACH001 long"), QStringLiteral("2 468,210"), QStringLiteral("2 MACH002 long"),
                     QStringLiteral("0,410"), QStringLiteral("3 BUR001 court"), QStringLiteral("4,670")}));
    EXPECT_EQ(prepared.texts(QStringLiteral("Foot")),
              (QStringList{QStringLiteral("2 lignes, max 1234,105"), QStringLiteral("1 234,310"),
                           QStringLiteral("1 lignes, max 2,335"), QStringLiteral("2,335")}));
    EXPECT_EQ(prepared.texts(QStringLiteral("PageFoot")), QStringList{QStringLiteral("Page: 1/1")});
}

// The report data names some of its sources with a hyphen or a blank
// ("Détail-Annuités", "Ecritures centralisées"): a layout computes over their
// fields as over any other's.
TEST(ReportEvalExpressions, ASourceNamedWithAHyphenOrABlankIsReadInsideAnExpression)
{
    for (const QString &name : {QStringLiteral("Détail-Annuités"), QStringLiteral("Ecritures centralisées")}) {
        SCOPED_TRACE(name.toStdString());
        Report report;
        ReportBuilder b(report);
        const int data = b.addBand(BandKind::MasterData, 5, QStringLiteral("Data"));
        b.bindSource(data, name);
        // The name goes in raw, with its hyphen or blank. The %2 placeholder is left for the field
        // name, filled in by the arg calls below.
        const QString field = QStringLiteral("<%1.\"%2\">").arg(name);
        // Duree 5 gives 2468.210, Duree 10 gives 0.205 * 2 = 0.410, and Duree 3 falls to 0, shown
        // as "0,000".
        b.addText(data, {0, 0, 60, 5},
                  QStringLiteral("[IF(%1 > 4, %2 * 2, 0)]")
                      .arg(field.arg(QStringLiteral("Duree")), field.arg(QStringLiteral("VO"))))
            .format = QStringLiteral("#,##0.000");
        const int footer = b.addBand(BandKind::DataFooter, 5, QStringLiteral("Foot"));
        // SUM(x) - SUM(x) is 0 whatever the data, so this footer only shows that an aggregate over
        // the oddly named source compiles and runs.
        b.addText(footer, {0, 0, 60, 5}, QStringLiteral("[SUM(%1) - SUM(%1)]").arg(field.arg(QStringLiteral("VO"))))
            .format = QStringLiteral("#,##0.000");
        TableSource source = assets();
        DataSourceRegistry sources;
        sources.add(name, &source);
        ReportEvalExpressions expressions;
        ReportPreparer preparer(report, sources, expressions);
        PreparedReport prepared;
        // ASSERT ends this iteration at the first throw, so the texts are never read from an empty
        // report.
        ASSERT_NO_THROW(prepared = preparer.prepare());
        EXPECT_EQ(prepared.texts(QStringLiteral("Data")),
                  (QStringList{QStringLiteral("2 468,210"), QStringLiteral("0,410"), QStringLiteral("0,000")}));
        EXPECT_EQ(prepared.texts(QStringLiteral("Foot")), QStringList{QStringLiteral("0,000")});
    }
}

TEST(ReportEvalExpressions, WhatCannotBeCompiledIsNamed)
{
    struct Case
    {
        QString text;
        QString message;
    };
    // Each message names the text object "Memo1" and quotes the expression without its brackets.
    // The cases cover an unknown field, an unknown source and an unclosed parenthesis.
    const Case cases[] = {
        {QStringLiteral("[<Assets.\"Absent\">]"),
         QStringLiteral("L'objet « Memo1 » : l'expression « <Assets.\"Absent\"> » est incorrecte : la source de "
                        "données « Assets » n'a pas de champ « Absent »")},
        {QStringLiteral("[<Autre.\"Code\">]"),
         QStringLiteral("L'objet « Memo1 » : l'expression « <Autre.\"Code\"> » est incorrecte : la source de données "
                        "« Autre » n'existe pas")},
        {QStringLiteral("[(1 + 2]"), QStringLiteral("L'objet « Memo1 » : l'expression « (1 + 2 » est incorrecte : "
                                                    "Parenthèse(s) manquante(s)!")},
    };
    for (const Case &c : cases) {
        Report report;
        ReportBuilder b(report);
        const int data = b.addBand(BandKind::MasterData, 5, QStringLiteral("Data"));
        b.bindSource(data, QStringLiteral("Assets"));
        b.addText(data, {0, 0, 60, 5}, c.text);
        TableSource source = assets();
        DataSourceRegistry sources;
        sources.add(QStringLiteral("Assets"), &source);
        ReportEvalExpressions expressions;
        // A fresh preparer is built for each case. The Exception's message must equal the expected
        // text.
        EXPECT_TRUE(test::throwsWithMessage<Exception>([&] { ReportPreparer(report, sources, expressions).prepare(); },
                                                       c.message));
    }
}
