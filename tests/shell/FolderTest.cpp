/*
 * Lays a folder into each test's database and checks, against that real database, its tables,
 * views, identity row, stored procedures and SQL functions, both for the independent folder and
 * for the one laid with the accounting (layFolder(true)). The global data module is connected
 * through connectModule and reads the folder's identity with CheckBaseVersion before
 * CheckUpgradeBaseNeeded compares it with the application version. Questions go to
 * ScriptedMessageBoxes, whose scripted answers stand for the user, and FakeUpgrader stands for the
 * upgrade dialog. TAdmin_DM replays the upgrade scripts and writes its titles into a LogLines that
 * the tests inspect. The identifier counters are checked across two connections, the second one
 * running in its own thread.
 */
#include "ShellTestSupport.h"

#include "framework/db/ZEPHDbxUtils.h"
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/core/MessageBox.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "shell/GlobalDM.h"
#include "tests/support/ThrowsWithMessage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace rz::test {
namespace {

// Every table a fresh folder must hold; missingFrom compares them by NameDictionary key, not by
// raw text.
const QStringList FolderTables{
    QStringLiteral("IM_SysCompteurs"),
    QStringLiteral("IM_SysAppInfo"),
    QStringLiteral("IM_Enums"),
    QStringLiteral("IM_Params"),
    QStringLiteral("IM_Sociétés"),
    QStringLiteral("IM_Regroupements"),
    QStringLiteral("IM_Journaux"),
    QStringLiteral("IM_Plafonds"),
    QStringLiteral("IM_Coefficients"),
    QStringLiteral("IM_Exercices"),
    QStringLiteral("IM_ParamsJournaux"),
    QStringLiteral("IM_ParamsComptes"),
    QStringLiteral("IM_RèglesCalcul"),
    QStringLiteral("IM_Profils"),
    QStringLiteral("IM_Biens"),
    QStringLiteral("IM_Annuités"),
    QStringLiteral("IM_Provisions"),
    QStringLiteral("IM_Revalorisations"),
    QStringLiteral("IM_Ecritures"),
    QStringLiteral("IM_AnaParamRepart"),
    QStringLiteral("IM_CreditsBails"),
    QStringLiteral("IM_Taches"),
    QStringLiteral("IM_SysReportTree"),
    QStringLiteral("IM_SysReportLayout"),
    QStringLiteral("IM_SysReportClass"),
    QStringLiteral("IM_SysReportFilters"),
    QStringLiteral("IM_SysReportFilterRows"),
    QStringLiteral("IM_SysReportSorts"),
    QStringLiteral("IM_SysReportSortRows"),
    QStringLiteral("IM_SysReportHLists"),
    QStringLiteral("IM_SysProfilsList"),
    QStringLiteral("IM_SysFullListHLists"),
};

// Views checked on the independent folder.
const QStringList FolderViews{
    QStringLiteral("IMV_Biens"),
    QStringLiteral("IMV_Annuités"),
    QStringLiteral("IMV_Profils"),
    QStringLiteral("IMV_CreditsBails"),
    QStringLiteral("IMV_Journaux"),
    QStringLiteral("IMV_EcrStatus"),
    QStringLiteral("IMV_EcrForExp"),
    QStringLiteral("IMV_EcrForExp_Full"),
    QStringLiteral("IMV_ReportBiens"),
    QStringLiteral("IMV_ReportAnnuités"),
    QStringLiteral("IMV_ReportRevalorisations"),
    QStringLiteral("IMV_ReportProvisions"),
    QStringLiteral("IMV_ReportEcritures"),
    QStringLiteral("IMV_ReportEcrCentral"),
    QStringLiteral("IMV_ReportBiensEx"),
    QStringLiteral("IMV_ReportCreditsBails"),
    QStringLiteral("IMV_ReportLignesFiscales"),
    QStringLiteral("IMV_ReportBiensLignes"),
    QStringLiteral("IMV_ReportReprises"),
};

// Views checked only on the folder laid with the accounting.
const QStringList AccountingViews{
    QStringLiteral("IMVkv_INFOSOCIETE"),    QStringLiteral("IMVkv_PREFERENCES"),
    QStringLiteral("IMVkv_LISTCOMPTES"),    QStringLiteral("IMVkv_Exercices"),
    QStringLiteral("IMVkv_Etablissements"), QStringLiteral("IMVkv_ANAPLANS"),
    QStringLiteral("IMVkv_ANASECTIONS"),    QStringLiteral("IMVkv_ANAPLANSSECTIONS"),
    QStringLiteral("IMVkv_ANAMODELEENT"),   QStringLiteral("IMVkv_ANAMODELELIG"),
};

// Both lists go through NameDictionary::key before comparing, and the result keeps the wanted
// names as written and in wanted order. An empty result means nothing is missing, so the tests
// compare it with QStringList() and a failure prints exactly what is absent.
QStringList missingFrom(const QStringList &present, const QStringList &wanted)
{
    QStringList keys;
    for (const QString &name : present)
        keys.append(NameDictionary::key(name));
    QStringList missing;
    for (const QString &name : wanted) {
        if (!keys.contains(NameDictionary::key(name)))
            missing.append(name);
    }
    return missing;
}

class FolderTest : public ShellDatabaseTest
{
protected:
    /// The global data module connected to this test's database.
    std::unique_ptr<TGlobalDataModule> connectModule()
    {
        // The module's own connection gets this test's database settings and is opened, so callers
        // receive it connected; the unique_ptr owns the module.
        auto module = std::make_unique<TGlobalDataModule>();
        database().configure(module->SQLConnection());
        module->SQLConnection().open();
        return module;
    }
};

TEST_F(FolderTest, FreshFolderHasTheWholeSchemaAndItsIdentity)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    EXPECT_EQ(missingFrom(db().dialect().tables(db()), FolderTables), QStringList());
    EXPECT_EQ(missingFrom(db().dialect().views(db()), FolderViews), QStringList());

