/*
 * Tests TAdmin_DM, which runs SQL scripts given as line lists, imports tab-separated data files
 * into tables and picks script files from a ScriptsTree. ExecuteScript cuts a script into batches
 * at GO lines, whatever their case or surrounding blanks. It sends each batch that holds a
 * statement, logs titles and comment lines into a LogLines set through SetResultLogMemo, and
 * returns false when a batch fails, with the error text in ResultError. A script runs inside the
 * caller's transaction and may not end or open one. DataImportTest and ConfinedImportTest add two
 * tables and check ImportDataFile: upserts, the files that cells name, and UTF-8 checks.
 */
#include "ShellTestSupport.h"

#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "tests/support/ThrowsWithMessage.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace rz::test {
namespace {

class ScriptRunnerTest : public ShellDatabaseTest
{
protected:
    qint64 count(const QString &table)
    {
        // The argument is pasted after FROM, so callers also pass a WHERE clause in it, e.g.
        // "IM_SysReportTree WHERE Id_ReportTree = 3 AND ButtonIcon IS NULL".
        return Query::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
    }
};

TEST_F(ScriptRunnerTest, ScriptWithoutGoIsSentAtTheEnd)
{
    TAdmin_DM admin(db());
    // Without GO the two lines are joined and sent as one batch at the end, so a statement split
    // over lines still works.
    EXPECT_TRUE(
        admin.ExecuteScript({QStringLiteral("CREATE TABLE Essai (A INTEGER,"), QStringLiteral("  B VARCHAR(10))")}));
    EXPECT_TRUE(db().dialect().tableExists(db(), QStringLiteral("Essai")));
}

TEST_F(ScriptRunnerTest, EmptyBatchBetweenTwoGoSendsNothing)
{
    TAdmin_DM admin(db());
    LogLines log;
    admin.SetResultLogMemo(&log);
    // " go " also separates batches, and the empty batch between it and the first GO is skipped
    // without an error in the log.
    EXPECT_TRUE(admin.ExecuteScript({QStringLiteral("CREATE TABLE Essai (A INTEGER)"), QStringLiteral("GO"),
                                     QStringLiteral(" go "), QStringLiteral("INSERT INTO Essai VALUES (1)"),
                                     QStringLiteral("GO")}));
    EXPECT_EQ(count(QStringLiteral("Essai")), 1);
    EXPECT_FALSE(log.text().contains(QStringLiteral("Erreur")));
}

TEST_F(ScriptRunnerTest, TitleAndCommentLinesAreLoggedNotSent)
{
    TAdmin_DM admin(db());
    LogLines log;
    admin.SetResultLogMemo(&log);
    EXPECT_TRUE(admin.ExecuteScript({
        QStringLiteral("/*** Tables ***/"),
        QStringLiteral("-- création de la table"),
        QStringLiteral("CREATE TABLE Essai (A INTEGER)"),
        QStringLiteral("GO"),
        QStringLiteral("INSERT INTO Essai VALUES (1)"),
        QStringLiteral(" -- indenté : envoyé avec le lot, le serveur l'ignore"),
        QStringLiteral("GO"),
    }));
    // The title text is logged without its asterisks and comment marks.
    EXPECT_EQ(log.titles(), (QStringList{QString(), QStringLiteral("Tables")}));
    // A comment line that starts at column 0 is logged as "   - " plus its text; the indented one
    // goes to the server with its batch and is not logged.
    EXPECT_TRUE(log.lines().contains(QStringLiteral("   - création de la table")));
    EXPECT_FALSE(log.text().contains(QStringLiteral("indenté")));
    EXPECT_EQ(count(QStringLiteral("Essai")), 1);
}

TEST_F(ScriptRunnerTest, ABatchOfCommentsAloneSendsNothing)
{
    // A note for the script's reader, alone in its batch: before the first
    // statement of a file that has none, or after the last "GO".
    const QList<QStringList> scripts{
        {QStringLiteral("/* Rien à créer : les procédures sont des routines du programme. */")},
        {QStringLiteral("/*** Tables ***/"), QStringLiteral("/* Une note"), QStringLiteral("   sur deux lignes. */"),
         QStringLiteral("GO")},
        {QStringLiteral("INSERT INTO Essai VALUES (1)"), QStringLiteral("GO"),
         QStringLiteral(" -- une note après le dernier lot")},
    };
    // The table is created once outside the loop; only the third script inserts, so the final
    // count is 1.
    db().execute(QStringLiteral("CREATE TABLE Essai (A INTEGER)"));
    for (const QStringList &script : scripts) {
        TAdmin_DM admin(db());
        LogLines log;
        admin.SetResultLogMemo(&log);
        // A batch made only of comments is neither sent nor logged: sending it would fail or log
        // the note, and both are checked.
        EXPECT_TRUE(admin.ExecuteScript(script)) << log.text().toStdString();
        EXPECT_FALSE(log.text().contains(QStringLiteral("Erreur"))) << log.text().toStdString();
        EXPECT_FALSE(log.text().contains(QStringLiteral("note"))) << log.text().toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("Essai")), 1);
}

