#include "assets/module/VazorDM.h"
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/db/Query.h"
#include "shell/GlobalDM.h"
#include "tests/assets/TestSupport.h"
#include "tests/shell/ShellTestSupport.h"
#include "tools/SampleFolder.h"

#include <QtCore/QFileInfo>

#include <map>
#include <memory>

namespace rz::test {
namespace {

QString U(const char *text)
{
    return QString::fromUtf8(text);
}

/// A folder laid and filled with the sample once per kind, each test on a
/// copy of it opened as a login opens it.
class SampleFolderTest : public ShellDatabaseTest, public ::testing::WithParamInterface<bool>
{
protected:
    bool integrated() const { return GetParam(); }

    void SetUp() override
    {
        installFolderProcedures();
        const bool kind = integrated();
        SetUpOnCopy(kind ? QStringLiteral("exemple intégré") : QStringLiteral("exemple"),
                    [kind](const TestDatabase &database, Connection &connection) {
                        LogLines log;
                        if (!layFolderSchema(connection, kind, log))
                            throw Exception(log.text());
                        fillSampleFolder(*openGlobal(database));
                    });
        if (HasFatalFailure())
            return;
        m_global = openGlobal(database());
    }
    void TearDown() override
    {
        m_global.reset();
        ShellDatabaseTest::TearDown();
    }

    static std::unique_ptr<TGlobalDataModule> openGlobal(const TestDatabase &database)
    {
        auto global = std::make_unique<TGlobalDataModule>();
        global->SetProgramDir(QFileInfo(QStringLiteral(RIZA_TEST_SCRIPTS_DIR)).absolutePath());
        database.configure(global->SQLConnection());
        global->SQLConnection().open();
        global->CheckBaseVersion();
        global->LoadPreferences();
        return global;
    }

    qint64 count(const char *sql, const QVariantList &values = {})
    {
        return Query::scalar(m_global->SQLConnection(), U(sql), values).toLongLong();
    }

    std::unique_ptr<TGlobalDataModule> m_global;
};

TEST_P(SampleFolderTest, HoldsItsYearsAssetsOfEveryKindAndLeases)
{
    EXPECT_EQ(m_global->KVIntegrated(), integrated());
    EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Exercices"), SampleFolderCounts::Years);
    EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Exercices WHERE Clos = 1 AND Fin < ?",
                    {QVariant::fromValue(DateTime::encodeDate(2024, 1, 1))}),
              SampleFolderCounts::ClosedYears);
    EXPECT_EQ(count("SELECT COUNT(*) FROM IM_CreditsBails"), SampleFolderCounts::Leases);
    if (!integrated()) {
        EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Sociétés"), 1);
    }

    const struct
    {
        const char *what, *sql;
        qint64 expected;
    } kinds[] = {
        {"assets", "SELECT COUNT(*) FROM IM_Biens", 32},
        {"composites", "SELECT COUNT(*) FROM IM_Biens WHERE Id_TypeRiza = 1002", 2},
        {"attached components", "SELECT COUNT(*) FROM IM_Biens WHERE Id_TypeRiza = 1003", 2},
        {"split components", "SELECT COUNT(*) FROM IM_Biens WHERE Id_TypeRiza = 1004", 3},
        {"disposals", "SELECT COUNT(*) FROM IM_Biens WHERE Id_TypeCession IS NOT NULL", 2},
        {"both gains", "SELECT COUNT(*) FROM IM_Biens WHERE PlusOuMoinsValueCT > 0 AND PlusOuMoinsValueLT > 0", 1},
        {"passenger cars", "SELECT COUNT(*) FROM IM_Biens WHERE Id_Plafond IS NOT NULL", 2},
        {"declining plans", "SELECT COUNT(*) FROM IM_Biens WHERE Id_RègleCalculFiscale = 4", 3},
        {"carried in", "SELECT COUNT(*) FROM IM_Biens WHERE ExClosStockDotCpt > 0", 10},
        {"revaluations", "SELECT COUNT(*) FROM IM_Revalorisations", 1},
        {"groupings, named by their labels and found again", "SELECT COUNT(*) FROM IM_Regroupements", 8},
        {"assets without their three groupings",
         "SELECT COUNT(*) FROM IM_Biens WHERE Id_Regroupement_1 IS NULL OR Id_Regroupement_2 IS NULL "
         "OR Id_Regroupement_3 IS NULL",
         0},
        {"provisions", "SELECT COUNT(*) FROM IM_Provisions", 1},
    };
    for (const auto &kind : kinds)
        EXPECT_EQ(count(kind.sql), kind.expected) << kind.what;
    // Each asset has its plan and the entries of its purchase, written by the module.
    EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Biens WHERE Id_TypeRiza <> 1004 AND NOT EXISTS "
                    "(SELECT 1 FROM IM_Annuités WHERE IM_Annuités.Id_Bien = IM_Biens.Id_Bien)"),
              0);
    for (const int type : {401, 402, 403, 404, 405})
        EXPECT_GT(count("SELECT COUNT(*) FROM IM_Ecritures WHERE Id_Type = ?", {type}), 0) << type;
    // Every entry holds its real voucher number, that of its asset's entry
    // alone, the split building's components' included, and the accounting
    // received the same numbers.
    EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Ecritures WHERE COALESCE(LocSeq, 0) <= 0"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM (SELECT LocSeq FROM IM_Ecritures GROUP BY LocSeq "
                    "HAVING COUNT(DISTINCT Id_Bien) > 1) S"),
              0);
    if (integrated()) {
        EXPECT_GT(count("SELECT COUNT(*) FROM ECRITURES WHERE ECRAPPLIC = 'I'"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM ECRITURES K JOIN IM_Ecritures E ON E.Id_Ecriture = K.ECRIDAPPLIC "
                        "WHERE K.ECRAPPLIC = 'I' AND (K.ECRPIECE IS NULL OR K.ECRPIECE <> CAST(E.LocSeq AS "
                        "VARCHAR(20)))"),
                  0);
    }
}