    auto module = connectModule();
    // CheckBaseVersion reads the identity row that the getters below then return.
    module->CheckBaseVersion();
    EXPECT_EQ(module->BaseAppName(), QStringLiteral("Divavuzoduduviz"));
    EXPECT_EQ(module->BaseVersion(), QStringLiteral("6.2"));
    EXPECT_FALSE(module->KVIntegrated());

    // Same versions: the folder may be worked on without any question.
    ScriptedMessageBoxes boxes;
    module->CheckUpgradeBaseNeeded();
    EXPECT_TRUE(module->BaseCanWork());
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(FolderTest, IntegratedFolderHasTheAccountingViews)
{
    // The true argument lays the folder with the accounting, which KVIntegrated reports below.
    ASSERT_TRUE(layFolder(true)) << layLog().toStdString();
    EXPECT_EQ(missingFrom(db().dialect().views(db()), AccountingViews), QStringList());
    auto module = connectModule();
    module->CheckBaseVersion();
    EXPECT_EQ(module->BaseVersion(), QStringLiteral("6.2"));
    EXPECT_TRUE(module->KVIntegrated());

    // Account 2154 exists in the accounting laid with the folder and 9999 does not; the same
    // procedure object is reused with a new parameter.
    StoredProc account(db(), QStringLiteral("IMkv_spCptFound"));
    account.setParamValue(QStringLiteral("Compte"), QStringLiteral("2154"));
    account.execProc();
    EXPECT_TRUE(account.paramValue(QStringLiteral("Found")).toBool());
    account.setParamValue(QStringLiteral("Compte"), QStringLiteral("9999"));
    account.execProc();
    EXPECT_FALSE(account.paramValue(QStringLiteral("Found")).toBool());

    // Disposals go to the accounting's "OD" journal, whose January is closed.
    StoredProc journal(db(), QStringLiteral("IMkv_spCheckTypeJourn"));
    journal.setParamValue(QStringLiteral("IdType"), 403);
    journal.setParamValue(QStringLiteral("DateEffet"), QVariant::fromValue(DateTime::encodeDate(2024, 2, 10)));
    journal.execProc();
    EXPECT_TRUE(journal.paramValue(QStringLiteral("JnFound")).toBool());
    EXPECT_EQ(journal.paramValue(QStringLiteral("ExEtat")).toInt(), 0);
    EXPECT_EQ(journal.paramValue(QStringLiteral("JnPerEtat")).toInt(), 0);
    EXPECT_EQ(journal.paramValue(QStringLiteral("JnPerDebut")).value<DateTime>(), DateTime::encodeDate(2024, 2, 1));
    EXPECT_EQ(journal.paramValue(QStringLiteral("JnPerPremNonClos")).value<DateTime>(),
              DateTime::encodeDate(2024, 2, 1));
    // IdType stays 403 from the first call and only the date changes. Mid-January falls in the
    // closed period, so the period state becomes 1.
    journal.setParamValue(QStringLiteral("DateEffet"), QVariant::fromValue(DateTime::encodeDate(2024, 1, 15)));
    journal.execProc();
    EXPECT_EQ(journal.paramValue(QStringLiteral("JnPerEtat")).toInt(), 1);
    // June 2023 lies in a closed year, so ExEtat becomes 1.
    journal.setParamValue(QStringLiteral("DateEffet"), QVariant::fromValue(DateTime::encodeDate(2023, 6, 1)));
    journal.execProc();
    EXPECT_EQ(journal.paramValue(QStringLiteral("ExEtat")).toInt(), 1);
}

TEST_F(FolderTest, AccountingEntryValidationReadsTheAccounting)
{
    ASSERT_TRUE(layFolder(true)) << layLog().toStdString();
    // Entries of the asset 1: its disposal (55), two depreciations (56, 57);
    // of the asset 2: its acquisition (58). Posting writes the entry's
    // Id_Ecriture into ECRIDAPPLIC; line 904 was typed in the accounting.
    Query entry(db(), QStringLiteral("INSERT INTO IM_Ecritures (Id_Ecriture, Id_Type, Id_Bien, DateEffet, Id_RefExt) "
                                     "VALUES (?, ?, ?, ?, ?)"));
    const QVariant date = QVariant::fromValue(DateTime::encodeDate(2024, 2, 10));
    // Id_RefExt stays null for the disposal and the acquisition, and carries the annuity 700 or
    // 701 for the depreciations.
    for (const QVariantList &row : {QVariantList{55, 403, 1, date, QVariant()}, QVariantList{56, 402, 1, date, 700},
                                    QVariantList{57, 402, 1, date, 701}, QVariantList{58, 401, 2, date, QVariant()}}) {
        entry.bindAll(row);
        entry.exec();
    }
    Query insert(db(), QStringLiteral("INSERT INTO ECRITURES (ECRID, JOUID, ECRDATE, ECRISVALIDEE, ECRAPPLIC, "
                                      "ECRORIGINE, ECRIDAPPLIC) VALUES (?, 12, ?, ?, ?, ?, ?)"));
    // ECRIDAPPLIC points back to the folder's entries 55 to 58. Entry 902 has ECRISVALIDEE 0, and
    // 904 has C in ECRAPPLIC and ECRORIGINE where the others have I.
    for (const QVariantList &row : {QVariantList{900, date, 1, QStringLiteral("I"), QStringLiteral("I"), 55},
                                    QVariantList{901, date, 1, QStringLiteral("I"), QStringLiteral("I"), 56},
                                    QVariantList{902, date, 0, QStringLiteral("I"), QStringLiteral("I"), 57},
                                    QVariantList{904, date, 1, QStringLiteral("C"), QStringLiteral("C"), 58}}) {
        insert.bindAll(row);
        insert.exec();
    }

    // Calls the SQL function through a bound query, so each argument reaches it as a value
    // whatever its type.
    const auto validated = [&](int type, int bien, const QVariant &reference) {
        return Query::scalar(db(), QStringLiteral("SELECT IMkv_IsEcrEcrValidated(?, ?, ?) AS ISVALIDATED"),
                             {type, bien, reference});
    };
    // Reference 0 and null both stand for the asset's own entry, and a text reference is compared
    // as its number: "700" answers as 700 does.
    const struct
    {
        int type, bien;
        QVariant reference;
        int expected;
    } cases[] = {
        {403, 1, 0, 1},          // the asset's own entry: no reference
        {403, 1, QVariant(), 1}, // the same, reference null
        {402, 1, 700, 1},        // the depreciation of annuity 700
        {402, 1, QStringLiteral("700"), 1},
        {402, 1, 701, 0}, // posted, not validated
        {402, 1, 702, 0}, // never posted
        {401, 1, 0, 0},   // another type of the same asset
        {403, 2, 0, 0},   // the same type of another asset
        {401, 2, 0, 0},   // a line typed in the accounting
        {403, 1, 55, 0},  // the entry's own id is not its reference
    };
    for (const auto &c : cases) {
        const QVariant answer = validated(c.type, c.bien, c.reference);
        // The message names the case, since one EXPECT runs for all ten.
        EXPECT_EQ(answer.toInt(), c.expected) << c.type << ' ' << c.bien << ' ' << c.reference.toString().toStdString();
        // Every case answers 0 or 1, never null, so callers can read the result as a flag.
        EXPECT_FALSE(answer.isNull());
    }

    // A text holding a quote is a value to compare, never SQL: not an integer,
    // so the call fails, and nothing was touched.
    EXPECT_THROW(validated(403, 1, QStringLiteral("55' OR '1'='1")), DbError);
    EXPECT_THROW(validated(403, 1, QStringLiteral("0); DELETE FROM ECRITURES; --")), DbError);
    // 4294967351 is 2^32 + 55: a value cut to 32 bits would land on 55, so it is refused rather
    // than narrowed.
    EXPECT_THROW(validated(403, 1, QStringLiteral("4294967351")), DbError); // beyond an INTEGER
    // The four accounting lines inserted above are all still there after the three failed calls.
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM ECRITURES WHERE ECRID >= 900")).toInt(), 4);
    // The connection still answers correctly after the failures.
    EXPECT_EQ(validated(402, 1, 700).toInt(), 1);
}

TEST_F(FolderTest, AccountingEntryValidationNeedsTheAccounting)
{
    // An independent folder has no accounting entries: the program does not
    // call the function there, and a call fails rather than answer "no".
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    EXPECT_THROW(Query::scalar(db(), QStringLiteral("SELECT IMkv_IsEcrEcrValidated(?, ?, ?) AS ISVALIDATED"),
                               {403, 1, 55}),
                 DbError);
}

TEST_F(FolderTest, IntegratedUpgradeNeedsTheOriginOfAccountingEntries)
{
    ASSERT_TRUE(layFolder(true)) << layLog().toStdString();
    // Sets the folder's version back to 6.1 so that the 6.1-to-6.2 step runs.
    Query::run(db(), QStringLiteral("UPDATE IM_SysAppInfo SET Version = ? WHERE Id_AppInfo = 1"),
               {QStringLiteral("6.1")});
    // Without ECRORIGINE, the accounting fails the requirement that the integrated upgrade checks.
    db().execute(QStringLiteral("ALTER TABLE ECRITURES DROP COLUMN ECRORIGINE"));
    TAdmin_DM admin(db(), deliveredScripts());
    LogLines log;
    admin.SetResultLogMemo(&log);
    // The conversion refuses without throwing: it returns false and explains why in the log.
    EXPECT_FALSE(admin.ConvertDataBase(QStringLiteral("6.1"), true, false));
    EXPECT_TRUE(log.titles().contains(
        QStringLiteral("Les versions 6.2 de kvRiza et plus nécessitent une version V22 ou plus de zuZuzevu ")));
    EXPECT_TRUE(log.titles().constLast().endsWith(QStringLiteral("n'a pas pu être converti ")));
    // No transaction stays open and the version row still says 6.1, so the refused conversion left
    // the folder as it was.
    EXPECT_FALSE(db().inTrans());
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT Version FROM IM_SysAppInfo")).toString(),
              QStringLiteral("6.1"));
}