TEST_F(ScriptRunnerTest, FailingBatchIsLoggedAndTheNextOneStillAppliedInTheTransaction)
{
    db().execute(QStringLiteral("CREATE TABLE Essai (A INTEGER NOT NULL)"));
    TAdmin_DM admin(db());
    LogLines log;
    admin.SetResultLogMemo(&log);
    // The caller opens the transaction: the first batch fails and is logged, the second is still
    // applied, and the commit keeps its row.
    db().beginTrans();
    EXPECT_FALSE(admin.ExecuteScript({QStringLiteral("INSERT INTO TableAbsente VALUES (1)"), QStringLiteral("GO"),
                                      QStringLiteral("INSERT INTO Essai VALUES (2)"), QStringLiteral("GO")}));
    db().endTrans();
    EXPECT_EQ(count(QStringLiteral("Essai")), 1);
    ASSERT_GE(log.lines().size(), 2);
    // Each failure is logged as an "   Erreur: " line followed by a line holding only three
    // spaces.
    EXPECT_TRUE(log.lines().at(0).startsWith(QStringLiteral("   Erreur: ")));
    EXPECT_EQ(log.lines().at(1), QStringLiteral("   "));
}

TEST_F(ScriptRunnerTest, ErrorsGoToResultErrorWithoutALog)
{
    TAdmin_DM admin(db());
    // Without a log, the failures add up in ResultError: both missing tables appear. The last
    // batch, which has no GO, is still sent.
    EXPECT_FALSE(admin.ExecuteScript({QStringLiteral("SELECT * FROM TableAbsente"), QStringLiteral("GO"),
                                      QStringLiteral("SELECT * FROM AutreAbsente")}));
    EXPECT_TRUE(admin.ResultError().contains(QStringLiteral("TableAbsente"), Qt::CaseInsensitive));
    EXPECT_TRUE(admin.ResultError().contains(QStringLiteral("AutreAbsente"), Qt::CaseInsensitive));
}

