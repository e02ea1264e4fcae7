/*
 * Tests of the report repository's data module, run on a folder laid from the delivered scripts.
 * They cover the fixed folders written on first open, standard objects being read-only outside the
 * administration mode, name uniqueness per object type and standard number, copies named "Copie
 * de", branch deletion with its confirmations and refusals, and the defaults of new rows. Each
 * test writes rows straight into the tables through the fixture, reopens the module so its tree
 * and layout datasets load them, and moves the cursors with goToFolder and goToObject. It then
 * checks both the datasets and the tables read back by SQL, with message boxes answered by
 * scripted buttons.
 */
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/core/MessageBox.h"
#include "platform/data/DataSet.h"
#include "platform/dataprovider/Provider.h"
#include "platform/db/Query.h"
#include "reports/repository/ZEPHReportsManagerDM.h"
#include "tests/reports/repository/ReportsManagerTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ThrowsWithMessage.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using rz::DataSet;
using DM = TZEPHReportsManager_DM;

/// A folder laid from the delivered scripts with an empty report repository,
/// opened once (the fixed folders written), and rows added straight into its
/// tables.
class ReportsRepositoryTest : public rz::test::LaidFolderTest
{
protected:
    // The base fixture lays the folder, the repository is emptied, and the module is opened once
    // so the fixed folders exist before any test adds rows. The early return keeps these steps
    // from running on a folder whose laying failed fatally.
    void SetUp() override
    {
        LaidFolderTest::SetUp();
        if (HasFatalFailure())
            return;
        rz::test::emptyReportRepository(db());
        reopen();
    }
    // The module is destroyed first, so it is gone before the base fixture tears down the
    // connection that its settings point to.
    void TearDown() override
    {
        m_dm.reset();
        LaidFolderTest::TearDown();
    }

    // Builds the settings on the fixture's own connection. Every new object carries VersBD "6.2",
    // as NewFoldersAndObjectsTakeTheirPlaceDefaults checks.
    rz::RepositorySettings settings(bool admin = false)
    {
        rz::RepositorySettings s;
        s.Connection = &db();
        s.TreeTableName = QStringLiteral("IM_SysReportTree");
        s.LayoutTableName = QStringLiteral("IM_SysReportLayout");
        s.IncIDProcName = QStringLiteral("IM_spIncID");
        s.AdminMode = admin;
        s.VersBD = QStringLiteral("6.2");
        return s;
    }
    // The old module is destroyed before the new one is built. The new one reloads its datasets
    // from the tables, which is how rows written by addFolder and addObject become visible.
    DM &reopen(bool admin = false)
    {
        m_dm.reset();
        m_dm = std::make_unique<DM>(settings(admin));
        return *m_dm;
    }
    DM &dm() { return *m_dm; }
    DataSet &tree() { return m_dm->cldsReportTree(); }
    DataSet &layouts() { return m_dm->cldsReportLayout(); }

    void addFolder(int id, int parent, const QString &name, int standard = 0)
    {
        rz::test::insertReportFolder(db(), id, parent, name, standard);
    }
    void addObject(int id, int folder, const QString &name, int type = DM::TypeReport, int standard = 0)
    {
        rz::test::insertReportObject(db(), id, folder, name, type, standard);
    }
    // Returns the first column of the first row, or -1 when the query yields no row, so a missing
    // row can never pass for a zero count.
    qint64 count(const QString &sql)
    {
        rz::Query q(db(), sql);
        q.exec();
        const qint64 n = q.next() ? q.integer(0) : -1;
        q.finish();
        return n;
    }
    /// The names of the objects, sorted.
    QStringList objectNames()
    {
        QStringList names;
        rz::Query q(db(), QStringLiteral("SELECT Description FROM IM_SysReportLayout"));
        q.exec();
        while (q.next())
            names << q.value(0).toString();
        // Sorting makes comparisons independent of the table's row order. Duplicates are kept, so
        // count(name) can tell one row from two.
        names.sort();
        return names;
    }
    // ASSERT_TRUE in a void helper returns only from the helper. A failed locate is recorded as
    // fatal, but the calling test goes on.
    void goToFolder(int id) { ASSERT_TRUE(tree().locate(QStringLiteral("Id_ReportTree"), id)); }
    void goToObject(int id) { ASSERT_TRUE(layouts().locate(QStringLiteral("Id_ReportLayout"), id)); }

private:
    std::unique_ptr<DM> m_dm;
};

