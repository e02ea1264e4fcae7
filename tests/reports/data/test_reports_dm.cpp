// The report data on a folder laid from the Scripts tree, on both engines:
// the opening of a report's rows, its parameters, the details and the partial
// depreciation that follow each asset, the derogatory fields and the lines of
// the tax tables.
#include "reports/data/ReportsDM.h"

#include "platform/core/MessageBox.h"
#include "platform/data/Field.h"
#include "platform/report/ReportBuilder.h"
#include "platform/report/ReportDataSource.h"
#include "platform/report/ReportPreparer.h"
#include "reports/binding/ReportEvalExpressions.h"
#include "tests/assets/module/AssetModuleTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace rz::test {
namespace {

constexpr int LinearAccounting = 1;
constexpr int LinearTax = 3;
constexpr int DecliningTax = 4;
constexpr int ForbiddingTax = 5; // "Linéaire fiscal majoré": no derogatory depreciation

QVariant amountOrNull(const char *text)
{
    return text ? QVariant::fromValue(C(text)) : QVariant();
}

class ReportsDMTest : public AssetModuleTest
{
protected:
    void SetUp() override
    {
        AssetModuleTest::SetUp();
        if (HasFatalFailure())
            return;
        addYears(2023, 4);
    }
    void TearDown() override
    {
        m_dm.reset();
        AssetModuleTest::TearDown();
    }

    TReports_DM &dm()
    {
        if (!m_dm)
            m_dm = std::make_unique<TReports_DM>(global());
        return *m_dm;
    }

    /// A calendar-year annuity of both plans (a null tax text: no tax part).
    void addYearOfPlans(int bien, int year, const char *vncCpt, const char *dotCpt, const char *vncFisc,
                        const char *dotFisc)
    {
        Query::run(db(),
                   U("INSERT INTO IM_Annuités (Id_Annuité, Id_Bien, DébutEx, FinEx, DuréeComptable, DuréeFiscale, "
                     "VNCDébutComptable, DotCptAcquisition, VNCDébutFiscale, DotFiscAcquisition) "
                     "VALUES (?, ?, ?, ?, 12, ?, ?, ?, ?, ?)"),
                   {++m_annuity, bien, QVariant::fromValue(D(year, 1, 1)), QVariant::fromValue(D(year, 12, 31)),
                    dotFisc ? QVariant(12) : QVariant(), amountOrNull(vncCpt), amountOrNull(dotCpt),
                    amountOrNull(vncFisc), amountOrNull(dotFisc)});
    }

    /// Four years of 1,000 from 4,000 on the accounting plan, 2023 to 2026;
    /// the tax plan takes 1,500, 1,500, 1,000 and nothing.
    void addFourYearAsset(int id, const QString &code, bool withTaxPlan = true)
    {
        addAsset({.id = id, .code = code, .valeurHT = C("4000")});
        setPlans(id, "4000", LinearAccounting, 48, LinearTax, 48);
        const char *vnc[] = {"4000", "3000", "2000", "1000"};
        const char *vncFisc[] = {"4000", "2500", "1000", "0"};
        const char *dotFisc[] = {"1500", "1500", "1000", "0"};
        for (int i = 0; i < 4; ++i)
            addYearOfPlans(id, 2023 + i, vnc[i], "1000", withTaxPlan ? vncFisc[i] : nullptr,
                           withTaxPlan ? dotFisc[i] : nullptr);
    }

    std::optional<Currency> dotPartAmount(const char *field) const
    {
        const DataSet &p = m_dm->DotPart();
        const QVariant v = p.valueAt(0, p.fieldByName(U(field)).index());
        if (!v.isValid())
            return std::nullopt;
        return v.value<Currency>();
    }
    QVariant dotPartValue(const char *field) const
    {
        const DataSet &p = m_dm->DotPart();
        return p.valueAt(0, p.fieldByName(U(field)).index());
    }

    bool open(int reportClass, const QString &sql, const QString &count, Parameters params = {})
    {
        return dm().OpenDataSets(reportClass, SqlPart{sql, params}, SqlPart{count, params});
    }