TEST_F(FolderTest, DatabaseThatIsNoFolderHasNoIdentity)
{
    auto module = connectModule();
    // The check runs inside an open transaction, which a database with no folder tables must not
    // leave unusable.
    module->BeginTrans();
    // With no folder tables the check does not throw, and the identity stays empty.
    EXPECT_NO_THROW(module->CheckBaseVersion());
    EXPECT_TRUE(module->BaseAppName().isEmpty());
    EXPECT_TRUE(module->BaseVersion().isEmpty());
    EXPECT_FALSE(module->KVIntegrated());
    // The open transaction is still usable.
    module->SQLConnection().execute(QStringLiteral("CREATE TABLE Essai (A INTEGER)"));
    EXPECT_NO_THROW(module->EndTrans());
}

TEST_F(FolderTest, VersionChecksRefuseANewerFolderAndAnUnconfirmedUpgrade)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    auto module = connectModule();
    module->CheckBaseVersion();

    // The application is older than the folder, so the module refuses, naming the folder in its
    // message.
    module->SetAppVersion(QStringLiteral("6.1.0.0"));
    ASSERT_TRUE(rz::test::throwsWithMessage<EAdmin_DM>(
        [&] { module->CheckUpgradeBaseNeeded(); },
        QStringLiteral("La version du dossier '%1' (6.2) est postérieure à la version "
                       "de l'application (6.1.0.0)")
            .arg(database().name())))
        << "newer folder accepted";
    // Refusing closes the connection, and BaseCanWork stays false.
    EXPECT_FALSE(module->SQLConnection().isConnected());
    EXPECT_FALSE(module->BaseCanWork());

    // Reopened for the second case: a newer application asks before upgrading, and the scripted No
    // makes it throw and close again.
    module->SQLConnection().open();
    module->SetAppVersion(QStringLiteral("7.0.0.0"));
    ScriptedMessageBoxes boxes({MessageButton::No});
    EXPECT_THROW(module->CheckUpgradeBaseNeeded(), EAdmin_DM);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().constFirst().text.contains(QStringLiteral("Confirmez-vous la mise à jour?")));
    EXPECT_FALSE(module->SQLConnection().isConnected());
}