TEST_F(ScriptRunnerTest, ExecBatchCallsTheRegisteredRoutine)
{
    db().execute(QStringLiteral("CREATE TABLE Essai (A INTEGER)"));
    // A new registry built from the standard one receives the routine and is installed on the
    // connection, so EXEC can reach IM_spEssai.
    auto registry = std::make_shared<ProcedureRegistry>(*ProcedureRegistry::standard());
    registry->addProcedure(ProcedureDef{
        QStringLiteral("IM_spEssai"),
        {ProcParam{QStringLiteral("RETURN_VALUE"), ParamDirection::Return, ColumnType::Integer, {}}},
        [](Connection &connection, ProcParams &) {
            Query::run(connection, QStringLiteral("INSERT INTO Essai VALUES (?)"), {7});
        },
    });
    db().setProcedures(registry);
    TAdmin_DM admin(db());
    // An EXEC batch calls the routine, which inserts one row.
    EXPECT_TRUE(admin.ExecuteScript({QStringLiteral("EXEC IM_spEssai"), QStringLiteral("GO")}));
    EXPECT_EQ(count(QStringLiteral("Essai")), 1);
    // A note for the reader before the call does not hide it.
    EXPECT_TRUE(admin.ExecuteScript({QStringLiteral("/* Une note"), QStringLiteral("   sur deux lignes. */"),
                                     QStringLiteral(" -- et une autre"), QStringLiteral("EXECUTE IM_spEssai;"),
                                     QStringLiteral("GO")}));
    EXPECT_EQ(count(QStringLiteral("Essai")), 2);
    // An unknown procedure fails the script.
    EXPECT_FALSE(admin.ExecuteScript({QStringLiteral("EXEC IM_spInconnue")}));
}

TEST_F(ScriptRunnerTest, EngineVariantIsTakenBeforeThePlainScript)
{
    // The engine's own file (Choix.pgsql.sql or Choix.sqlite.sql) is taken over the plain one;
    // Commun.sql has only the plain file.
    const ScriptsTree tree(fixture(QStringLiteral("scripts/variant")));
    const QString chosen =
        tree.findScript(QStringLiteral("1.0"), QStringLiteral("Create"), QStringLiteral("Choix.sql"), engine());
    EXPECT_TRUE(chosen.endsWith(engine() == Engine::PostgreSQL ? QStringLiteral("Choix.pgsql.sql")
                                                               : QStringLiteral("Choix.sqlite.sql")));
    EXPECT_TRUE(tree.findScript(QStringLiteral("1.0"), QStringLiteral("Create"), QStringLiteral("Commun.sql"), engine())
                    .endsWith(QStringLiteral("/Commun.sql")));
    TAdmin_DM admin(db(), tree);
    // A missing script throws EAdmin_DM, with a message that names the "1.0"/"Create" subfolder.
    ASSERT_TRUE(throwsWithMessage<EAdmin_DM>(
        [&] { admin.CreateScriptFileName(QStringLiteral("1.0"), QStringLiteral("ValidId.sql")); },
        QStringLiteral("Script '%1/ValidId.sql' non trouvé.")
            .arg(tree.subFolder(QStringLiteral("1.0"), QStringLiteral("Create")))))
        << "missing script accepted";
}

