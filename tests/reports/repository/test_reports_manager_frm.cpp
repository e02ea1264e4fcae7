#include "platform/core/MessageBox.h"
#include "platform/data/DataSet.h"
#include "platform/db/Query.h"
#include "reports/repository/ZEPHReportsManager.h"
#include "reports/repository/ZEPHReportsManagerFrm.h"
#include "tests/reports/repository/ReportsManagerTestSupport.h"
#include "tests/support/FindChild.h"
#include "tests/support/QtPrinters.h"

#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

using DM = TZEPHReportsManager_DM;
using rz::test::child;

/// "Gestion des états" over a laid folder holding a standard report and a
/// report of the user's.
class ReportsManagerFrmTest : public rz::test::ReportsManagerTest
{
protected:
    void SetUp() override
    {
        ReportsManagerTest::SetUp();
        if (HasFatalFailure())
            return;
        m_manager->ForceInit();
        addObject(100, DM::ReportsFolderID, QStringLiteral("Bilan standard"), 100);
        addObject(70000, DM::ReportsFolderID, QStringLiteral("Mon bilan"), 0);
    }

    void addObject(int id, int folder, const QString &name, int standard)
    {
        rz::test::insertReportObject(db(), id, folder, name, DM::TypeReport, standard, QByteArray("<layout/>"));
    }
    TZEPHReportsManager_Frm &open()
    {
        m_manager->Execute();
        auto *window = qobject_cast<TZEPHReportsManager_Frm *>(m_manager->ReportsManagerFrm());
        EXPECT_TRUE(window);
        return *window;
    }
    void selectFolder(TZEPHReportsManager_Frm &window, int id)
    {
        auto *tree = child<QTreeWidget>(&window, "TreeView");
        QTreeWidgetItemIterator it(tree);
        for (; *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toInt() == id) {
                tree->setCurrentItem(*it);
                return;
            }
        ADD_FAILURE() << "no folder " << id;
    }
    bool enabled(TZEPHReportsManager_Frm &window, const char *name)
    {
        QAction *a = window.action(QString::fromLatin1(name));
        EXPECT_TRUE(a) << name;
        window.UpdateActions();
        return a && a->isEnabled();
    }
    rz::DataSet &layouts() { return m_manager->ReportsManagerDM().cldsReportLayout(); }
};