/// Stands for the administration's upgrade dialog.
class FakeUpgrader : public FolderUpgrader
{
public:
    // Records the version the module passes, so the test can check that it is the application's.
    void UpdateLocalRegisterVersion(const QString &actualVers, const QString &) override { migrated = actualVers; }
    // Counts each call, then answers with succeed through the comma operator.
    bool ShowConvertDataBase() override { return ++upgrades, succeed; }
    // A fixed error text, which the module puts first in its exception message.
    QString ResultError() const override { return QStringLiteral("Erreur: script en échec"); }
    QString migrated;
    int upgrades = 0;
    bool succeed = false;
};

TEST_F(FolderTest, FailedUpgradeClosesTheFolderWithTheUpgradeErrors)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    auto module = connectModule();
    module->CheckBaseVersion();
    FakeUpgrader upgrader;
    module->SetUpgrader(&upgrader);
    module->SetAppVersion(QStringLiteral("6.3.0.0"));
    ScriptedMessageBoxes boxes({MessageButton::Yes});
    ASSERT_TRUE(rz::test::throwsWithMessage<EAdmin_DM>(
        [&] { module->CheckUpgradeBaseNeeded(); },
        QStringLiteral("Erreur: script en échec\n\nLe dossier n'a pas été mis à jour, "
                       "et ne peut être ouvert!")))
        << "failed upgrade accepted";
    // The version handed to the upgrader is the application's full version string.
    EXPECT_EQ(upgrader.migrated, QStringLiteral("6.3.0.0"));
    EXPECT_EQ(upgrader.upgrades, 1);

    // The failure closed the connection, so it is reopened before the successful retry.
    module->SQLConnection().open();
    upgrader.succeed = true;
    ScriptedMessageBoxes again({MessageButton::Yes});
    module->CheckUpgradeBaseNeeded();
    EXPECT_TRUE(module->BaseCanWork());
}

