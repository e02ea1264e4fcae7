/*
 * Checks how the reports manager turns its folder and layout tables into menus. The fixture
 * inserts rows straight into IM_SysReportTree and IM_SysReportLayout through addFolder and
 * addObject. It then reads them back in one of three ways: one level at a time through the reports
 * browser, as ribbon groups built by TZEPHReportsMenu::Generate, or as a classic QMenu filled by
 * GenerateReportsMenu. Triggered actions are checked through the previews the test base records in
 * m_previews and through scripted message boxes. A last test needs no database and checks the
 * static mapping from a form index to a report class and a sort page.
 */
#include "platform/core/Format.h"
#include "platform/core/MessageBox.h"
#include "platform/db/Query.h"
#include "platform/ui/Ribbon.h"
#include "reports/repository/ZEPHReportsManager.h"
#include "reports/repository/ZEPHReportsMenu.h"
#include "tests/reports/repository/ReportsManagerTestSupport.h"
#include "tests/support/QtPrinters.h"

#include <QtCore/QBuffer>
#include <QtGui/QAction>
#include <QtGui/QImage>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

using DM = TZEPHReportsManager_DM;

class ReportsMenuTest : public rz::test::ReportsManagerTest
{
protected:
    // Inserts one folder row under parent. An empty order QVariant is bound as it stands, which
    // the first test treats as "no menu order".
    void addFolder(int id, int parent, const QString &name, bool visible = true, bool subMenu = false,
                   QVariant order = {})
    {
        rz::Query q(db(), QStringLiteral("INSERT INTO IM_SysReportTree (Id_ReportTree, Id_Parent, Description, "
                                         "VisibleInMenu, CreateSubMenu, MenuOrder) VALUES (:Id, :Parent, :Name, "
                                         ":Visible, :Sub, :Ord)"));
        q.bind(QStringLiteral("Id"), id);
        q.bind(QStringLiteral("Parent"), parent);
        q.bind(QStringLiteral("Name"), name);
        q.bind(QStringLiteral("Visible"), visible ? 1 : 0);
        q.bind(QStringLiteral("Sub"), subMenu ? 1 : 0);
        q.bind(QStringLiteral("Ord"), order);
        // The insert runs at once, so the row is visible to any browser or menu built after this
        // call.
        q.exec();
    }
    // Inserts one report or style-sheet row into a folder. Width and height are bound even when 0;
    // the second test shows a button gets a fixed size only when both are non-zero.
    void addObject(int id, int folder, const QString &name, int type = DM::TypeReport, bool visible = true,
                   QVariant order = {}, int width = 0, int height = 0, int form = 0)
    {
        rz::Query q(db(), QStringLiteral("INSERT INTO IM_SysReportLayout (Id_ReportLayout, Id_ReportTree, "
                                         "Description, VisibleInMenu, TypeObjet, MenuOrder, ButtonWidth, "
                                         "ButtonHeigth, Formulaire, Layout) VALUES (:Id, :Folder, :Name, :Visible, "
                                         ":Type, :Ord, :W, :H, :Form, :Layout)"));
        q.bind(QStringLiteral("Id"), id);
        q.bind(QStringLiteral("Folder"), folder);
        q.bind(QStringLiteral("Name"), name);
        q.bind(QStringLiteral("Visible"), visible ? 1 : 0);
        q.bind(QStringLiteral("Type"), type);
        q.bind(QStringLiteral("Ord"), order);
        q.bind(QStringLiteral("W"), width);
        q.bind(QStringLiteral("H"), height);
        q.bind(QStringLiteral("Form"), form);
        // Every object gets the same small layout text, so the row is complete whatever it is used
        // for.
        q.bind(QStringLiteral("Layout"), QByteArray("<layout/>"));
        q.exec();
    }
    // Returns the descriptions of one tree level in the order the browser yields them, so a test
    // can assert the sort without building a menu.
    QStringList levelNames(int parent)
    {
        TZEPHSysReportsBrowser browser(db(), manager().TreeTableName(), manager().LayoutTableName(), parent);
        QStringList names;
        for (const auto &row : browser.Rows())
            names << row.Description;
        return names;
    }
    // Sub-menu entries get a trailing ">" so an expected list tells them from plain actions; a
    // separator shows up as an empty string.
    static QStringList menuTexts(const QMenu &menu)
    {
        QStringList texts;
        for (QAction *action : menu.actions())
            texts << (action->menu() ? action->text() + QStringLiteral(">") : action->text());
        return texts;
    }
};