    std::unique_ptr<TReports_DM> m_dm;
    int m_annuity = 0;
};

// ---- the question of a large report ------------------------------------------------

// The count comes from the selection's count query: a count of exactly 2,000
// opens without a word, 2,001 asks, and No opens nothing.
TEST_F(ReportsDMTest, AboveTwoThousandRowsTheReportAsksAndNoOpensNothing)
{
    addFourYearAsset(1, U("A1"));
    struct Case
    {
        const char *count;
        std::optional<MessageButton> answer; // none: no question
        bool opened;
    };
    const Case cases[] = {
        {"SELECT 2000", std::nullopt, true},
        {"SELECT 2001", MessageButton::Yes, true},
        {"SELECT 2001", MessageButton::No, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        ScriptedMessageBoxes boxes;
        if (c.answer)
            boxes.answer(*c.answer);
        dm().OpenParams(nullptr);
        EXPECT_EQ(open(1, U("SELECT * FROM IMV_ReportBiens"), U(c.count)), c.opened);
        EXPECT_EQ(boxes.shown().size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_TRUE(boxes.texts().first().contains(U("porte sur 2001 enregistrements")));
        }
        DataSet &biens = *dm().mainDataSet(1);
        EXPECT_EQ(biens.isActive(), c.opened);
        if (c.opened) {
            EXPECT_EQ(biens.recordCount(), 1);
        }
        EXPECT_EQ(dm().CurReportRecCount(), 0);
    }
}

TEST_F(ReportsDMTest, AClassOutsideOneToEightOpensNothing)
{
    dm().OpenParams(nullptr);
    for (int reportClass : {0, 9}) {
        EXPECT_FALSE(open(reportClass, U("SELECT * FROM IMV_ReportBiens"), U("SELECT 1")));
        EXPECT_EQ(dm().mainDataSet(reportClass), nullptr);
    }
}

// ---- parameters ------------------------------------------------------------------------

// A query's parameter takes the field of EtatParams its name begins with, the
// last such field in field order winning (CodeDeb after Code); the
// selection's own values, named exactly, win over both.
TEST_F(ReportsDMTest, QueryParametersTakeTheLastFieldTheirNameBeginsWith)
{
    addAsset({.id = 1, .code = U("A1"), .acquisition = D(2023, 3, 1)});
    addAsset({.id = 2, .code = U("B1"), .acquisition = D(2024, 3, 1)});
    addAsset({.id = 3, .code = U("C1"), .acquisition = D(2025, 3, 1)});
    ReportSelection selection;
    selection.Code = U("A1");
    selection.CodeDeb = U("B1");
    selection.DateDeb = D(2024, 1, 1);
    dm().OpenParams(&selection);
    struct Case
    {
        const char *where;
        Parameters params;
        QStringList codes;
    };
    const Case cases[] = {
        {"Code = :Code", {}, {U("A1")}},
        {"Code = :CodeDeb2", {}, {U("B1")}},
        {"DateAcquisition >= :DateDeb2", {}, {U("B1"), U("C1")}},
        {"Code = :CodeChoisi", {{U("CodeChoisi"), U("C1")}}, {U("C1")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        const QString where = U(" WHERE ") + U(c.where);
        ASSERT_TRUE(open(1, U("SELECT * FROM IMV_ReportBiens") + where + U(" ORDER BY Code"),
                         U("SELECT COUNT(*) FROM IMV_ReportBiens") + where, c.params));
        DataSet &biens = *dm().mainDataSet(1);
        QStringList codes;
        for (int row = 0; row < biens.recordCount(); ++row)
            codes << biens.valueAt(row, biens.fieldByName(U("Code")).index()).toString();
        EXPECT_EQ(codes, c.codes);
    }
}

// A report without selection form still gets the company, the decimals and
// the currency of the folder.
TEST_F(ReportsDMTest, ParametersWithoutSelectionHoldTheCompanyDecimalsAndCurrency)
{
    Query::run(db(), U("DELETE FROM IM_Sociétés"));
    Query::run(db(), U("INSERT INTO IM_Sociétés (Id_Société, TypeSociété, RaisonSociale, CodePostal, Ville) "
                       "VALUES (1, 'SARL', 'Dupont', '69001', 'Lyon')"));
    global().SetDeviseCode(U("EUR"));
    global().SetDeviseLibelle(U("Euro"));
    for (const auto &[nbDec, partDec] : {std::pair{0, 1}, std::pair{2, 100}}) {
        SCOPED_TRACE(nbDec);
        global().SetnbDecDossier(nbDec);
        dm().OpenParams(nullptr);
        const DataSet &p = dm().EtatParams();
        ASSERT_EQ(p.recordCount(), 1);
        auto value = [&p](const char *field) { return p.valueAt(0, p.fieldByName(U(field)).index()); };
        EXPECT_EQ(value("SocNom").toString(), U("SARL Dupont"));
        EXPECT_EQ(value("SocCodePostal").toString(), U("69001"));
        EXPECT_EQ(value("SocVille").toString(), U("Lyon"));
        EXPECT_EQ(value("NbDec").toInt(), nbDec);
        EXPECT_EQ(value("PartDec").toInt(), partDec);
        EXPECT_EQ(value("CodeDevise").toString(), U("EUR"));
        EXPECT_EQ(value("LibDevise").toString(), U("Euro"));
        EXPECT_FALSE(value("DateDeb").isValid());
    }
    EXPECT_EQ(dm().EtatParams().fieldCount(), etatParamsFieldNames().size());
}

// ---- partial depreciation ---------------------------------------------------------------

// From 1 January 2024 to 31 December 2025: 2023 ends the day before D, 2024
// starts on D, 2025 ends on F and 2026 starts the day after F.
TEST_F(ReportsDMTest, PartialDepreciationSplitsTheAnnuitiesAtTheBounds)
{
    addFourYearAsset(1, U("A1"));
    dm().OpenParams(nullptr);
    dm().ComputeDotPart(1, D(2024, 1, 1), D(2025, 12, 31));
    ASSERT_EQ(dm().DotPart().recordCount(), 1);
    EXPECT_EQ(dotPartValue("Id_Bien").toInt(), 1);
    EXPECT_EQ(dotPartValue("PremAnnuitDebExCpt").value<DateTime>(), D(2023, 1, 1));
    EXPECT_EQ(dotPartValue("DernAnnuitDebExCpt").value<DateTime>(), D(2026, 12, 31));
    struct Case
    {
        const char *field;
        const char *amount;
    };
    const Case cases[] = {
        {"VOCpt", "4000"},         {"VNCDebCptAnt", "4000"}, {"DotCptAnt", "1000"},     {"VNCFinCptAnt", "3000"},
        {"VNCDebCptPart", "3000"}, {"DotCptPart", "2000"},   {"VNCFinCptPart", "1000"}, {"VNCDebCptPost", "1000"},
        {"DotCptPost", "1000"},    {"VNCFinCptPost", "0"},   {"VOFisc", "4000"},        {"DotFiscAnt", "1500"},
        {"VNCFinFiscAnt", "2500"}, {"DotFiscPart", "2500"},  {"VNCFinFiscPart", "0"},   {"DotFiscPost", "0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dotPartAmount(c.field), C(c.amount)) << c.field;
}

// A composite prints the sum of all its components, the one whose plan
// starts a year after the other's included (its value and its depreciation).
TEST_F(ReportsDMTest, ACompositeSumsAllItsComponentsOneStartingLaterIncluded)
{
    addAsset({.id = 10, .code = U("C"), .type = 1002, .valeurHT = C("6000")});
    addFourYearAsset(11, U("C-1"));
    addAsset(
        {.id = 12, .code = U("C-2"), .acquisition = D(2024, 1, 1), .service = D(2024, 1, 1), .valeurHT = C("2000")});
    setPlans(12, "2000", LinearAccounting, 24, LinearTax, 24);
    addYearOfPlans(12, 2024, "2000", "1000", "2000", "1000");
    addYearOfPlans(12, 2025, "1000", "1000", "1000", "1000");
    for (int component : {11, 12})
        Query::run(db(), U("UPDATE IM_Biens SET Id_TypeRiza = 1003, Id_Parent = 10 WHERE Id_Bien = ?"), {component});

    dm().OpenParams(nullptr);
    dm().ComputeDotPart(10, D(2024, 1, 1), D(2025, 12, 31));
    EXPECT_EQ(dotPartValue("Id_Bien").toInt(), 10);
    EXPECT_EQ(dotPartValue("PremAnnuitDebExCpt").value<DateTime>(), D(2023, 1, 1));
    EXPECT_EQ(dotPartValue("DernAnnuitDebExCpt").value<DateTime>(), D(2026, 12, 31));
    const std::pair<const char *, const char *> cases[] = {
        {"VOCpt", "6000"},         {"VNCDebCptAnt", "6000"}, {"DotCptAnt", "1000"},     {"VNCFinCptAnt", "3000"},
        {"VNCDebCptPart", "5000"}, {"DotCptPart", "4000"},   {"VNCFinCptPart", "1000"}, {"VNCDebCptPost", "1000"},
        {"DotCptPost", "1000"},    {"VNCFinCptPost", "0"},   {"VOFisc", "6000"},        {"DotFiscPart", "4500"},
    };
    for (const auto &[field, amount] : cases)
        EXPECT_EQ(dotPartAmount(field), C(amount)) << field;
}

// An asset with no tax annuity leaves every tax field empty.
TEST_F(ReportsDMTest, NoTaxAnnuityLeavesTheTaxFieldsEmpty)
{
    addFourYearAsset(1, U("A1"), false);
    dm().OpenParams(nullptr);
    dm().ComputeDotPart(1, D(2024, 1, 1), D(2025, 12, 31));
    EXPECT_EQ(dotPartAmount("DotCptPart"), C("2000"));
    const DataSet &p = dm().DotPart();
    for (int i = 0; i < p.fieldCount(); ++i)
        if (p.field(i).fieldName().contains(U("Fisc"))) {
            EXPECT_FALSE(p.valueAt(0, i).isValid()) << p.field(i).fieldName().toStdString();
        }
}

// ---- the sources as the engine walks them ---------------------------------------------

// Each row of the assets that the engine reaches reopens the details on it
// and, for the partial depreciation (class 6), computes that asset's figures
// between the dates of the parameters.
TEST_F(ReportsDMTest, DetailsAndPartialDepreciationFollowEachMasterRow)
{
    addFourYearAsset(1, U("A1"));
    addAsset({.id = 2, .code = U("B1"), .valeurHT = C("2000")});
    setPlans(2, "2000", LinearAccounting, 24, LinearTax, 24);
    addYearOfPlans(2, 2023, "2000", "1000", "2000", "1000");
    addYearOfPlans(2, 2024, "1000", "1000", "1000", "1000");
    addRevaluation(1, 2, D(2024, 6, 30), "100");

    ReportSelection selection;
    selection.DateDeb = D(2024, 1, 1);
    selection.DateFin = D(2024, 12, 31);
    dm().OpenParams(&selection);
    ASSERT_TRUE(open(6, U("SELECT * FROM IMV_ReportBiens ORDER BY Code"), U("SELECT COUNT(*) FROM IMV_ReportBiens")));
    report::DataSourceRegistry sources;
    dm().RegisterSources(sources);
    for (const ReportSourceName &name : reportSourceNames())
        EXPECT_NE(sources.find(QString::fromUtf8(name.userName)), nullptr) << name.userName;

    report::ReportDataSource &assets = *sources.find(U("Divavuzoduduviz"));
    report::ReportDataSource &annuities = *sources.find(U("Détail-Annuités"));
    report::ReportDataSource &revaluations = *sources.find(U("Détail-Revalorisations"));
    report::ReportDataSource &dotPart = *sources.find(U("Détail-Dotations prévisionnelles"));
    struct Seen
    {
        int asset;
        QList<int> annuityAssets;
        int revaluations;
        int dotPartAsset;
        Currency dotCptPart;
    };
    QList<Seen> seen;
    for (assets.first(); !assets.eof(); assets.next()) {
        ASSERT_TRUE(assets.rowChanged);
        assets.rowChanged();
        Seen s{assets.value(U("Id_Bien")).toInt(),
               {},
               0,
               dotPart.value(U("Id_Bien")).toInt(),
               dotPart.value(U("DotCptPart")).value<Currency>()};
        for (annuities.first(); !annuities.eof(); annuities.next())
            s.annuityAssets << annuities.value(U("Id_Bien")).toInt();
        for (revaluations.first(); !revaluations.eof(); revaluations.next())
            ++s.revaluations;
        seen << s;
    }
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].asset, 1);
    EXPECT_EQ(seen[0].annuityAssets, (QList<int>{1, 1, 1, 1}));
    EXPECT_EQ(seen[0].revaluations, 0);
    EXPECT_EQ(seen[0].dotPartAsset, 1);
    EXPECT_EQ(seen[0].dotCptPart, C("1000"));
    EXPECT_EQ(seen[1].asset, 2);
    EXPECT_EQ(seen[1].annuityAssets, (QList<int>{2, 2}));
    EXPECT_EQ(seen[1].revaluations, 1);
    EXPECT_EQ(seen[1].dotPartAsset, 2);
    EXPECT_EQ(seen[1].dotCptPart, C("1000"));

    // A move of the dataset itself is followed the same way.
    dm().mainDataSet(1)->first();
    annuities.first();
    EXPECT_EQ(annuities.value(U("Id_Bien")).toInt(), 1);
    EXPECT_EQ(dotPart.value(U("Id_Bien")).toInt(), 1);
}

// A layout prepared by the engine reads the sources by their names: the
// annuities of each asset under it, its partial depreciation and the
// parameters, on both passes of a report that counts its pages.
TEST_F(ReportsDMTest, ALayoutPreparedByTheEngineReadsTheSourcesByTheirNames)
{
    addFourYearAsset(1, U("A1"));
    addAsset({.id = 2, .code = U("B1"), .valeurHT = C("2000")});
    setPlans(2, "2000", LinearAccounting, 24, LinearTax, 24);
    addYearOfPlans(2, 2023, "2000", "1000", "2000", "1000");
    addYearOfPlans(2, 2024, "1000", "1000", "1000", "1000");
    ReportSelection selection;
    selection.DateDeb = D(2024, 1, 1);
    selection.DateFin = D(2025, 12, 31);
    selection.Utilisateur = U("Dupont");
    dm().OpenParams(&selection);
    ASSERT_TRUE(open(6, U("SELECT * FROM IMV_ReportBiens ORDER BY Code"), U("SELECT COUNT(*) FROM IMV_ReportBiens")));

    report::Report layout;
    report::ReportBuilder b(layout);
    const int master = b.addBand(report::BandKind::MasterData, 5, U("Master"));
    b.bindSource(master, U("Divavuzoduduviz"));
    b.addText(master, {0, 0, 120, 5},
              U("[<Divavuzoduduviz.\"Code\">] [<Détail-Dotations prévisionnelles.\"DotCptPart\">]"))
        .format = U("0");
    const int detail = b.addBand(report::BandKind::DetailData, 5, U("Detail"));
    b.bindSource(detail, U("Détail-Annuités"));
    b.addText(detail, {0, 0, 60, 5}, U("[<Détail-Annuités.\"Id_Bien\">]"));
    const int footer = b.addBand(report::BandKind::PageFooter, 5, U("Footer"));
    b.addText(footer, {0, 0, 60, 5}, U("[<Paramètres.\"Utilisateur\">] [Page]/[TotalPages]"));

    report::DataSourceRegistry sources;
    dm().RegisterSources(sources);
    const ReportEvalExpressions expressions;
    report::ReportPreparer preparer(layout, sources, expressions);
    const report::PreparedReport prepared = preparer.prepare();
    EXPECT_EQ(preparer.passes(), 2);
    EXPECT_EQ(prepared.texts(U("Master")), (QStringList{U("A1 2000"), U("B1 1000")}));
    EXPECT_EQ(prepared.texts(U("Detail")), (QStringList{U("1"), U("1"), U("1"), U("1"), U("2"), U("2")}));
    EXPECT_EQ(prepared.texts(U("Footer")), QStringList{U("Dupont 1/1")});
}

// ---- derogatory depreciation ----------------------------------------------------------------

// The annuities read derogatory depreciation where the entries book it: for
// every asset whose Dérogatoire is set, a rule that forbids it or a ceiling
// notwithstanding (the card refuses the first, the entries book both); a
// capped car's accounting charge above the tax one is an excess to add back
// unless it is booked as a derogatory reversal. The sources say that the
// reversal does not hold the balance taken back at a disposal.
TEST_F(ReportsDMTest, DerogatoryFieldsAsTheEntriesBookThemAndTheCarExcessApart)
{
    struct Asset
    {
        int id;
        bool derogatoire;
        int taxRule;
        int plafond;
        const char *dotCpt;
        const char *dotFisc;
        const char *dot;     // DotDérogatoire
        const char *reprise; // RepriseDérogatoire
        std::optional<int> cause;
        const char *excess;        // Réintégration
        const char *base = "5000"; // BaseFiscale and BaseComptable
    };
    const Asset assets[] = {
        {1, true, DecliningTax, 0, "1000", "1500", "500", "0", 2, nullptr},
        // No provision to take back: the accounting charge above the tax one is added back.
        {2, true, LinearTax, 0, "1000", "800", "0", "0", std::nullopt, "200"},
        {3, false, DecliningTax, 0, "1000", "1500", nullptr, nullptr, std::nullopt, nullptr},
        {4, true, ForbiddingTax, 0, "1000", "1500", "500", "0", 1, nullptr},
        // Nor for a capped car: its charge above the tax one is added back.
        {5, true, LinearTax, 801, "4500", "2745", "0", "0", std::nullopt, "1755"},
        {6, false, LinearTax, 801, "4500", "4500", nullptr, nullptr, std::nullopt, "0"},
        {7, false, LinearTax, 801, "4500", "2745", nullptr, nullptr, std::nullopt, "1755"},
        // A car under a ceiling whose tax life is shorter: its first three months.
        {8, true, LinearTax, 801, "825", "1031.25", "206.25", "0", 1, "0"},
        // A car of 30,000 above the ceiling of 18,300, its tax life shorter (36
        // months against 60): without derogatory depreciation it deducts no
        // more than its charge's share under the ceiling, the rest (6,000 x
        // 11,700 / 30,000) is added back; with it, the derogatory takes the
        // tax charge's excess and nothing is added back.
        {9, false, LinearTax, 801, "6000", "6100", nullptr, nullptr, std::nullopt, "2340", "30000"},
        {10, true, LinearTax, 801, "6000", "6100", "100", "0", 1, "0", "30000"},
    };
    const int count = int(std::size(assets));
    for (const Asset &a : assets) {
        addAsset({.id = a.id, .code = U("D%1").arg(a.id, 2, 10, QChar(u'0')), .plafond = a.plafond});
        setPlans(a.id, a.base, LinearAccounting, 60, a.taxRule, 60);
        Query::run(db(), U("UPDATE IM_Biens SET Dérogatoire = ? WHERE Id_Bien = ?"), {a.derogatoire ? 1 : 0, a.id});
        addYearOfPlans(a.id, 2024, a.base, a.dotCpt, a.base, a.dotFisc);
    }
    dm().OpenParams(nullptr);
    ASSERT_TRUE(
        open(2, U("SELECT * FROM IMV_ReportAnnuités ORDER BY Code"), U("SELECT COUNT(*) FROM IMV_ReportAnnuités")));
    DataSet &annuities = *dm().mainDataSet(2);
    ASSERT_EQ(annuities.recordCount(), count);
    auto amount = [&annuities](int row, const QString &field) -> std::optional<Currency> {
        const QVariant v = annuities.valueAt(row, annuities.fieldByName(field).index());
        return v.isValid() ? std::optional(v.value<Currency>()) : std::nullopt;
    };
    auto expected = [](const char *text) { return text ? std::optional(C(text)) : std::nullopt; };
    for (int row = 0; row < count; ++row) {
        const Asset &a = assets[row];
        SCOPED_TRACE(a.id);
        EXPECT_EQ(amount(row, DerogatoryFieldNames::DotDerogatoire()), expected(a.dot));
        EXPECT_EQ(amount(row, DerogatoryFieldNames::RepriseDerogatoire()), expected(a.reprise));
        EXPECT_EQ(amount(row, DerogatoryFieldNames::Reintegration()), expected(a.excess));
        // One annuity each: the balance is the year's movement.
        EXPECT_EQ(amount(row, DerogatoryFieldNames::SoldeDerogatoire()),
                  a.dot ? std::optional(C(a.dot) - C(a.reprise)) : std::nullopt);
        const QVariant cause =
            annuities.valueAt(row, annuities.fieldByName(DerogatoryFieldNames::CauseDerogatoire()).index());
        EXPECT_EQ(cause.isValid() ? std::optional(cause.toInt()) : std::nullopt, a.cause);
    }

    // The annuities of each asset of a schedule read the same.
    ASSERT_TRUE(open(1, U("SELECT * FROM IMV_ReportBiens ORDER BY Code"), U("SELECT COUNT(*) FROM IMV_ReportBiens")));
    DataSet &biens = *dm().mainDataSet(1);
    for (int row = 0; row < count; ++row) {
        const Asset &a = assets[row];
        SCOPED_TRACE(a.id);
        biens.moveTo(row);
        const DataSet &detail = *dm().dataSet(U("AnnuitesDetail"));
        ASSERT_EQ(detail.recordCount(), 1);
        auto detailAmount = [&detail](const QString &field) -> std::optional<Currency> {
            const QVariant v = detail.valueAt(0, detail.fieldByName(field).index());
            return v.isValid() ? std::optional(v.value<Currency>()) : std::nullopt;
        };
        EXPECT_EQ(detailAmount(DerogatoryFieldNames::DotDerogatoire()), expected(a.dot));
        EXPECT_EQ(detailAmount(DerogatoryFieldNames::Reintegration()), expected(a.excess));
    }

    // Where the fields are read, the sources say what the reversal holds.
    report::DataSourceRegistry sources;
    dm().RegisterSources(sources);
    for (const char *name : {"Dotations", "Détail-Annuités"}) {
        const report::DataSourceRegistry::Entry *entry = sources.entry(U(name));
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_TRUE(entry->description.contains(U("RepriseDérogatoire : la part négative du dérogatoire de l'annuité, "
                                                  "sans le solde repris à la sortie du bien")))
            << entry->description.toStdString();
    }
}

// An asset whose accounting life was shortened below its tax life: the
// years whose accounting charge is the larger take the provision back to zero,
// never below, and add back the rest; the tax charges of the last years
// deduct it again and nothing more is reversed.
TEST_F(ReportsDMTest, AReversalBeyondTheProvisionIsAddedBack)
{
    addAsset({.id = 1, .code = U("R1"), .valeurHT = C("12000")});
    setPlans(1, "12000", LinearAccounting, 36, LinearTax, 60);
    Query::run(db(), U("UPDATE IM_Biens SET Dérogatoire = 1 WHERE Id_Bien = 1"));
    const struct
    {
        int year;
        const char *dotCpt, *dotFisc, *dot, *reprise, *excess, *solde;
    } years[] = {
        {2023, "3000", "3150", "150", "0", nullptr, "150"},  {2024, "4000", "3097.5", "0", "150", "752.5", "0"},
        {2025, "4000", "2013.38", "0", "0", "1986.62", "0"}, {2026, "1000", "1869.56", "0", "0", nullptr, "0"},
        {2027, nullptr, "1869.56", "0", "0", nullptr, "0"},
    };
    for (const auto &y : years)
        addYearOfPlans(1, y.year, "1", y.dotCpt, "1", y.dotFisc);
    dm().OpenParams(nullptr);
    ASSERT_TRUE(
        open(2, U("SELECT * FROM IMV_ReportAnnuités ORDER BY DébutEx"), U("SELECT COUNT(*) FROM IMV_ReportAnnuités")));
    DataSet &annuities = *dm().mainDataSet(2);
    ASSERT_EQ(annuities.recordCount(), int(std::size(years)));
    auto amount = [&annuities](int row, const QString &field) -> std::optional<Currency> {
        const QVariant v = annuities.valueAt(row, annuities.fieldByName(field).index());
        return v.isValid() ? std::optional(v.value<Currency>()) : std::nullopt;
    };
    auto expected = [](const char *text) { return text ? std::optional(C(text)) : std::nullopt; };
    for (int row = 0; row < annuities.recordCount(); ++row) {
        const auto &y = years[row];
        SCOPED_TRACE(y.year);
        EXPECT_EQ(amount(row, DerogatoryFieldNames::DotDerogatoire()), expected(y.dot));
        EXPECT_EQ(amount(row, DerogatoryFieldNames::RepriseDerogatoire()), expected(y.reprise));
        EXPECT_EQ(amount(row, DerogatoryFieldNames::Reintegration()), expected(y.excess));
        EXPECT_EQ(amount(row, DerogatoryFieldNames::SoldeDerogatoire()), expected(y.solde));
    }
}

// ---- the lines of the tax tables ---------------------------------------------------------------

// The rows of the assets in the order of the lines of 2054, every line of the
// form present (an empty row where no asset is), the asset whose account
// matches no line on "Non ventilé".
TEST_F(ReportsDMTest, TheTaxLineSourceOrdersTheAssetsByLineAndKeepsTheUnmatchedOne)
{
    addAsset({.id = 1, .code = U("V1"), .compteRiza = U("2182")});
    addAsset({.id = 2, .code = U("I1"), .compteRiza = U("2135")});
    addAsset({.id = 3, .code = U("X1"), .compteRiza = U("6063")});
    addAsset({.id = 4, .code = U("V2"), .compteRiza = U("21820")});
    dm().OpenParams(nullptr);
    ASSERT_TRUE(open(1, U("SELECT * FROM IMV_ReportBiens ORDER BY Code"), U("SELECT COUNT(*) FROM IMV_ReportBiens")));
    report::DataSourceRegistry sources;
    dm().RegisterSources(sources);
    report::ReportDataSource &lines = *sources.find(U("Lignes 2054"));
    QStringList seen;
    for (lines.first(); !lines.eof(); lines.next()) {
        const QString code = lines.value(U("Code")).toString();
        seen << lines.value(U("LigneCode")).toString() + U(":") + (code.isEmpty() ? U("-") : code);
        EXPECT_EQ(lines.value(U("LigneVide")).toBool(), code.isEmpty());
    }
    const QList<TaxLine> &form = taxLines(TaxForm::Form2054);
    EXPECT_EQ(seen.size(), form.size() + 1); // one line holds two assets
    EXPECT_TRUE(seen.contains(U("CONSTRUCTIONS_INSTALLATIONS:I1")));
    const qsizetype transport = seen.indexOf(U("MATERIEL_TRANSPORT:V1"));
    ASSERT_GE(transport, 0);
    EXPECT_EQ(seen.value(transport + 1), U("MATERIEL_TRANSPORT:V2"));
    EXPECT_EQ(seen.last(), U("NON_VENTILE:X1"));
    EXPECT_EQ(seen.first(), U("FRAIS_ETABLISSEMENT:-"));

    // Rows of annuities go on the line of their asset's account.
    addYearOfPlans(1, 2024, "1000", "200", "1000", "200");
    addYearOfPlans(3, 2024, "1000", "200", "1000", "200");
    ASSERT_TRUE(
        open(2, U("SELECT * FROM IMV_ReportAnnuités ORDER BY Code"), U("SELECT COUNT(*) FROM IMV_ReportAnnuités")));
    report::ReportDataSource &depreciation = *sources.find(U("Lignes 2055"));
    QStringList lined;
    for (depreciation.first(); !depreciation.eof(); depreciation.next())
        if (!depreciation.value(U("LigneVide")).toBool())
            lined << depreciation.value(U("LigneCode")).toString() + U(":") + depreciation.value(U("Code")).toString();
    EXPECT_EQ(lined, (QStringList{U("MATERIEL_TRANSPORT:V1"), U("NON_VENTILE:X1")}));
}

} // namespace
} // namespace rz::test
