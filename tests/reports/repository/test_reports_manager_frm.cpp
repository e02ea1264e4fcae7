/*
 * Drives the reports manager window through its widgets, actions and datasets, and checks the rows
 * stored in the database afterwards. Each test opens the window through the manager's Execute and
 * picks tree folders by the id held in each item's UserRole data. The fixtures build on one
 * another: the base one adds a standard report and a user report, the styles fixture adds a user
 * sheet with two styles, and the import fixture adds a folder and puts two entries in the import
 * list. Drags are simulated by passing built events straight to the window's event filter. Dialogs
 * and message boxes are answered by scripted callbacks.
 */
#include "platform/core/MessageBox.h"
#include "platform/data/DataSet.h"
#include "platform/databind/DBGrid.h"
#include "platform/db/Query.h"
#include "platform/report/ReportXml.h"
#include "platform/report/StyleSheet.h"
#include "platform/reportui/FrameDialog.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/ActionHint.h"
#include "platform/ui/WindowPlacement.h"
#include "reports/repository/PackagePanel.h"
#include "reports/repository/ZEPHReportsExchange.h"
#include "reports/repository/ZEPHReportsManager.h"
#include "reports/repository/ZEPHReportsManagerFrm.h"
#include "tests/reports/repository/ReportsManagerTestSupport.h"
#include "tests/support/FindChild.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WhenShown.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QDropEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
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
        // The base setup runs first; after a fatal failure there, this returns at once instead of
        // inserting rows.
        ReportsManagerTest::SetUp();
        if (HasFatalFailure())
            return;
        // The manager is initialised before the two rows go in. Id 100 gets standard value 100 and
        // id 70000 gets 0, which makes them the standard report and the user report that later
        // tests compare.
        m_manager->ForceInit();
        addObject(100, DM::ReportsFolderID, QStringLiteral("Bilan standard"), 100);
        addObject(70000, DM::ReportsFolderID, QStringLiteral("Mon bilan"), 0);
    }

    // Inserts a row of report type with a placeholder layout. The standard value is passed through
    // unchanged: these tests use 0 for a user object and a non-zero value for a standard one.
    void addObject(int id, int folder, const QString &name, int standard)
    {
        rz::test::insertReportObject(db(), id, folder, name, DM::TypeReport, standard, QByteArray("<layout/>"));
    }
    // Executes the manager again on each call and returns its window cast to the frame type. Tests
    // that reopen the window close the previous one first.
    TZEPHReportsManager_Frm &open()
    {
        m_manager->Execute();
        auto *window = qobject_cast<TZEPHReportsManager_Frm *>(m_manager->ReportsManagerFrm());
        EXPECT_TRUE(window);
        return *window;
    }
    // Walks the tree items depth-first and makes current the first item whose UserRole data equals
    // id. If no item matches, it adds a non-fatal failure and leaves the selection as it was.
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
    // UpdateActions runs before isEnabled is read, so the answer matches the current folder and
    // row rather than an earlier refresh. A missing action counts as disabled.
    bool enabled(TZEPHReportsManager_Frm &window, const char *name)
    {
        QAction *a = window.action(QString::fromLatin1(name));
        EXPECT_TRUE(a) << name;
        window.UpdateActions();
        return a && a->isEnabled();
    }
    // The report-layout dataset; its current row is the object the object commands act on, and
    // tests move that row with locate.
    rz::DataSet &layouts() { return m_manager->ReportsManagerDM().cldsReportLayout(); }
    /// Hands a drag's event to the window, which watches the widgets dropped
    /// on (Qt delivers drag events to a widget only while a real drag runs).
    static void deliver(QWidget &window, QWidget *target, QEvent &event)
    {
        // Calling through QObject reaches the window's eventFilter override by virtual dispatch,
        // whatever access the window class gives that override.
        static_cast<QObject &>(window).eventFilter(target, &event);
    }
};

// The styles folder switches the stack to the sheet page, renames the append command and hides
// printing. Neither the styles folder nor the root accepts a new folder. The reports folder brings
// back the report page, its wording and folder insertion.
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

/// The buttons, labels, fields and lists of \a window that show less than
/// whole: narrower or lower than their size hint, or reaching out of it.
QStringList cutWidgets(QWidget &window)
{
    // Pending layout and show events are processed first, so the sizes and positions read below
    // are final.
    QApplication::processEvents();
    QStringList cut;
    for (QWidget *w : window.findChildren<QWidget *>()) {
        const bool shown = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLabel *>(w) ||
                           qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w);
        // Only buttons, labels, line edits and combo boxes are checked. Hidden widgets and widgets
        // whose parent is an item view are skipped.
        if (!shown || !w->isVisible() || qobject_cast<QAbstractItemView *>(w->parentWidget()))
            continue;
        // The widget's rectangle in window coordinates. A widget that reaches past the window's
        // edge counts as cut even when its own size matches its hint.
        const QRect at(w->mapTo(&window, QPoint()), w->size());
        // For example, a button 80 wide with a hint of 96 is listed. So is a 100-wide label placed
        // at x 1300 in a window 1366 wide, because its rectangle leaves the window.
        if (w->width() < w->sizeHint().width() || w->height() < w->sizeHint().height() || !window.rect().contains(at))
            cut << QStringLiteral("%1 \"%2\" %3x%4 at %5,%6, hint %7x%8")
                       .arg(w->objectName(), w->property("text").toString())
                       .arg(w->width())
                       .arg(w->height())
                       .arg(at.x())
                       .arg(at.y())
                       .arg(w->sizeHint().width())
                       .arg(w->sizeHint().height());
    }
    return cut;
}

