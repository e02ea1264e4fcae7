/*
 * Checks the labels EcrLabels builds for accounting entries. A label is the word of the entry's
 * type followed by the asset's label and its code in parentheses. For intermediate depreciation,
 * the category adds a reversal or regularisation prefix, and a cancellation adds its own prefix in
 * front. Labels are cut to the column width from the end, so prefixes stay and no character is
 * split. Relabelling after a change of code or label keeps the type word and the category prefix.
 * The default width must match the column declared in the table creation script.
 */
#include "assets/engine/EcrLabels.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <gtest/gtest.h>

namespace {

using namespace rz;

// The asset label and code shared by the cases with a normal-width column.
const QString intitule = QStringLiteral("Presse hydraulique");
const QString code = QStringLiteral("PR-01");

// Category 0 gives the type word alone. With intermediate depreciation, category 1 adds the
// reversal prefix and category 2 the regularisation prefix.
TEST(EcrLabels, NewEntries)
{
    struct Case
    {
        TEcrType type;
        int categ;
        QString expected;
    };
    const std::vector<Case> cases = {
        {etAchat, 0, QStringLiteral("ACQUISITION Presse hydraulique(PR-01)")},
        {etEcartDot, 0, QStringLiteral("ECART DOTATION Presse hydraulique(PR-01)")},
        {etPartDot, 1, QStringLiteral("CONTREPASSATION : DOT. INTERM. Presse hydraulique(PR-01)")},
        {etPartDot, 2, QStringLiteral("REGULARISATION : DOT. INTERM. Presse hydraulique(PR-01)")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EcrLabels::NewEcrLabel(c.type, c.categ, intitule, code), c.expected);
}

/// However long the asset's label, the prefix stays and the label fits its column.
TEST(EcrLabels, CutToTheColumnAfterThePrefix)
{
    // The longest asset label and code the asset row holds.
    const QString longIntitule(80, QLatin1Char('x'));
    const QString longCode(20, QLatin1Char('C'));
    struct Case
    {
        const char *label;
        QString text;
        QString prefix;
    };
    const QString plain = EcrLabels::NewEcrLabel(etDotation, 0, longIntitule, longCode);
    const std::vector<Case> cases = {
        {"normal", plain, QString()},
        {"reversal", EcrLabels::NewEcrLabel(etPartDot, 1, longIntitule, longCode), EcrLabels::ContrepassationPrefix},
        {"regularisation", EcrLabels::NewEcrLabel(etPartDot, 2, longIntitule, longCode),
         EcrLabels::RegularisationPrefix},
        {"cancelled", EcrLabels::ReversedLabel(plain), EcrLabels::AnnulationPrefix},
        {"cancelled reversal", EcrLabels::ReversedLabel(EcrLabels::NewEcrLabel(etPartDot, 1, longIntitule, longCode)),
         EcrLabels::AnnulationPrefix + EcrLabels::ContrepassationPrefix},
        {"relabelled reversal",
         EcrLabels::RelabelledEcr(406, 1, EcrLabels::ContrepassationPrefix, longIntitule, longCode),
         EcrLabels::ContrepassationPrefix},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Every text comes out at exactly LibelleWidth, whatever its prefixes.
        EXPECT_EQ(c.text.size(), EcrLabels::LibelleWidth);
        // The cut takes from the end and keeps the prefixes, including both of them when a
        // reversal is cancelled.
        EXPECT_TRUE(c.text.startsWith(c.prefix));
    }

    // A narrower column: the cut follows the width given.
    EXPECT_EQ(EcrLabels::ReversedLabel(QStringLiteral("DOTATION Presse(PR-01)"), 20),
              QStringLiteral("ANNULATION : DOTATIO"));
    // "ANNULATION : " takes 13 of 20 characters, leaving DOTATIO. "REGULARISATION : " takes 17 of
    // 25, leaving DOT. INT. A 100-wide column leaves the short label whole.
    EXPECT_EQ(EcrLabels::NewEcrLabel(etPartDot, 2, intitule, code, 25), QStringLiteral("REGULARISATION : DOT. INT"));
    EXPECT_EQ(EcrLabels::ReversedLabel(QStringLiteral("PROVISION a(b)"), 100),
              QStringLiteral("ANNULATION : PROVISION a(b)"));
}

// Cut counts UTF-16 units but drops a character whose two units would not both fit. Width 3 keeps
// "ab", width 4 keeps everything, and width 0 gives an empty string.
TEST(EcrLabels, CutNeverSplitsACharacter)
{
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E"); // one character, two UTF-16 units
    EXPECT_EQ(EcrLabels::Cut(QStringLiteral("ab") + clef, 3), QStringLiteral("ab"));
    EXPECT_EQ(EcrLabels::Cut(QStringLiteral("ab") + clef, 4), QStringLiteral("ab") + clef);
    EXPECT_EQ(EcrLabels::Cut(QStringLiteral("abc"), 0), QString());
}

/// Relabelling after a change of the asset's code or label keeps the word of
/// the entry's type and the prefix of its category.
TEST(EcrLabels, Relabelling)
{
    // Under type 402 both DOTATION and ECART DOTATION survive, so the type word follows the old
    // label. A category's prefix is put back when it is missing. An unknown type id returns the
    // old label unchanged.
    const QString newIntitule = QStringLiteral("Presse neuve");
    const QString newCode = QStringLiteral("PR-02");
    struct Case
    {
        const char *label;
        int idType;
        int categ;
        QString old;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"acquisition", 401, 0, QStringLiteral("ACQUISITION Presse hydraulique(PR-01)"),
         QStringLiteral("ACQUISITION Presse neuve(PR-02)")},
        {"depreciation", 402, 0, QStringLiteral("DOTATION Presse hydraulique(PR-01)"),
         QStringLiteral("DOTATION Presse neuve(PR-02)")},
        {"closed years' correction keeps its word", 402, 0, QStringLiteral("ECART DOTATION Presse hydraulique(PR-01)"),
         QStringLiteral("ECART DOTATION Presse neuve(PR-02)")},
        {"intermediate reversal keeps its prefix", 406, 1,
         QStringLiteral("CONTREPASSATION : DOT. INTERM. Presse hydraulique(PR-01)"),
         QStringLiteral("CONTREPASSATION : DOT. INTERM. Presse neuve(PR-02)")},
        {"regularisation keeps its prefix", 406, 2,
         QStringLiteral("REGULARISATION : DOT. INTERM. Presse hydraulique(PR-01)"),
         QStringLiteral("REGULARISATION : DOT. INTERM. Presse neuve(PR-02)")},
        {"a prefix lost earlier comes back from the category", 406, 1,
         QStringLiteral("DOT. INTERM. Presse hydraulique(PR-01)"),
         QStringLiteral("CONTREPASSATION : DOT. INTERM. Presse neuve(PR-02)")},
        {"disposal", 403, 0, QStringLiteral("CESSION x(y)"), QStringLiteral("CESSION Presse neuve(PR-02)")},
        {"unknown type keeps its label", 499, 0, QStringLiteral("AUTRE x(y)"), QStringLiteral("AUTRE x(y)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(EcrLabels::RelabelledEcr(c.idType, c.categ, c.old, newIntitule, newCode), c.expected);
    }
}

/// The default width is the one of the column the labels are stored in.
TEST(EcrLabels, DefaultWidthIsTheColumns)
{
    // The width is read from the creation script, found relative to RIZA_FIXTURES. The test takes
    // the IM_Ecritures statement up to its next GO line and reads the length of its Libellé
    // VARCHAR column.
    const QString scripts = qEnvironmentVariable("RIZA_FIXTURES") + QStringLiteral("/../../Scripts/1.0/Create");
    QFile file(QDir(scripts).filePath(QStringLiteral("CreateTables.sql")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QString sql = QString::fromUtf8(file.readAll());
    const qsizetype start = sql.indexOf(QStringLiteral("CREATE TABLE IF NOT EXISTS IM_Ecritures ("));
    ASSERT_GE(start, 0);
    const QString table = sql.mid(start, sql.indexOf(QStringLiteral("\nGO"), start) - start);
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral(R"(\bLibellé VARCHAR\((\d+)\))")).match(table);
    ASSERT_TRUE(match.hasMatch());
    // A change to that column in the script makes this fail until LibelleWidth follows it.
    EXPECT_EQ(match.captured(1).toInt(), EcrLabels::LibelleWidth);
}

} // namespace
