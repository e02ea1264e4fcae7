// The program's "&Impression" page, built by the report hooks of the main
// window once a folder is connected, and emptied when none is.
#include "apps/riza/RizaApplication.h"
#include "framework/lists/ZEPHList.h"
#include "platform/data/DataSet.h"
#include "platform/db/Query.h"
#include "platform/report/ReportXml.h"
#include "platform/ui/Ribbon.h"
#include "reports/data/ReportsDM.h"
#include "reports/lists/ListPrinter.h"
#include "reports/lists/ZEPHFullListFrm.h"
#include "tests/reports/lists/ListWindowTestSupport.h"
#include "tests/reports/repository/ReportsManagerTestSupport.h"
#include "tests/shell/forms/MainWindowTestSupport.h"

namespace rz::test {
namespace {

class RizaReportsPage : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        makeWindow = [](SettingsStore &store) { return createRizaMainWindow(store); };
    }

    QStringList toolbars() const
    {
        QStringList names;
        for (RibbonGroup *group : window->Page(QStringLiteral("pgImpression"))->groups())
            names << group->objectName() + u'=' + group->caption();
        return names;
    }
};

TEST_F(RizaReportsPage, AConnectionBuildsOneToolbarPerFolderAndNoFolderLeavesThePageEmpty)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    emptyReportRepository(db());
    Query::run(db(), QStringLiteral("INSERT INTO IM_SysReportTree (Id_ReportTree, Id_Parent, Description, "
                                    "VisibleInMenu, Standard) VALUES (0, NULL, 'Root', 1, 0)"));
    insertReportFolder(db(), 1, 0, QStringLiteral("Etats"), 1);
    insertReportFolder(db(), 2, 0, QStringLiteral("Feuilles de styles"), 2);
    insertReportFolder(db(), 70010, 1, QStringLiteral("Fiscal"));
    insertReportFolder(db(), 70011, 1, QStringLiteral("Analyses"));
    insertReportObject(db(), 70020, 70010, QStringLiteral("Bilan"));
    insertReportObject(db(), 70021, 70011, QStringLiteral("Marges"));
    insertReportObject(db(), 70022, 2, QStringLiteral("Sobre"), 2);
    writeProfile(database().name());
    start(typePassword());
    ASSERT_TRUE(window->GlobalData().BaseCanWork());
    EXPECT_EQ(toolbars(),
              (QStringList{QStringLiteral("AdvToolBar_D70011=Analyses"), QStringLiteral("AdvToolBar_D70010=Fiscal"),
                           QStringLiteral("AdvToolBar_D2=Feuilles de styles")}));

    // "Gestion des états" closed after a change: the page is built again.
    window->ExecuteCommand(QStringLiteral("aGenerateurEtat"));
    auto *manager = window->findChild<TZEPHReportsManager *>();
    ASSERT_TRUE(manager);
    QWidget *form = manager->ReportsManagerFrm();
    ASSERT_TRUE(form);
    DataSet &folders = manager->ReportsManagerDM().cldsReportTree();
    ASSERT_TRUE(folders.locate(QStringLiteral("Id_ReportTree"), 70011));
    folders.edit();
    folders.fieldByName(QStringLiteral("Description")).setAsString(QStringLiteral("Marges et coûts"));
    folders.post();
    EXPECT_EQ(toolbars().value(0), QStringLiteral("AdvToolBar_D70011=Analyses")) << "not before it closes";
    EXPECT_TRUE(form->close());
    EXPECT_EQ(toolbars(), (QStringList{QStringLiteral("AdvToolBar_D70010=Fiscal"),
                                       QStringLiteral("AdvToolBar_D70011=Marges et coûts"),
                                       QStringLiteral("AdvToolBar_D2=Feuilles de styles")}));

    // The folder closed: the page is emptied and nothing is built.
    window->ExecuteCommand(QStringLiteral("aClose"));
    EXPECT_FALSE(window->GlobalData().SQLConnection().isConnected());
    EXPECT_TRUE(toolbars().isEmpty());
}

