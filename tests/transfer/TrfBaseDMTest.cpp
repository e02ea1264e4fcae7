/*
 * Exercises, through the fixture's dm member, the folder checks, the journal and account
 * equivalence grids, their files and their verification between the source and target folders that
 * TwoFoldersTest provides. Grids are built from the source by BuildEquiJournaux and
 * BuildEquiComptes, then edited row by row; each post looks the typed code up in the target. They
 * are saved to and loaded from text files in a per-test temporary directory and verified by
 * CheckEquivalences into a LogLines log. Tests read a grid back through rowsOf as '|'-joined
 * strings, so expectations are plain string lists. Case-table tests undo each case's changes to
 * the folders before the next case runs.
 */
#include "tests/transfer/TwoFoldersTest.h"

#include "platform/core/Windows1252.h"
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace rz;
using namespace rz::test;

namespace {

// The literals in these tests are UTF-8 with French accents, so they are decoded with fromUtf8; a
// Latin-1 conversion would turn each é into two characters.
QString qs(const char *text)
{
    return QString::fromUtf8(text);
}

/// The rows of a table, their fields joined by "|".
QStringList rowsOf(DataSet &table)
{
    // Reads by index through recordCount and valueAt rather than by stepping the cursor, so tests
    // that check recNo after calling it see the position they set. A journal row with id 1, code
    // ACH, label Achats and no target yet gives "1|ACH|Achats|||".
    QStringList rows;
    for (int row = 0; row < table.recordCount(); ++row) {
        QStringList fields;
        for (int f = 0; f < table.fieldCount(); ++f)
            fields.append(table.valueAt(row, f).toString());
        // The same separator as the equivalence files use, so a saved line and an expected row
        // read alike.
        rows.append(fields.join(u'|'));
    }
    return rows;
}

// A failed open makes ASSERT_TRUE return from this helper only; the calling test goes on and fails
// later on the file it expected. The bytes reach disk when the QFile closes at the end of the
// helper, before the caller loads the file.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Adds to TwoFoldersTest a per-test temporary directory for equivalence files and helpers that
// reset the source's accounts, set folder versions and round-trip both grids through files.
class TrfBaseDMTest : public TwoFoldersTest
{
public:
    /// Only the given accounts in the source: the delivered account
    /// parameters and profiles removed.
    void clearSourceAccounts()
    {
        // With both tables empty, BuildEquiComptes lists only the accounts a test inserts
        // afterwards, so expected rows stay short and exact.
        onSource("DELETE FROM IM_ParamsComptes");
        onSource("DELETE FROM IM_Profils");
    }
    // Updates every row of IM_SysAppInfo, with the version bound as a parameter; CheckFolders
    // compares these values between folders, and BuildEquiComptes lists the EcartEclatement
    // account only for the newer one.
    void setVersion(Connection &connection, const char *version)
    {
        Query::run(connection, qs("UPDATE IM_SysAppInfo SET Version = ?"), {qs(version)});
    }
    // Created with each test and removed with it, so no file from one test is read by another; its
    // path also serves as a host name that no other connection uses.
    QTemporaryDir m_dir;
    // For example file("j.txt") gives "<temporary dir>/j.txt".
    QString file(const char *name) const { return m_dir.path() + u'/' + qs(name); }
    /// Both grids saved into "j.txt" and "c.txt", built again from the
    /// folders, \a beforeLoading run, then the files loaded.
    void saveAndReload(const std::function<void()> &beforeLoading = {})
    {
        // Saving comes before rebuilding because a build gives fresh rows with empty target
        // fields, so the files hold the only copy of the edits.
        dm.SaveEquiJournaux(file("j.txt"));
        dm.SaveEquiComptes(file("c.txt"));
        // Rebuilding first means a passing comparison afterwards shows that the target values came
        // back from the files, not from the grids as they were.
        dm.BuildEquiJournaux();
        dm.BuildEquiComptes();
        // Lets a test act between the build and the load, for instance moving the cursor to the
        // last row to check that loading leaves it there.
        if (beforeLoading)
            beforeLoading();
        dm.LoadEquiJournaux(file("j.txt"));
        dm.LoadEquiComptes(file("c.txt"));
    }
};

// Each case starts from an accepted pair (source independent, target integrated, both at version
// 3.1) and makes one change whose refusal message must match exactly.
TEST_F(TrfBaseDMTest, CheckFoldersRefusesWrongKindsVersionsAndServers)
{
    struct Case
    {
        const char *name;
        std::function<void(TrfBaseDMTest &)> change;
        const char *expected;
    };
    const Case cases[] = {
        {"source intégrée", [](TrfBaseDMTest &t) { t.onSource("UPDATE IM_SysAppInfo SET Integrated = 1"); },
         "Le dossier source est un dossier Kestrova"},
        {"cible indépendante", [](TrfBaseDMTest &t) { t.onTarget("UPDATE IM_SysAppInfo SET Integrated = 0"); },
         "Le dossier cible n'est pas un dossier Kestrova"},
        {"versions",
         [](TrfBaseDMTest &t) {
             t.setVersion(t.source(), "6.2");
             t.setVersion(t.target(), "6.1");
         },
         "Le dossier source et cible ne sont pas de la même version.\nVersion du dossier source : 6.2\nVersion du "
         "dossier cible : 6.1"},
        {"serveurs",
         [](TrfBaseDMTest &t) {
             // The connection is closed before its host is changed; a path inside the temporary
             // directory makes its server differ from the target's.
             t.source().close();
             t.source().setHostName(t.m_dir.path() + qs("/autre-serveur"));
         },
         "ATTENTION : Le dossier source et le dossier cible doivent être localisés sur le même serveur."},
    };
    // The untouched fixture folders must pass, so a refusal in a case comes from that case's
    // change.
    EXPECT_NO_THROW(dm.CheckFolders());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Restored before every case because the previous case's change stays in the folders.
        Query::run(source(), qs("UPDATE IM_SysAppInfo SET Integrated = 0, Version = ?"), {qs("3.1")});
        Query::run(target(), qs("UPDATE IM_SysAppInfo SET Integrated = 1, Version = ?"), {qs("3.1")});
        c.change(*this);
        try {
            dm.CheckFolders();
            // ADD_FAILURE rather than FAIL, so an accepted case is reported and the remaining
            // cases still run.
            ADD_FAILURE() << "accepté";
        } catch (const ETrfBase_DM &e) {
            EXPECT_EQ(e.message(), qs(c.expected));
        }
        // Only the server case leaves the source closed; reconnecting it to the fixture's source
        // database lets the next case run against an open folder.
        if (!source().isConnected())
            dm.ConnectSource(db(), m_sourceName);
    }
}