TEST_F(ReportsRepositoryTest, AnEmptyTreeGetsExactlyTheThreeFixedFolders)
{
    reopen(); // opened again: the rows were written, not appended twice
    rz::Query q(db(), QStringLiteral("SELECT Id_ReportTree, Id_Parent, Description, Standard FROM IM_SysReportTree "
                                     "ORDER BY Id_ReportTree"));
    q.exec();
    QStringList rows;
    while (q.next())
        rows << QStringLiteral("%1|%2|%3|%4")
                    .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString());
    // Root has a null parent, which shows as an empty field. The Standard column holds 0, 1 and 2
    // for the three folders.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("0||Root|0"), QStringLiteral("1|0|Etats|1"),
                                 QStringLiteral("2|0|Feuilles de styles|2")}));
}

TEST_F(ReportsRepositoryTest, StandardObjectsAreReadOnlyOutsideTheAdministrationMode)
{
    // The last argument is the standard number: 65536 makes this object standard, while the next
    // line's default of 0 makes a user object.
    addObject(65536, DM::ReportsFolderID, QStringLiteral("Standard"), DM::TypeReport, 65536);
    addObject(65537, DM::ReportsFolderID, QStringLiteral("Utilisateur"));
    struct Case
    {
        int id;
        bool admin;
        bool readOnly;
    };
    // Of the four cases, only the standard object opened in the normal mode is read-only.
    for (const Case &c :
         {Case{65536, false, true}, Case{65537, false, false}, Case{65536, true, false}, Case{65537, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.id << (c.admin ? " admin" : " normal"));
        reopen(c.admin);
        goToFolder(DM::ReportsFolderID);
        goToObject(c.id);
        EXPECT_EQ(layouts().fieldByName(QStringLiteral("Description")).isReadOnly(), c.readOnly);
        EXPECT_EQ(layouts().fieldByName(QStringLiteral("Layout")).isReadOnly(), c.readOnly);
        EXPECT_EQ(layouts().fieldByName(QStringLiteral("Standard")).isReadOnly(), c.readOnly);
        // Moved to another folder and hidden from the menus, always.
        EXPECT_FALSE(layouts().fieldByName(QStringLiteral("Id_ReportTree")).isReadOnly());
        EXPECT_FALSE(layouts().fieldByName(QStringLiteral("VisibleInMenu")).isReadOnly());
    }
    // The mode changed on an open repository applies at once.
    reopen(false);
    goToFolder(DM::ReportsFolderID);
    goToObject(65536);
    // The mode is switched on the open module without a reopen, and the current record must lose
    // its read-only fields at once.
    dm().SetAdminMode(true);
    EXPECT_FALSE(layouts().fieldByName(QStringLiteral("Description")).isReadOnly());
}

TEST_F(ReportsRepositoryTest, NamesAreUniqueWhateverTheirCaseAmongObjectsOfOneTypeAndStandardNumber)
{
    // Existing names: a user report "États", a standard report "Bilan" numbered 100, a style sheet
    // "Rapport" and a user report "L'état". The cases below show that case is folded for accented
    // letters too (É and é). They also show that a new user object collides only with objects of
    // its own type and standard number.
    addObject(70000, DM::ReportsFolderID, QStringLiteral("États"));
    addObject(100, DM::ReportsFolderID, QStringLiteral("Bilan"), DM::TypeReport, 100);
    addObject(70001, DM::StylesFolderID, QStringLiteral("Rapport"), DM::TypeStylesSheet);
    addObject(70002, DM::ReportsFolderID, QStringLiteral("L'état"));
    reopen();
    struct Case
    {
        int folder;
        const char *name;
        const char *refusal; // nullptr: accepted
    };
    const Case cases[] = {
        {DM::ReportsFolderID, "ÉTATS", "Un état portant ce nom existe déja! Veuillez choisir un autre nom."},
        {DM::ReportsFolderID, "états", "Un état portant ce nom existe déja! Veuillez choisir un autre nom."},
        {DM::ReportsFolderID, "l'ÉTAT", "Un état portant ce nom existe déja! Veuillez choisir un autre nom."},
        {DM::ReportsFolderID, "Bilan", nullptr},   // a standard object's name
        {DM::ReportsFolderID, "Rapport", nullptr}, // a style sheet's name
        {DM::StylesFolderID, "RAPPORT",
         "Une feuille de styles portant ce nom existe déja! Veuillez choisir un autre nom."},
        {DM::StylesFolderID, "États", nullptr}, // a report's name
    };
    for (const Case &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        SCOPED_TRACE(c.name);
        goToFolder(c.folder);
        layouts().append();
        layouts().fieldByName(QStringLiteral("Description")).setAsString(name);
        if (c.refusal) {
            // A refused post throws the exact message and leaves the dataset in insertion, so the
            // name can be corrected. The cancel drops the row before the next case.
            EXPECT_TRUE(rz::test::throwsWithMessage<EZEPHReportsManager>([&] { layouts().post(); },
                                                                         QString::fromUtf8(c.refusal)));
            EXPECT_EQ(layouts().state(), rz::DataSetState::Insert);
            layouts().cancel();
            continue;
        }
        layouts().post();
        // Two rows: the accepted new one and the existing object of the other type or standard
        // number, spelled the same.
        EXPECT_EQ(objectNames().count(name), 2);
        // Deleted again, so that the next cases see the starting names.
        dm().SetNoVerbose(true);
        layouts().deleteRecord();
        dm().SetNoVerbose(false);
        EXPECT_EQ(objectNames().count(name), 1);
    }
}

// Another user's import replaced the object being changed here (deleted it,
// and wrote one of the same name): the save says so, not that the name is
// taken, writes nothing and leaves the row in edit.
TEST_F(ReportsRepositoryTest, ASaveOfAnObjectAnotherUserReplacedSaysSo)
{
    addObject(70020, DM::ReportsFolderID, QStringLiteral("R002"));
    reopen();
    goToFolder(DM::ReportsFolderID);
    goToObject(70020);
    // The row is deleted and one of the same name is written with another id, behind the module's
    // back, while its dataset still holds 70020.
    rz::Query::run(db(), QStringLiteral("DELETE FROM IM_SysReportLayout WHERE Id_ReportLayout = 70020"));
    addObject(70030, DM::ReportsFolderID, QStringLiteral("R002"));
    layouts().edit();
    layouts().fieldByName(QStringLiteral("DescriptionLongue")).setAsString(QStringLiteral("Revu"));
    // The message is ReplacedMeanwhileMessage formatted with the name. It is not the
    // duplicate-name refusal, even though "R002" now exists as 70030.
    EXPECT_TRUE(rz::test::throwsWithMessage<EZEPHReportsManager>(
        [&] { layouts().post(); },
        rz::Format(TZEPHReportsManager_DM::ReplacedMeanwhileMessage, {QStringLiteral("R002")})));
    EXPECT_EQ(layouts().state(), rz::DataSetState::Edit);
    layouts().cancel();
    // No row took the new long description, and only the replacement's name remains.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM IM_SysReportLayout WHERE DescriptionLongue = 'Revu'")), 0);
    EXPECT_EQ(objectNames(), QStringList{QStringLiteral("R002")});
}

TEST_F(ReportsRepositoryTest, ACopyIsNamedCopieDeAndASecondCopyIsRefusedAndLeftInInsertion)
{
    addObject(70000, DM::ReportsFolderID, QStringLiteral("Bilan"));
    reopen();
    goToFolder(DM::ReportsFolderID);
    goToObject(70000);
    // Copies the current object 70000 as "Copie de " plus its name. The copy is already in the
    // table and the menus are flagged for a refresh.
    dm().CreateNewReportAs();
    EXPECT_EQ(layouts().fieldByName(QStringLiteral("Description")).asString(), QStringLiteral("Copie de Bilan"));
    EXPECT_TRUE(objectNames().contains(QStringLiteral("Copie de Bilan")));
    EXPECT_TRUE(dm().NeedRefreshMenu());

    // A second copy of the same source proposes "Copie de Bilan" again, which is taken. The copy
    // is refused with DuplicateReportMessage and left in insertion with the proposed name, and
    // renaming it lets the post succeed.
    goToObject(70000);
    EXPECT_TRUE(rz::test::throwsWithMessage<EZEPHReportsManager>([&] { dm().CreateNewReportAs(); },
                                                                 TZEPHReportsManager_DM::DuplicateReportMessage));
    EXPECT_EQ(layouts().state(), rz::DataSetState::Insert);
    EXPECT_EQ(layouts().fieldByName(QStringLiteral("Description")).asString(), QStringLiteral("Copie de Bilan"));
    layouts().fieldByName(QStringLiteral("Description")).setAsString(QStringLiteral("Bilan bis"));
    layouts().post();
    EXPECT_EQ(objectNames(),
              (QStringList{QStringLiteral("Bilan"), QStringLiteral("Bilan bis"), QStringLiteral("Copie de Bilan")}));
}

TEST_F(ReportsRepositoryTest, TheCopyOfALongNameIsCutToTheColumnsThirtyCharacters)
{
    // "Copie de " is 9 characters, so 9 + 30 = 39 is cut to 30. This keeps the first 21 characters
    // of the name: "Tableau des immobilis".
    const QString longName = QStringLiteral("Tableau des immobilisations éb"); // 30 characters
    ASSERT_EQ(longName.size(), 30);
    addObject(70000, DM::ReportsFolderID, longName);
    reopen();
    goToFolder(DM::ReportsFolderID);
    goToObject(70000);
    dm().CreateNewReportAs();
    const QString expected = QStringLiteral("Copie de Tableau des immobilis");
    ASSERT_EQ(expected.size(), 30);
    // Sorted, the copy's name comes before the source's.
    EXPECT_EQ(objectNames(), (QStringList{expected, longName}));
}

TEST_F(ReportsRepositoryTest, ABranchWithStandardContentIsDeletedOnlyInTheAdministrationMode)
{
    // The branch under 70010 holds a subfolder 70011 with the standard object 200, and the user
    // object 70020 directly. The tree then has 3 fixed folders plus 2, which makes 5.
    addFolder(70010, DM::ReportsFolderID, QStringLiteral("Mes états"));
    addFolder(70011, 70010, QStringLiteral("Fiscal"));
    addObject(200, 70011, QStringLiteral("2054"), DM::TypeReport, 200);
    addObject(70020, 70010, QStringLiteral("Liste"));
    reopen(false);
    goToFolder(70010);
    rz::ScriptedMessageBoxes boxes({rz::MessageButton::Yes});
    // In the normal mode the confirmation is answered Yes, then the delete is refused because the
    // branch holds standard content. Nothing is deleted and the cursor stays on 70010.
    EXPECT_TRUE(rz::test::throwsWithMessage<EZEPHReportsManager>(
        [&] { dm().DeleteTree(); },
        rz::Format(TZEPHReportsManager_DM::DeleteBranchRefused, {QStringLiteral("Mes états")})));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM IM_SysReportTree")), 5);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM IM_SysReportLayout")), 2);
    EXPECT_EQ(tree().fieldByName(QStringLiteral("Id_ReportTree")).asInteger(), 70010);

    reopen(true);
    goToFolder(70010);
    boxes.answer(rz::MessageButton::Yes);
    // In the administration mode the whole branch goes, standard object included, leaving the 3
    // fixed folders and no objects.
    EXPECT_TRUE(dm().DeleteTree());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM IM_SysReportTree")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM IM_SysReportLayout")), 0);
    EXPECT_EQ(tree().recordCount(), 3);
    // One confirmation each time, for the branch: no box per object.
    EXPECT_EQ(boxes.shown().size(), 2);
}