// The two printed lists take the look of the folder's style sheet (the one its
// preferences name): a style of that sheet changed in the folder shows in the
// prepared pages.
TEST_F(RizaReportsPage, ThePrintedListsTakeTheFolderStyleSheet)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    const QString name =
        Query::scalar(db(), QStringLiteral("SELECT FeuilleStyles FROM IM_Params WHERE Id_Param = 1")).toString();
    ASSERT_FALSE(name.isEmpty());
    const QString where = QStringLiteral(" FROM IM_SysReportLayout WHERE TypeObjet = 2 AND Description = ?");
    report::StyleSheet sheet =
        report::readStyleSheet(Query::scalar(db(), QStringLiteral("SELECT Layout") + where, {name}).toByteArray());
    report::Style *titles = sheet.find(QStringLiteral("Col_Titre"));
    ASSERT_NE(titles, nullptr);
    const QColor changed(0x12, 0x80, 0x34);
    ASSERT_NE(titles->font.color, changed);
    titles->font.color = changed;
    Query::run(db(), QStringLiteral("UPDATE IM_SysReportLayout SET Layout = ? WHERE TypeObjet = 2 AND Description = ?"),
               {report::writeStyleSheet(sheet), name});
    writeProfile(database().name());
    start(typePassword());
    ASSERT_TRUE(window->GlobalData().BaseCanWork());

    for (const char *command : {"aListesRiza", "aListesCredBail"}) {
        SCOPED_TRACE(command);
        window->ExecuteCommand(QString::fromLatin1(command));
        TZEPHFullList &list = QString::fromLatin1(command) == QLatin1String("aListesRiza")
                                  ? window->ZEPHListVazor()
                                  : window->ZEPHListCreditsBails();
        auto *form = qobject_cast<TZEPHFullList_Frm *>(list.ListForm());
        ASSERT_NE(form, nullptr);
        settleListWindow(*form);
        const report::PreparedReport prepared = ListPrinter(*form).Prepare();
        ASSERT_FALSE(prepared.pages.isEmpty());
        int titlesSeen = 0;
        for (const report::PreparedItem &item : prepared.pages[0].items) {
            if (item.band != QLatin1String("ColumnHeader"))
                continue;
            ++titlesSeen;
            EXPECT_EQ(item.font.color, changed) << item.text.toStdString();
        }
        EXPECT_GT(titlesSeen, 0);
        form->close();
    }
}

// The program ends with its lists open and the report data in use: the
// folder's last saves run while the windows they read stand (the active style
// sheet is the folder's), the report data goes with the folder, and no window
// outlives the connection its rows are read through.
TEST_F(RizaReportsPage, TheProgramEndsWithItsListsOpenAndKeepsTheActiveStyleSheet)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    writeProfile(database().name());
    start(typePassword());
    ASSERT_TRUE(window->GlobalData().BaseCanWork());
    window->ExecuteCommand(QStringLiteral("aListesRiza"));
    window->ExecuteCommand(QStringLiteral("aListesCredBail"));
    for (TZEPHFullList *list : {&window->ZEPHListVazor(), &window->ZEPHListCreditsBails()}) {
        auto *form = qobject_cast<TZEPHFullList_Frm *>(list->ListForm());
        ASSERT_NE(form, nullptr);
        settleListWindow(*form);
    }
    Reports_DM(window->GlobalData());
    auto *manager = window->findChild<TZEPHReportsManager *>();
    ASSERT_TRUE(manager);
    manager->SetDefaultStylesSheet(QStringLiteral("Sobre"));

    window.reset();
    EXPECT_FALSE(HasReports_DM());
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT FeuilleStyles FROM IM_Params WHERE Id_Param = 1")).toString(),
              QStringLiteral("Sobre"));
}

} // namespace
} // namespace rz::test
