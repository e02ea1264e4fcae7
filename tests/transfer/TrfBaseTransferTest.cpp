// The transfer itself: the target cleaned and the source's register copied
// into it, on both engines.
#include "tests/assets/module/AssetModuleTestSupport.h"
#include "tests/transfer/TransferTest.h"

#include "assets/engine/EcrTrfStatus.h"
#include "framework/BatchRun.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace rz;
using namespace rz::test;

namespace {

/// The tables whose copy maps a column.
bool mapped(const QString &table)
{
    // Membership in this list decides which tables the register test skips in its row-for-row
    // comparison with the source, because their copied rows differ once journals or accounts are
    // mapped.
    return QStringList{QStringLiteral("IM_ParamsComptes"), QStringLiteral("IM_ParamsJournaux"),
                       QStringLiteral("IM_Profils"),       QStringLiteral("IM_Biens"),
                       QStringLiteral("IM_CreditsBails"),  QStringLiteral("IM_Ecritures")}
        .contains(table);
}

// Runs the module's transfer on two laid folders and checks the target's rows, the log lines and
// the rollback in each failing case. The source's prior contents are read back to prove the
// transfer never writes there.
class TrfBaseTransferTest : public TransferTest
{
public:
    /// A writable connection to the source, for the cases that change it
    /// (the transfer's own is read-only).
    void onSourceWritable(const char *sql)
    {
        // A separate clone of the source rather than the module's connection, so the change lands
        // even though the transfer's own connection is read-only.
        auto writer = db().clone(m_sourceName);
        writer->open();
        writer->execute(qs(sql));
    }
    // Matches whole log lines, so indented lines must be given with their leading spaces.
    bool logHas(const QString &line) const { return log.text().split(u'\n').contains(line); }
    /// Whether the trigger DDL of this engine refuses to delete from
    /// \a table while \a condition holds.
    void refuseDelete(const char *table, const char *condition)
    {
        // The condition is pasted as raw SQL into either engine's trigger, so it must be valid in
        // both dialects; the fixed name test_refuse means only one refusal can be installed per
        // test.
        if (target().engine() == Engine::SQLite) {
            onTarget(QStringLiteral("CREATE TRIGGER test_refuse BEFORE DELETE ON %1 WHEN %2 BEGIN SELECT "
                                    "RAISE(ABORT, 'suppression refusée'); END")
                         .arg(qs(table), qs(condition))
                         .toUtf8()
                         .constData());
        } else {
            // PostgreSQL triggers need a function; RETURN OLD lets the row go when the condition
            // is false, and the exception aborts the DELETE when it holds.
            onTarget(QStringLiteral("CREATE FUNCTION test_refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
                                    "%1 THEN RAISE EXCEPTION 'suppression refusée'; END IF; RETURN OLD; END $$")
                         .arg(qs(condition))
                         .toUtf8()
                         .constData());
            onTarget(QStringLiteral("CREATE TRIGGER test_refuse BEFORE DELETE ON %1 FOR EACH ROW EXECUTE FUNCTION "
                                    "test_refuse()")
                         .arg(qs(table))
                         .toUtf8()
                         .constData());
        }
    }
};

TEST_F(TrfBaseTransferTest, TheTargetTakesTheSourceRegisterWithTheEquivalencesApplied)
{
    // Taken before the transfer so the final comparison proves the source was left untouched.
    const auto sourceBefore = dump(source());
    // The target's identity row, which the cleaning must keep, captured for the check after the
    // transfer.
    const QStringList identity = table(target(), qs("IM_SysAppInfo"));

    // ASSERT rather than EXPECT: every later check reads the transferred rows and is meaningless
    // if the transfer failed.
    ASSERT_EQ(transfer(), QString()) << log.text().toStdString();

    // Journal 5's entries in 7 and journal 7's in 9: the maps did not chain.
    EXPECT_EQ(rows(target(), "SELECT Id_Ecriture, Id_Journal, Compte FROM IM_Ecritures ORDER BY Id_Ecriture"),
              QStringList({qs("101|7|2154"), qs("102|7|4040"), qs("103|9|6750"), qs("104|7|2154"), qs("105|9|2154"),
                           qs("106|7|6811")}));
    // CompteCession replaced through its own equivalence, in IM_Biens only;
    // every asset and lease in the accounting's first establishment.
    EXPECT_EQ(rows(target(), "SELECT Id_Bien, Code, CompteRiza, CompteCession, CompteDotation, Id_Etablissement FROM "
                             "IM_Biens ORDER BY Id_Bien"),
              QStringList({qs("1|A1|2154|6750|6811|1"), qs("2|A2|2154|-|-|1"), qs("3|A3|2154|-|-|1")}));
    EXPECT_EQ(rows(target(), "SELECT CompteRiza, CompteDotation FROM IM_Profils WHERE Id_Profil = 900"),
              QStringList{qs("2154|6811")});
    EXPECT_EQ(rows(target(), "SELECT Code, Id_Etablissement FROM IM_CreditsBails"), QStringList{qs("CB1|1")});
    EXPECT_EQ(rows(target(), "SELECT Id_JournAcquisition, Id_JournDotation, Id_JournCession, Id_JournReval, "
                             "Id_JournProvision, Id_JournDotInterm FROM IM_ParamsJournaux"),
              QStringList{qs("7|9|9|9|7|9")});
    EXPECT_EQ(rows(target(), "SELECT TVADeductible, AmortDérog, DotExcept FROM IM_ParamsComptes"),
              QStringList{qs("4456|2815|2154")});
    // Each table copied without a column map must match the source's pre-transfer dump row for
    // row; the mapped ones were checked explicitly above.
    for (const QString &name : TTrfBase_DM::TransferredTables()) {
        if (mapped(name))
            continue;
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(table(target(), name), sourceBefore.value(name));
    }
    // Emptied, not copied; the target's identity kept.
    for (const char *name : {"IM_Journaux", "IM_Sociétés", "IM_AnaParamRepart"}) {
        // These source tables exist in the target but must come out empty, not as copies.
        SCOPED_TRACE(name);
        EXPECT_EQ(table(target(), qs(name)), QStringList());
    }
    EXPECT_EQ(table(target(), qs("IM_SysAppInfo")), identity);
    // The accounting: the old assets' lines gone, the new ones posted.
    EXPECT_EQ(accountingLines(), QStringList({qs("7|2154|1000|101"), qs("7|4040|0|102"), qs("9|6750|1000|103"),
                                              qs("7|2154|2000|104"), qs("9|2154|150|105"), qs("7|6811|80|106")}));
    // Counters cover the copied identifiers.
    for (const auto &[counter, highest] : {std::pair{"IM_Biens", 3}, {"IM_Ecritures", 106}, {"IM_Annuités", 12}}) {
        SCOPED_TRACE(counter);
        // At least, not equal: a counter may already stand above the highest identifier copied.
        EXPECT_GE(Query::scalar(target(), qs("SELECT Ident FROM IM_SysCompteurs WHERE ObjectName = ?"), {qs(counter)})
                      .toLongLong(),
                  highest);
    }
    EXPECT_EQ(dump(source()), sourceBefore);

    // Each line checked is a whole log line; the two journal lines split the six entries 4 in ACH
    // and 2 in OD.
    for (const char *line :
         {"Nettoyage du dossier cible", "   Table 'IM_Biens' nettoyée", "Mise à jour du dossier cible",
          "   Table IM_Biens : nombre : 3", "   Table IM_CreditsBails : nombre : 1",
          "   Table IM_Ecritures - Journal ACH : nombre : 4", "   Table IM_Ecritures - Journal OD : nombre : 2",
          "Validation des identifiants"})
        EXPECT_TRUE(logHas(qs(line))) << line << "\n" << log.text().toStdString();
    // Matched as a substring, since this line is not compared as a whole line.
    EXPECT_TRUE(log.text().contains(qs("IM_AnaParamRepart : 1 lignes")));
    EXPECT_TRUE(log.text().trimmed().endsWith(qs("Transfert OK"))) << log.text().toStdString();
    // IM_SysAppInfo is never cleaned, so its cleaning line must not appear.
    EXPECT_FALSE(log.text().contains(qs("Table 'IM_SysAppInfo' nettoyée")));
}

// Entries of a target asset that the accounting cannot remove (a closed
// period, or any status above 0 of the removal) stop the cleaning at the
// first such asset with the three lines, the target unchanged.
TEST_F(TrfBaseTransferTest, AnOldAssetEntryInAClosedPeriodStopsTheCleaningWithNothingChanged)
{
    struct Case
    {
        const char *name;
        // The status forced on the removal procedure through the spy; 0 leaves the procedure's own
        // answer, made to refuse by closing a period.
        int status; ///< the removal's answer forced (0: the accounting's own)
    };
    const Case cases[] = {{"période close", 0}, {"statut 1", 1}, {"statut 2", 2}};
    // The spy records each call of the removal procedure and can force the status it returns.
    ProcedureSpy spy(target(), {"IMkv_spDeleteEcritures"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Log, calls and forced statuses are reset so each case is judged on its own run.
        log.clearLog();
        spy.calls.clear();
        spy.statuses.clear();
        if (c.status == 0) {
            // The January period of journal OD is closed.
            onTarget("UPDATE ECRITURES SET ECRDATE = '2024-01-15 00:00:00.000' WHERE ECRIDAPPLIC = 902");
        } else {
            spy.statuses[qs("IMkv_spDeleteEcritures")] = c.status;
        }
        // Snapshot before the attempt; the refusal must leave it identical.
        const auto before = targetState();
        EXPECT_EQ(transfer(), qs("Le dossier cible contient des écritures intégrées à des exercices clos. Il s'agit "
                                 "d'un dossier contenant des immobilisations depuis trop longtemps. - Veuillez "
                                 "respecter la procédure de transfert!"));
        for (const char *line : {"   Le dossier cible contient des écritures intégrées à des exercices clos.",
                                 "   Il s'agit d'un dossier contenant des immobilisations depuis trop longtemps.",
                                 "   Veuillez respecter la procédure de transfert!"})
            EXPECT_TRUE(logHas(qs(line))) << line;
        EXPECT_EQ(targetState(), before);
        if (c.status != 0) {
            // Only with a forced status is the call count meaningful: one call shows the cleaning
            // stopped at the first asset.
            EXPECT_EQ(spy.calls[qs("IMkv_spDeleteEcritures")], 1) << "stopped at the first asset";
        }
        // Moves the entry back into February so the next case does not also meet the closed
        // January period.
        onTarget("UPDATE ECRITURES SET ECRDATE = '2024-02-15 00:00:00.000' WHERE ECRIDAPPLIC = 902");
    }
}

// The split-asset difference account (EcartEclatement) exists from version
// 2.0 of the folders on: its equivalence is applied from that version, and
// an older source keeps the column as it was.
TEST_F(TrfBaseTransferTest, TheSplitAccountFollowsItsEquivalenceFromVersionTwoOn)
{
    const QString current = Query::scalar(target(), qs("SELECT Version FROM IM_SysAppInfo")).toString();
    // A QString comparison, lexicographic; it guarantees the third case differs from "2.0".
    ASSERT_GT(current, qs("2.0"));
    struct Case
    {
        QString version;
        const char *account;
    };
    // Below "2.0" the column keeps '4750X'; from "2.0" on it takes its equivalence "2154".
    const Case cases[] = {{qs("1.5"), "4750X"}, {qs("2.0"), "2154"}, {current, "2154"}};
    // Set once; the transfer only reads the source, so the value survives every case.
    onSourceWritable("UPDATE IM_ParamsComptes SET EcartEclatement = '4750X'");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version.toStdString());
        // The version is changed through its own session, closed before the transfer starts.
        auto writer = db().clone(m_sourceName);
        writer->open();
        Query::run(*writer, qs("UPDATE IM_SysAppInfo SET Version = ?"), {c.version});
        writer->close();
        // The equivalences are rebuilt after each version change, before that pass's transfer.
        mapEquivalences();
        ASSERT_EQ(transfer(), QString()) << log.text().toStdString();
        EXPECT_EQ(rows(target(), "SELECT EcartEclatement FROM IM_ParamsComptes"), QStringList{qs(c.account)});
    }
}