TEST_F(ScriptRunnerTest, TransactionControlIsRefusedAndTheCallersRollbackUndoesEverything)
{
    db().execute(QStringLiteral("CREATE TABLE Essai (A INTEGER)"));
    // Each script would end or open the caller's transaction behind its back.
    const struct
    {
        QStringList lines;
        const char *refusal;
    } cases[] = {
        {{QStringLiteral("INSERT INTO Essai VALUES (2)"), QStringLiteral("GO"), QStringLiteral("COMMIT"),
          QStringLiteral("GO"), QStringLiteral("INSERT INTO Essai VALUES (3)"), QStringLiteral("GO")},
         "Script 'Essai.sql', lot n° 2 (ligne 3) : l'instruction 'COMMIT' est refusée, un script ne termine ni "
         "n'ouvre de transaction."},
        {{QStringLiteral("/*** Titre ***/"), QStringLiteral("INSERT INTO Essai VALUES (2);"),
          QStringLiteral("  commit;"), QStringLiteral("INSERT INTO Essai VALUES (3)")},
         "Script 'Essai.sql', lot n° 1 (ligne 2) : l'instruction 'COMMIT' est refusée, un script ne termine ni "
         "n'ouvre de transaction."},
        {{QStringLiteral("ROLLBACK"), QStringLiteral("GO")}, nullptr},
        {{QStringLiteral("END"), QStringLiteral("GO")}, nullptr},
        {{QStringLiteral("SAVEPOINT s1"), QStringLiteral("GO"), QStringLiteral("INSERT INTO Essai VALUES (2)"),
          QStringLiteral("GO"), QStringLiteral("RELEASE SAVEPOINT s1"), QStringLiteral("GO")},
         nullptr},
        {{QStringLiteral("BEGIN"), QStringLiteral("GO"), QStringLiteral("INSERT INTO Essai VALUES (2)")}, nullptr},
        {{QStringLiteral("START TRANSACTION"), QStringLiteral("GO")}, nullptr},
    };
    for (const auto &c : cases) {
        // The lines joined with " | " label each failure.
        const std::string shown = c.lines.join(QStringLiteral(" | ")).toStdString();
        TAdmin_DM admin(db());
        LogLines log;
        admin.SetResultLogMemo(&log);
        db().beginTrans();
        // Row 1 is written in the caller's transaction before the script, so a script that commits
        // would keep it past the rollback.
        Query::run(db(), QStringLiteral("INSERT INTO Essai VALUES (?)"), {1});
        EXPECT_FALSE(admin.ExecuteScript(c.lines, QStringLiteral("Essai.sql"))) << shown;
        // The refused script must leave the caller's transaction open whatever it tried.
        ASSERT_TRUE(db().inTrans()) << shown;
        db().abortTrans();
        // Zero rows after the rollback: neither row 1 nor any insert of the script was kept.
        EXPECT_EQ(count(QStringLiteral("Essai")), 0) << shown;
        // Nothing of the script was sent: no title, no savepoint of the runner's.
        EXPECT_TRUE(log.titles().isEmpty()) << shown;
        EXPECT_FALSE(log.text().contains(QStringLiteral("rz_guard"))) << shown;
        ASSERT_FALSE(log.lines().isEmpty()) << shown;
        if (c.refusal)
            EXPECT_EQ(log.lines().constFirst(), QStringLiteral("   Erreur: ") + QString::fromUtf8(c.refusal));
        else
            EXPECT_TRUE(log.lines().constFirst().contains(QStringLiteral("est refusée"))) << shown;
    }
}