// Without IM_SysAppInfo the database is no folder; the outputs are seeded with "x" and true so the
// checks show that GetAppInfo overwrites both rather than leaving them.
TEST_F(TrfBaseDMTest, GetAppInfoGivesNothingOnADatabaseThatIsNoFolder)
{
    onSource("DROP TABLE IM_SysAppInfo");
    QString version = qs("x");
    bool integrated = true;
    TTrfBase_DM::GetAppInfo(source(), version, integrated);
    EXPECT_TRUE(version.isEmpty());
    EXPECT_FALSE(integrated);
}

// The expected rows come from the same query without ORDER BY, so the grid must follow whatever
// order the database returns, with the three target fields empty.
TEST_F(TrfBaseDMTest, JournalGridHasOneRowPerSourceJournalInQueryOrder)
{
    onSource("INSERT INTO IM_Journaux (Id_Journal, Code, Intitulé) VALUES (7, 'BQ', 'Banque')");
    QStringList expected;
    Query q(source(), qs("SELECT Id_Journal, Code, Intitulé FROM IM_Journaux"));
    q.exec();
    while (q.next())
        expected.append(QStringList{q.text(0), q.text(1), q.text(2), {}, {}, {}}.join(u'|'));
    dm.BuildEquiJournaux();
    EXPECT_EQ(rowsOf(dm.jvmEquiJournaux), expected);
    // A fresh build clears the rebuild flag; the reconnection test below relies on that.
    EXPECT_FALSE(dm.FbRebuildJournaux);
    // recNo counts from 1, so the cursor is on the first row after a build.
    EXPECT_EQ(dm.jvmEquiJournaux.recNo(), 1);
}

