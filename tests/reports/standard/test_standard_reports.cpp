// The standard reports delivered with a folder, prepared on a small folder
// whose assets are written through the asset module (both engines): each
// delivered layout prepares; the 2054 and 2055 give the totals worked by hand
// below, line by line, and the form's checks hold on every line; each
// derogatory asset lands in its cause's column while the capped car gives an
// excess to add back and no derogatory amount; an asset whose account matches
// no line is printed on "Non ventilé"; the disposals show their gains.
//
// The sources the layouts name (the report data's 13 names) are registered
// here over the stored queries of their classes, as the report data opens them.
#include "StandardReportsTestSupport.h"

#include "platform/report/ReportRenderer.h"

namespace rz::test {
namespace {

// ---- the folder ----------------------------------------------------------------------
// Calendar years 2021 to 2026, the reports printed for 2024. Linear plans from
// 1 January unless said: an annuity is the value divided by the life in years.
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
//  VOITURE   218200   90 Matériel de transport    30 000   linear 60, tax capped at 18 300 (rule 6), derogatory asked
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
        addYears(2021, 6);
        const struct
        {
            const char *code, *account;
            DateTime acquisition;
            const char *value;
            int accountingLife, taxRule, taxLife;
            bool derogatory;
            int plafond;
        } assets[] = {
            {"FRAIS", "201100", D(2023, 1, 1), "5000", 60, LinearTax, 60, false, 0},
            {"LOGICIEL", "205000", D(2023, 1, 1), "3000", 36, LinearTax, 36, false, 0},
            {"TERRAIN", "211000", D(2023, 1, 1), "50000", 0, 0, 0, false, 0},
            {"BATIMENT", "213100", D(2023, 1, 1), "100000", 240, LinearTax, 240, false, 0},
            {"AUTRUI", "214000", D(2023, 1, 1), "20000", 120, LinearTax, 120, false, 0},
            {"AGENCT", "213500", D(2023, 1, 1), "15000", 120, LinearTax, 120, false, 0},
            {"DEGRESSIF", "215000", D(2023, 4, 1), "12000", 60, DecliningTax, 60, true, 0},
            {"DUREE", "218100", D(2023, 1, 1), "9000", 60, LinearTax, 36, true, 0},
            {"VOITURE", "218200", D(2023, 1, 1), "30000", 60, CappedCarTax, 60, true, 801},
            {"EXCEPT", "218300", D(2024, 1, 1), "6000", 60, LinearTax, 12, true, 0},
            {"CEDE", "218800", D(2021, 1, 1), "9000", 60, LinearTax, 36, true, 0},
            {"ENCOURS", "231000", D(2024, 5, 1), "7000", 0, 0, 0, false, 0},
            {"AVANCE", "238000", D(2023, 6, 1), "2500", 0, 0, 0, false, 0},
            {"PARTICIP", "261000", D(2023, 1, 1), "40000", 0, 0, 0, false, 0},
            {"TITRES", "271000", D(2023, 1, 1), "8000", 0, 0, 0, false, 0},
            {"PRET", "274000", D(2023, 1, 1), "6000", 0, 0, 0, false, 0},
            {"CONCESS", "229100", D(2023, 1, 1), "4000", 60, LinearTax, 60, false, 0},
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
            if (QLatin1String(a.code) == QLatin1String("CEDE"))
                setDisposal(id, SaleDisposal, D(2024, 6, 30), "12000");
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
        {U("Installations techniques, matériel et outillage industriels"), {"12000", "0", "0", "0", "0", "12000", "0"}},
        {U("Autres immobilisations corporelles - Installations générales, agencements, aménagements divers"),
         {"9000", "0", "0", "0", "0", "9000", "0"}},
        {U("Autres immobilisations corporelles - Matériel de transport"), {"30000", "0", "0", "0", "0", "30000", "0"}},
        {U("Autres immobilisations corporelles - Matériel de bureau et informatique, mobilier"),
         {"0", "0", "6000", "0", "0", "6000", "0"}},
        {U("Autres immobilisations corporelles - Emballages récupérables et divers"),
         {"9000", "0", "0", "0", "9000", "0", "0"}},
        {U("Immobilisations corporelles en cours"), {"0", "0", "7000", "0", "0", "7000", "0"}},
        {U("Avances et acomptes"), {"2500", "0", "0", "0", "0", "2500", "0"}},
        {U("Participations évaluées par mise en équivalence"), {"0", "0", "0", "0", "0", "0", "0"}},
        {U("Autres participations"), {"40000", "0", "0", "0", "0", "40000", "0"}},
        {U("Autres titres immobilisés"), {"8000", "0", "0", "0", "0", "8000", "0"}},
        {U("Prêts et autres immobilisations financières"), {"6000", "0", "0", "0", "0", "6000", "0"}},
        {U("Non ventilé"), {"4000", "0", "0", "0", "0", "4000", "0"}},
    };
    expectRows(lines, expected, columns);
    for (const auto &[line, amounts] : lines) {
        EXPECT_EQ(amounts.at(U("Fin")), amounts.at(U("Deb")) + amounts.at(U("Reev")) + amounts.at(U("Acq")) -
                                            amounts.at(U("Vir")) - amounts.at(U("Cess")))
            << line.toStdString();
    }
    const TableRows blocks = tableRows(prepared, U("Total_Bloc_Tableau"), U("Bloc_Total"), U("B_"), columns);
    expectRows(blocks,
               {{U("TOTAL III"), {"247500", "5000", "13000", "0", "9000", "256500", "50000"}},
                {U("TOTAL IV"), {"54000", "0", "0", "0", "0", "54000", "0"}}},
               columns);
    const TableRows total = tableRows(prepared, U("Total_General_Tableau"), U("General"), U("G_"), columns);
    ASSERT_EQ(total.size(), 1u);
    expectAmounts(total.begin()->second, {"313500", "5000", "13000", "0", "9000", "322500", "50000"}, columns);
    // The unmatched asset is printed with its code on "Non ventilé", the box codes beside the amounts.
    EXPECT_EQ(itemTexts(prepared, U("Detail_Tableau"), U("NV_Code")), QStringList{U("CONCESS")});
    EXPECT_TRUE(itemTexts(prepared, U("Total_Ligne_Tableau"), U("L_Case_Deb")).contains(U("KG")));
}

// ---- the 2055 ----------------------------------------------------------------------

TEST_F(StandardReportsTest, The2055GivesTheHandTotalsAndEachDerogatoryAssetInItsCausesColumn)
{
    const PreparedReport prepared = prepareDelivered(U("2055 - Amortissements"), 2024);
    const QStringList a{U("Deb"), U("Dot"), U("Dim"), U("Fin")};
    const TableRows lines = tableRows(prepared, U("Total_Ligne_CadreA"), U("Ligne"), U("L_"), a);
    const std::map<QString, std::vector<const char *>> expected{
        {U("Frais d'établissement et de développement - TOTAL I"), {"1000", "1000", "0", "2000"}},
        {U("Autres postes d'immobilisations incorporelles - TOTAL II"), {"1000", "1000", "0", "2000"}},
        {U("Terrains"), {"0", "0", "0", "0"}},
        {U("Constructions - Sur sol propre"), {"5000", "5000", "0", "10000"}},
        {U("Constructions - Sur sol d'autrui"), {"2000", "2000", "0", "4000"}},
        {U("Constructions - Installations générales, agencements et aménagements des constructions"),
         {"1500", "1500", "0", "3000"}},
        {U("Installations techniques, matériel et outillage industriels"), {"1800", "2400", "0", "4200"}},
        {U("Autres immobilisations corporelles - Installations générales, agencements, aménagements divers"),
         {"1800", "1800", "0", "3600"}},
        {U("Autres immobilisations corporelles - Matériel de transport"), {"6000", "6000", "0", "12000"}},
        {U("Autres immobilisations corporelles - Matériel de bureau et informatique, mobilier"),
         {"0", "1200", "0", "1200"}},
        {U("Autres immobilisations corporelles - Emballages récupérables et divers"), {"5400", "0", "5400", "0"}},
        {U("Non ventilé"), {"800", "800", "0", "1600"}},
    };
    expectRows(lines, expected, a);
    for (const auto &[line, amounts] : lines) {
        EXPECT_EQ(amounts.at(U("Fin")), amounts.at(U("Deb")) + amounts.at(U("Dot")) - amounts.at(U("Dim")))
            << line.toStdString();
    }
    expectRows(tableRows(prepared, U("Total_Bloc_CadreA"), U("Bloc_Total"), U("B_"), a),
               {{U("TOTAL III"), {"23500", "19900", "5400", "38000"}}}, a);
    const TableRows totalA = tableRows(prepared, U("Total_General_CadreA"), U("General"), U("G_"), a);
    ASSERT_EQ(totalA.size(), 1u);
    expectAmounts(totalA.begin()->second, {"26300", "22700", "5400", "43600"}, a);

    // Cadre B: declining balance, a shorter tax life, an exceptional tax
    // annuity entered by hand; the disposal takes back the whole balance
    // (1 200 a year for three years) in the column of its cause. The car is
    // not there.
    const QStringList b{U("Dot1"), U("Dot2"), U("Dot3"), U("Rep1"), U("Rep2"), U("Rep3"), U("Net")};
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
                {U("Autres immobilisations corporelles - Matériel de transport"), {"0", "0", "0", "0", "0", "0", "0"}},
                {U("Non ventilé"), {"0", "0", "0", "0", "0", "0", "0"}}},
               b, /*onlyListed=*/true);
    const TableRows totalB = tableRows(prepared, U("Total_General_CadreB"), U("General"), U("G_"), b);
    ASSERT_EQ(totalB.size(), 1u);
    expectAmounts(totalB.begin()->second, {"1200", "697.5", "4800", "3600", "0", "0", "3097.5"}, b);
    EXPECT_EQ(itemTexts(prepared, U("Total_General_CadreB"), U("NV_Dotations")), QStringList{U("6 697,50")});
    EXPECT_EQ(itemTexts(prepared, U("Total_General_CadreB"), U("NV_Reprises")), QStringList{U("3 600,00")});

    // The capped car: 6 000 charged, 3 660 deductible (18 300 over five years).
    EXPECT_EQ(itemTexts(prepared, U("Reintegration"), U("R_Code")), QStringList{U("VOITURE")});
    EXPECT_EQ(itemTexts(prepared, U("Reintegration"), U("R_Exc")), QStringList{U("2 340,00")});
    EXPECT_EQ(itemTexts(prepared, U("Total_Reintegrations"), U("Reint_Total")), QStringList{U("2 340,00")});
}