TEST_F(FolderTest, UpgradeReplaysEveryLaterStepInItsOwnTransaction)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    TAdmin_DM admin(db(), deliveredScripts());
    LogLines log;
    admin.SetResultLogMemo(&log);

    // The whole chain again over a current folder: every step is idempotent,
    // and an upgrade from 1.0 ends with the notes of 2.0 and 3.0.
    ASSERT_TRUE(admin.ConvertDataBase(QStringLiteral("1.0"), false, false)) << log.text().toStdString();
    // Each step commits its own transaction, so none is left open at the end.
    EXPECT_FALSE(db().inTrans());
    EXPECT_TRUE(
        log.titles().contains(QStringLiteral("Le dossier '%1' a été converti de la version '1.0' à la version '6.2' ")
                                  .arg(db().databaseName())));
    EXPECT_TRUE(log.titles().contains(QStringLiteral("Passage version 1.1 à 2.0")));
    EXPECT_TRUE(log.titles().contains(QStringLiteral("Passage version 2.5 à 3.0")));

    log.clearLog();
    // From 6.1 only the later steps run: the 2.0 note is absent and the reports step is present.
    ASSERT_TRUE(admin.ConvertDataBase(QStringLiteral("6.1"), false, false)) << log.text().toStdString();
    EXPECT_FALSE(log.titles().contains(QStringLiteral("Passage version 1.1 à 2.0")));
    EXPECT_TRUE(log.titles().contains(QStringLiteral("Modification des états")));

    log.clearLog();
    // From the current version there is nothing to run, so the call returns true and leaves the
    // log empty.
    EXPECT_TRUE(admin.ConvertDataBase(QStringLiteral("6.2"), false, false));
    EXPECT_TRUE(log.lines().isEmpty());
    // A version that no step starts from is refused with an exception.
    ASSERT_TRUE(
        rz::test::throwsWithMessage<EAdmin_DM>([&] { admin.ConvertDataBase(QStringLiteral("9.9"), false, false); },
                                               QStringLiteral("La version 9.9 n'est pas reconnue!")))
        << "unknown version accepted";
}