// "Root", "Etats" and "Feuilles de styles" stay, with what they hold, in both
// modes: refused as standard in the normal mode, left alone in the
// administration mode once confirmed.
TEST_F(ReportsRepositoryTest, TheFixedFoldersAreNeverDeleted)
{
    // The tree holds the 3 fixed folders plus 70010, which makes 4. The names are taken once,
    // before the loop, as the reference for every case.
    addFolder(70010, DM::ReportsFolderID, QStringLiteral("Mes états"));
    addObject(70020, DM::ReportsFolderID, QStringLiteral("Bilan"));
    addObject(70021, 70010, QStringLiteral("Liste"));
    addObject(70022, DM::StylesFolderID, QStringLiteral("Sobre"), DM::TypeStylesSheet);
    const QStringList objects = objectNames();
    struct Case
    {
        int folder;
        const char *name;
    };
    for (const Case &c : {Case{DM::RootFolderID, "Root"}, Case{DM::ReportsFolderID, "Etats"},
                          Case{DM::StylesFolderID, "Feuilles de styles"}}) {
        for (bool admin : {false, true}) {
            const QString name = QString::fromUtf8(c.name);
            SCOPED_TRACE(std::string(c.name) + (admin ? ", admin" : ", normal"));
            reopen(admin);
            goToFolder(c.folder);
            rz::ScriptedMessageBoxes boxes({rz::MessageButton::Yes});
            if (admin) {
                // In the administration mode DeleteTree returns false without throwing. In the
                // normal mode it throws DeleteBranchRefused with the folder's name. Either way
                // exactly one box, the confirmation, is shown, and even Root's branch keeps all
                // its rows.
                EXPECT_FALSE(dm().DeleteTree());
            } else {
                EXPECT_TRUE(rz::test::throwsWithMessage<EZEPHReportsManager>(
                    [&] { dm().DeleteTree(); }, rz::Format(TZEPHReportsManager_DM::DeleteBranchRefused, {name})));
            }
            EXPECT_EQ(boxes.texts(), QStringList{rz::Format(TZEPHReportsManager_DM::DeleteBranchConfirmation, {name})});
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM IM_SysReportTree")), 4);
            EXPECT_EQ(objectNames(), objects);
            EXPECT_EQ(tree().recordCount(), 4);
            // No pending change is left in either dataset's cache after the refusal.
            EXPECT_EQ(tree().changeCount(), 0);
            EXPECT_EQ(layouts().changeCount(), 0);
        }
    }
}