TEST_F(ScriptRunnerTest, ScriptThatIsNotUtf8SendsNothing)
{
    // A folder at 6.1 whose only step to run reads a script saved in Latin-1.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("6.2/Drop")));
    QFile script(root.path() + QStringLiteral("/6.2/Drop/EmptyObsoleteTables.sql"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The third line holds bytes that are not valid UTF-8; the first batch, although valid, must
    // not be sent either.
    script.write("CREATE TABLE Essai (A VARCHAR(20))\nGO\nINSERT INTO Essai VALUES ('Ecole \xe9t\xe9')\nGO\n");
    script.close();

    TAdmin_DM admin(db(), ScriptsTree(root.path()));
    EXPECT_FALSE(admin.ConvertDataBase(QStringLiteral("6.1"), false, false));
    EXPECT_EQ(admin.ResultError(),
              QStringLiteral("Le fichier '%1' n'est pas en UTF-8 : séquence d'octets invalide à la ligne 3.")
                  .arg(script.fileName()))
        << admin.ResultError().toStdString();
    EXPECT_FALSE(db().dialect().tableExists(db(), QStringLiteral("Essai")));
}

// ---- data files ----------------------------------------------------------

class DataImportTest : public ScriptRunnerTest
{
protected:
    void SetUp() override
    {
        ScriptRunnerTest::SetUp();
        // Formula and note are TEXT columns filled from the data file or from the files its cells
        // name.
        db().execute(QStringLiteral("CREATE TABLE IM_RèglesCalcul (Id_RègleCalcul INTEGER NOT NULL PRIMARY KEY, "
                                    "Libellé VARCHAR(30) NOT NULL, FormuleVO TEXT, Note TEXT)"));
        // The icon column takes the dialect's blob type so the table can be created on either
        // engine.
        db().execute(QStringLiteral("CREATE TABLE IM_SysReportTree (Id_ReportTree INTEGER NOT NULL PRIMARY KEY, "
                                    "Description VARCHAR(30), ButtonIcon %1)")
                         .arg(db().dialect().blobType()));
    }
    QString folder(const char *sub) const
    {
        // Fixture paths of the import data, e.g. folder("Regles.dat").
        return fixture(QStringLiteral("scripts/import/") + QString::fromUtf8(sub));
    }
    /// The import fixture stands for the Scripts tree: the files that cells
    /// name are read from inside it only.
    ScriptsTree importScripts() const { return ScriptsTree(fixture(QStringLiteral("scripts/import"))); }
    QString label(int id)
    {
        return Query::scalar(db(), QStringLiteral("SELECT Libellé FROM IM_RèglesCalcul WHERE Id_RègleCalcul = ?"), {id})
            .toString();
    }
};

TEST_F(DataImportTest, RowsAreUpsertedOnTheirKey)
{
    // Row 1 already exists with a note; after the import its note is NULL, so an empty cell
    // overwrites the old value instead of keeping it.
    Query::run(db(), QStringLiteral("INSERT INTO IM_RèglesCalcul VALUES (?, ?, ?, ?)"),
               {1, QStringLiteral("Ancien"), QStringLiteral("x"), QStringLiteral("ancienne note")});
    // A user's rule that carries the label of a delivered rule keeps it with a star.
    Query::run(db(), QStringLiteral("INSERT INTO IM_RèglesCalcul VALUES (?, ?, ?, ?)"),
               {70000, QStringLiteral("Règle d'usage"), QVariant(), QVariant()});
    TAdmin_DM admin(db(), importScripts());
    LogLines log;
    admin.SetResultLogMemo(&log);
    ASSERT_TRUE(admin.ImportDataFile(QStringLiteral("IM_RèglesCalcul"), folder("Regles.dat"), folder("Formules"), {}))
        << log.text().toStdString();

    // The first log line names the imported table.
    EXPECT_EQ(log.lines().constFirst(), QStringLiteral("   - IM_RèglesCalcul"));
    Query row(db(), QStringLiteral("SELECT Id_RègleCalcul, Libellé, FormuleVO, Note FROM IM_RèglesCalcul "
                                   "ORDER BY Id_RègleCalcul"));
    row.exec();
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.integer(0), 1);
    EXPECT_EQ(row.text(1), QStringLiteral("Linéaire"));
    // The formula is read from a file and keeps its trailing newline.
    EXPECT_EQ(row.text(2), QStringLiteral("SI(DUREE > 0; VO / DUREE; 0)\n"));
    EXPECT_TRUE(row.isNull(3)); // empty cell
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.integer(0), 2);
    EXPECT_EQ(row.text(1), QStringLiteral("Règle d'usage"));
    EXPECT_TRUE(row.isNull(2));
    EXPECT_EQ(row.text(3), QStringLiteral("Nouvelle règle"));
    ASSERT_TRUE(row.next());
    // Row 70000 is the user's rule: its label is now taken by delivered row 2, so it gets a
    // trailing star.
    EXPECT_EQ(row.text(1), QStringLiteral("Règle d'usage*"));
    EXPECT_FALSE(row.next());
}