// Account 2183 appears in both the profile and the asset yet gives one row, the empty
// CompteCession gives none, and TVADeductible is never listed. At version 1.5 EcartEclatement is
// left out; at 2.0 it comes first. Rows read type|source account|target account|label.
TEST_F(TrfBaseDMTest, AccountGridSkipsKnownAccountsDuplicatesAndTheSplitAccountOfOldFolders)
{
    clearSourceAccounts();
    onSource("INSERT INTO IM_ParamsComptes (Id_ParamComptes, Id_Nature, TVADeductible, EcartEclatement) "
             "VALUES (1, 1, '44562', '4750')");
    onSource("INSERT INTO IM_Profils (Id_Profil, Code, CompteRiza) VALUES (1, 'P1', '2183')");
    onSource("INSERT INTO IM_Biens (Id_Bien, Code, CompteRiza, CompteCession) VALUES (1, 'B1', '2183', '')");

    setVersion(source(), "1.5");
    dm.BuildEquiComptes();
    EXPECT_EQ(rowsOf(dm.jvmEquiComptes), QStringList{qs("CompteRiza|2183||")});

    setVersion(source(), "2.0");
    dm.BuildEquiComptes();
    EXPECT_EQ(rowsOf(dm.jvmEquiComptes), (QStringList{qs("EcartEclatement|4750||"), qs("CompteRiza|2183||")}));
}

TEST_F(TrfBaseDMTest, RowChecksTakeTheStoredCodeOrRefuseTheTypedOne)
{
    // The doubled quote stores the code A'B, so the cases below can check that a quote in a typed
    // code does not break the lookup.
    onTarget("INSERT INTO JOURNAUX (JOUID, JOUCODE, JOUINTITULE) VALUES (14, 'A''B', 'Apostrophe')");
    struct Case
    {
        const char *typed;
        const char *error; ///< null: accepted
        QVariant id;
        const char *stored;
    };
    // Lowercase "ach" is matched to journal 11 and stored with the target's spelling "ACH"; an
    // unknown code is refused with its text quoted; an empty code is accepted and leaves the
    // identifier null.
    const Case cases[] = {
        {"XYZ", "Le code 'XYZ' n'a pas été trouvé dans la table des journaux de Kestrova", {}, nullptr},
        {"ach", nullptr, 11, "ACH"},
        {"A'B", nullptr, 14, "A'B"},
        {"O'D", "Le code 'O'D' n'a pas été trouvé dans la table des journaux de Kestrova", {}, nullptr},
        {"", nullptr, {}, ""},
    };
    dm.BuildEquiJournaux();
    DataSet &j = dm.jvmEquiJournaux;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        j.first();
        j.edit();
        // The identifier is set to 99 before each post, so the expected values show that the post
        // replaces it, or clears it when the code is empty.
        j.fieldByName(qs("Id_JournTarget")).setAsInteger(99);
        j.fieldByName(qs("CodeJournTarget")).setAsString(qs(c.typed));
        if (c.error) {
            try {
                j.post();
                ADD_FAILURE() << "accepté";
            } catch (const ETrfBase_DM &e) {
                EXPECT_EQ(e.message(), qs(c.error));
            }
            // A refused post leaves the row in Edit so the value can be corrected; cancel ends the
            // edit before the next case calls edit again.
            EXPECT_EQ(j.state(), DataSetState::Edit);
            j.cancel();
            continue;
        }
        j.post();
        EXPECT_EQ(j.fieldByName(qs("Id_JournTarget")).value().toLongLong(), c.id.toLongLong());
        EXPECT_EQ(j.fieldByName(qs("Id_JournTarget")).isNull(), !c.id.isValid());
        EXPECT_EQ(j.fieldByName(qs("CodeJournTarget")).asString(), qs(c.stored));
    }

    clearSourceAccounts();
    onSource("INSERT INTO IM_Biens (Id_Bien, Code, CompteRiza) VALUES (1, 'B1', '2183')");
    dm.BuildEquiComptes();
    DataSet &a = dm.jvmEquiComptes;
    // The account grid has a single row, for 2183, so no positioning is needed.
    a.edit();
    a.fieldByName(qs("CodeCptTarget")).setAsString(qs("999"));
    try {
        a.post();
        ADD_FAILURE() << "accepté";
    } catch (const ETrfBase_DM &e) {
        EXPECT_EQ(e.message(), qs("Le compte '999' n'a pas été trouvé dans la table des comptes de Kestrova"));
    }
    // The refused post left the row in Edit, so the value can be changed and posted again without
    // calling edit; the label is then filled from the target's chart.
    a.fieldByName(qs("CodeCptTarget")).setAsString(qs("2154"));
    a.post();
    EXPECT_EQ(rowsOf(a), QStringList{qs("CompteRiza|2183|2154|Matériel industriel")});
}