// The window opens large enough for each of its pages, the style sheets'
// one the widest: every button caption, label and field whole on either
// page, on a typical screen (the one these tests run on). A placement kept
// from a smaller window still places it; one larger sizes it too.
TEST_F(ReportsManagerFrmTest, TheWindowOpensLargeEnoughForEachPage)
{
    // Below 1366 x 768 of available screen the expected window cannot fit, so the test skips
    // instead of failing.
    const QSize screen = QApplication::primaryScreen()->availableGeometry().size();
    if (screen.width() < 1366 || screen.height() < 768)
        GTEST_SKIP() << "a screen of 1366 x 768 is needed, as ctest gives it (tests/fixtures/typical-screen.json)";
    // The settings store lives in a temporary directory, so placements written in this run start
    // from nothing and vanish with it.
    QTemporaryDir dir;
    rz::SettingsStore store(dir.filePath(QStringLiteral("riza.ini")));
    m_manager->SetAppStorage(&store);
    // The placement is kept under this storage path. The write in the loop below uses the same
    // path, read back through AppStoragePath.
    m_manager->SetAppStoragePath(QStringLiteral("GestionEtats\\"));
    QSize whole;
    {
        TZEPHReportsManager_Frm &window = open();
        whole = window.size();
        // Styles, then reports, then styles again: the size must match the opening size after
        // every switch, which shows the window never grows to fit a page.
        for (const int folder : {DM::StylesFolderID, DM::ReportsFolderID, DM::StylesFolderID}) {
            SCOPED_TRACE(folder);
            selectFolder(window, folder);
            EXPECT_EQ(cutWidgets(window), QStringList());
            EXPECT_EQ(window.size(), whole) << window.width() << 'x' << window.height();
        }
        // The lists of the other modes in the place of the panels.
        for (const TManagerMode mode : {TManagerMode::mmExportMode, TManagerMode::mmImportMode}) {
            // Each mode puts its list where the panels were; those widgets must also fit the
            // unchanged window.
            m_manager->SetManagerMode(mode);
            EXPECT_EQ(cutWidgets(window), QStringList()) << int(mode);
        }
        // The window is closed and deferred deletions are flushed, so each case below opens a
        // fresh window.
        window.close();
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // In the first case, a kept 900 x 640 rectangle at 3,2 keeps its position but takes the full
    // opening size. In the second, a rectangle 20 wider and 2 taller than that size keeps both, so
    // the expected size is the opening size plus 20 x 2.
    const struct
    {
        const char *name;
        QRect kept;
        QSize expected;
    } cases[] = {
        {"kept from a smaller window", QRect(3, 2, 900, 640), whole},
        {"kept larger", QRect(2, 1, whole.width() + 20, whole.height() + 2), whole + QSize(20, 2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The placement is written before opening, so the new window reads it when it is built.
        rz::WindowPlacement{c.kept}.write(store, m_manager->AppStoragePath());
        TZEPHReportsManager_Frm &window = open();
        const QRect at = window.geometry();
        // The top-left always comes from the kept rectangle; only the size differs between the
        // cases.
        EXPECT_EQ(at, QRect(c.kept.topLeft(), c.expected))
            << at.x() << ',' << at.y() << ' ' << at.width() << 'x' << at.height();
        selectFolder(window, DM::StylesFolderID);
        EXPECT_EQ(cutWidgets(window), QStringList());
        window.close();
        // Deferred deletions are flushed before the next case writes its placement and reopens the
        // window.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The object commands take the hints of the kind of object the folder holds.
TEST_F(ReportsManagerFrmTest, TheObjectCommandsHintsFollowTheFolder)
{
    TZEPHReportsManager_Frm &window = open();
    struct Case
    {
        const char *command;
        const char *report;
        const char *sheet;
    };
    // Each row gives a command name and its wording for the reports folder and for the styles
    // folder.
    const Case cases[] = {
        {"aAppendObject", "Ajouter un nouvel état", "Ajouter une nouvelle feuille"},
        {"aDeleteObject", "Supprimer l'état", "Supprimer la feuille"},
        {"aCopyObject", "Créer nouvel état comme", "Créer nouvelle feuille comme"},
        {"aAppendStdObject", "Ajouter un nouvel état standard", "Ajouter un nouvelle feuille standard"},
        {"aCopyStdObject", "Créer nouvel état standard comme", "Créer nouvelle feuille standard comme"},
        {"aLoadLayout", "Charger le dessin d'état depuis un fichier", "Charger la feuille de styles depuis un fichier"},
        {"aSaveLayout", "Sauver le dessin d'état dans un fichier", "Sauver la feuille de styles dans un fichier"},
    };
    for (const int folder : {DM::StylesFolderID, DM::ReportsFolderID}) {
        selectFolder(window, folder);
        for (const Case &c : cases) {
            const QString text = QString::fromUtf8(folder == DM::StylesFolderID ? c.sheet : c.report);
            // The hint is the folder's wording twice, joined by a bar; for example "Supprimer la
            // feuille|Supprimer la feuille" in the styles folder.
            EXPECT_EQ(rz::actionHint(window.action(QString::fromLatin1(c.command))), text + u'|' + text);
        }
    }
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
    // Id 100 is the standard report and may not be changed; id 70000 is the user report and may
    // be.
    for (const Case &c : {Case{100, false}, Case{70000, true}}) {
        SCOPED_TRACE(c.id);
        // locate moves the layout dataset's current row, which is the row the actions read.
        ASSERT_TRUE(layouts().locate(QStringLiteral("Id_ReportLayout"), c.id));
        // Design, picture import, layout load and delete follow changeability. Print and copy stay
        // enabled for both rows.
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

    // After the loop the current row is still 70000, so the single preview recorded is "Mon
    // bilan".
    window.action(QStringLiteral("aPrintReport"))->trigger();
    EXPECT_EQ(m_previews, QStringList{QStringLiteral("Mon bilan")});
}

TEST_F(ReportsManagerFrmTest, WithoutSelectionFormsTheFormListAndTheFilterAreHidden)
{
    // With an empty form list the combo and the filter are hidden. Setting the list and calling
    // AdaptControls shows the filter and fills the combo with 17 entries.
    m_manager->SetAttachedForms({});
    TZEPHReportsManager_Frm &window = open();
    EXPECT_TRUE(child<QWidget>(&window, "cbForm")->isHidden());
    EXPECT_TRUE(child<QWidget>(&window, "edFilter")->isHidden());
    m_manager->SetAttachedForms(TZEPHReportsManager::RizaAttachedForms());
    window.AdaptControls();
    EXPECT_FALSE(child<QWidget>(&window, "edFilter")->isHidden());
    EXPECT_EQ(child<QComboBox>(&window, "cbForm")->count(), 17);
}

// The window opens on a report linked to a selection form: the list shows that
// form from the start, not "<Aucun>" until another report is chosen; a copy too.
TEST_F(ReportsManagerFrmTest, TheFormListShowsTheOpeningReportsForm)
{
    // Every layout row is linked to form 4, so whichever report is current when the window opens,
    // the combo must show index 4.
    rz::Query::run(db(), QStringLiteral("UPDATE IM_SysReportLayout SET Formulaire = 4"));
    m_manager->SetAttachedForms(TZEPHReportsManager::RizaAttachedForms());
    TZEPHReportsManager_Frm &window = open();
    selectFolder(window, DM::ReportsFolderID);
    ASSERT_FALSE(layouts().isEmpty());
    auto *forms = child<QComboBox>(&window, "cbForm");
    EXPECT_EQ(forms->currentIndex(), 4);
    // Adapting the window again (the options applied, say) keeps the report's form.
    window.AdaptControls();
    EXPECT_EQ(forms->currentIndex(), 4);
    EXPECT_EQ(forms->currentText(), QStringLiteral("Annuités - Sans onglet classement"));
    // "Créer nouvel objet comme": the copy takes the report's form, and the list shows it.
    const int copied = layouts().fieldByName(QStringLiteral("Id_ReportLayout")).asInteger();
    window.action(QStringLiteral("aCopyObject"))->trigger();
    EXPECT_NE(layouts().fieldByName(QStringLiteral("Id_ReportLayout")).asInteger(), copied);
    EXPECT_EQ(layouts().fieldByName(QStringLiteral("Formulaire")).asInteger(), 4);
    EXPECT_EQ(forms->currentIndex(), 4);
    // The field set by the program (a copy fills its row field by field) shows at once.
    layouts().edit();
    layouts().fieldByName(QStringLiteral("Formulaire")).setAsInteger(2);
    EXPECT_EQ(forms->currentIndex(), 2);
    // After cancel the dataset leaves edit mode, and no changed row is left for later checks.
    layouts().cancel();
}

TEST_F(ReportsManagerFrmTest, ARefusedPostKeepsTheWindowOpenAndAChangeRebuildsThePage)
{
    QList<bool> closes;
    // The handler records the modified flag of each successful close, so an empty list means no
    // close went through.
    m_manager->OnCloseManagerForm = [&closes](bool modified) { closes << modified; };
    TZEPHReportsManager_Frm &window = open();
    selectFolder(window, DM::ReportsFolderID);
    ASSERT_TRUE(layouts().locate(QStringLiteral("Id_ReportLayout"), 70000));
    layouts().edit();
    // The row stays in edit mode across the close attempts; closing is what tries to post it.
    layouts().fieldByName(QStringLiteral("Description")).setAsString(QStringLiteral("BILAN STANDARD"));
    {
        // Message boxes opened in this scope are recorded and answered, and their texts are
        // checked before the scope ends.
        rz::ScriptedMessageBoxes boxes;
        // A user report may bear a standard one's name: take another user's.
        addObject(70001, DM::ReportsFolderID, QStringLiteral("Autre"), 0);
        // "autre" differs from "Autre" only in case, and the close is still refused, so the
        // duplicate check ignores case.
        layouts().fieldByName(QStringLiteral("Description")).setAsString(QStringLiteral("autre"));
        EXPECT_FALSE(window.close());
        EXPECT_EQ(boxes.texts(), QStringList{TZEPHReportsManager_DM::DuplicateReportMessage});
    }
    EXPECT_TRUE(closes.isEmpty());
    // The manager still holds the same window after the refused close.
    EXPECT_EQ(m_manager->ReportsManagerFrm(), &window);
    // A name no other row carries lets the post, and so the close, succeed; the handler then
    // receives true.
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
    // An unchanged window still calls the handler exactly once, with false.
    EXPECT_EQ(closes, QList<bool>{false});
}

TEST_F(ReportsManagerFrmTest, AnObjectDroppedOnAFolderMovesThereButNeverToTheRootOrTheSheets)
{
    // The folder "Fiscal", id 70010, is inserted before opening so that the tree lists it.
    rz::Query::run(db(), QStringLiteral("INSERT INTO IM_SysReportTree (Id_ReportTree, Id_Parent, Description, "
                                        "VisibleInMenu) VALUES (70010, 1, 'Fiscal', 1)"));
    TZEPHReportsManager_Frm &window = open();
    selectFolder(window, DM::ReportsFolderID);
    ASSERT_TRUE(layouts().locate(QStringLiteral("Id_ReportLayout"), 100)); // a standard report moves too
    // Moves to the root or to the styles folder return false. A move to an ordinary report folder
    // returns true and is stored, as the query below reads back.
    EXPECT_FALSE(window.MoveObjectToFolder(DM::RootFolderID));
    EXPECT_FALSE(window.MoveObjectToFolder(DM::StylesFolderID));
    EXPECT_TRUE(window.MoveObjectToFolder(70010));
    rz::Query q(db(), QStringLiteral("SELECT Id_ReportTree FROM IM_SysReportLayout WHERE Id_ReportLayout = 100"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 70010);
    // The query is finished before the window touches the database again.
    q.finish();

    // A style sheet stays in its folder.
    addObject(70030, DM::StylesFolderID, QStringLiteral("Sobre"), 0);
    // Refresh reloads the tree and datasets so the sheet inserted just above appears in the styles
    // folder.
    m_manager->Refresh();
    selectFolder(window, DM::StylesFolderID);
    ASSERT_FALSE(layouts().isEmpty());
    // CanMoveObjectTo and MoveObjectToFolder agree: a sheet may not go into a report folder.
    EXPECT_FALSE(window.CanMoveObjectTo(70010));
    EXPECT_FALSE(window.MoveObjectToFolder(70010));
}

// ---------------------------------------------------------------- styles

/// A style sheet of the user's with two styles, "Titre" and "Corps".
class ReportsManagerStylesTest : public ReportsManagerFrmTest
{
protected:
    void SetUp() override
    {
        ReportsManagerFrmTest::SetUp();
        if (HasFatalFailure())
            return;
        // The sheet is serialised into the layout column with writeStyleSheet. Added in this
        // order, the list shows Titre at row 0 and Corps at row 1, as the tests below assume.
        rz::report::StyleSheet sheet;
        rz::report::Style title;
        title.name = QStringLiteral("Titre");
        sheet.add(title);
        rz::report::Style body;
        body.name = QStringLiteral("Corps");
        sheet.add(body);
        rz::test::insertReportObject(db(), 70030, DM::StylesFolderID, QStringLiteral("Sobre"), DM::TypeStylesSheet, 0,
                                     rz::report::writeStyleSheet(sheet));
    }
    // Selects the styles folder and returns its style list, which must hold exactly the sheet's
    // two styles.
    QListWidget *styleList(TZEPHReportsManager_Frm &window)
    {
        selectFolder(window, DM::StylesFolderID);
        auto *list = child<QListWidget>(&window, "lstStyles");
        EXPECT_EQ(list->count(), 2);
        return list;
    }
    // Reads the stored column rather than the dataset, so only changes that were posted show up
    // here.
    rz::report::StyleSheet storedSheet()
    {
        rz::Query q(db(), QStringLiteral("SELECT Layout FROM IM_SysReportLayout WHERE Id_ReportLayout = 70030"));
        q.exec();
        EXPECT_TRUE(q.next());
        const QByteArray bytes = q.value(0).toByteArray();
        q.finish();
        return rz::report::readStyleSheet(bytes);
    }
};

TEST_F(ReportsManagerStylesTest, TheFrameEditorChangesTheSelectedStylesFrame)
{
    TZEPHReportsManager_Frm &window = open();
    // Row 1 is "Corps", so only that style's frame should change.
    styleList(window)->setCurrentRow(1);
    ASSERT_TRUE(enabled(window, "aStyleFrame"));
    // The callback runs when the dialog shows. It sets all sides, clears the top one, sets width
    // 2.5 and style entry 2, then confirms with OK.
    rz::test::whenShown<rz::report::FrameDialog>([](rz::report::FrameDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Bordures"));
        child<QPushButton>(dialog, "btAll")->click();
        child<QCheckBox>(dialog, "cbTop")->setChecked(false);
        child<QDoubleSpinBox>(dialog, "spWidth")->setValue(2.5);
        child<QComboBox>(dialog, "cbStyle")->setCurrentIndex(2);
        child<QPushButton>(dialog, "btOK")->click();
    });
    // Triggering opens the dialog; the scripted callback answers it before trigger returns.
    window.action(QStringLiteral("aStyleFrame"))->trigger();
    // Posting writes the edited sheet to the database, where storedSheet reads it.
    layouts().post();
    const rz::report::StyleSheet sheet = storedSheet();
    ASSERT_TRUE(sheet.find(QStringLiteral("Corps")));
    const rz::report::Frame frame = sheet.find(QStringLiteral("Corps"))->frame;
    // All sides minus the top leaves left, right and bottom.
    EXPECT_EQ(frame.sides, rz::report::LeftSide | rz::report::RightSide | rz::report::BottomSide);
    EXPECT_EQ(frame.widthPt, 2.5);
    EXPECT_EQ(frame.style, rz::report::LineStyle::Dot);
    EXPECT_EQ(sheet.find(QStringLiteral("Titre"))->frame, rz::report::Frame()) << "the other style is left alone";

    // Cancelled, it changes nothing.
    rz::test::whenShown<rz::report::FrameDialog>([](rz::report::FrameDialog *dialog) {
        child<QPushButton>(dialog, "btNone")->click();
        child<QPushButton>(dialog, "btCancel")->click();
    });
    window.action(QStringLiteral("aStyleFrame"))->trigger();
    // A cancelled dialog leaves the dataset in Browse, so no edit was started.
    EXPECT_EQ(layouts().state(), rz::DataSetState::Browse);
}

TEST_F(ReportsManagerStylesTest, AStyleIsRenamedInPlaceUnlessTheNameIsTaken)
{
    TZEPHReportsManager_Frm &window = open();
    QListWidget *list = styleList(window);
    // The row must be current and the actions refreshed before the item's editable flag is
    // checked.
    list->setCurrentRow(0);
    window.UpdateActions();
    ASSERT_TRUE(list->item(0)->flags() & Qt::ItemIsEditable);
    // The name is typed with surrounding spaces; the stored name and the item text both come back
    // trimmed.
    list->item(0)->setText(QStringLiteral(" Grand titre "));
    layouts().post();
    EXPECT_TRUE(storedSheet().find(QStringLiteral("Grand titre")));
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Grand titre"));

    rz::ScriptedMessageBoxes boxes;
    // "corps" clashes with "Corps" despite the case. The message quotes the name as typed, and the
    // item goes back to its earlier text.
    list->item(0)->setText(QStringLiteral("corps"));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Un style portant le nom 'corps' existe déjà.")});
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Grand titre"));
    EXPECT_EQ(layouts().state(), rz::DataSetState::Browse) << "nothing was changed";
}

TEST_F(ReportsManagerStylesTest, AStandardSheetsStylesAreNotRenamed)
{
    // Id 90 has standard value 90 and holds the same two styles as the user sheet.
    rz::test::insertReportObject(db(), 90, DM::StylesFolderID, QStringLiteral("Standard"), DM::TypeStylesSheet, 90,
                                 rz::report::writeStyleSheet(storedSheet()));
    TZEPHReportsManager_Frm &window = open();
    selectFolder(window, DM::StylesFolderID);
    ASSERT_TRUE(layouts().locate(QStringLiteral("Id_ReportLayout"), 90));
    window.UpdateActions();
    auto *list = child<QListWidget>(&window, "lstStyles");
    ASSERT_EQ(list->count(), 2);
    // On a standard sheet the styles cannot be edited and the frame command stays disabled.
    EXPECT_FALSE(list->item(0)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(enabled(window, "aStyleFrame"));
}

// ---------------------------------------------------------------- modes and packages

TEST_F(ReportsManagerFrmTest, ThePopupShowsTheEntriesOfTheCurrentModeAndTheStandardOnesInAdministration)
{
    struct Case
    {
        TManagerMode mode;
        bool admin;
        QStringList shown;
        QStringList hidden;
    };
    // Entries in "any" appear in every mode. The other lists belong to concept editing,
    // administration, export and import.
    const QStringList any{QStringLiteral("aClose"), QStringLiteral("aRefresh"), QStringLiteral("aConceptMode"),
                          QStringLiteral("aExportMode"), QStringLiteral("aImportMode")};
    const QStringList editing{QStringLiteral("aInsertFolder"), QStringLiteral("aCopyObject"),
                              QStringLiteral("aStyleFrame")};
    const QStringList standard{QStringLiteral("aInsertStdFolder"), QStringLiteral("aAppendStdObject"),
                               QStringLiteral("aCopyStdObject")};
    const QStringList exporting{QStringLiteral("aExportObject"), QStringLiteral("aExportSave"),
                                QStringLiteral("aExportEmpty")};
    const QStringList importing{QStringLiteral("aImportOpen"), QStringLiteral("aImportByPath"),
                                QStringLiteral("aImportEmpty")};
    // The standard entries appear only in concept mode with administration on; export and import
    // show only their own entries whatever the administration setting.
    const Case cases[] = {
        {TManagerMode::mmConceptMode, false, any + editing, standard + exporting + importing},
        {TManagerMode::mmConceptMode, true, any + editing + standard, exporting + importing},
        {TManagerMode::mmExportMode, false, any + exporting, editing + standard + importing},
        {TManagerMode::mmExportMode, true, any + exporting, editing + standard + importing},
        {TManagerMode::mmImportMode, true, any + importing, editing + standard + exporting},
    };
    TZEPHReportsManager_Frm &window = open();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << (c.admin ? " admin" : ""));
        // Administration is applied through AdaptControls before the mode is set, so each case's
        // popup reflects both settings.
        m_manager->SetAdminMode(c.admin);
        window.AdaptControls();
        m_manager->SetManagerMode(c.mode);
        EXPECT_EQ(m_manager->ManagerMode(), c.mode);
        QStringList popup;
        for (QAction *a : window.PopupActions())
            popup << a->objectName();
        for (const QString &name : c.shown)
            EXPECT_TRUE(popup.contains(name)) << name.toStdString();
        for (const QString &name : c.hidden)
            EXPECT_FALSE(popup.contains(name)) << name.toStdString();
    }
}

TEST_F(ReportsManagerFrmTest, EachModeShowsItsPanels)
{
    TZEPHReportsManager_Frm &window = open();
    auto *folder = child<QWidget>(&window, "gbFolder");
    auto *object = child<QWidget>(&window, "stkObject");
    struct Case
    {
        TManagerMode mode;
        bool editing, exporting, importing;
    };
    // Concept mode shows the folder and object panels. Export and import each show only their own
    // panel, and the mode's action is checked.
    for (const Case &c :
         {Case{TManagerMode::mmExportMode, false, true, false}, Case{TManagerMode::mmImportMode, false, false, true},
          Case{TManagerMode::mmConceptMode, true, false, false}}) {
        SCOPED_TRACE(int(c.mode));
        m_manager->SetManagerMode(c.mode);
        EXPECT_EQ(!folder->isHidden(), c.editing);
        EXPECT_EQ(!object->isHidden(), c.editing);
        EXPECT_EQ(!window.ExportPanel()->isHidden(), c.exporting);
        EXPECT_EQ(!window.ImportPanel()->isHidden(), c.importing);
        const char *checked = c.editing ? "aConceptMode" : c.exporting ? "aExportMode" : "aImportMode";
        EXPECT_TRUE(window.action(QString::fromLatin1(checked))->isChecked());
    }
    EXPECT_EQ(window.ExportPanel()->title(), QStringLiteral(" Liste des objets à exporter "));
    EXPECT_EQ(window.ImportPanel()->title(), QStringLiteral(" Liste des objets à importer "));
    // A copy brings the editing mode back.
    m_manager->SetManagerMode(TManagerMode::mmExportMode);
    selectFolder(window, DM::ReportsFolderID);
    ASSERT_TRUE(layouts().locate(QStringLiteral("Id_ReportLayout"), 70000));
    window.action(QStringLiteral("aCopyObject"))->trigger();
    EXPECT_EQ(m_manager->ManagerMode(), TManagerMode::mmConceptMode);
}

/// The window in its import mode, a folder "Fiscal" under "Etats", and an
/// import list holding a report and a style sheet.
class ReportsManagerImportTest : public ReportsManagerFrmTest
{
protected:
    void SetUp() override
    {
        ReportsManagerFrmTest::SetUp();
        if (HasFatalFailure())
            return;
        // "Fiscal" sits under the reports folder, so it takes reports but not sheets.
        rz::test::insertReportFolder(db(), Fiscal, DM::ReportsFolderID, QStringLiteral("Fiscal"));
    }
    TZEPHReportsManager_Frm &openImporting()
    {
        TZEPHReportsManager_Frm &window = open();
        // Before these appends the import list is empty. Afterwards it holds the report as record
        // 1 and the sheet as record 2, as setRecNo numbers them.
        m_manager->SetManagerMode(TManagerMode::mmImportMode);
        rz::DataSet &list = m_manager->ReportsManagerDM().cldsImport();
        for (const auto &[name, type] : {std::pair{QStringLiteral("Etat importé"), DM::TypeReport},
                                         std::pair{QStringLiteral("Feuille importée"), DM::TypeStylesSheet}}) {
            list.append();
            list.fieldByName(TZEPHReportsExchange::Path).setAsString(QStringLiteral("\\Ailleurs"));
            list.fieldByName(TZEPHReportsExchange::ShortDescript).setAsString(name);
            list.fieldByName(TZEPHReportsExchange::TypeObjet).setAsInteger(type);
            list.post();
        }
        // Every folder is expanded so it has a visible rectangle for folderPoint.
        child<QTreeWidget>(&window, "TreeView")->expandAll();
        return window;
    }
    /// Sends a drag of the current import entry over \a target at \a pos: whether it is accepted.
    bool drag(QWidget *target, QPoint pos, QEvent::Type type)
    {
        // Both events are built with the same data and position, and only the one matching type is
        // sent.
        QMimeData mime;
        mime.setData(QStringLiteral("application/x-riza-report-import"), "1");
        QDragMoveEvent move(pos, Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QDropEvent drop(pos, Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QDropEvent &event = type == QEvent::Drop ? drop : move;
        // The event starts out refused, so a true result means the window's filter accepted it.
        event.setAccepted(false);
        deliver(*m_manager->ReportsManagerFrm(), target, event);
        return event.isAccepted();
    }
    // Returns the centre of the folder's row in viewport coordinates, which is why the tree's
    // viewport is the target passed to drag.
    QPoint folderPoint(TZEPHReportsManager_Frm &window, int id)
    {
        auto *tree = child<QTreeWidget>(&window, "TreeView");
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toInt() == id)
                return tree->visualItemRect(*it).center();
        ADD_FAILURE() << "no folder " << id;
        return {};
    }
    // Returns the folder id of every row with that description, as text; the list is empty if
    // nothing with that name was stored.
    QStringList folderOf(const QString &name)
    {
        rz::Query q(db(), QStringLiteral("SELECT Id_ReportTree FROM IM_SysReportLayout WHERE Description = :Name"));
        q.bind(QStringLiteral("Name"), name);
        q.exec();
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    rz::DataSet &importList() { return m_manager->ReportsManagerDM().cldsImport(); }

    // The id given to the "Fiscal" folder inserted in SetUp.
    static constexpr int Fiscal = 70010;
};

TEST_F(ReportsManagerImportTest, AnImportedSheetIsRefusedOnAReportFolderAndTakenOnTheSheets)
{
    TZEPHReportsManager_Frm &window = openImporting();
    QWidget *tree = child<QTreeWidget>(&window, "TreeView")->viewport();
    struct Case
    {
        int entry; // row of the import list
        int folder;
        bool accepted;
    };
    // Record 2, the sheet, is accepted only on the styles folder; record 1, the report, only on
    // "Fiscal". The root refuses both.
    for (const Case &c :
         {Case{2, Fiscal, false}, Case{2, DM::RootFolderID, false}, Case{2, DM::StylesFolderID, true},
          Case{1, DM::StylesFolderID, false}, Case{1, DM::RootFolderID, false}, Case{1, Fiscal, true}}) {
        SCOPED_TRACE(testing::Message() << "entry " << c.entry << " on " << c.folder);
        importList().setRecNo(c.entry);
        EXPECT_EQ(drag(tree, folderPoint(window, c.folder), QEvent::DragMove), c.accepted);
    }
    importList().setRecNo(2);
    // A refused drop stores nothing. The accepted one stores the sheet under the styles folder's
    // id, "2" here.
    EXPECT_FALSE(drag(tree, folderPoint(window, Fiscal), QEvent::Drop));
    EXPECT_TRUE(folderOf(QStringLiteral("Feuille importée")).isEmpty());
    EXPECT_TRUE(drag(tree, folderPoint(window, DM::StylesFolderID), QEvent::Drop));
    EXPECT_EQ(folderOf(QStringLiteral("Feuille importée")), QStringList{QStringLiteral("2")});
}

TEST_F(ReportsManagerImportTest, AnEntryDroppedOnTheObjectGridLandsInTheSelectedFolder)
{
    TZEPHReportsManager_Frm &window = openImporting();
    selectFolder(window, Fiscal);
    importList().setRecNo(1);
    auto *grid = child<rz::DBGrid>(&window, "grdObjects");
    // A drop on the object grid goes into the selected folder, "Fiscal". The new row becomes
    // visible in the layout dataset with the imported name.
    EXPECT_TRUE(drag(grid->viewport(), grid->viewport()->rect().center(), QEvent::Drop));
    EXPECT_EQ(folderOf(QStringLiteral("Etat importé")), QStringList{QString::number(Fiscal)});
    EXPECT_FALSE(layouts().isEmpty());
    EXPECT_EQ(layouts().fieldByName(QStringLiteral("Description")).asString(), QStringLiteral("Etat importé"));

    // The command imports into the selected folder only what may go there.
    importList().setRecNo(2);
    // With "Fiscal" selected, the sheet entry cannot be imported there; with the styles folder
    // selected, it can.
    EXPECT_FALSE(enabled(window, "aImportHere"));
    selectFolder(window, DM::StylesFolderID);
    EXPECT_TRUE(enabled(window, "aImportHere"));
    window.action(QStringLiteral("aImportHere"))->trigger();
    EXPECT_EQ(folderOf(QStringLiteral("Feuille importée")), QStringList{QStringLiteral("2")});
}

// "Ouvrir un fichier d'import..." on a package whose second object's name is
// longer than its column: the package is refused whole with a message naming
// it, the object and the field, and the import list keeps its entries.
TEST_F(ReportsManagerImportTest, APackageRefusedForAValueTooLongLeavesTheImportListAsItWas)
{
    TZEPHReportsManager_Frm &window = openImporting();
    // Builds one package object of report type at the root path, using the given name.
    const auto object = [](const QString &name) {
        QJsonObject o;
        o.insert(TZEPHReportsExchange::Path, QStringLiteral("\\"));
        o.insert(TZEPHReportsExchange::ShortDescript, name);
        o.insert(TZEPHReportsExchange::TypeObjet, DM::TypeReport);
        return o;
    };
    // This name has 38 characters, more than the 30 the Description field allows, so the second
    // object is the one refused.
    const QString longName = QStringLiteral("Tableau des immobilisations par compte");
    QJsonObject package;
    package.insert(QStringLiteral("format"), QStringLiteral("Riza.PaquetEtats"));
    package.insert(QStringLiteral("version"), TZEPHReportsExchange::PackageVersion);
    package.insert(QStringLiteral("objects"), QJsonArray{object(QStringLiteral("Premier")), object(longName)});
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("états.rpe"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The file holds a JSON package with the format, the version and the two objects.
        out.write(QJsonDocument(package).toJson());
    }
    // Reads each row's descriptor by index, without moving the list's current row.
    const auto names = [this] {
        QStringList out;
        const rz::DataSet &list = importList();
        for (int row = 0; row < list.recordCount(); ++row)
            out << list.valueAt(row, list.fieldByName(TZEPHReportsExchange::ShortDescript).index()).toString();
        return out;
    };
    // The two entries added by openImporting.
    const QStringList before = names();
    ASSERT_EQ(before.size(), 2);

    rz::ScriptedMessageBoxes boxes;
    // The file dialog is answered by typing the package path and accepting, so the click below
    // runs without user input.
    rz::test::whenShown<QFileDialog>([file](QFileDialog *dialog) { rz::test::typeAndAccept(dialog, file); });
    window.ImportPanel()->fileButton()->click();
    EXPECT_EQ(boxes.texts(),
              QStringList{QStringLiteral("Le paquet '%1' ne peut être importé : l'objet n° 2 « %2 » a une valeur trop "
                                         "longue pour le champ « Description » (30 caractères au plus).")
                              .arg(file, longName)});
    // "Premier" fits its column but was not added either: the package is refused as a whole.
    EXPECT_EQ(names(), before);
    EXPECT_EQ(importList().state(), rz::DataSetState::Browse);
    EXPECT_FALSE(window.ImportPanel()->isHidden());
}

TEST_F(ReportsManagerFrmTest, AnObjectDroppedOnTheExportListIsAdded)
{
    TZEPHReportsManager_Frm &window = open();
    m_manager->SetManagerMode(TManagerMode::mmExportMode);
    selectFolder(window, DM::ReportsFolderID);
    ASSERT_TRUE(layouts().locate(QStringLiteral("Id_ReportLayout"), 70000));
    QWidget *target = window.ExportPanel()->grid()->viewport();
    QMimeData mime;
    // The data carries the object's id, 70000, as text.
    mime.setData(QStringLiteral("application/x-riza-report-object"), "70000");
    QDropEvent drop(target->rect().center(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The drop is passed to the window, which adds the object to the export list.
    deliver(window, target, drop);
    const rz::DataSet &list = m_manager->ReportsManagerDM().cldsExport();
    ASSERT_EQ(list.recordCount(), 1);
    EXPECT_EQ(list.fieldByName(TZEPHReportsExchange::ShortDescript).asString(), QStringLiteral("Mon bilan"));
    // The export list gains a single entry with the object's name and the path "\".
    EXPECT_EQ(list.fieldByName(TZEPHReportsExchange::Path).asString(), QStringLiteral("\\"));
}

} // namespace