TEST_F(TrfBaseTransferTest, JournalColumnsOfTheParameters)
{
    struct Case
    {
        const char *change;
        const char *error; // empty: the transfer succeeds
        const char *journals;
    };
    // The changes accumulate on the source: each case repairs the previous bad column and breaks
    // or clears the next. In the last case 5 maps to 7, Acquisition's 5 becomes 7 and Cession's 7
    // becomes 9, giving "7|9|7"; a NULL DotInterm is kept, shown as '-', while a NULL Acquisition
    // is refused.
    const Case cases[] = {
        {"UPDATE IM_ParamsJournaux SET Id_JournAcquisition = NULL",
         "Correspondance journal non trouvée pour 'Paramètes journaux:Id_JournAcquisition'", nullptr},
        {"UPDATE IM_ParamsJournaux SET Id_JournAcquisition = 5, Id_JournCession = 3",
         "Correspondance journal non trouvée pour 'Paramètes journaux:Id_JournCession'", nullptr},
        {"UPDATE IM_ParamsJournaux SET Id_JournCession = 7, Id_JournDotInterm = 4",
         "Correspondance journal non trouvée pour 'Paramètes journaux:Id_JournDotInterm'", nullptr},
        {"UPDATE IM_ParamsJournaux SET Id_JournDotInterm = NULL", "", "7|9|-"},
        {"UPDATE IM_ParamsJournaux SET Id_JournDotInterm = 5", "", "7|9|7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        onSourceWritable(c.change);
        const auto before = targetState();
        const QString error = transfer();
        EXPECT_EQ(error, qs(c.error));
        // A refused transfer must leave the target snapshot as it was; only a successful one is
        // read for its journal columns.
        if (error.isEmpty())
            EXPECT_EQ(rows(target(), "SELECT Id_JournAcquisition, Id_JournCession, Id_JournDotInterm FROM "
                                     "IM_ParamsJournaux"),
                      QStringList{qs(c.journals)});
        else
            EXPECT_EQ(targetState(), before);
    }
}

TEST_F(TrfBaseTransferTest, EntriesOfAJournalWithoutEquivalenceStopTheTransfer)
{
    // A journal and its entry saved in the source after the equivalences were built.
    onSourceWritable("INSERT INTO IM_Journaux (Id_Journal, Code, Intitulé) VALUES (8, 'BQ', 'Banque')");
    // The entry uses journal 8, so with the six fixture entries the source holds 7, one of them
    // unmappable.
    onSourceWritable("INSERT INTO IM_Ecritures (Id_Ecriture, Id_Type, Id_Journal, Id_Bien, Compte) VALUES (107, 401, "
                     "8, 2, '2154')");
    const auto before = targetState();
    EXPECT_EQ(transfer(),
              qs("1 écritures du dossier source sur 7 n'ont pas été copiées (journal sans correspondance)"));
    EXPECT_EQ(targetState(), before);
}

TEST_F(TrfBaseTransferTest, AFailureAfterAnyTableRollsEverythingBackAndASecondRunSucceeds)
{
    const auto before = targetState();
    // Every table the transfer copies, the entries last.
    const QStringList copied = TTrfBase_DM::TransferredTables();
    // The entries must come last so that the final pass fails after every other table has been
    // copied.
    ASSERT_EQ(copied.constLast(), qs("IM_Ecritures"));
    for (const QString &failing : copied) {
        SCOPED_TRACE(failing.toStdString());
        // Throws right after the named table's copy, one table further at each pass, so each pass
        // must roll back all that preceded it.
        dm.afterTableCopied = [failing](const QString &table) {
            if (table == failing)
                throw ETrfBase_DM(qs("panne après ") + table);
        };
        log.clearLog();
        EXPECT_EQ(transfer(), qs("panne après ") + failing);
        EXPECT_EQ(targetState(), before);
        EXPECT_FALSE(target().inTrans());
        EXPECT_FALSE(source().inTrans());
    }
    dm.afterTableCopied = nullptr;
    // With the hook removed, the same folders transfer cleanly: no pass left anything behind.
    EXPECT_EQ(transfer(), QString()) << log.text().toStdString();
    EXPECT_EQ(rows(target(), "SELECT COUNT(*) FROM IM_Biens"), QStringList{qs("3")});
}

TEST_F(TrfBaseTransferTest, ASourceRowTheTargetRefusesRollsEverythingBack)
{
    // Two tasks with the same title: the target's unique index below makes the second insert fail.
    onSourceWritable("INSERT INTO IM_Taches (Id_Tache, Intitulé) VALUES (1, 'Inventaire')");
    onSourceWritable("INSERT INTO IM_Taches (Id_Tache, Intitulé) VALUES (2, 'Inventaire')");
    onTarget("CREATE UNIQUE INDEX test_taches ON IM_Taches (Intitulé)");
    const auto before = targetState();
    EXPECT_NE(transfer(), QString());
    EXPECT_EQ(targetState(), before);
    // Without the index the identical source transfers, so the failure came only from the refused
    // row.
    onTarget("DROP INDEX test_taches");
    EXPECT_EQ(transfer(), QString()) << log.text().toStdString();
}

TEST_F(TrfBaseTransferTest, ATableEmptiedOnlyAfterAnotherTakesTwoPasses)
{
    // The assets cannot go while a task remains; the tasks come after them
    // in the list.
    onTarget("INSERT INTO IM_Taches (Id_Tache, Intitulé) VALUES (1, 'Inventaire')");
    // Assets refuse deletion while any task exists; the tasks come later in the cleaning list, so
    // the first pass fails on IM_Biens and a second pass, with the tasks gone, empties it.
    refuseDelete("IM_Biens", "EXISTS (SELECT 1 FROM IM_Taches)");
    EXPECT_EQ(transfer(), QString()) << log.text().toStdString();
    const QStringList lines = log.text().split(u'\n');
    EXPECT_LT(lines.indexOf(qs("   Table 'IM_Taches' nettoyée")), lines.indexOf(qs("   Table 'IM_Biens' nettoyée")));
    EXPECT_EQ(rows(target(), "SELECT COUNT(*) FROM IM_Biens"), QStringList{qs("3")});
}

TEST_F(TrfBaseTransferTest, ATableThatNeverEmptiesStopsTheTransferWithNothingChanged)
{
    // A condition that always holds: IM_Biens can never be emptied, however many passes run.
    refuseDelete("IM_Biens", "1 = 1");
    const auto before = targetState();
    const QString error = transfer();
    EXPECT_TRUE(error.startsWith(qs("Les tables suivantes n'ont pas pu être vidées : IM_Biens\n")))
        << error.toStdString();
    // The trigger's own message is carried into the error text.
    EXPECT_TRUE(error.contains(qs("suppression refusée"))) << error.toStdString();
    // The other tables' DELETEs, each kept under its savepoint, went with the rollback.
    EXPECT_EQ(targetState(), before);
}

TEST_F(TrfBaseTransferTest, PostingStatusesUpToTwoAreWarnedAndTheTransferEnds)
{
    ProcedureSpy spy(target(), {"IMkv_spUpdateEcritures"});
    // A status at or below two only warns: the transfer still ends with "Transfert OK".
    spy.statuses[qs("IMkv_spUpdateEcritures")] = EcrTrfPeriodNotOpen;
    EXPECT_EQ(transfer(), QString()) << log.text().toStdString();
    EXPECT_TRUE(logHas(qs("   Avertissement : immobilisation [A1] Scie, écriture cession non intégrée : Période non "
                          "ouverte")))
        << log.text().toStdString();
    EXPECT_TRUE(logHas(qs("   5 écriture(s) non intégrée(s) à la comptabilité (voir les avertissements ci-dessus)")));
    EXPECT_TRUE(log.text().trimmed().endsWith(qs("Transfert OK")));
    // Asset by asset, each type that has entries to post, in the order 401, 403, 404, 405.
    EXPECT_EQ(spy.values("IMkv_spUpdateEcritures", "IdBien"), QVariantList({1, 1, 2, 2, 3}));
    EXPECT_EQ(spy.values("IMkv_spUpdateEcritures", "Type"), QVariantList({401, 403, 401, 404, 405}));
    // The first call's upper bound date is passed as null.
    EXPECT_EQ(spy.values("IMkv_spUpdateEcritures", "UpBoundDate").value(0), QVariant());
}

TEST_F(TrfBaseTransferTest, APostingStatusAboveTwoStopsTheTransferWithTheAssetNamed)
{
    ProcedureSpy spy(target(), {"IMkv_spUpdateEcritures"});
    spy.statuses[qs("IMkv_spUpdateEcritures")] = EcrTrfAccountMissing;
    const auto before = targetState();
    // The error names the asset and lists each of its postings that failed before the transfer
    // stopped.
    const QString expected = qs("Immobilisation: [A1] Scie\nErreur (5) d'intégration écriture d'achat\nErreur (5) "
                                "d'intégration écriture de cession\n");
    EXPECT_EQ(transfer(), expected);
    EXPECT_EQ(targetState(), before);
}

TEST_F(TrfBaseTransferTest, AStopRequestedMidCopyRollsBack)
{
    const auto before = targetState();
    // The stop is asked from inside the copy, right after IM_Biens, so it must be heard while the
    // transfer runs.
    dm.afterTableCopied = [this](const QString &table) {
        if (table == u"IM_Biens")
            dm.requestStop();
    };
    EXPECT_EQ(transfer(), BatchRun::StoppedText);
    EXPECT_EQ(targetState(), before);
    // The lease count line is not written: the copy stopped after the stop was asked.
    EXPECT_FALSE(logHas(qs("   Table IM_CreditsBails : nombre : 1")));
}

} // namespace