TEST_F(ReportsMenuTest, OneLevelIsReadInTheSameOrderOnBothEngines)
{
    // Orders given: Zèbre 1, éléments 2, Fiscal 1, none for Bilan and Annexe. Unordered rows come
    // first (Annexe, Bilan), then order 1 (Fiscal, Zèbre), then order 2 (éléments). Folders and
    // reports are sorted together, and "é" sorts after "Z" here.
    addObject(70001, DM::ReportsFolderID, QStringLiteral("Zèbre"), DM::TypeReport, true, 1);
    addObject(70002, DM::ReportsFolderID, QStringLiteral("éléments"), DM::TypeReport, true, 2);
    addObject(70003, DM::ReportsFolderID, QStringLiteral("Bilan"), DM::TypeReport, true, {});
    addFolder(70010, DM::ReportsFolderID, QStringLiteral("Fiscal"), true, false, 1);
    addObject(70004, DM::ReportsFolderID, QStringLiteral("Annexe"), DM::TypeReport, true, {});
    // No menu order first, then by menu order, each by name in French order.
    EXPECT_EQ(levelNames(DM::ReportsFolderID),
              (QStringList{QStringLiteral("Annexe"), QStringLiteral("Bilan"), QStringLiteral("Fiscal"),
                           QStringLiteral("Zèbre"), QStringLiteral("éléments")}));
}