TEST_F(FolderTest, ProceduresAnswerFromTheDeliveredData)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();

    StoredProc coeff(db(), QStringLiteral("IM_spGetCoeff"));
    // Coeff is reset to an empty Currency before each call, so a value left from the previous case
    // cannot pass for this one.
    const auto coefficient = [&](DateTime date, int months) {
        coeff.setParamValue(QStringLiteral("Date"), QVariant::fromValue(date));
        coeff.setParamValue(QStringLiteral("Duree"), months);
        coeff.setParamValue(QStringLiteral("Coeff"), QVariant::fromValue(Currency()));
        coeff.execProc();
        return coeff.paramValue(QStringLiteral("Coeff")).value<Currency>();
    };
    // The coefficients of the tax code for a life of three or four years (four
    // years and some months still are four years), five or six, more than six
    // (a month beyond the sixth year is "more than six years"), none below
    // three; raised by half a point for goods acquired from 04/12/2008 to
    // 31/12/2009, higher still before 2001.
    const struct
    {
        int year, month, day;
        int months;
        const char *expected;
    } cases[] = {
        {2012, 6, 15, 24, "0"},    {2012, 6, 15, 35, "0"},    {2012, 6, 15, 36, "1.25"},  {2012, 6, 15, 48, "1.25"},
        {2012, 6, 15, 49, "1.25"}, {2012, 6, 15, 59, "1.25"}, {2012, 6, 15, 60, "1.75"},  {2012, 6, 15, 72, "1.75"},
        {2012, 6, 15, 73, "2.25"}, {2012, 6, 15, 80, "2.25"}, {2012, 6, 15, 120, "2.25"}, {2000, 6, 15, 48, "1.5"},
        {2000, 6, 15, 59, "1.5"},  {2000, 6, 15, 60, "2"},    {2000, 6, 15, 80, "2.5"},   {2000, 12, 31, 80, "2.5"},
        {2001, 1, 1, 80, "2.25"},  {2008, 12, 3, 80, "2.25"}, {2008, 12, 4, 80, "2.75"},  {2009, 6, 15, 60, "2.25"},
        {2009, 6, 15, 59, "1.75"}, {2009, 6, 15, 48, "1.75"}, {2009, 12, 31, 73, "2.75"}, {2010, 1, 1, 80, "2.25"},
        {2010, 1, 1, 55, "1.25"},
    };
    // For example, on 15 June 2012, 49 months give 1.25 like 48 months, and 73 months give 2.25.
    // On 4 December 2008, 80 months give 2.75 where 3 December gives 2.25. On 15 June 2009, 59
    // months give 1.75: the 1.25 of four years plus half a point.
    for (const auto &c : cases) {
        EXPECT_EQ(coefficient(DateTime::encodeDate(c.year, c.month, c.day), c.months),
                  Currency::parse(QString::fromUtf8(c.expected)))
            << c.day << "/" << c.month << "/" << c.year << ", " << c.months << " mois";
    }

    StoredProc ceiling(db(), QStringLiteral("IM_spGetPlafond"));
    ceiling.setParamValue(QStringLiteral("IdCateg"), 802);
    ceiling.setParamValue(QStringLiteral("Date"), QVariant::fromValue(DateTime::encodeDate(2010, 1, 1)));
    ceiling.execProc();
    // Category 802 on 1 January 2010 has a ceiling of 9 900 units.
    EXPECT_EQ(ceiling.paramValue(QStringLiteral("Plafond")).value<Currency>(), Currency::fromUnits(9900));

    // Years of an independent folder.
    Query::run(db(), QStringLiteral("INSERT INTO IM_Exercices (Id_Exercice, Début, Fin, Clos) VALUES (?, ?, ?, ?)"),
               {1, QVariant::fromValue(DateTime::encodeDate(2023, 1, 1)),
                QVariant::fromValue(DateTime::encodeDate(2023, 12, 31)), 1});
    // Year 1 (2023) is closed and year 2 (2024) is open.
    Query::run(db(), QStringLiteral("INSERT INTO IM_Exercices (Id_Exercice, Début, Fin, Clos) VALUES (?, ?, ?, ?)"),
               {2, QVariant::fromValue(DateTime::encodeDate(2024, 1, 1)),
                QVariant::fromValue(DateTime::encodeDate(2024, 12, 31)), 0});
    StoredProc year(db(), QStringLiteral("IM_spExerciceFound"));
    year.setParamValue(QStringLiteral("DateEffet"), QVariant::fromValue(DateTime::encodeDate(2023, 5, 1)));
    year.execProc();
    // A date in 2023 finds year 1 closed (ExEtat 1) and points to 1 January 2024 as the first year
    // still open.
    EXPECT_EQ(year.paramValue(QStringLiteral("IdExercice")).toInt(), 1);
    EXPECT_EQ(year.paramValue(QStringLiteral("ExEtat")).toInt(), 1);
    EXPECT_EQ(year.paramValue(QStringLiteral("ExPremNonClos")).value<DateTime>(), DateTime::encodeDate(2024, 1, 1));
    year.setParamValue(QStringLiteral("DateEffet"), QVariant::fromValue(DateTime::encodeDate(2026, 5, 1)));
    year.execProc();
    // A date after every year finds none: id 0 and ExEtat 2.
    EXPECT_EQ(year.paramValue(QStringLiteral("IdExercice")).toInt(), 0);
    EXPECT_EQ(year.paramValue(QStringLiteral("ExEtat")).toInt(), 2);

    StoredProc journal(db(), QStringLiteral("IM_spCheckTypeJourn"));
    journal.setParamValue(QStringLiteral("DateEffet"), QVariant::fromValue(DateTime::encodeDate(2024, 3, 1)));
    journal.setParamValue(QStringLiteral("IdType"), 401);
    journal.execProc();
    // In the independent folder, type 401 on 1 March 2024 finds its journal in an open year, with
    // a period ending on 31 December 2024.
    EXPECT_TRUE(journal.paramValue(QStringLiteral("JnFound")).toBool());
    EXPECT_EQ(journal.paramValue(QStringLiteral("ExEtat")).toInt(), 0);
    EXPECT_EQ(journal.paramValue(QStringLiteral("JnPerFin")).value<DateTime>(), DateTime::encodeDate(2024, 12, 31));

    // The presence function inside SQL, as the report selection calls it.
    const auto present = [&](DateTime at, DateTime acquired, QVariant disposed) {
        // Calls the function through SQL with bound dates; a null disposal date means the asset is
        // still held.
        return Query::scalar(db(), QStringLiteral("SELECT IM_BienPresent(?, ?, ?)"),
                             {QVariant::fromValue(at), QVariant::fromValue(acquired), disposed})
            .toInt();
    };
    const DateTime acquired = DateTime::encodeDate(2020, 3, 1);
    // The asset is held in 2021, not yet acquired in 2019, and already sold in 2022 after its June
    // 2021 disposal.
    EXPECT_EQ(present(DateTime::encodeDate(2021, 1, 1), acquired, QVariant()), 1);
    EXPECT_EQ(present(DateTime::encodeDate(2019, 1, 1), acquired, QVariant()), 0);
    EXPECT_EQ(
        present(DateTime::encodeDate(2022, 1, 1), acquired, QVariant::fromValue(DateTime::encodeDate(2021, 6, 30))), 0);
}