TEST_F(ReportsRepositoryTest, ABranchWhoseLastDeleteFailsStaysWhole)
{
    addFolder(70010, DM::ReportsFolderID, QStringLiteral("Mes états"));
    addFolder(70011, 70010, QStringLiteral("Fiscal"));
    addObject(70020, 70010, QStringLiteral("Liste"));
    addObject(70021, 70011, QStringLiteral("Détail"));
    reopen();
    goToFolder(70010);
    // The folder chosen is deleted last: refuse it.
    dm().TreeProvider().beforeUpdateRecord = [](rz::ChangeRecord &change, rz::UpdateKind kind, bool &) {
        if (kind == rz::UpdateKind::Delete && change.oldValue(0).toInt() == 70010)
            throw rz::Exception(QStringLiteral("refusé par le test"));
    };
    rz::ScriptedMessageBoxes boxes({rz::MessageButton::Yes});
    EXPECT_FALSE(dm().DeleteTree());
    EXPECT_EQ(boxes.shown().size(), 2); // the confirmation, then the error
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM IM_SysReportTree")), 5);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM IM_SysReportLayout")), 2);
    // The datasets show the branch too, and the cursor is back on it.
    EXPECT_EQ(tree().recordCount(), 5);
    EXPECT_EQ(tree().fieldByName(QStringLiteral("Id_ReportTree")).asInteger(), 70010);
    // Only 70020 is listed, the one object directly in the current folder 70010. 70021 sits in the
    // subfolder.
    EXPECT_EQ(layouts().recordCount(), 1);
    EXPECT_EQ(tree().changeCount(), 0);
    EXPECT_EQ(layouts().changeCount(), 0);

    // Without the failure the same branch goes whole.
    dm().TreeProvider().beforeUpdateRecord = nullptr;
    boxes.answer(rz::MessageButton::Yes);
    EXPECT_TRUE(dm().DeleteTree());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM IM_SysReportTree")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM IM_SysReportLayout")), 0);
}