TEST_F(ReportsMenuTest, ThePageHasAGroupPerFolderAndHiddenFoldersHideTheirSubTree)
{
    // A "|" splits a name: the part before it is the caption (group "Bilan", button "Actif"), and
    // the part after it is the longer text on the action.
    addFolder(70010, DM::ReportsFolderID, QStringLiteral("Bilan|Bilan détaillé"));
    addObject(70020, 70010, QStringLiteral("Actif|Actif détaillé"));
    addObject(70021, 70010, QStringLiteral("Passif"), DM::TypeReport, true, {}, 0, 40);
    addObject(70022, 70010, QStringLiteral("Compte"), DM::TypeReport, true, {}, 90, 40);
    // The hidden folder 70011, its visible sub-folder 70012 and the report inside give no group at
    // all. The report at the root folder gives none either.
    addFolder(70011, DM::ReportsFolderID, QStringLiteral("Caché"), false);
    addFolder(70012, 70011, QStringLiteral("Sous caché"));
    addObject(70023, 70012, QStringLiteral("Invisible"));
    addObject(70024, DM::RootFolderID, QStringLiteral("A la racine"));
    addFolder(70013, DM::ReportsFolderID, QStringLiteral("Menus"), true, true);
    addObject(70025, 70013, QStringLiteral("Liste"));
    addObject(70026, DM::StylesFolderID, QStringLiteral("Sobre"), DM::TypeStylesSheet);

    // A picture stored as a bitmap.
    QImage picture(32, 32, QImage::Format_RGB32);
    // The picture is stored as BMP, yet the tooltip is expected to embed it as a PNG data URI, so
    // the menu converts it.
    picture.fill(Qt::darkGreen);
    QByteArray bitmap;
    QBuffer buffer(&bitmap);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    rz::Query::run(db(), QStringLiteral("UPDATE IM_SysReportLayout SET ButtonIcon = ? WHERE Id_ReportLayout = 70022"),
                   {bitmap});

    rz::RibbonPage page(QStringLiteral("&Impression"), 0);
    TZEPHReportsMenu menu(&manager());
    // Group names are "AdvToolBar_D" plus the folder id, and button names are "AdvGlowButton_R"
    // plus the layout id. The style-sheet folder gets a group of its own.
    menu.Generate(0, page);
    QStringList groups;
    for (rz::RibbonGroup *group : page.groups())
        groups << group->objectName() + u'=' + group->caption();
    EXPECT_EQ(groups, (QStringList{QStringLiteral("AdvToolBar_D70010=Bilan"), QStringLiteral("AdvToolBar_D70013=Menus"),
                                   QStringLiteral("AdvToolBar_D2=Feuilles de styles")}));
    rz::RibbonGroup *bilan = page.groups().value(0);
    ASSERT_TRUE(bilan);
    ASSERT_EQ(bilan->buttons().size(), 3);
    // Buttons come in name order (Actif, Compte, Passif). That is why Compte is at index 1 and
    // Passif, with only a height, is at index 2.
    QToolButton *actif = bilan->buttons()[0];
    EXPECT_EQ(actif->objectName(), QStringLiteral("AdvGlowButton_R70020"));
    EXPECT_EQ(actif->text(), QStringLiteral("Actif"));
    EXPECT_EQ(actif->defaultAction()->text(), QStringLiteral("Actif détaillé"));
    EXPECT_TRUE(actif->toolTip().contains(QStringLiteral("Actif détaillé")));
    // A fixed size only with both sizes.
    EXPECT_EQ(bilan->buttons()[1]->text(), QStringLiteral("Compte"));
    EXPECT_EQ(bilan->buttons()[1]->maximumSize(), QSize(90, 40));
    // Its picture on the button and in its tooltip.
    EXPECT_FALSE(bilan->buttons()[1]->icon().isNull());
    EXPECT_TRUE(bilan->buttons()[1]->toolTip().contains(QStringLiteral("<img src=\"data:image/png;base64,")));
    EXPECT_FALSE(actif->toolTip().contains(QStringLiteral("<img")));
    EXPECT_NE(bilan->buttons()[2]->minimumSize(), bilan->buttons()[2]->maximumSize());

    // A click previews the report.
    actif->defaultAction()->trigger();
    // The preview receives the full stored description, not the caption.
    EXPECT_EQ(m_previews, QStringList{QStringLiteral("Actif|Actif détaillé")});

    // The folder asking a sub-menu gets one drop-down button.
    rz::RibbonGroup *menus = page.groups().value(1);
    ASSERT_TRUE(menus);
    ASSERT_EQ(menus->buttons().size(), 1);
    EXPECT_EQ(menus->buttons()[0]->objectName(), QStringLiteral("AdvGlowMenuButton_D70013"));
    ASSERT_TRUE(menus->buttons()[0]->menu());
    EXPECT_EQ(menuTexts(*menus->buttons()[0]->menu()), QStringList{QStringLiteral("Liste")});

    // A report deleted after the build.
    rz::Query::run(db(), QStringLiteral("DELETE FROM IM_SysReportLayout WHERE Id_ReportLayout = 70020"), {});
    // The action looks the report up again when triggered. Once the row is gone, it reports the
    // missing caption in a message instead of previewing.
    rz::ScriptedMessageBoxes boxes;
    actif->defaultAction()->trigger();
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("L'état 'Actif' n'a pas été trouvé!")});

    // Clear removes every group that Generate added to the page.
    menu.Clear();
    EXPECT_TRUE(page.groups().isEmpty());
}