TEST_F(DataImportTest, MissingBlobFileFailsThatRowOnly)
{
    TAdmin_DM admin(db(), importScripts());
    LogLines log;
    admin.SetResultLogMemo(&log);
    // The transaction is the caller's; the failed row does not undo the others, so endTrans keeps
    // two rows.
    db().beginTrans();
    EXPECT_FALSE(admin.ImportDataFile(QStringLiteral("IM_SysReportTree"), folder("Tree.dat"), folder("Reports"),
                                      folder("Icons")));
    db().endTrans();
    // Two rows are stored: row 1 with its icon, row 3 with no icon cell; the row whose icon file
    // is missing is not stored.
    EXPECT_EQ(count(QStringLiteral("IM_SysReportTree")), 2);
    EXPECT_TRUE(log.text().contains(QStringLiteral("Erreur: Fichier '") + folder("Icons") +
                                    QStringLiteral("/manquant.bmp' non trouvé.")))
        << log.text().toStdString();
    const QByteArray icon =
        Query::scalar(db(), QStringLiteral("SELECT ButtonIcon FROM IM_SysReportTree WHERE Id_ReportTree = 1"))
            .toByteArray();
    // The blob is stored byte for byte, zero bytes included, which the explicit length of 7 pins.
    EXPECT_EQ(icon, QByteArray("BM\x00\x01\x02\xff\xfe", 7));
    EXPECT_EQ(count(QStringLiteral("IM_SysReportTree WHERE Id_ReportTree = 3 AND ButtonIcon IS NULL")), 1);
}

TEST_F(DataImportTest, UnknownHeaderColumnIsRefusedBeforeAnyRow)
{
    TAdmin_DM admin(db(), importScripts());
    // The header is checked against the table's columns before any row, so no row is stored.
    EXPECT_FALSE(admin.ImportDataFile(QStringLiteral("IM_SysReportTree"), folder("BadHeader.dat"), {}, {}));
    EXPECT_EQ(admin.ResultError(),
              QStringLiteral("La colonne 'Descriptionn' n'existe pas dans la table 'IM_SysReportTree'."));
    EXPECT_EQ(count(QStringLiteral("IM_SysReportTree")), 0);
}

/// A Scripts tree laid in a temporary directory, with a file beside it that
/// no data cell may reach.
class ConfinedImportTest : public DataImportTest
{
protected:
    // secret.txt lies beside the Scripts folder, outside it; lien.eva inside Formules is a link to
    // it.
    void SetUp() override
    {
        DataImportTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.path() + QStringLiteral("/Scripts");
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("Scripts/6.2/Formules")));
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("Scripts/6.2/Icons")));
        write(QStringLiteral("secret.txt"), "mot de passe");
        write(QStringLiteral("Scripts/6.2/Formules/ok.eva"), "VO / DUREE");
        write(QStringLiteral("Scripts/6.2/Icons/ok.bmp"), "BM");
        ASSERT_TRUE(QFile::link(m_dir.path() + QStringLiteral("/secret.txt"),
                                m_root + QStringLiteral("/6.2/Formules/lien.eva")));
    }
    void write(const QString &relative, const QByteArray &bytes)
    {
        // An ASSERT here only leaves write; SetUp continues unless a later ASSERT stops it.
        QFile file(m_dir.path() + u'/' + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString data(const QString &name) const { return m_dir.path() + u'/' + name; }

    QTemporaryDir m_dir;
    QString m_root;
};

TEST_F(ConfinedImportTest, CellsReadFilesFromInsideTheScriptsTreeOnly)
{
    const QString secret = m_dir.path() + QStringLiteral("/secret.txt");
    // Rows 1 and 2 resolve inside Formules (row 2 goes up and back into the same folder) and read
    // "VO / DUREE". Row 3 climbs out, row 4 is absolute and row 5 is a link leading out.
    write(QStringLiteral("Regles.dat"), (QStringLiteral("Id_RègleCalcul\tLibellé\tFormuleVO\n"
                                                        "1\tDedans\tok.eva\n"
                                                        "2\tDetour\t../Formules/ok.eva\n"
                                                        "3\tRemonte\t../../../secret.txt\n"
                                                        "4\tAbsolu\t") +
                                         secret +
                                         QStringLiteral("\n"
                                                        "5\tLien\tlien.eva\n"))
                                            .toUtf8());
    TAdmin_DM admin(db(), ScriptsTree(m_root));
    LogLines log;
    admin.SetResultLogMemo(&log);
    db().beginTrans();
    EXPECT_FALSE(admin.ImportDataFile(QStringLiteral("IM_RèglesCalcul"), data(QStringLiteral("Regles.dat")),
                                      m_root + QStringLiteral("/6.2/Formules"), {}));
    db().endTrans();

    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM IM_RèglesCalcul WHERE FormuleVO = ?"),
                            {QStringLiteral("VO / DUREE")})
                  .toInt(),
              2);
    // Only the two rows inside the tree are stored.
    EXPECT_EQ(count(QStringLiteral("IM_RèglesCalcul")), 2);
    EXPECT_EQ(count(QStringLiteral("IM_RèglesCalcul WHERE FormuleVO LIKE '%passe%'")), 0);
    // Climbing out and a link leading out are refused; an absolute name is
    // taken below the folder, where there is no such file.
    EXPECT_EQ(log.text().count(QStringLiteral("est hors du dossier des scripts")), 2) << log.text().toStdString();
    EXPECT_EQ(log.text().count(QStringLiteral("non trouvé")), 1) << log.text().toStdString();

    // Blob cells follow the same rule, whichever folder names them.
    write(QStringLiteral("Tree.dat"), "Id_ReportTree\tDescription\tButtonIcon\n"
                                      "1\tIcone\tok.bmp\n"
                                      "2\tFuite\t../../../secret.txt\n");
    // Row 1's icon is stored and row 2's escape is refused. The Reports folder named here is never
    // created.
    EXPECT_FALSE(admin.ImportDataFile(QStringLiteral("IM_SysReportTree"), data(QStringLiteral("Tree.dat")),
                                      m_root + QStringLiteral("/6.2/Reports"), m_root + QStringLiteral("/6.2/Icons")));
    EXPECT_EQ(count(QStringLiteral("IM_SysReportTree")), 1);
}