TEST_F(TrfBaseDMTest, AccountRowTakesTheAccountingsWholeLabel)
{
    // The label column of the accounting's chart holds 50 characters.
    const QString longest = qs("Matériel de transport routier et engins de chantie");
    // Guards the literal itself: é is one QChar, so the string is exactly the column's 50
    // characters.
    ASSERT_EQ(longest.size(), 50);
    Query::run(target(), qs("INSERT INTO COMPTES (CPTID, CPTNUMERO, CPTINTITULE) VALUES (20, '2182', ?)"), {longest});
    struct Case
    {
        const char *account;
        QString label;
    };
    const Case cases[] = {
        {"2154", qs("Matériel industriel")},
        {"28154", qs("Amortissements du matériel industriel")},
        {"2182", longest},
    };
    clearSourceAccounts();
    onSource("INSERT INTO IM_Biens (Id_Bien, Code, CompteRiza) VALUES (1, 'B1', '2183')");
    dm.BuildEquiComptes();
    DataSet &a = dm.jvmEquiComptes;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.account);
        a.first();
        a.edit();
        a.fieldByName(qs("CodeCptTarget")).setAsString(qs(c.account));
        try {
            a.post();
        } catch (const Exception &e) {
            ADD_FAILURE() << e.message().toStdString();
            a.cancel();
            continue;
        }
        EXPECT_EQ(a.fieldByName(qs("LibCptTarget")).asString(), c.label);
    }
    // The label field is sized to the chart's 50 characters, so the longest label is kept whole.
    EXPECT_EQ(a.fieldByName(qs("LibCptTarget")).size(), 50);
    // The other fields keep their sizes.
    for (const char *name : {"TypeCpt", "CodeCptSource", "CodeCptTarget"})
        EXPECT_EQ(a.fieldByName(qs(name)).size(), 20) << name;
}

TEST_F(TrfBaseDMTest, UsersNeitherAddNorRemoveRowsNorChangeTheSource)
{
    dm.BuildEquiJournaux();
    DataSet &j = dm.jvmEquiJournaux;
    const int count = j.recordCount();
    // Both calls throw Abort and the record count stays the same, so the grid keeps one row per
    // source item.
    EXPECT_THROW(j.append(), Abort);
    EXPECT_THROW(j.deleteRecord(), Abort);
    EXPECT_EQ(j.recordCount(), count);
    // Source codes are read-only; only the target column takes input.
    EXPECT_TRUE(j.fieldByName(qs("CodeJournSource")).isReadOnly());
    EXPECT_FALSE(j.fieldByName(qs("CodeJournTarget")).isReadOnly());
}

TEST_F(TrfBaseDMTest, EquivalenceFilesGiveEveryTargetFieldBack)
{
    clearSourceAccounts();
    // CompteAchat adds a second account row, so the round trip covers more than one row of each
    // grid.
    onSource("INSERT INTO IM_Biens (Id_Bien, Code, CompteRiza, CompteAchat) VALUES (1, 'B1', '2183', '4041')");
    mapEverything();
    dm.jvmEquiJournaux.first();
    dm.jvmEquiJournaux.edit();
    dm.jvmEquiJournaux.fieldByName(qs("CodeJournTarget")).setAsString(qs("ach"));
    dm.jvmEquiJournaux.post();
    const QStringList journals = rowsOf(dm.jvmEquiJournaux);
    const QStringList accounts = rowsOf(dm.jvmEquiComptes);
    // The cursor is moved to the last row before loading; the check on recNo below expects loading
    // to leave it there.
    saveAndReload([this] { dm.jvmEquiJournaux.last(); });
    EXPECT_EQ(rowsOf(dm.jvmEquiJournaux), journals);
    EXPECT_EQ(rowsOf(dm.jvmEquiComptes), accounts);
    EXPECT_EQ(dm.jvmEquiJournaux.recNo(), dm.jvmEquiJournaux.recordCount());

    // A journals file is no accounts file.
    try {
        // Each file starts with a header naming its kind, so loading it as the other kind is
        // refused; the checks after both refusals show that neither grid was changed.
        dm.LoadEquiComptes(file("j.txt"));
        ADD_FAILURE() << "accepté";
    } catch (const ETrfBase_DM &e) {
        EXPECT_EQ(e.message(), qs("Ce fichier ne contient pas d'équivalences comptes"));
    }
    try {
        dm.LoadEquiJournaux(file("c.txt"));
        ADD_FAILURE() << "accepté";
    } catch (const ETrfBase_DM &e) {
        EXPECT_EQ(e.message(), qs("Ce fichier ne contient pas d'équivalences journaux"));
    }
    EXPECT_EQ(rowsOf(dm.jvmEquiJournaux), journals);
    EXPECT_EQ(rowsOf(dm.jvmEquiComptes), accounts);
}