// ---- the disposals ---------------------------------------------------------------------

TEST_F(StandardReportsTest, TheDisposalsShowTheGainsAndTheDerogatoryBalanceTakenBackApart)
{
    const PreparedReport prepared = prepareDelivered(U("Cessions de l'exercice"), 2024);
    EXPECT_EQ(itemTexts(prepared, U("Cession"), U("Code")), QStringList{U("CEDE")});
    // 9 000 less 5 400 of depreciation (1 800 a year from 2021 to 2023; the
    // asset is written without "Dotation complémentaire", so the year of the
    // sale has no annuity) sold
    // 12 000: a gain of 8 400, short-term up to the depreciation, the rest
    // long-term; the derogatory balance (1 200 a year) shown apart.
    const QStringList columns{U("Prix"), U("Brut"), U("Amort"), U("VNC"), U("CT"), U("LT"), U("Derog")};
    const TableRows rows = tableRows(prepared, U("Cession"), U("Code"), U("L_"), columns);
    expectRows(rows, {{U("CEDE"), {"12000", "9000", "5400", "3600", "5400", "3000", "3600"}}}, columns);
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
            EXPECT_EQ(itemTexts(prepared, U("Total_General_Tableau"), U("G_Fin")), QStringList{U("322 500,00")});
        } else if (layout.description == U("2055 - Amortissements")) {
            EXPECT_EQ(itemTexts(prepared, U("Total_General_CadreA"), U("G_Fin")), QStringList{U("43 600,00")});
            EXPECT_EQ(itemTexts(prepared, U("Total_General_CadreB"), U("G_Net")), QStringList{U("3 097,50")});
        } else if (layout.description == U("Registre des immobilisations")) {
            EXPECT_EQ(itemTexts(prepared, U("Ligne"), U("Code")).size(), 17);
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

} // namespace
} // namespace rz::test