TEST_F(ReportsManagerFrmTest, TheStyleSheetsFolderShowsTheSheetPanelAndNoFolderGoesUnderItOrTheRoot)
{
    TZEPHReportsManager_Frm &window = open();
    auto *stack = child<QStackedWidget>(&window, "stkObject");
    selectFolder(window, DM::StylesFolderID);
    EXPECT_EQ(stack->currentWidget()->objectName(), QStringLiteral("pgSheet"));
    EXPECT_EQ(child<QGroupBox>(&window, "gbObjects")->title(), QStringLiteral(" Feuilles de styles "));
    EXPECT_EQ(window.action(QStringLiteral("aAppendObject"))->text(), QStringLiteral("Ajouter une nouvelle feuille"));
    EXPECT_FALSE(window.action(QStringLiteral("aPrintReport"))->isVisible());
    EXPECT_FALSE(enabled(window, "aInsertFolder"));

    selectFolder(window, DM::RootFolderID);
    EXPECT_FALSE(enabled(window, "aInsertFolder"));

    selectFolder(window, DM::ReportsFolderID);
    EXPECT_EQ(stack->currentWidget()->objectName(), QStringLiteral("pgReport"));
    EXPECT_EQ(window.action(QStringLiteral("aAppendObject"))->text(), QStringLiteral("Ajouter un nouvel état"));
    EXPECT_TRUE(enabled(window, "aInsertFolder"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Gestion des états"));
}

TEST_F(ReportsManagerFrmTest, AStandardReportCanBePrintedAndCopiedButNotChanged)
{
    TZEPHReportsManager_Frm &window = open();
    selectFolder(window, DM::ReportsFolderID);
    struct Case
    {
        int id;
        bool changeable;
    };
    for (const Case &c : {Case{100, false}, Case{70000, true}}) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(layouts().locate(QStringLiteral("Id_ReportLayout"), c.id));
        for (const char *name : {"aDesignReport", "aImportObjectPicture", "aLoadLayout"})
            EXPECT_EQ(enabled(window, name), c.changeable) << name;
        EXPECT_EQ(enabled(window, "aDeleteObject"), c.changeable);
        EXPECT_TRUE(enabled(window, "aPrintReport"));
        EXPECT_TRUE(enabled(window, "aCopyObject"));
    }
    // The standard entries are offered in the administration mode only.
    QStringList popup;
    for (QAction *a : window.PopupActions())
        popup << a->objectName();
    EXPECT_FALSE(popup.contains(QStringLiteral("aCopyStdObject")));
    EXPECT_TRUE(popup.contains(QStringLiteral("aCopyObject")));

    window.action(QStringLiteral("aPrintReport"))->trigger();
    EXPECT_EQ(m_previews, QStringList{QStringLiteral("Mon bilan")});
}

TEST_F(ReportsManagerFrmTest, WithoutSelectionFormsTheFormListAndTheFilterAreHidden)
{
    m_manager->SetAttachedForms({});
    TZEPHReportsManager_Frm &window = open();
    EXPECT_TRUE(child<QWidget>(&window, "cbForm")->isHidden());
    EXPECT_TRUE(child<QWidget>(&window, "edFilter")->isHidden());
    m_manager->SetAttachedForms(TZEPHReportsManager::RizaAttachedForms());
    window.AdaptControls();
    EXPECT_FALSE(child<QWidget>(&window, "edFilter")->isHidden());
    EXPECT_EQ(child<QComboBox>(&window, "cbForm")->count(), 17);
}

TEST_F(ReportsManagerFrmTest, ARefusedPostKeepsTheWindowOpenAndAChangeRebuildsThePage)
{
    QList<bool> closes;
    m_manager->OnCloseManagerForm = [&closes](bool modified) { closes << modified; };
    TZEPHReportsManager_Frm &window = open();
    selectFolder(window, DM::ReportsFolderID);
    ASSERT_TRUE(layouts().locate(QStringLiteral("Id_ReportLayout"), 70000));
    layouts().edit();
    layouts().fieldByName(QStringLiteral("Description")).setAsString(QStringLiteral("BILAN STANDARD"));
    {
        rz::ScriptedMessageBoxes boxes;
        // A user report may bear a standard one's name: take another user's.
        addObject(70001, DM::ReportsFolderID, QStringLiteral("Autre"), 0);
        layouts().fieldByName(QStringLiteral("Description")).setAsString(QStringLiteral("autre"));
        EXPECT_FALSE(window.close());
        EXPECT_EQ(boxes.texts(), QStringList{TZEPHReportsManager_DM::DuplicateReportMessage});
    }
    EXPECT_TRUE(closes.isEmpty());
    EXPECT_EQ(m_manager->ReportsManagerFrm(), &window);
    layouts().fieldByName(QStringLiteral("Description")).setAsString(QStringLiteral("Mon bilan détaillé"));
    EXPECT_TRUE(window.close());
    EXPECT_EQ(closes, QList<bool>{true});
}

TEST_F(ReportsManagerFrmTest, ClosingWithoutAChangeRebuildsNothing)
{
    QList<bool> closes;
    m_manager->OnCloseManagerForm = [&closes](bool modified) { closes << modified; };
    TZEPHReportsManager_Frm &window = open();
    EXPECT_TRUE(window.close());
    EXPECT_EQ(closes, QList<bool>{false});
}

TEST_F(ReportsManagerFrmTest, AnObjectDroppedOnAFolderMovesThereButNeverToTheRootOrTheSheets)
{
    rz::Query::run(db(), QStringLiteral("INSERT INTO IM_SysReportTree (Id_ReportTree, Id_Parent, Description, "
                                        "VisibleInMenu) VALUES (70010, 1, 'Fiscal', 1)"));
    TZEPHReportsManager_Frm &window = open();
    selectFolder(window, DM::ReportsFolderID);
    ASSERT_TRUE(layouts().locate(QStringLiteral("Id_ReportLayout"), 100)); // a standard report moves too
    EXPECT_FALSE(window.MoveObjectToFolder(DM::RootFolderID));
    EXPECT_FALSE(window.MoveObjectToFolder(DM::StylesFolderID));
    EXPECT_TRUE(window.MoveObjectToFolder(70010));
    rz::Query q(db(), QStringLiteral("SELECT Id_ReportTree FROM IM_SysReportLayout WHERE Id_ReportLayout = 100"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 70010);
    q.finish();

    // A style sheet stays in its folder.
    addObject(70030, DM::StylesFolderID, QStringLiteral("Sobre"), 0);
    m_manager->Refresh();
    selectFolder(window, DM::StylesFolderID);
    ASSERT_FALSE(layouts().isEmpty());
    EXPECT_FALSE(window.CanMoveObjectTo(70010));
    EXPECT_FALSE(window.MoveObjectToFolder(70010));
}

} // namespace