// The files saved read back as written, a journal code or an account's label
// beginning with the characters that spell a byte-order mark in Windows-1252
// included: the files are UTF-8 and begin with their header line.
TEST_F(TrfBaseDMTest, EquivalenceFilesReadBackTargetsSpellingAByteOrderMark)
{
    clearSourceAccounts();
    onSource("INSERT INTO IM_Biens (Id_Bien, Code, CompteRiza) VALUES (1, 'B1', '2183')");
    for (const char *text : {"ÿþJ", "þÿJ", "ï»¿J", "J"}) {
        SCOPED_TRACE(text);
        const QString code = qs(text);
        // The row is deleted first so the fixed id 20 can be inserted again on each pass.
        Query::run(target(), qs("DELETE FROM JOURNAUX WHERE JOUID = 20"));
        Query::run(target(), qs("INSERT INTO JOURNAUX (JOUID, JOUCODE, JOUINTITULE) VALUES (20, ?, 'Vingt')"), {code});
        Query::run(target(), qs("UPDATE COMPTES SET CPTINTITULE = ? WHERE CPTNUMERO = '2154'"), {code + qs(" compte")});
        dm.BuildEquiJournaux();
        dm.BuildEquiComptes();
        for (DataSet *table : {&dm.jvmEquiJournaux, &dm.jvmEquiComptes}) {
            table->first();
            table->edit();
            table->fieldByName(table == &dm.jvmEquiJournaux ? qs("CodeJournTarget") : qs("CodeCptTarget"))
                .setAsString(table == &dm.jvmEquiJournaux ? code : qs("2154"));
            table->post();
        }
        // Columns 4 and 3 hold the target journal code and the target account label; ASSERT stops
        // this pass if the edits did not take.
        ASSERT_EQ(dm.jvmEquiJournaux.valueAt(0, 4).toString(), code);
        ASSERT_EQ(dm.jvmEquiComptes.valueAt(0, 3).toString(), code + qs(" compte"));
        const QStringList journals = rowsOf(dm.jvmEquiJournaux);
        const QStringList accounts = rowsOf(dm.jvmEquiComptes);
        saveAndReload();
        EXPECT_EQ(rowsOf(dm.jvmEquiJournaux), journals);
        EXPECT_EQ(rowsOf(dm.jvmEquiComptes), accounts);
    }
}

TEST_F(TrfBaseDMTest, EquivalenceFilesOfEveryShapeAreRead)
{
    clearSourceAccounts();
    onSource("INSERT INTO IM_Biens (Id_Bien, Code, CompteRiza) VALUES (1, 'B1', '2183')");
    // Gives journal 3 a code that the file's fourth line names, so that line would visibly change
    // the grid if it were read.
    onSource("UPDATE IM_Journaux SET Code = 'IMMO' WHERE Id_Journal = 3");
    dm.BuildEquiJournaux();
    dm.BuildEquiComptes();

    // A short third line: the error names it, the lines before it are taken.
    writeFile(file("court.txt"), "KVRiza: Equivalence journaux\n1|ACH|Achats|11|ACH|\n2|OD|Op\n3|IMMO|x|13|INV|\n");
    try {
        dm.LoadEquiJournaux(file("court.txt"));
        ADD_FAILURE() << "accepté";
    } catch (const ETrfBase_DM &e) {
        EXPECT_TRUE(e.message().startsWith(qs("Ligne 3 du fichier"))) << e.what();
    }
    EXPECT_EQ(dm.jvmEquiJournaux.valueAt(0, 4).toString(), qs("ACH"));
    EXPECT_EQ(dm.jvmEquiJournaux.valueAt(2, 4).toString(), QString());

    // Windows-1252 with accents, CR LF line ends.
    writeFile(file("ancien.txt"), toWindows1252(qs("KVRiza: Equivalence comptes\r\nCompteRiza|2183|2154|Matériel "
                                                   "é\r\n")));
    dm.LoadEquiComptes(file("ancien.txt"));
    EXPECT_EQ(rowsOf(dm.jvmEquiComptes), QStringList{qs("CompteRiza|2183|2154|Matériel é")});

    // UTF-8, CR only.
    writeFile(file("utf8.txt"), qs("KVRiza: Equivalence comptes\rCompteRiza|2183|2154|Amortissé\r").toUtf8());
    dm.LoadEquiComptes(file("utf8.txt"));
    EXPECT_EQ(rowsOf(dm.jvmEquiComptes), QStringList{qs("CompteRiza|2183|2154|Amortissé")});

    // A file with no header is refused.
    writeFile(file("vide.txt"), {});
    EXPECT_THROW(dm.LoadEquiComptes(file("vide.txt")), ETrfBase_DM);
}