TEST_F(FolderTest, CheckIdsRaisesCountersAboveTheRowsPresent)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    // Inserted with an explicit id, so the counter does not know about 40.
    Query::run(db(), QStringLiteral("INSERT INTO IM_Journaux (Id_Journal, Code, Intitulé) VALUES (?, ?, ?)"),
               {40, QStringLiteral("ZZ"), QStringLiteral("Journal importé")});
    StoredProc checkIds(db(), QStringLiteral("IM_spCheckIDs"));
    // IM_spCheckIDs brings the counter above the highest id present, so the next journal gets 41.
    checkIds.execProc();
    StoredProc incId(db(), QStringLiteral("IM_spIncID"));
    EXPECT_EQ(GetNextID(&incId, QStringLiteral("IM_Journaux")), 41);
    // User report objects are numbered above the standard ones.
    EXPECT_GT(GetNextID(&incId, QStringLiteral("IM_SysReportLayout")), 65536);
}

/// Checks \a ready every few milliseconds until it holds; false when \a limit
/// passed first.
bool waitFor(const std::function<bool()> &ready, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    // The deadline is checked only after ready fails, so ready runs at least once and a condition
    // that already holds returns at once.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST_F(FolderTest, IdentifiersFromTwoSessionsAreNeverTheSame)
{
    // Only the counter table is created; no folder is laid for this test.
    db().execute(IdentCounters::createTableSql());
    // The first session's transaction stays open across its draw and holds the counter while the
    // other session tries to draw.
    db().beginTrans();
    StoredProc first(db(), QStringLiteral("IM_spIncID"));
    EXPECT_EQ(GetNextID(&first, QStringLiteral("IM_Biens")), 1);

    // The other session draws its identifier in its own thread while this
    // one's transaction is open: it must wait for it (PostgreSQL: on the
    // counter's row; SQLite: for the database's write lock), then draw the
    // next one. Whatever fails there is reported, never thrown out of the
    // thread.
    std::atomic<int> otherPid{0};
    std::atomic<Connection *> otherConnection{nullptr};
    int second = 0;
    QString otherError;
    std::jthread other([&] {
        std::unique_ptr<Connection> connection;
        try {
            connection = database().connect();
            connection->setLockTimeout(std::chrono::seconds(30));
            if (engine() == Engine::PostgreSQL)
                otherPid = Query::scalar(*connection, QStringLiteral("SELECT pg_backend_pid()")).toInt();
            // Published before beginTrans, so the SQLite poll can read this connection's lock
            // waits.
            otherConnection = connection.get();
            connection->beginTrans();
            StoredProc proc(*connection, QStringLiteral("IM_spIncID"));
            second = GetNextID(&proc, QStringLiteral("IM_Biens"));
            connection->endTrans();
        } catch (const std::exception &e) {
            otherError = QString::fromUtf8(e.what());
        } catch (...) {
            otherError = QStringLiteral("exception inconnue");
        }
        // Cleared before the lambda ends and the connection is destroyed, so the poll stops seeing
        // it.
        otherConnection = nullptr;
    });

    // SQLite: the other connection has counted at least one lock wait. PostgreSQL: its backend
    // waits on a lock. Either way, it is blocked behind this transaction.
    const bool waited = waitFor([&] {
        if (engine() == Engine::SQLite) {
            const Connection *waiting = otherConnection.load();
            return waiting != nullptr && waiting->lockWaits() > 0;
        }
        return otherPid != 0 &&
               Query::scalar(db(), QStringLiteral("SELECT wait_event_type FROM pg_stat_activity WHERE pid = ?"),
                             {otherPid.load()})
                       .toString() == u"Lock";
    });
    EXPECT_TRUE(waited) << "l'autre session n'a pas attendu la transaction de la première";
    // Ending the first transaction releases the counter; the other session then draws its
    // identifier and the thread ends.
    db().endTrans();
    other.join();
    EXPECT_TRUE(otherError.isEmpty()) << otherError.toStdString();
    // The second draw sees the first one's commit, so it gets 2, not a second 1.
    EXPECT_EQ(second, 2);
}

TEST_F(FolderTest, FolderIsLaidWithTheFrenchOrder)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    Query insert(db(), QStringLiteral("INSERT INTO IM_Journaux (Id_Journal, Code, Intitulé) VALUES (?, ?, ?)"));
    int id = 10;
    // Ids 11 to 14 go in the order f, é, B, a, so the insertion order differs from the expected
    // sort.
    for (const QString &code : {QStringLiteral("f"), QStringLiteral("é"), QStringLiteral("B"), QStringLiteral("a")}) {
        insert.bindAll({++id, code, code});
        insert.exec();
    }
    const auto codes = [&](const QString &orderBy) {
        // Id_Journal > 10 keeps only the four rows inserted here.
        Query query(db(), QStringLiteral("SELECT Code FROM IM_Journaux WHERE Id_Journal > 10 ORDER BY ") + orderBy);
        query.exec();
        QStringList out;
        while (query.next())
            out.append(query.text(0));
        return out;
    };
    // A plain byte order would give B, a, f, é; the French order ignores case and puts é between B
    // and f.
    const QStringList french{QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("é"), QStringLiteral("f")};
    EXPECT_EQ(codes(db().dialect().collateFrench(QStringLiteral("Code"))), french);
    if (engine() == Engine::PostgreSQL) {
        // The delivered creation script gives the database the French ICU
        // collation: a plain ORDER BY sorts as the program's explicit one.
        EXPECT_EQ(codes(QStringLiteral("Code")), french);
        // datlocprovider i marks a database whose default collation comes from ICU.
        EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT datlocprovider FROM pg_database "
                                                     "WHERE datname = current_database()"))
                      .toString(),
                  QStringLiteral("i"));
    }
}

