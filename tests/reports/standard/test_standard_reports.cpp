// The standard reports delivered with a folder, prepared on a small folder
// whose assets are written through the asset module (both engines): each
// delivered layout prepares; the 2054 and 2055 give the totals worked by hand
// below, line by line, and the form's checks hold on every line; the
// depreciation an asset was brought in with is counted wherever depreciation
// is added up; each derogatory asset lands in its cause's column while the
// capped car gives an excess to add back and no derogatory amount; an asset
// whose account matches no line is printed once on "Non ventilé"; the
// disposals show their gains. And the figures agree: each year's 2055 and
// OHADA 3C start where the year before ended (across a register taken over
// too), cadre B is the derogatory entries, a disposal's net book value is the
// one behind its gain.
//
// The sources the layouts name (the report data's 13 names) are registered
// here over the stored queries of their classes, as the report data opens them.
#include "StandardReportsTestSupport.h"

#include "assets/batch/ClosExercDM.h"
#include "platform/core/Exception.h"
#include "platform/report/PreparedReportFile.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportRenderer.h"
#include "tests/support/HeadlessRun.h"
#include "tests/support/ThrowsWithMessage.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

namespace rz::test {
namespace {

// ---- the folder ----------------------------------------------------------------------
// Calendar years 2019 to 2027, 2019 and 2020 closed, the reports printed for
// 2024. Linear plans from 1 January unless said: an annuity is the value
// divided by the life in years.
//
//  code      account line 2054                   value   plans (lives in months)
//  FRAIS     201100   10 Frais d'établissement     5 000   linear 60
//  LOGICIEL  205000   20 Autres incorporelles      3 000   linear 36
//  TERRAIN   211000   30 Terrains                 50 000   none; revalued by 5 000 on 30/06/2024
//  BATIMENT  213100   40 Sur sol propre          100 000   linear 240
//  AUTRUI    214000   50 Sur sol d'autrui         20 000   linear 120
//  AGENCT    213500   60 Installations constr.    15 000   linear 120
//  DEGRESSIF 215000   70 Installations techn.     12 000   from 01/04/2023, linear 60, tax declining 60, derogatory
//  DUREE     218100   80 Installations diverses    9 000   linear 60, tax linear 36, derogatory
//  VOITURE   218200   90 Matériel de transport    30 000   linear 60, tax capped at 18 300 (rule 6, which forbids
//                                                          the derogatory)
//  EXCEPT    218300  100 Bureau, informatique      6 000   from 01/01/2024, linear 60, tax linear 12 entered by
//                                                          hand (an exceptional depreciation), derogatory
//  CEDE      218800  110 Emballages et divers      9 000   from 2021, linear 60, tax linear 36, derogatory;
//                                                          sold 12 000 on 30/06/2024
//  ENCOURS   231000  120 En cours                  7 000   none, acquired 01/05/2024
//  AVANCE    238000  130 Avances et acomptes       2 500   none, 01/06/2023
//  PARTICIP  261000  150 Autres participations    40 000   none
//  TITRES    271000  160 Autres titres             8 000   none
//  PRET      274000  170 Prêts                     6 000   none
//  CONCESS   229100  999 Non ventilé               4 000   linear 60
//  REPRIS    215400   70 Installations techn.     10 000   from 2019, linear 120, brought in with 2 000
//                                                          depreciated on both plans (2019 and 2020)
//
// The assets bought in 2019 came into the folder after 2020 was closed,
// with what those years depreciated and no annuity there.
//  AMORTI    218400  100 Bureau, informatique      3 000   from 2019, linear 24, brought in wholly
//                                                          depreciated: no annuity left
//  REPRISCEDE 229200 999 Non ventilé              8 000   from 2019, linear 80, tax linear 40, derogatory,
//                                                          brought in (below); sold 5 000 on 30/06/2024
//  BERLINE   218210   90 Matériel de transport    16 500   from 01/10/2024, a car under a ceiling (category
//                                                          801) below it, linear 60, tax linear 48, derogatory
//  RACCOURCI 218310  100 Bureau, informatique     12 000   from 01/01/2025, linear 36, tax declining 60,
//                                                          derogatory; sold 9 000 on 30/06/2027
//
// REPRISCEDE was brought in with 2 400 of accounting and 4 800 of tax
// depreciation (two years of 1 200 and 2 400): a derogatory balance of 2 400
// behind its annuities. Its plans go on from there: 1 200 a year to 2023 in
// the accounts, 2 400 in 2021 and 800 in 2022 for tax; sold in 2024 (no
// annuity that year), it takes back 2 400 + 1 200 - 400 - 1 200 = 2 000.
//
// RACCOURCI's accounting life is shorter than its tax life: 4 000 a year in
// the accounts, 4 200 then 2 730 for tax (35 % of what is left). 2025 builds
// a provision of 200; 2026's accounting charge exceeds the tax charge by
// 1 270, of which the provision takes back 200 and 1 070 is added back. Sold
// in 2027 (no annuity that year), it has no provision left to take back.
class StandardReportsTest : public StandardReportsFixture
{
protected:
    void SetUp() override
    {
        StandardReportsFixture::SetUp();
        if (HasFatalFailure())
            return;
        // An income-tax folder: the gain of a depreciable asset held two years
        // or more is short-term up to the depreciation, long-term above.
        Query::run(db(), U("UPDATE IM_Params SET Id_Imposition = 901"));
        addYears(2019, 9, 2);
        const struct
        {
            const char *code, *account;
            DateTime acquisition;
            const char *value;
            int accountingLife, taxRule, taxLife;
            bool derogatory;
            int plafond;
            const char *carriedCpt = nullptr, *carriedFisc = nullptr; ///< brought in with, 2019 and 2020
            const char *salePrice = nullptr;                          ///< sold on 30/06 of soldIn
            int soldIn = 2024;
        } assets[] = {
            {"FRAIS", "201100", D(2023, 1, 1), "5000", 60, LinearTax, 60, false, 0},
            {"LOGICIEL", "205000", D(2023, 1, 1), "3000", 36, LinearTax, 36, false, 0},
            {"TERRAIN", "211000", D(2023, 1, 1), "50000", 0, 0, 0, false, 0},
            {"BATIMENT", "213100", D(2023, 1, 1), "100000", 240, LinearTax, 240, false, 0},
            {"AUTRUI", "214000", D(2023, 1, 1), "20000", 120, LinearTax, 120, false, 0},
            {"AGENCT", "213500", D(2023, 1, 1), "15000", 120, LinearTax, 120, false, 0},
            {"DEGRESSIF", "215000", D(2023, 4, 1), "12000", 60, DecliningTax, 60, true, 0},
            {"DUREE", "218100", D(2023, 1, 1), "9000", 60, LinearTax, 36, true, 0},
            {"VOITURE", "218200", D(2023, 1, 1), "30000", 60, CappedCarTax, 60, false, 801},
            {"EXCEPT", "218300", D(2024, 1, 1), "6000", 60, LinearTax, 12, true, 0},
            {"CEDE", "218800", D(2021, 1, 1), "9000", 60, LinearTax, 36, true, 0, nullptr, nullptr, "12000"},
            {"ENCOURS", "231000", D(2024, 5, 1), "7000", 0, 0, 0, false, 0},
            {"AVANCE", "238000", D(2023, 6, 1), "2500", 0, 0, 0, false, 0},
            {"PARTICIP", "261000", D(2023, 1, 1), "40000", 0, 0, 0, false, 0},
            {"TITRES", "271000", D(2023, 1, 1), "8000", 0, 0, 0, false, 0},
            {"PRET", "274000", D(2023, 1, 1), "6000", 0, 0, 0, false, 0},
            {"CONCESS", "229100", D(2023, 1, 1), "4000", 60, LinearTax, 60, false, 0},
            {"REPRIS", "215400", D(2019, 1, 1), "10000", 120, LinearTax, 120, false, 0, "2000", "2000"},
            {"AMORTI", "218400", D(2019, 1, 1), "3000", 24, LinearTax, 24, false, 0, "3000", "3000"},
            {"REPRISCEDE", "229200", D(2019, 1, 1), "8000", 80, LinearTax, 40, true, 0, "2400", "4800", "5000"},
            {"BERLINE", "218210", D(2024, 10, 1), "16500", 60, LinearTax, 48, true, 801},
            {"RACCOURCI", "218310", D(2025, 1, 1), "12000", 36, DecliningTax, 60, true, 0, nullptr, nullptr, "9000",
             2027},
        };
        int id = 0;
        for (const auto &a : assets) {
            ++id;
            addAsset({.id = id,
                      .code = U(a.code),
                      .acquisition = a.acquisition,
                      .service = a.acquisition,
                      .valeurHT = C(a.value),
                      .plafond = a.plafond,
                      .compteRiza = U(a.account)});
            if (a.accountingLife > 0)
                setPlans(id, a.value, LinearAccounting, a.accountingLife, a.taxRule, a.taxLife);
            if (a.derogatory)
                Query::run(db(), U("UPDATE IM_Biens SET Dérogatoire = 1 WHERE Id_Bien = ?"), {id});
            if (a.carriedCpt)
                Query::run(db(),
                           U("UPDATE IM_Biens SET ExClosStockDotCpt = ?, ExClosStockDotFisc = ? WHERE Id_Bien = ?"),
                           {QVariant::fromValue(C(a.carriedCpt)), QVariant::fromValue(C(a.carriedFisc)), id});
            if (a.salePrice)
                setDisposal(id, SaleDisposal, D(a.soldIn, 6, 30), a.salePrice);
            if (a.accountingLife > 0)
                rebuild(id);
        }
        addRevaluation(1, 3, D(2024, 6, 30), "5000");
        // The exceptional depreciation: the tax annuity entered by hand.
        Query::run(db(), U("UPDATE IM_Annuités SET SaisieDFForcée = 1 WHERE Id_Bien = 10"));
    }
};

// ---- the 2054 ----------------------------------------------------------------------

TEST_F(StandardReportsTest, The2054GivesTheHandTotalsOfEachLineAndItsChecksHold)
{
    const PreparedReport prepared = prepareDelivered(U("2054 - Immobilisations"), 2024);
    const QStringList columns{U("Deb"), U("Reev"), U("Acq"), U("Vir"), U("Cess"), U("Fin"), U("Orig")};
    const TableRows lines = tableRows(prepared, U("Total_Ligne_Tableau"), U("Ligne"), U("L_"), columns);
    // Each line: start, revaluation, acquisitions, transfers, disposals, end, original value.
    const std::map<QString, std::vector<const char *>> expected{
        {U("Frais d'établissement et de développement - TOTAL I"), {"5000", "0", "0", "0", "0", "5000", "0"}},
        {U("Autres postes d'immobilisations incorporelles - TOTAL II"), {"3000", "0", "0", "0", "0", "3000", "0"}},
        {U("Terrains"), {"50000", "5000", "0", "0", "0", "55000", "50000"}},
        {U("Constructions - Sur sol propre"), {"100000", "0", "0", "0", "0", "100000", "0"}},
        {U("Constructions - Sur sol d'autrui"), {"20000", "0", "0", "0", "0", "20000", "0"}},
        {U("Constructions - Installations générales, agencements et aménagements des constructions"),
         {"15000", "0", "0", "0", "0", "15000", "0"}},
        {U("Installations techniques, matériel et outillage industriels"), {"22000", "0", "0", "0", "0", "22000", "0"}},
        {U("Autres immobilisations corporelles - Installations générales, agencements, aménagements divers"),
         {"9000", "0", "0", "0", "0", "9000", "0"}},
        {U("Autres immobilisations corporelles - Matériel de transport"),
         {"30000", "0", "16500", "0", "0", "46500", "0"}},
        {U("Autres immobilisations corporelles - Matériel de bureau et informatique, mobilier"),
         {"3000", "0", "6000", "0", "0", "9000", "0"}},
        {U("Autres immobilisations corporelles - Emballages récupérables et divers"),
         {"9000", "0", "0", "0", "9000", "0", "0"}},
        {U("Immobilisations corporelles en cours"), {"0", "0", "7000", "0", "0", "7000", "0"}},
        {U("Avances et acomptes"), {"2500", "0", "0", "0", "0", "2500", "0"}},
        {U("Participations évaluées par mise en équivalence"), {"0", "0", "0", "0", "0", "0", "0"}},
        {U("Autres participations"), {"40000", "0", "0", "0", "0", "40000", "0"}},
        {U("Autres titres immobilisés"), {"8000", "0", "0", "0", "0", "8000", "0"}},
        {U("Prêts et autres immobilisations financières"), {"6000", "0", "0", "0", "0", "6000", "0"}},
        {U("Non ventilé"), {"12000", "0", "0", "0", "8000", "4000", "0"}},
    };
    expectRows(lines, expected, columns);
    for (const auto &[line, amounts] : lines) {
        EXPECT_EQ(amounts.at(U("Fin")), amounts.at(U("Deb")) + amounts.at(U("Reev")) + amounts.at(U("Acq")) -
                                            amounts.at(U("Vir")) - amounts.at(U("Cess")))
            << line.toStdString();
    }
    const TableRows blocks = tableRows(prepared, U("Total_Bloc_Tableau"), U("Bloc_Total"), U("B_"), columns);
    expectRows(blocks,
               {{U("TOTAL III"), {"260500", "5000", "29500", "0", "9000", "286000", "50000"}},
                {U("TOTAL IV"), {"54000", "0", "0", "0", "0", "54000", "0"}}},
               columns);
    const TableRows total = tableRows(prepared, U("Total_General_Tableau"), U("General"), U("G_"), columns);
    ASSERT_EQ(total.size(), 1u);
    expectAmounts(total.begin()->second, {"334500", "5000", "29500", "0", "17000", "352000", "50000"}, columns);
    // The unmatched assets are printed with their codes on "Non ventilé", the box codes beside the amounts.
    EXPECT_EQ(itemTexts(prepared, U("Detail_Tableau"), U("NV_Code")), (QStringList{U("CONCESS"), U("REPRISCEDE")}));
    EXPECT_TRUE(itemTexts(prepared, U("Total_Ligne_Tableau"), U("L_Case_Deb")).contains(U("KG")));
}

// ---- the 2055 ----------------------------------------------------------------------

TEST_F(StandardReportsTest, The2055GivesTheHandTotalsAndEachDerogatoryAssetInItsCausesColumn)
{
    const PreparedReport prepared = prepareDelivered(U("2055 - Amortissements"), 2024);
    const QStringList a = cadreAColumns();
    const TableRows lines = tableRows(prepared, U("Total_Ligne_CadreA"), U("Ligne"), U("L_"), a);
    // The assets brought in start from what they were brought in with:
    // REPRIS from 2 000 (2019 and 2020) and three years of 1 000, AMORTI
    // from its whole value, REPRISCEDE from 2 400 and three years of 1 200.
    const std::map<QString, std::vector<const char *>> expected{
        {U("Frais d'établissement et de développement - TOTAL I"), {"1000", "1000", "0", "2000"}},
        {U("Autres postes d'immobilisations incorporelles - TOTAL II"), {"1000", "1000", "0", "2000"}},
        {U("Terrains"), {"0", "0", "0", "0"}},
        {U("Constructions - Sur sol propre"), {"5000", "5000", "0", "10000"}},
        {U("Constructions - Sur sol d'autrui"), {"2000", "2000", "0", "4000"}},
        {U("Constructions - Installations générales, agencements et aménagements des constructions"),
         {"1500", "1500", "0", "3000"}},
        {U("Installations techniques, matériel et outillage industriels"), {"6800", "3400", "0", "10200"}},
        {U("Autres immobilisations corporelles - Installations générales, agencements, aménagements divers"),
         {"1800", "1800", "0", "3600"}},
        {U("Autres immobilisations corporelles - Matériel de transport"), {"6000", "6825", "0", "12825"}},
        {U("Autres immobilisations corporelles - Matériel de bureau et informatique, mobilier"),
         {"3000", "1200", "0", "4200"}},
        {U("Autres immobilisations corporelles - Emballages récupérables et divers"), {"5400", "0", "5400", "0"}},
        {U("Non ventilé"), {"6800", "800", "6000", "1600"}},
    };
    expectRows(lines, expected, a);
    for (const auto &[line, amounts] : lines) {
        EXPECT_EQ(amounts.at(U("Fin")), amounts.at(U("Deb")) + amounts.at(U("Dot")) - amounts.at(U("Dim")))
            << line.toStdString();
    }
    expectRows(tableRows(prepared, U("Total_Bloc_CadreA"), U("Bloc_Total"), U("B_"), a),
               {{U("TOTAL III"), {"31500", "21725", "5400", "47825"}}}, a);
    const TableRows totalA = tableRows(prepared, U("Total_General_CadreA"), U("General"), U("G_"), a);
    ASSERT_EQ(totalA.size(), 1u);
    expectAmounts(totalA.begin()->second, {"40300", "24525", "11400", "53425"}, a);
    // The OHADA note 3C adds up the same depreciation.
    const TableRows total3C =
        tableRows(prepareDelivered(U("Note 3C - Amortissements"), 2024), U("Total_General_Note3C"), U("General"),
                  U("G_"), {U("A"), U("B"), U("C"), U("D")});
    ASSERT_EQ(total3C.size(), 1u);
    expectAmounts(total3C.begin()->second, {"40300", "24525", "11400", "53425"}, {U("A"), U("B"), U("C"), U("D")});
    // "Non ventilé" prints each of its assets once, with its four amounts.
    expectRows(tableRows(prepared, U("NonVentile_CadreA"), U("NV_Code"), U("NV_"), a),
               {{U("CONCESS"), {"800", "800", "0", "1600"}}, {U("REPRISCEDE"), {"6000", "0", "6000", "0"}}}, a);

    // Cadre B: declining balance, a shorter tax life (the car under a
    // ceiling too: 1 031,25 deductible for 825 charged from October), an
    // exceptional tax annuity entered by hand; each disposal takes back the
    // whole balance in the column of its cause (CEDE 1 200 a year for three
    // years, REPRISCEDE what it was brought in with as well). The capped car
    // whose rule forbids the derogatory is not there.
    const QStringList b = cadreBColumns();
    const TableRows derogatory = tableRows(prepared, U("Total_Ligne_CadreB"), U("Ligne"), U("L_"), b);
    expectRows(derogatory,
               {{U("Installations techniques, matériel et outillage industriels"),
                 {"0", "697.5", "0", "0", "0", "0", "697.5"}},
                {U("Autres immobilisations corporelles - Installations générales, agencements, aménagements divers"),
                 {"1200", "0", "0", "0", "0", "0", "1200"}},
                {U("Autres immobilisations corporelles - Matériel de bureau et informatique, mobilier"),
                 {"0", "0", "4800", "0", "0", "0", "4800"}},
                {U("Autres immobilisations corporelles - Emballages récupérables et divers"),
                 {"0", "0", "0", "3600", "0", "0", "-3600"}},
                {U("Autres immobilisations corporelles - Matériel de transport"),
                 {"206.25", "0", "0", "0", "0", "0", "206.25"}},
                {U("Non ventilé"), {"0", "0", "0", "2000", "0", "0", "-2000"}}},
               b, /*onlyListed=*/true);
    const TableRows totalB = tableRows(prepared, U("Total_General_CadreB"), U("General"), U("G_"), b);
    ASSERT_EQ(totalB.size(), 1u);
    expectAmounts(totalB.begin()->second, {"1406.25", "697.5", "4800", "5600", "0", "0", "1303.75"}, b);
    EXPECT_EQ(itemTexts(prepared, U("Total_General_CadreB"), U("NV_Dotations")), QStringList{U("6 903,75")});
    EXPECT_EQ(itemTexts(prepared, U("Total_General_CadreB"), U("NV_Reprises")), QStringList{U("5 600,00")});
    expectRows(tableRows(prepared, U("NonVentile_CadreB"), U("NV_Code"), U("NV_"), b),
               {{U("REPRISCEDE"), {"0", "0", "0", "2000", "0", "0", "-2000"}}}, b);

    // The capped car: 6 000 charged, 3 660 deductible (18 300 over five
    // years). BERLINE, whose derogatory the entries book, has nothing to add back.
    EXPECT_EQ(itemTexts(prepared, U("Reintegration"), U("R_Code")), QStringList{U("VOITURE")});
    EXPECT_EQ(itemTexts(prepared, U("Reintegration"), U("R_Exc")), QStringList{U("2 340,00")});
    EXPECT_EQ(itemTexts(prepared, U("Total_Reintegrations"), U("Reint_Total")), QStringList{U("2 340,00")});
}

// A prepared 2055 saved to a file and opened again is the same pages, item by
// item, and exports to a PDF of the same text; a file cut short or of another
// kind is refused with a message naming it.
TEST_F(StandardReportsTest, APrepared2055SavedAndOpenedAgainGivesTheSamePagesAndPdf)
{
    const PreparedReport prepared = prepareDelivered(U("2055 - Amortissements"), 2024);
    QTemporaryDir dir;
    const QString path = dir.filePath(U("2055.rzp"));
    report::savePreparedReportFile(path, prepared);
    const PreparedReport opened = report::loadPreparedReportFile(path);
    EXPECT_EQ(opened.name, prepared.name);
    ASSERT_EQ(opened.pages.size(), prepared.pages.size());
    for (qsizetype p = 0; p < prepared.pages.size(); ++p) {
        ASSERT_EQ(opened.pages[p].items.size(), prepared.pages[p].items.size()) << "page " << p + 1;
        for (qsizetype i = 0; i < prepared.pages[p].items.size(); ++i) {
            EXPECT_TRUE(opened.pages[p].items[i] == prepared.pages[p].items[i])
                << "page " << p + 1 << ", " << prepared.pages[p].items[i].name.toStdString();
        }
    }
    EXPECT_TRUE(opened == prepared);
    EXPECT_EQ(itemTexts(opened, U("Total_General_CadreA"), U("G_Fin")), QStringList{U("53 425,00")});

    // A cut file, and a file of another kind under the same extension.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    const QString pdf = dir.filePath(U("prepare.pdf"));
    report::exportPdf(prepared, pdf);
    QFile pdfFile(pdf);
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    const struct
    {
        QString file;
        QByteArray bytes;
        QString message;
    } refused[] = {
        {U("coupe.rzp"), bytes.left(bytes.size() * 2 / 3),
         U("est endommagé ou incomplet : il ne peut pas être ouvert.")},
        {U("autre.rzp"), pdfFile.readAll(), U("n'est pas un état préparé : il ne peut pas être ouvert.")},
    };
    for (const auto &c : refused) {
        const QString refusedPath = dir.filePath(c.file);
        QFile out(refusedPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        EXPECT_TRUE(test::throwsWithMessage<Exception>([&] { report::loadPreparedReportFile(refusedPath); },
                                                       U("Le fichier « %1 » %2").arg(refusedPath, c.message)));
    }

    const QString pdftotext = QStandardPaths::findExecutable(U("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext is missing: the PDFs' texts are not read back";
    const QString openedPdf = dir.filePath(U("ouvert.pdf"));
    report::exportPdf(opened, openedPdf);
    const auto pdfText = [&pdftotext](const QString &pdfPath) {
        QProcess process;
        process.start(pdftotext, {U("-layout"), pdfPath, U("-")});
        EXPECT_TRUE(process.waitForFinished(60000));
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(U("53 425,00"))) << text.toStdString();
    EXPECT_EQ(pdfText(openedPdf), text);
}

// Every line of a year's 2055 (cadre A) and OHADA note 3C starts from where
// the year before ended: the depreciation on the balance sheet.
TEST_F(StandardReportsTest, EachYearsDepreciationStartsWhereTheYearBeforeEnded)
{
    expectEachYearStartsWhereTheYearBeforeEnded(2019, 2027);
}

// What an asset was brought in with is read by every table from one view of
// the folder, which counts it as the plan engine does: while the closed
// years hold none of the plan's annuities (the stored amounts), and once
// they hold its first ones (2021 closed: the base less that annuity's
// opening book value, the same amounts here). An asset acquired on the
// last day of the last closed year was brought in with its one day.
TEST_F(StandardReportsTest, TheViewOfTheDepreciationBroughtInCountsItAsThePlanEngine)
{
    const int lastDay = 100;
    addAsset({.id = lastDay,
              .code = U("DERNIERJOUR"),
              .acquisition = D(2020, 12, 31),
              .service = D(2020, 12, 31),
              .valeurHT = C("3600"),
              .compteRiza = U("218400")});
    setPlans(lastDay, "3600", LinearAccounting, 36, LinearTax, 36);
    Query::run(db(), U("UPDATE IM_Biens SET ExClosStockDotCpt = 3.33, ExClosStockDotFisc = 3.33 WHERE Id_Bien = ?"),
               {lastDay});
    rebuild(lastDay);
    const auto expectBroughtIn = [](const std::map<QString, std::pair<Currency, Currency>> &viewed) {
        const std::map<QString, std::pair<const char *, const char *>> expected{{U("REPRIS"), {"2000", "2000"}},
                                                                                {U("AMORTI"), {"3000", "3000"}},
                                                                                {U("REPRISCEDE"), {"2400", "4800"}},
                                                                                {U("DERNIERJOUR"), {"3.33", "3.33"}}};
        for (const auto &[code, amounts] : viewed) {
            SCOPED_TRACE(code.toStdString());
            const auto found = expected.find(code);
            EXPECT_EQ(amounts.first, found == expected.end() ? Currency() : C(found->second.first));
            EXPECT_EQ(amounts.second, found == expected.end() ? Currency() : C(found->second.second));
        }
    };
    expectBroughtIn(expectTheViewCarriesWhatTheEngineCarries());
    closeYear(2021);
    expectBroughtIn(expectTheViewCarriesWhatTheEngineCarries());
}

// The annuities' derogatory movement starts from the provision an asset was
// brought in with, as the plan and its entries count it: REPRISCEDE's 2 400
// takes the 400 and the 1 200 its later years give back whole.
TEST_F(StandardReportsTest, TheDerogatoryProvisionStartsFromWhatTheAssetWasBroughtInWith)
{
    Query q(db(), U("SELECT A.AmortDérogatoire, A.SoldeAmortDérogatoire FROM IMV_Annuités A "
                    "JOIN IM_Biens B ON B.Id_Bien = A.Id_Bien WHERE B.Code = 'REPRISCEDE' ORDER BY A.DébutEx"));
    q.exec();
    std::vector<std::pair<Currency, Currency>> rows;
    while (q.next())
        rows.emplace_back(q.currency(0), q.currency(1));
    const std::vector<std::pair<Currency, Currency>> expected{{C("1200"), C("3600")},
                                                              {C("-400"), C("3200")},
                                                              {C("-1200"), C("2000")}};
    EXPECT_EQ(rows, expected);
}

// Cadre B is what the entries book to the derogatory accounts of the
// folder's parameters, line by line, every year: charges debited to the
// derogatory charge account, reversals credited to the reversal account, the
// net movement on the derogatory depreciation account.
TEST_F(StandardReportsTest, CadreBIsTheDerogatoryEntriesOfEachYear)
{
    for (int year = 2019; year <= 2027; ++year)
        expectCadreBAsTheEntries(year);
}

// The provision never falls below zero: RACCOURCI's 2026 takes back the 200
// its 2025 built, the 1 070 its accounting charge exceeds beyond it is added
// back (beside the capped car's 2 340), and its sale in 2027 takes back
// nothing. The column of its cause (declining balance) shows each movement.
TEST_F(StandardReportsTest, TheDerogatoryProvisionTakenBackIsNeverMoreThanItHolds)
{
    const QStringList b = cadreBColumns();
    const auto raccourci = [this, &b](int year) {
        const PreparedReport prepared = prepareDelivered(U("2055 - Amortissements"), year);
        const TableRows lines = tableRows(prepared, U("Total_Ligne_CadreB"), U("Ligne"), U("L_"), b);
        const auto found =
            lines.find(U("Autres immobilisations corporelles - Matériel de bureau et informatique, mobilier"));
        return found == lines.end() ? std::map<QString, Currency>{} : found->second;
    };
    // EXCEPT, on the same line, takes back 1 200 a year of its exceptional
    // depreciation (cause 3).
    expectAmounts(raccourci(2025), {"0", "200", "0", "0", "0", "1200", "-1000"}, b);
    expectAmounts(raccourci(2026), {"0", "0", "0", "0", "200", "1200", "-1400"}, b);
    expectAmounts(raccourci(2027), {"0", "0", "0", "0", "0", "1200", "-1200"}, b);

    const PreparedReport year2026 = prepareDelivered(U("2055 - Amortissements"), 2026);
    EXPECT_EQ(itemTexts(year2026, U("Reintegration"), U("R_Code")), (QStringList{U("RACCOURCI"), U("VOITURE")}));
    EXPECT_EQ(itemTexts(year2026, U("Reintegration"), U("R_Exc")), (QStringList{U("1 070,00"), U("2 340,00")}));
    EXPECT_EQ(itemTexts(year2026, U("Total_Reintegrations"), U("Reint_Total")), QStringList{U("3 410,00")});

    const QStringList columns{U("Prix"), U("Brut"), U("Amort"), U("VNC"), U("Derog")};
    expectRows(
        tableRows(prepareDelivered(U("Cessions de l'exercice"), 2027), U("Cession"), U("Code"), U("L_"), columns),
        {{U("RACCOURCI"), {"9000", "12000", "8000", "4000", "0"}}}, columns);
}

// ---- the disposals ---------------------------------------------------------------------

TEST_F(StandardReportsTest, TheDisposalsShowTheGainsAndTheDerogatoryBalanceTakenBackApart)
{
    const PreparedReport prepared = prepareDelivered(U("Cessions de l'exercice"), 2024);
    EXPECT_EQ(itemTexts(prepared, U("Cession"), U("Code")), (QStringList{U("CEDE"), U("REPRISCEDE")}));
    // CEDE: 9 000 less 5 400 of depreciation (1 800 a year from 2021 to 2023;
    // the asset is written without "Dotation complémentaire", so the year of
    // the sale has no annuity) sold 12 000: a gain of 8 400, short-term up to
    // the depreciation, the rest long-term; the derogatory balance (1 200 a
    // year) shown apart. REPRISCEDE: 8 000 less the 2 400 it was brought in
    // with and 3 600 since, sold 5 000: a gain of 3 000, short-term; the
    // balance taken back counts what it was brought in with (2 400).
    const QStringList columns{U("Prix"), U("Brut"), U("Amort"), U("VNC"), U("CT"), U("LT"), U("Derog")};
    const TableRows rows = tableRows(prepared, U("Cession"), U("Code"), U("L_"), columns);
    expectRows(rows,
               {{U("CEDE"), {"12000", "9000", "5400", "3600", "5400", "3000", "3600"}},
                {U("REPRISCEDE"), {"5000", "8000", "6000", "2000", "3000", "0", "2000"}}},
               columns);
    // Each net book value is the one behind the gain the program computed
    // (neither asset has a revaluation or a provision): the price, less the
    // VAT given back, less the short- and long-term gain.
    for (const auto &[code, amounts] : rows) {
        SCOPED_TRACE(code.toStdString());
        const Currency vatBack =
            Query::scalar(db(), U("SELECT COALESCE(TVAReversée, 0) FROM IM_Biens WHERE Code = ?"), {code})
                .value<Currency>();
        EXPECT_EQ(amounts.at(U("VNC")), amounts.at(U("Prix")) - vatBack - amounts.at(U("CT")) - amounts.at(U("LT")));
    }

    // The OHADA note gives the same depreciation, net value and gain.
    const PreparedReport note = prepareDelivered(U("Note 3D - Plus et moins-values"), 2024);
    const QStringList noteColumns{U("A"), U("B"), U("C"), U("D"), U("E")};
    expectRows(tableRows(note, U("Total_Bien"), U("Code"), U("L_"), noteColumns),
               {{U("CEDE"), {"9000", "5400", "3600", "12000", "8400"}},
                {U("REPRISCEDE"), {"8000", "6000", "2000", "5000", "3000"}}},
               noteColumns);
}

// ---- the line of an account -----------------------------------------------------------

// The folder's view of the lines (what the layouts' queries join) and the
// report data's tax lines put every account on the same line of each table.
TEST_F(StandardReportsTest, TheViewOfTheLinesAgreesWithTheReportDatasTaxLines)
{
    Query::run(db(), U("DELETE FROM IM_Revalorisations"));
    Query::run(db(), U("DELETE FROM IM_Annuités"));
    Query::run(db(), U("DELETE FROM IM_Ecritures"));
    Query::run(db(), U("DELETE FROM IM_Biens"));
    const QStringList accounts{U("201"),   U("2031"), U("205"),  U("2061"),  U("2081"), U("232"),  U("2371"), U("211"),
                               U("2121"),  U("2131"), U("2135"), U("21351"), U("214"),  U("2145"), U("2154"), U("2181"),
                               U("21821"), U("2183"), U("2184"), U("2185"),  U("2188"), U("2189"), U("218"),  U("231"),
                               U("238"),   U("2611"), U("266"),  U("267"),   U("268"),  U("271"),  U("2772"), U("274"),
                               U("2755"),  U("276"),  U("278"),  U("279"),   U("2791"), U("2291"), U("22"),   U("2281"),
                               U("2288"),  U("2315"), U("2325"), U("2396"),  U("234"),  U("241"),  U("245"),  U("2495"),
                               U("251"),   U("252"),  U("212"),  U("215"),   U("217"),  U("219"),  U("6061"), U("")};
    for (qsizetype i = 0; i < accounts.size(); ++i)
        addAsset({.id = int(i) + 1, .code = U("C%1").arg(i), .compteRiza = accounts[i]});
    // The view numbers the lines 10, 20, ... in the form's order, 999 "Non ventilé".
    const auto expected = [](TaxForm form, const QString &account, int step) {
        const TaxLine &line = taxLineOf(form, account);
        return line.code == U("NON_VENTILE") ? 999 : line.order * step;
    };
    Query q(db(), U("SELECT CompteRiza, Ordre2054, Ordre2055A, Ordre2055B, OrdreOHADA FROM IMV_ReportBiensLignes"));
    q.exec();
    int seen = 0;
    while (q.next()) {
        ++seen;
        const QString account = q.value(0).toString();
        SCOPED_TRACE(account.toStdString());
        EXPECT_EQ(q.value(1).toInt(), expected(TaxForm::Form2054, account, 10));
        EXPECT_EQ(q.value(4).toInt(), expected(TaxForm::Ohada, account, 10));
        const TaxLine &line2055 = taxLineOf(TaxForm::Form2055, account);
        const int cadreA = line2055.code == U("NON_VENTILE") || line2055.order > 11 ? 999 : line2055.order * 10;
        EXPECT_EQ(q.value(2).toInt(), cadreA);
        const int cadreB = line2055.code == U("FRAIS_TITRES_PARTICIPATIONS") ? 140 : cadreA;
        EXPECT_EQ(q.value(3).toInt(), cadreB);
    }
    EXPECT_EQ(seen, accounts.size());
}

// ---- every delivered layout ------------------------------------------------------------

TEST_F(StandardReportsTest, EachDeliveredLayoutPreparesAndUsesTheDefaultSheetsStyles)
{
    const QList<DeliveredLayout> layouts = deliveredLayouts();
    ASSERT_GE(layouts.size(), 15);
    const report::StyleSheet sheet = defaultSheet();
    for (const DeliveredLayout &layout : layouts) {
        SCOPED_TRACE(layout.description.toStdString());
        EXPECT_LE(layout.id, 65536);
        EXPECT_EQ(layout.standard, layout.id);
        EXPECT_EQ(layout.version, U("6.2"));
        // Every object names a style of the default sheet, so that a sheet of the user's restyles it.
        for (const QString &style : report::usedStyleNames(layout.report))
            EXPECT_TRUE(sheet.find(style) != nullptr) << style.toStdString();
        for (const report::Page &page : layout.report.pages)
            for (const report::Band &band : page.bands)
                for (const report::ReportObject &object : band.objects)
                    EXPECT_FALSE(object.style.isEmpty()) << object.name.toStdString();
        EXPECT_NO_THROW(prepare(layout.report, 2024)) << layout.description.toStdString();
    }
    // A new standard object takes an identifier above the delivered ones.
    EXPECT_GT(nextStandardId(U("IM_SysReportLayout_STD")), 161);
    EXPECT_GT(nextStandardId(U("IM_SysReportTree_STD")), 16);
}

// The same layouts over the report data itself, as the program prints them:
// each prepares, and the 2054 and 2055 give the same totals.
TEST_F(StandardReportsTest, EachDeliveredLayoutPreparesOverTheReportData)
{
    for (const DeliveredLayout &layout : deliveredLayouts()) {
        SCOPED_TRACE(layout.description.toStdString());
        PreparedReport prepared;
        ASSERT_NO_THROW(prepared = prepareOverReportData(layout, 2024));
        if (layout.description == U("2054 - Immobilisations")) {
            EXPECT_EQ(itemTexts(prepared, U("Total_General_Tableau"), U("G_Fin")), QStringList{U("352 000,00")});
        } else if (layout.description == U("2055 - Amortissements")) {
            EXPECT_EQ(itemTexts(prepared, U("Total_General_CadreA"), U("G_Fin")), QStringList{U("53 425,00")});
            EXPECT_EQ(itemTexts(prepared, U("Total_General_CadreB"), U("G_Net")), QStringList{U("1 303,75")});
        } else if (layout.description == U("Registre des immobilisations")) {
            EXPECT_EQ(itemTexts(prepared, U("Ligne"), U("Code")).size(), 22);
        }
    }
}

// Every text of every delivered layout shows whole in its box, the selection's
// description of two lines (the dialog's usual one), the asset's nature and label included.
TEST_F(StandardReportsTest, EveryTextOfTheDeliveredLayoutsShowsWhole)
{
    const QString description = U("Toutes les immobilisations\nDivavuzoduduviz simples et composantes");
    // Labels of an everyday length, the unmatched asset's printed on "Non ventilé" too.
    Query::run(db(), U("UPDATE IM_Biens SET Intitulé = 'Logiciel de gestion de production'"));
    for (const DeliveredLayout &layout : deliveredLayouts()) {
        SCOPED_TRACE(layout.description.toStdString());
        PreparedReport prepared;
        ASSERT_NO_THROW(prepared = prepareOverReportData(layout, 2024, description));
        for (const report::PreparedItem *item : prepared.textItems()) {
            const double needed =
                report::measureTextHeightMm(item->text, item->font, item->rectMm.width(), true, false);
            EXPECT_LE(needed, item->rectMm.height() + 0.01)
                << item->band.toStdString() << "." << item->name.toStdString() << ": " << item->text.toStdString();
        }
    }
}

// ---- a register taken over -------------------------------------------------------------

// Years 2021 to 2025; R01 to R04, 10 000 each bought on 1 January 2021 and
// depreciated over five years (2 000 a year), were brought in with what the
// books held; 2023 is then closed as the last year closed in the accounting
// kept before. The plans hold 6 000 at the end of 2023: R01 and R02, brought
// in with 5 500 and 6 500, get the corrections +500 and -500 in 2024, the
// first open year.
//
// R03 and R04 have derogatory depreciation, their tax plan over four years
// (2 500 a year): the plans' provision is 1 500 at the end of 2023, 2 000 at
// the end of 2024, nothing once 2025 takes it back. R03 was brought in with
// 6 000 and 6 900 for tax, a provision of 900 in the books (600 below the
// plans'); R04 with 5 500 and 7 600, a provision of 2 100 (600 above) and
// the accounting correction +500.
class TakenOverReportsTest : public StandardReportsFixture
{
protected:
    void SetUp() override
    {
        StandardReportsFixture::SetUp();
        if (HasFatalFailure())
            return;
        addYears(2021, 5);
        const struct
        {
            const char *code, *account, *brought, *broughtFisc;
            bool derogatory;
        } assets[] = {{"R01", "215400", "5500", "5500", false},
                      {"R02", "218200", "6500", "6500", false},
                      {"R03", "218100", "6000", "6900", true},
                      {"R04", "218300", "5500", "7600", true}};
        int id = 0;
        for (const auto &a : assets) {
            ++id;
            addAsset({.id = id,
                      .code = U(a.code),
                      .acquisition = D(2021, 1, 1),
                      .service = D(2021, 1, 1),
                      .valeurHT = C("10000"),
                      .compteRiza = U(a.account)});
            setPlans(id, "10000", LinearAccounting, 60, LinearTax, a.derogatory ? 48 : 60);
            Query::run(db(),
                       U("UPDATE IM_Biens SET CompteAmortissement = ?, ExClosStockDotCpt = ?, "
                         "ExClosStockDotFisc = ?, Dérogatoire = ? WHERE Id_Bien = ?"),
                       {U("28") + U(a.account).mid(1), QVariant::fromValue(C(a.brought)),
                        QVariant::fromValue(C(a.broughtFisc)), a.derogatory ? 1 : 0, id});
            rebuild(id);
        }
        HeadlessRun takeover;
        TClosExerc_DM closing(global());
        ASSERT_TRUE(closing.CloseExercice(takeover.run, 102, true));
    }

    /// What the entries of \a year book to the derogatory provision of the
    /// asset \a code (credit less debit of its nature's derogatory account);
    /// with \a correctionOnly, the correction entry's alone.
    Currency derogatoryBooked(const QString &code, int year, bool correctionOnly = false)
    {
        Query q(db(), U("SELECT E.Débit, E.Crédit FROM IM_Ecritures E JOIN IM_Biens B ON B.Id_Bien = E.Id_Bien "
                        "JOIN IM_ParamsComptes P ON P.Id_Nature = B.Id_Nature WHERE B.Code = ? AND E.Annulée = 0 "
                        "AND E.Compte = P.AmortDérog AND E.DateEffet >= ? AND E.DateEffet <= ?%1")
                          .arg(correctionOnly ? U(" AND COALESCE(E.Id_RefExt, 0) = 0") : QString()));
        q.bindAll({code, QVariant::fromValue(D(year, 1, 1)), QVariant::fromValue(D(year, 12, 31))});
        q.exec();
        Currency booked;
        while (q.next())
            booked += q.currency(1) - q.currency(0);
        return booked;
    }

    /// The provision at the end of \a year as the folder's view of the annuities gives it.
    Currency viewedProvision(const QString &code, int year)
    {
        return Query::scalar(db(),
                             U("SELECT A.SoldeAmortDérogatoire FROM IMV_Annuités A JOIN IM_Biens B ON B.Id_Bien = "
                               "A.Id_Bien WHERE B.Code = ? AND A.FinEx = ?"),
                             {code, QVariant::fromValue(D(year, 12, 31))})
            .value<Currency>();
    }
};

// The first open year starts from what the books hold and takes the
// correction among its charges (R01) or its decreases (R02); the last year
// closed in the accounting kept before ends at what the books held, the
// movement from the plan's end among its decreases (R01) or its charges
// (R02); the years before are the plan's. Each year starts where the one
// before ended, and no column goes below zero.
TEST_F(TakenOverReportsTest, TheFirstOpenYearStartsFromTheBooksAndChargesTheCorrection)
{
    const QString r01 = U("Installations techniques, matériel et outillage industriels");
    const QString r02 = U("Autres immobilisations corporelles - Matériel de transport");
    // R03's correction entry moves the provision alone: its depreciation is the plan's.
    const QString r03 =
        U("Autres immobilisations corporelles - Installations générales, agencements, aménagements divers");
    const QString r04 = U("Autres immobilisations corporelles - Matériel de bureau et informatique, mobilier");
    const std::map<int, std::map<QString, std::vector<const char *>>> years{
        {2021,
         {{r01, {"0", "2000", "0", "2000"}},
          {r02, {"0", "2000", "0", "2000"}},
          {r03, {"0", "2000", "0", "2000"}},
          {r04, {"0", "2000", "0", "2000"}}}},
        {2022,
         {{r01, {"2000", "2000", "0", "4000"}},
          {r02, {"2000", "2000", "0", "4000"}},
          {r03, {"2000", "2000", "0", "4000"}},
          {r04, {"2000", "2000", "0", "4000"}}}},
        {2023,
         {{r01, {"4000", "2000", "500", "5500"}},
          {r02, {"4000", "2500", "0", "6500"}},
          {r03, {"4000", "2000", "0", "6000"}},
          {r04, {"4000", "2000", "500", "5500"}}}},
        {2024,
         {{r01, {"5500", "2500", "0", "8000"}},
          {r02, {"6500", "2000", "500", "8000"}},
          {r03, {"6000", "2000", "0", "8000"}},
          {r04, {"5500", "2500", "0", "8000"}}}},
        {2025,
         {{r01, {"8000", "2000", "0", "10000"}},
          {r02, {"8000", "2000", "0", "10000"}},
          {r03, {"8000", "2000", "0", "10000"}},
          {r04, {"8000", "2000", "0", "10000"}}}},
    };
    for (const auto &[year, expected] : years) {
        SCOPED_TRACE(year);
        expectRows(tableRows(prepareDelivered(U("2055 - Amortissements"), year), U("Total_Ligne_CadreA"), U("Ligne"),
                             U("L_"), cadreAColumns()),
                   expected, cadreAColumns(), /*onlyListed=*/true);
    }
    expectEachYearStartsWhereTheYearBeforeEnded(2021, 2025);
    expectTheViewCarriesWhatTheEngineCarries();
}

// The first open year's correction entry takes the provision the books hold
// to the plans', beside the depreciation's: a charge of 600 for R03, whose
// tax depreciation was brought in below the plans', a reversal of 600 for
// R04, above them. From there the books' provision (what was brought in,
// then what the entries book) is the plans' at each year's end, never below
// zero, and nothing once the plans end; cadre B is what the entries book,
// every year, the correction in the column of its cause.
TEST_F(TakenOverReportsTest, TheFirstOpenYearTakesTheProvisionTheBooksHoldToThePlans)
{
    const struct
    {
        const char *code, *broughtIn, *correction;
    } assets[] = {{"R03", "900", "600"}, {"R04", "2100", "-600"}};
    for (const auto &a : assets) {
        SCOPED_TRACE(a.code);
        EXPECT_EQ(derogatoryBooked(U(a.code), 2024, true), C(a.correction));
        Currency books = C(a.broughtIn);
        for (int year = 2024; year <= 2025; ++year) {
            SCOPED_TRACE(year);
            books += derogatoryBooked(U(a.code), year);
            EXPECT_GE(books, Currency());
            EXPECT_EQ(books, viewedProvision(U(a.code), year));
        }
        EXPECT_EQ(books, Currency());
    }
    for (int year = 2021; year <= 2025; ++year)
        expectCadreBAsTheEntries(year);
    const QStringList b = cadreBColumns();
    expectRows(
        tableRows(prepareDelivered(U("2055 - Amortissements"), 2024), U("Total_Ligne_CadreB"), U("Ligne"), U("L_"), b),
        {{U("Autres immobilisations corporelles - Installations générales, agencements, aménagements divers"),
          {"1100", "0", "0", "0", "0", "0", "1100"}},
         {U("Autres immobilisations corporelles - Matériel de bureau et informatique, mobilier"),
          {"500", "0", "0", "600", "0", "0", "-100"}}},
        b, /*onlyListed=*/true);
}

// ---- cars under a ceiling --------------------------------------------------------------

// Years 2023 to 2028. Three cars of 30 000 whose ceiling is 18 300
// (category 801), linear over 60 months in the accounts and 36 for tax
// (rule 3, whose base the ceiling caps: 6 100 a year): PLAFONNEE and
// DEROGATOIRE bought on 1 January 2023, without and with "Amortissement
// dérogatoire"; PRORATA bought on 1 April 2023, without (4 500 and 4 575
// for its nine months, 6 000 and 1 525 in 2026, 1 500 in 2028).
class CappedCarReportsTest : public StandardReportsFixture
{
protected:
    void SetUp() override
    {
        StandardReportsFixture::SetUp();
        if (HasFatalFailure())
            return;
        addYears(2023, 6);
        const struct
        {
            const char *code;
            DateTime acquisition;
            bool derogatory;
        } cars[] = {{"PLAFONNEE", D(2023, 1, 1), false},
                    {"DEROGATOIRE", D(2023, 1, 1), true},
                    {"PRORATA", D(2023, 4, 1), false}};
        int id = 0;
        for (const auto &car : cars) {
            ++id;
            addAsset({.id = id,
                      .code = U(car.code),
                      .acquisition = car.acquisition,
                      .service = car.acquisition,
                      .valeurHT = C("30000"),
                      .plafond = 801,
                      .compteRiza = U("218200")});
            setPlans(id, "30000", LinearAccounting, 60, LinearTax, 36);
            Query::run(db(), U("UPDATE IM_Biens SET Dérogatoire = ? WHERE Id_Bien = ?"), {car.derogatory ? 1 : 0, id});
            rebuild(id);
        }
    }

    /// The add-backs the 2055 of \a year lists, by code.
    std::map<QString, Currency> printedAddBacks(const PreparedReport &prepared)
    {
        const QStringList codes = itemTexts(prepared, U("Reintegration"), U("R_Code"));
        const QStringList amounts = itemTexts(prepared, U("Reintegration"), U("R_Exc"));
        EXPECT_EQ(codes.size(), amounts.size());
        std::map<QString, Currency> byCode;
        for (qsizetype i = 0; i < std::min(codes.size(), amounts.size()); ++i)
            byCode[codes[i]] += amountOf(amounts[i]);
        return byCode;
    }
};

// Without derogatory depreciation a car deducts no more than its accounting
// charge, nor than that charge's share under the ceiling: each year adds
// back the larger of the charge above the tax charge and the charge's share
// above the ceiling (6 000 x 11 700 / 30 000 = 2 340; 1 755 for PRORATA's
// nine months). With it, the derogatory bridges the accounting charge to
// the tax plan, and only what the provision cannot take back is added back
// (6 000 - 300 in 2026). The 2055's add-backs are the report data's
// Réintégration, year by year, and cadre B is what the entries book.
TEST_F(CappedCarReportsTest, TheAddBacksOfACappedCarTakeTheChargesShareAboveTheCeiling)
{
    const std::map<int, std::map<QString, const char *>> expected{
        {2023, {{U("PLAFONNEE"), "2340"}, {U("PRORATA"), "1755"}}},
        {2024, {{U("PLAFONNEE"), "2340"}, {U("PRORATA"), "2340"}}},
        {2025, {{U("PLAFONNEE"), "2340"}, {U("PRORATA"), "2340"}}},
        {2026, {{U("DEROGATOIRE"), "5700"}, {U("PLAFONNEE"), "6000"}, {U("PRORATA"), "4475"}}},
        {2027, {{U("DEROGATOIRE"), "6000"}, {U("PLAFONNEE"), "6000"}, {U("PRORATA"), "6000"}}},
        {2028, {{U("PRORATA"), "1500"}}},
    };
    for (const auto &[year, cars] : expected) {
        SCOPED_TRACE(year);
        std::map<QString, Currency> wanted;
        Currency total;
        for (const auto &[code, amount] : cars) {
            wanted[code] = C(amount);
            total += C(amount);
        }
        const PreparedReport prepared = prepareDelivered(U("2055 - Amortissements"), year);
        EXPECT_EQ(printedAddBacks(prepared), wanted);
        const QStringList printedTotal = itemTexts(prepared, U("Total_Reintegrations"), U("Reint_Total"));
        ASSERT_EQ(printedTotal.size(), 1);
        EXPECT_EQ(amountOf(printedTotal.front()), total);
        EXPECT_EQ(reportDataAddBacks(year), wanted);
        expectCadreBAsTheEntries(year);
    }
    // The deduction beside the charge: the charge less what is added back.
    const PreparedReport year2023 = prepareDelivered(U("2055 - Amortissements"), 2023);
    EXPECT_EQ(itemTexts(year2023, U("Reintegration"), U("R_Cpt")), (QStringList{U("6 000,00"), U("4 500,00")}));
    EXPECT_EQ(itemTexts(year2023, U("Reintegration"), U("R_Fisc")), (QStringList{U("3 660,00"), U("2 745,00")}));
}

} // namespace
} // namespace rz::test