TEST_F(TrfBaseDMTest, VerificationWritesItsSectionsAndItsResult)
{
    clearSourceAccounts();
    // Each case below starts from mapEverything on this single asset and changes one thing.
    onSource("INSERT INTO IM_Biens (Id_Bien, Code, CompteRiza, GénérerDotation) VALUES (1, 'B1', '2183', 0)");
    struct Case
    {
        const char *name;
        std::function<void(TrfBaseDMTest &)> change;
        bool result;
        QStringList log;
    };
    const QString journalsHead = qs("Vérification des équivalences 'Journaux'");
    const QString accountsHead = qs("Vérification des équivalences 'Comptes'");
    const QStringList allOk{journalsHead, {}, qs("   Equivalences 'Journaux' OK"), {},
                            accountsHead, {}, qs("   Equivalences 'Comptes' OK")};
    const Case cases[] = {
        {"tout défini", [](TrfBaseDMTest &) {}, true, allOk},
        {"journal non défini",
         [](TrfBaseDMTest &t) {
             DataSet &j = t.dm.jvmEquiJournaux;
             j.first();
             j.edit();
             j.fieldByName(qs("CodeJournTarget")).setAsString(QString());
             j.post();
         },
         false,
         {journalsHead,
          {},
          qs("   Equivalence pour le journal 'ACH' non définie"),
          {},
          accountsHead,
          {},
          qs("   Equivalences 'Comptes' OK")}},
        {"identifiant d'un autre dossier",
         [](TrfBaseDMTest &t) {
             QFile f(t.file("j.txt"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("KVRiza: Equivalence journaux\n1|ACH|Achats|4711|ach|\n");
             f.close();
             // An identifier from another folder is accepted; the check after the verification
             // expects it replaced by journal 11 and the stored code "ACH", found from the code.
             t.dm.LoadEquiJournaux(t.file("j.txt"));
         },
         true, allOk},
        {"identifiant 0 sans code",
         [](TrfBaseDMTest &t) {
             // Identifier 0 with an empty code counts as no equivalence.
             writeFile(t.file("j0.txt"), "KVRiza: Equivalence journaux\n1|ACH|Achats|0||\n");
             t.dm.LoadEquiJournaux(t.file("j0.txt"));
         },
         false,
         {journalsHead,
          {},
          qs("   Equivalence pour le journal 'ACH' non définie"),
          {},
          accountsHead,
          {},
          qs("   Equivalences 'Comptes' OK")}},
        {"journal disparu",
         [](TrfBaseDMTest &t) { t.onTarget("UPDATE JOURNAUX SET JOUCODE = 'ODX' WHERE JOUCODE = 'OD'"); },
         false,
         {journalsHead,
          {},
          qs("   Equivalence pour le journal 'ACH' non trouvée dans le dossier cible"),
          qs("   Equivalence pour le journal 'OD' non trouvée dans le dossier cible"),
          qs("   Equivalence pour le journal 'INV' non trouvée dans le dossier cible"),
          {},
          accountsHead,
          {},
          qs("   Equivalences 'Comptes' OK")}},
        {"compte non défini ou disparu",
         [](TrfBaseDMTest &t) {
             // Adds a second account, 6811, that the rebuilt grid leaves undefined. Then 2183 is
             // mapped to 2154 and 2154 is deleted from the target, so one account is reported
             // missing and the other undefined.
             t.onSource("INSERT INTO IM_Biens (Id_Bien, Code, CompteDotation) VALUES (2, 'B2', '6811')");
             t.dm.BuildEquiComptes();
             t.dm.jvmEquiComptes.first();
             t.dm.jvmEquiComptes.edit();
             t.dm.jvmEquiComptes.fieldByName(qs("CodeCptTarget")).setAsString(qs("2154"));
             t.dm.jvmEquiComptes.post();
             t.onTarget("DELETE FROM COMPTES WHERE CPTNUMERO = '2154'");
         },
         false,
         {journalsHead,
          {},
          qs("   Equivalences 'Journaux' OK"),
          {},
          accountsHead,
          {},
          qs("   Equivalence pour le compte '2183'  de type 'CompteRiza' non trouvée dans le dossier cible"),
          qs("   Equivalence pour le compte '6811'  de type 'CompteDotation' non définie")}},
        {"écriture sans journal",
         [](TrfBaseDMTest &t) {
             // Two entries name journal 9, which no source journal has, and are counted together;
             // the entry in journal 1 is not reported.
             t.onSource("INSERT INTO IM_Ecritures (Id_Ecriture, Id_Journal, Compte) VALUES (1, 9, '2154')");
             t.onSource("INSERT INTO IM_Ecritures (Id_Ecriture, Id_Journal, Compte) VALUES (2, 9, '2154')");
             t.onSource("INSERT INTO IM_Ecritures (Id_Ecriture, Id_Journal, Compte) VALUES (3, 1, '2154')");
         },
         false,
         allOk + QStringList{{},
                             qs("   Des écritures du dossier source n'ont pas de journal connu (journal 9 : 2 "
                                "écritures)")}},
        {"annulations en attente",
         [](TrfBaseDMTest &t) {
             // An entry that is cancelled but still to transfer gives both notices; its date is
             // shown as 31/12/2024 and its type as the label of enum 402.
             t.onSource("INSERT INTO IM_Ecritures (Id_Ecriture, Id_Type, Id_Journal, Id_Bien, DateEffet, Compte, "
                        "Libellé, ATransferer, Annulée) VALUES (1, 402, 2, 1, '2024-12-31', '2154', 'Dotation B1', "
                        "1, 1)");
         },
         false,
         allOk + QStringList{{},
                             qs("Les écritures suivantes sont en attente d'annulation"),
                             qs("mais ne sont pas cochées comme à comptabiliser"),
                             qs("   Dotation B1 (31/12/2024)"),
                             qs("Veuillez cocher les cases 'à comptabiliser' des"),
                             qs("immobilisations concernant ces écritures"),
                             {},
                             qs("Des annulations d'écriture sont en attente de transfert:"),
                             qs("   Ecritures:%1 date la plus récente: 31/12/2024"),
                             qs("Veuillez effectuer le transfert de ces écritures")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Mapped again on every pass because the previous case may have changed or reloaded the
        // grids.
        mapEverything();
        c.change(*this);
        LogLines log;
        EXPECT_EQ(dm.CheckEquivalences(&log), c.result);
        QStringList expected = c.log;
        // The type's label is read from the source folder and put in place of %1, so the expected
        // text does not fix a label the folder stores.
        const QVariant type = Query::scalar(source(), qs("SELECT Libellé FROM IM_Enums WHERE Id_Enum = 402"));
        for (QString &line : expected)
            if (line.contains(u"%1"))
                line = line.arg(type.toString());
        EXPECT_EQ(log.lines(), expected) << log.text().toStdString();
        // The rows accepted carry the accounting's identifier and code.
        if (c.result) {
            // Among the passing cases only "identifiant d'un autre dossier" begins with 'i'; it
            // expects journal 11 "ACH", while the fully mapped case expects 12 "OD".
            EXPECT_EQ(dm.jvmEquiJournaux.valueAt(0, 3).toLongLong(), c.name[0] == 'i' ? 11 : 12);
            EXPECT_EQ(dm.jvmEquiJournaux.valueAt(0, 4).toString(), qs(c.name[0] == 'i' ? "ACH" : "OD"));
        }
        // Undoes every case's changes so each case starts from the same folders. Account 2154 is
        // deleted and inserted again with id 1, which also covers the case that did not delete it.
        onSource("DELETE FROM IM_Ecritures");
        onSource("DELETE FROM IM_Biens WHERE Id_Bien = 2");
        onTarget("UPDATE JOURNAUX SET JOUCODE = 'OD' WHERE JOUCODE = 'ODX'");
        onTarget("DELETE FROM COMPTES WHERE CPTID = 1");
        onTarget("INSERT INTO COMPTES (CPTID, CPTNUMERO, CPTINTITULE) VALUES (1, '2154', 'Matériel industriel')");
    }
}

TEST_F(TrfBaseDMTest, FolderListsLeaveOutTheDatabasesTheLoginMayNotOpen)
{
    // Only PostgreSQL has a per-database connect right, so other engines skip.
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "PostgreSQL grants the right to connect";
    const QString login = own("lecteur");
    // The role name is quoted before going into the statements.
    const QString quoted = Dialect::quoteCatalogueName(login);
    db().execute(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'secret'").arg(quoted));
    const auto grant = [&](const QString &database) {
        db().execute(
            QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(Dialect::quoteCatalogueName(database), quoted));
    };
    // The login needs to open the catalogue or postgres database to list the others; a server
    // without one of them refuses the grant, and that is ignored.
    for (const QString &name : {db().catalogueDatabase(), QStringLiteral("postgres")}) {
        try {
            grant(name);
        } catch (const DbError &) {
            // no catalogue on this server
        }
    }
    grant(m_sourceName);
    // PostgreSQL grants CONNECT to PUBLIC by default; revoking it on the target leaves the new
    // role unable to open it, while the source keeps its own grant.
    db().execute(
        QStringLiteral("REVOKE CONNECT ON DATABASE %1 FROM PUBLIC").arg(Dialect::quoteCatalogueName(m_targetName)));

    QStringList listed;
    {
        Connection user;
        database().configureServer(user);
        user.setCatalogueDatabase(db().catalogueDatabase());
        user.setUserName(login);
        user.setPassword(QStringLiteral("secret"));
        // The login connects to the master database; the list is read from there, not from either
        // folder.
        user.setDatabaseName(Connection::MasterDatabase);
        user.open();
        TAdmin_DM admin(user, ScriptsTree(), TablesListErrors::Propagate);
        // EXPECT_NO_THROW keeps the cleanup below running even if listing fails.
        EXPECT_NO_THROW(admin.GetDataBases(listed));
        user.close();
    }
    // PostgreSQL refuses to drop a role that still holds privileges, so its grants are removed
    // first.
    db().execute(QStringLiteral("DROP OWNED BY %1").arg(quoted));
    db().execute(QStringLiteral("DROP ROLE %1").arg(quoted));
    // The checks come after the role is dropped, and use EXPECT, so a failure leaves no login
    // behind.
    EXPECT_TRUE(listed.contains(m_sourceName)) << listed.join(u' ').toStdString();
    EXPECT_FALSE(listed.contains(m_targetName));
}

// Reconnecting the source asks for both grids again when the server, the
// folder or the password changed, not for another user name alone. The
// opening may then be refused (another server, password or user): the
// grids are to be rebuilt all the same.
TEST_F(TrfBaseDMTest, ReconnectingTheSourceAsksForTheGridsAgainWhenItsServerFolderOrPasswordChanged)
{
    struct Case
    {
        const char *name;
        std::function<void(TrfBaseDMTest &, Connection &, QString &)> change;
        bool rebuild;
    };
    // Only another user name alone must leave the grids as they are; another folder, password or
    // server sets both rebuild flags.
    const Case cases[] = {
        {"le même dossier", [](TrfBaseDMTest &, Connection &, QString &) {}, false},
        {"un autre utilisateur",
         [](TrfBaseDMTest &, Connection &server, QString &) { server.setUserName(server.userName() + qs("x")); },
         false},
        {"un autre dossier", [](TrfBaseDMTest &t, Connection &, QString &folder) { folder = t.m_targetName; }, true},
        {"un autre mot de passe",
         [](TrfBaseDMTest &, Connection &server, QString &) { server.setPassword(server.password() + qs("x")); }, true},
        {"un autre serveur",
         [](TrfBaseDMTest &t, Connection &server, QString &) {
             server.setHostName(t.m_dir.path() + qs("/autre-serveur"));
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Reconnecting and building again on each pass clears the flags, as the ASSERT below
        // checks, so each case starts unflagged.
        dm.ConnectSource(db(), m_sourceName);
        dm.BuildEquiJournaux();
        dm.BuildEquiComptes();
        ASSERT_FALSE(dm.FbRebuildJournaux || dm.FbRebuildComptes);
        // A copy set to the master database, so the case changes it without touching the fixture's
        // own connection.
        auto server = db().clone(Connection::MasterDatabase);
        QString folder = m_sourceName;
        c.change(*this, *server, folder);
        try {
            // Another server, password or user may make the opening fail; the flags are checked
            // whether or not it opened.
            dm.ConnectSource(*server, folder);
        } catch (const Exception &) {
            // refused: the grids' flags are what this case is about
        }
        EXPECT_EQ(dm.FbRebuildJournaux, c.rebuild);
        EXPECT_EQ(dm.FbRebuildComptes, c.rebuild);
    }
}