// The utility vehicle: 30,000 bought on 1 January 2024, five years linear on
// both plans, 6,000 a year; the module reads it back as it stored it.
TEST_P(SampleFolderTest, TheUtilityVehicleDepreciatesAFifthAYear)
{
    const int id = int(count("SELECT Id_Bien FROM IM_Biens WHERE Code = 'VEH001'"));
    TVazor_DM dm(*m_global);
    dm.OpenDataSets(true);
    ASSERT_TRUE(dm.LoadCldsMain(id, 0));
    std::map<int, std::pair<Currency, Currency>> plan;
    for (dm.cldsAnnuite.first(); !dm.cldsAnnuite.eof(); dm.cldsAnnuite.next())
        plan[dm.cldsAnnuite.fieldByName(U("DébutEx")).asDateTime().year()] = {
            dm.cldsAnnuite.fieldByName(U("DotationComptable")).asCurrency(),
            dm.cldsAnnuite.fieldByName(U("DotationFiscale")).asCurrency()};
    const Currency fifth = Currency::parse(QStringLiteral("6000"));
    std::map<int, std::pair<Currency, Currency>> expected;
    for (int year = 2024; year <= 2028; ++year)
        expected[year] = {fifth, fifth};
    EXPECT_EQ(plan, expected);
}

// The ledger and the plans tell one story: each year, the depreciation the
// entries charge is what the plans of the assets that carry their own plan
// (composites aggregate their components') depreciate.
TEST_P(SampleFolderTest, TheEntriesChargeThePlansDepreciationEachYear)
{
    Connection &db = m_global->SQLConnection();
    std::map<int, Currency> planned, booked;
    Query plans(db, U("SELECT A.FinEx, A.DotationComptable FROM IMV_Annuités A JOIN IM_Biens B "
                      "ON B.Id_Bien = A.Id_Bien WHERE B.Id_TypeRiza <> 1002 AND A.DotationComptable IS NOT NULL"));
    plans.exec();
    while (plans.next())
        planned[plans.dateTime(0).year()] += plans.currency(1);
    Query entries(db, U("SELECT E.DateEffet, E.Débit, E.Crédit FROM IM_Ecritures E JOIN IM_Biens B ON "
                        "B.Id_Bien = E.Id_Bien WHERE E.Id_Type = 402 AND E.Id_RefExt IS NOT NULL "
                        "AND E.Compte = B.CompteDotation AND E.Annulée = 0"));
    entries.exec();
    while (entries.next())
        booked[entries.dateTime(0).year()] += entries.currency(1) - entries.currency(2);
    EXPECT_FALSE(planned.empty());
    EXPECT_EQ(booked, planned);
}

// A composite's amounts are its components' totals: the production line
// typed before its two machines were attached shows what they hold, as the
// reports, which read the components, print it.
TEST_P(SampleFolderTest, EachCompositeHoldsItsComponentsTotals)
{
    Connection &db = m_global->SQLConnection();
    for (const char *column : {"ValeurHT", "MontantTVA", "BaseComptable", "BaseFiscale"}) {
        Query composites(db, U("SELECT C.Code, C.%1, (SELECT SUM(P.%1) FROM IM_Biens P WHERE P.Id_Parent = C.Id_Bien) "
                               "FROM IM_Biens C WHERE C.Id_TypeRiza = 1002 ORDER BY C.Code")
                                 .arg(U(column)));
        composites.exec();
        int count = 0;
        while (composites.next()) {
            ++count;
            EXPECT_EQ(composites.currency(1), composites.currency(2)) << composites.text(0).toStdString() << column;
        }
        EXPECT_EQ(count, 2) << column;
    }
    EXPECT_EQ(Query::scalar(db, U("SELECT ValeurHT FROM IMV_Biens WHERE Code = 'LPB000'")).value<Currency>(),
              Currency::parse(QStringLiteral("50000")));

    // The acquisitions book the register's gross value once: a composite
    // books its own part only, not what its components book themselves.
    const Currency booked =
        Query::scalar(db, U("SELECT SUM(COALESCE(E.Débit, 0) - COALESCE(E.Crédit, 0)) FROM IM_Ecritures E JOIN "
                            "IM_Biens B ON B.Id_Bien = E.Id_Bien WHERE E.Id_Type = 401 AND E.Annulée = 0 "
                            "AND E.Compte = B.CompteRiza"))
            .value<Currency>();
    const Currency gross =
        Query::scalar(db, U("SELECT SUM(ValeurHT) FROM IM_Biens WHERE Id_TypeRiza <> 1002")).value<Currency>();
    EXPECT_EQ(booked, gross);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, SampleFolderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &kind) {
                             return kind.param ? "Integrated" : "Independent";
                         });

} // namespace
} // namespace rz::test