TEST_F(ReportsMenuTest, TheClassicMenuGivesAHiddenFoldersReportsToItsParent)
{
    // The hidden folder's report Orphelin moves up to the top level. Vide holds only a hidden
    // report, so it yields no entry. Fiscal becomes a sub-menu.
    addFolder(70010, DM::ReportsFolderID, QStringLiteral("Caché"), false);
    addObject(70020, 70010, QStringLiteral("Orphelin"));
    addFolder(70011, DM::ReportsFolderID, QStringLiteral("Vide"));
    addObject(70021, 70011, QStringLiteral("Masqué"), DM::TypeReport, false);
    addFolder(70012, DM::ReportsFolderID, QStringLiteral("Fiscal"));
    addObject(70022, 70012, QStringLiteral("2054"));
    addObject(70023, DM::ReportsFolderID, QStringLiteral("Bilan"));
    addObject(70030, DM::StylesFolderID, QStringLiteral("Sobre"), DM::TypeStylesSheet);
    addObject(70031, DM::StylesFolderID, QStringLiteral("Couleur"), DM::TypeStylesSheet);

    QMenu print;
    manager().SetMenuItem(&print);
    // The blanks around the name are ignored: Sobre is still found as the active sheet.
    manager().SetDefaultStylesSheet(QStringLiteral(" Sobre "));
    manager().GenerateReportsMenu();
    // The folder entries come before the level's own report Bilan. A separator then precedes the
    // style-sheet sub-menu.
    EXPECT_EQ(menuTexts(print),
              (QStringList{QStringLiteral("Orphelin"), QStringLiteral("Fiscal>"), QStringLiteral("Bilan"), QString(),
                           QStringLiteral("Feuille de styles active>")}));
    QMenu *sheets = print.actions().last()->menu();
    ASSERT_TRUE(sheets);
    ASSERT_EQ(sheets->actions().size(), 2);
    // The sheets are listed by name, so Couleur comes before Sobre, and only the active one is
    // checked.
    EXPECT_FALSE(sheets->actions()[0]->isChecked()); // Couleur
    EXPECT_TRUE(sheets->actions()[1]->isChecked());  // Sobre, the active one
    // Triggering a sheet moves the check mark to it and makes it the manager's default.
    sheets->actions()[0]->trigger();
    EXPECT_TRUE(sheets->actions()[0]->isChecked());
    EXPECT_FALSE(sheets->actions()[1]->isChecked());
    EXPECT_EQ(manager().DefaultStylesSheet(), QStringLiteral("Couleur"));
    // ClearReportsMenu empties the QMenu given to SetMenuItem.
    manager().ClearReportsMenu();
    EXPECT_TRUE(print.actions().isEmpty());
}

TEST_F(ReportsMenuTest, ReportsAndStyleSheetsByIdentifier)
{
    addObject(70020, DM::ReportsFolderID, QStringLiteral("Bilan"), DM::TypeReport, true, {}, 0, 0, 3);
    addObject(70030, DM::StylesFolderID, QStringLiteral("Sobre"), DM::TypeStylesSheet);
    // Only an id whose row is a style sheet is applied. A report id or an unknown id returns false
    // and leaves the active sheet as it was.
    ASSERT_TRUE(manager().ApplyStylesSheet(70030));
    // A report's identifier is no style sheet: the active one stays.
    EXPECT_FALSE(manager().ApplyStylesSheet(70020));
    EXPECT_FALSE(manager().ApplyStylesSheet(99999));
    EXPECT_EQ(manager().DefaultStylesSheet(), QStringLiteral("Sobre"));

    // The selection form says no: true, and nothing is previewed.
    int form = -1;
    // The hook receives the report's form number (3 here). Setting doIt to false cancels the
    // preview, yet ShowReport still returns true because the report was found. Only an unknown id
    // gives false.
    manager().OnCallForm = [&](const QString &, const QString &, const QString &, int idForm, bool, bool &doIt) {
        form = idForm;
        doIt = false;
    };
    EXPECT_TRUE(manager().ShowReport(70020));
    EXPECT_EQ(form, 3);
    EXPECT_TRUE(m_previews.isEmpty());
    EXPECT_FALSE(manager().ShowReport(99999));
}

TEST(ReportsManagerForms, TheFormIndexGivesTheReportClassAndTheSortPage)
{
    struct Case
    {
        int form;
        int reportClass;
        bool sortPage;
    };
    // In every case listed, the report class is (form + 1) / 2 and odd forms have a sort page. For
    // example, 15 gives (15 + 1) / 2 = 8 with a sort page, and 16 gives class 8 without one.
    for (const Case &c : {Case{1, 1, true}, Case{2, 1, false}, Case{3, 2, true}, Case{4, 2, false}, Case{15, 8, true},
                          Case{16, 8, false}}) {
        EXPECT_EQ(TZEPHReportsManager::FormReportClass(c.form), c.reportClass) << c.form;
        EXPECT_EQ(TZEPHReportsManager::FormHasSortPage(c.form), c.sortPage) << c.form;
    }
    // The attached forms line up with these numbers: entries 3 and 4 are the pair with and without
    // the sort tab, matching forms 3 and 4 of class 2.
    const QStringList forms = TZEPHReportsManager::RizaAttachedForms();
    ASSERT_EQ(forms.size(), 17);
    EXPECT_EQ(forms[3], QStringLiteral("Annuités"));
    EXPECT_EQ(forms[4], QStringLiteral("Annuités - Sans onglet classement"));
}

} // namespace