TEST_F(FolderTest, DeliveredAccountsAreThoseOfTheChartOfAccounts)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    // Per nature: VAT, derogatory depreciation (145, 68725, 78725),
    // exceptional depreciation (6871, no reversal: depreciation once booked is
    // not taken back, and the chart has no 7871), revaluation gap, impairment
    // charge and reversal, book value and price of the assets sold, gap of
    // the closed years.
    Query query(db(), QStringLiteral("SELECT Id_Nature, TVADeductible, TVACollectée, AmortDérog, DotDérog, "
                                     "ReprDotDérog, DotExcept, RepDotExcept, EcartRevalorisation, DotProvision, "
                                     "ReprDotProvision, VCEAC, ProdCessElAct, EcartEclatement FROM IM_ParamsComptes "
                                     "ORDER BY Id_Nature"));
    query.exec();
    QStringList rows;
    while (query.next()) {
        QStringList cells;
        // Null cells print as -, and others are trimmed, so each row compares as one line of text.
        for (int i = 0; i < query.columnCount(); ++i)
            cells.append(query.isNull(i) ? QStringLiteral("-") : query.text(i).trimmed());
        rows.append(cells.join(u' '));
    }
    // Natures 101 to 104 share the VAT, derogatory, exceptional, revaluation and closed-years
    // accounts, and none has an exceptional reversal. They differ only in impairment and disposal
    // accounts, and 103 and 104 are identical.
    EXPECT_EQ(rows, (QStringList{
                        QStringLiteral("101 44562 44571 145 68725 78725 6871 - 105 68161 78161 6751 7751 6788"),
                        QStringLiteral("102 44562 44571 145 68725 78725 6871 - 105 68162 78162 6752 7752 6788"),
                        QStringLiteral("103 44562 44571 145 68725 78725 6871 - 105 68662 78662 6756 7756 6788"),
                        QStringLiteral("104 44562 44571 145 68725 78725 6871 - 105 68662 78662 6756 7756 6788"),
                    }))
        << rows.join(u'\n').toStdString();
}

} // namespace
} // namespace rz::test