TEST_F(ConfinedImportTest, DataFileThatIsNotUtf8StoresNothing)
{
    write(QStringLiteral("Regles.dat"), "Id_R\xc3\xa8gleCalcul\tLibell\xc3\xa9\n"
                                        "1\tLin\xc3\xa9"
                                        "aire\n"
                                        "2\tEcole \xe9t\xe9\n");
    TAdmin_DM admin(db(), ScriptsTree(m_root));
    EXPECT_FALSE(admin.ImportDataFile(QStringLiteral("IM_RèglesCalcul"), data(QStringLiteral("Regles.dat")), {}, {}));
    EXPECT_EQ(admin.ResultError(),
              QStringLiteral("Le fichier '%1' n'est pas en UTF-8 : séquence d'octets invalide à la ligne 3.")
                  .arg(data(QStringLiteral("Regles.dat"))))
        << admin.ResultError().toStdString();
    EXPECT_EQ(count(QStringLiteral("IM_RèglesCalcul")), 0);

    // A formula file in another encoding fails its row, with its own name.
    write(QStringLiteral("Scripts/6.2/Formules/latin1.eva"), "SI(DUREE > 0; VO / DUREE; 0) \xab\n");
    write(QStringLiteral("Regles.dat"), "Id_R\xc3\xa8gleCalcul\tLibell\xc3\xa9\tFormuleVO\n1\tLatin\tlatin1.eva\n");
    EXPECT_FALSE(admin.ImportDataFile(QStringLiteral("IM_RèglesCalcul"), data(QStringLiteral("Regles.dat")),
                                      m_root + QStringLiteral("/6.2/Formules"), {}));
    EXPECT_TRUE(admin.ResultError().contains(QStringLiteral("latin1.eva' n'est pas en UTF-8")))
        << admin.ResultError().toStdString();
    EXPECT_EQ(count(QStringLiteral("IM_RèglesCalcul")), 0);
}

} // namespace
} // namespace rz::test