TEST_F(ReportsRepositoryTest, NewFoldersAndObjectsTakeTheirPlaceDefaults)
{
    // Nothing is created beside the fixed folders.
    goToFolder(DM::RootFolderID);
    // Appending under Root throws rz::Abort and leaves the tree browsing its 3 rows.
    EXPECT_THROW(tree().append(), rz::Abort);
    EXPECT_EQ(tree().state(), rz::DataSetState::Browse);
    EXPECT_EQ(tree().recordCount(), 3);

    goToFolder(DM::ReportsFolderID);
    tree().append();
    // A new folder draws an id above the standard range and takes the current folder as its
    // parent.
    EXPECT_GT(tree().fieldByName(QStringLiteral("Id_ReportTree")).asInteger(), DM::LastStandardID);
    EXPECT_EQ(tree().fieldByName(QStringLiteral("Id_Parent")).asInteger(), DM::ReportsFolderID);
    tree().fieldByName(QStringLiteral("Description")).setAsString(QStringLiteral("Mes états"));
    tree().post();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM IM_SysReportTree WHERE Id_Parent = 1")), 1);

    struct Case
    {
        int folder;
        int type;
    };
    // In each fixed folder, a new object takes that folder's object type, its id and the settings'
    // VersBD, with a writable Description.
    for (const Case &c : {Case{DM::StylesFolderID, DM::TypeStylesSheet}, Case{DM::ReportsFolderID, DM::TypeReport}}) {
        goToFolder(c.folder);
        layouts().append();
        EXPECT_EQ(layouts().fieldByName(QStringLiteral("TypeObjet")).asInteger(), c.type);
        EXPECT_EQ(layouts().fieldByName(QStringLiteral("Id_ReportTree")).asInteger(), c.folder);
        EXPECT_EQ(layouts().fieldByName(QStringLiteral("VersBD")).asString(), QStringLiteral("6.2"));
        EXPECT_FALSE(layouts().fieldByName(QStringLiteral("Description")).isReadOnly());
        layouts().cancel();
    }

    // A standard object draws from its own counter and carries its number.
    goToFolder(DM::ReportsFolderID);
    // With the standard flag on, the id comes from the standard range (at most LastStandardID),
    // and Standard is set to that same id.
    dm().SetStdRequired(true);
    layouts().append();
    const qint64 id = layouts().fieldByName(QStringLiteral("Id_ReportLayout")).asInteger();
    EXPECT_LE(id, DM::LastStandardID);
    EXPECT_EQ(layouts().fieldByName(QStringLiteral("Standard")).asInteger(), id);
    layouts().cancel();
}

} // namespace
