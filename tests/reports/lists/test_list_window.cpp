// The list window over a folder laid from the delivered Scripts, on both
// engines: the delivered profiles and value help lists, the profiles of
// another user, a new profile, a session of a user whose view comes back
// when the list is opened again, and a list longer than its first screen.
#include "framework/lists/ZEPHJvGridSortMan.h"
#include "framework/lists/ZEPHList.h"
#include "platform/core/MessageBox.h"
#include "platform/core/StoppableWork.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/Field.h"
#include "platform/databind/DBGrid.h"
#include "platform/db/CancellableScope.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/ReportXml.h"
#include "platform/settings/SettingsStore.h"
#include "reports/binding/FolderStyleSheet.h"
#include "reports/lists/ListPrinter.h"
#include "reports/lists/ZEPHFullListClassicFilterFrm.h"
#include "reports/lists/ZEPHFullListDM.h"
#include "reports/lists/ZEPHFullListFrm.h"
#include "reports/lists/ZEPHFullListProfilsFrm.h"
#include "tests/reports/lists/ListWindowTestSupport.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/FindChild.h"
#include "tests/support/StoppingWorkHandler.h"
#include "tests/support/ThrowsWithMessage.h"
#include "tests/support/XlsxSheet.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QFontMetricsF>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using rz::test::child;
using rz::test::openListWindow;
using rz::test::settleListWindow;

// Every list here opens for this user, and rows stored for new or copied profiles are expected to
// carry this name.
const QString User = QStringLiteral("Marie");

// Lays a folder, adds two groupings and four assets on top of it, and owns everything the lists
// need: a settings store in a temporary directory, scripted message boxes, and the lists that the
// tests build.
class ListWindowTest : public rz::test::LaidFolderTest
{
protected:
    void SetUp() override
    {
        LaidFolderTest::SetUp();
        // After a fatal failure in the base setup the folder may not be usable, so nothing more is
        // inserted and the failure stays the one reported.
        if (HasFatalFailure())
            return;
        // Groupings 1 and 2, both of type 1; the assets below point to them through
        // Id_Regroupement_1.
        for (const QVariantList &r :
             {QVariantList{1, 1, QStringLiteral("Siège")}, QVariantList{2, 1, QStringLiteral("Usine")}})
            rz::Query::run(db(),
                           QStringLiteral("INSERT INTO IM_Regroupements (Id_Regroupement, Id_Type, Libellé) "
                                          "VALUES (?, ?, ?)"),
                           r);
        const auto date = [](int y, int m, int d) { return QVariant::fromValue(rz::DateTime::encodeDate(y, m, d)); };
        // Currency counts 10000 ticks per euro here: amount(1500) stores 15,000,000 ticks.
        const auto amount = [](qint64 euros) { return QVariant::fromValue(rz::Currency::fromTicks(euros * 10000)); };
        // V001 has a null grouping, which is what gives the tree its "<Non renseigné>" node. The
        // years 2021 to 2023 give the year nodes, and B002 and B001 share Siège.
        const QVariantList assets[] = {
            {1, QStringLiteral("B001"), QStringLiteral("Bureau direction"), 1, date(2021, 5, 10), amount(1500)},
            {2, QStringLiteral("B002"), QStringLiteral("Chaise d'accueil"), 1, date(2022, 2, 1), amount(300)},
            {3, QStringLiteral("M001"), QStringLiteral("Machine outil"), 2, date(2022, 9, 15), amount(45000)},
            {4, QStringLiteral("V001"), QStringLiteral("Véhicule"), QVariant(), date(2023, 1, 20), amount(22000)},
        };
        // One prepared statement, rebound for each asset.
        rz::Query insert(db(), QStringLiteral("INSERT INTO IM_Biens (Id_Bien, Code, Intitulé, Id_Regroupement_1, "
                                              "DateAcquisition, ValeurHT) VALUES (?, ?, ?, ?, ?, ?)"));
        for (const QVariantList &a : assets) {
            insert.bindAll(a);
            insert.exec();
        }
        rz::installFullListWindow();
    }

    void TearDown() override
    {
        // Clearing the lists here, before the base class tears the folder down, destroys their
        // windows while the connection they read from still exists.
        lists.clear(); // the windows go with their lists
        LaidFolderTest::TearDown();
    }

    /// The assets list as the main window sets it up, for \a user.
    TZEPHFullList &assetsList(const QString &user = User)
    {
        // Each call builds a new list, owned by `lists`. The returned reference stays valid when
        // the vector grows, because only the unique_ptr moves, not the list.
        auto list = std::make_unique<TZEPHFullList>();
        // The object name is also the ListCpnt value that stored profiles are keyed by;
        // storedProfile and the hand-made profile rows use the same string.
        list->setObjectName(QStringLiteral("ZEPHListVazor"));
        list->SetCommandText(QStringLiteral("SELECT * FROM IMV_ReportBiens"));
        list->SetTitle(QStringLiteral("Liste des immobilisations"));
        list->SetTreeLevel0(QStringLiteral("Divavuzoduduviz"));
        list->SetIdFieldName(QStringLiteral("Id_Bien"));
        // The store lives in the fixture's temporary directory, so nothing a list saves there is
        // carried from one test to the next.
        list->SetAppStorage(&store);
        list->SetAppStoragePath(QStringLiteral("ListeImmobilisations\\"));
        list->SetSQLConnection(&db());
        list->SetProfilTableName(QStringLiteral("IM_SysProfilsList"));
        list->SetRefreshInterval(1);
        list->SetMaxRecordToScan(0);
        list->SetUserName(user);
        // These two colours are the ones a profile created from this list is expected to take (see
        // NewProfileIsAPrivateCopyOfTheCurrentOne).
        list->SetDefEvenRowListColor(0x112233);
        list->SetDefOddRowListColor(0x445566);
        lists.push_back(std::move(list));
        return *lists.back();
    }

    /// Opens the list and waits for its rows.
    static TZEPHFullList_Frm &open(TZEPHFullList &list) { return openListWindow(list); }

    // settle waits for the first screen, the remaining packets and the tree (see
    // settleListWindow).
    static void settle(TZEPHFullList_Frm &window) { settleListWindow(window); }

    // Reads the Code of each record of the detail data set in record order. While rows are still
    // pending, that is only the rows read so far, which the packet tests rely on.
    static QStringList codes(TZEPHFullList_Frm &window)
    {
        rz::DataSet &rows = window.DM().cldsDetail();
        const int code = rows.fieldByName(QStringLiteral("Code")).index();
        QStringList out;
        for (int r = 0; r < rows.recordCount(); ++r)
            out << rows.valueAt(r, code).toString();
        return out;
    }

    // A null node yields an empty list, because the loop condition tests the node before counting
    // its children.
    static QStringList children(QTreeWidgetItem *node)
    {
        QStringList texts;
        for (int i = 0; node && i < node->childCount(); ++i)
            texts << node->child(i)->text(0);
        return texts;
    }

    // setCurrentIndex alone does not emit activated, which in Qt comes from user interaction, so
    // the signal is emitted by hand to run the window's profile switch; the window is then
    // settled.
    static void choose(TZEPHFullList_Frm &window, const QString &code)
    {
        QComboBox *selector = child<QComboBox>(&window, "cbProfils");
        const int index = selector->findText(code);
        // A failed ASSERT leaves only this helper; the calling test carries on with the profile it
        // had.
        ASSERT_GE(index, 0) << code.toStdString();
        selector->setCurrentIndex(index);
        emit selector->activated(index);
        settle(window);
    }

    // Returns the stored INI text of the profile with this code for the assets list component. The
    // tests compare it before and after to prove a profile was not written.
    QString storedProfile(const QString &code)
    {
        return rz::Query::scalar(db(),
                                 QStringLiteral("SELECT Profil FROM IM_SysProfilsList WHERE Code = ? AND ListCpnt = ?"),
                                 {code, QStringLiteral("ZEPHListVazor")})
            .toString();
    }

    // Declared before the store so the directory exists when the store's path is built. Members
    // are destroyed in reverse order, so the lists go first, then the message boxes, then the
    // store, then the directory.
    QTemporaryDir dir;
    rz::SettingsStore store{dir.filePath(QStringLiteral("Riza.ini"))};
    // Boxes are recorded instead of shown; the tests check shown() is empty to prove no error or
    // question came up.
    rz::ScriptedMessageBoxes boxes;
    std::vector<std::unique_ptr<TZEPHFullList>> lists;
};

// Each delivered profile of the assets list (4) and of the leased-goods list (2) is chosen in
// turn. For each, every tree level must turn into SQL, every visible column must be a known
// column, the caption label must be filled, and the tree root must be the list's TreeLevel0. The
// warning that the profile belongs to someone else and will not be saved must also show.
TEST_F(ListWindowTest, DeliveredProfilesShowTheirLevelsAndColumns)
{
    // The first list built is turned into the leased-goods list by overriding its name, query,
    // title, root, id field and storage path.
    TZEPHFullList &leasedGoods = assetsList();
    leasedGoods.setObjectName(QStringLiteral("ZEPHListCreditsBails"));
    leasedGoods.SetCommandText(QStringLiteral("SELECT * FROM IMV_ReportCreditsBails"));
    leasedGoods.SetTitle(QStringLiteral("Liste des crédits-bails"));
    leasedGoods.SetTreeLevel0(QStringLiteral("Crédits-bails"));
    leasedGoods.SetIdFieldName(QStringLiteral("Id_CreditBail"));
    leasedGoods.SetAppStoragePath(QStringLiteral("ListeCreditsBails\\"));
    const struct
    {
        TZEPHFullList *list;
        int profiles;
    } cases[] = {{&assetsList(), 4}, {&leasedGoods, 2}};
    // The initializer calls assetsList() again, so the assets case uses a second list, distinct
    // from leasedGoods.
    for (const auto &l : cases) {
        SCOPED_TRACE(l.list->Title().toStdString());
        TZEPHFullList_Frm &window = open(*l.list);
        TZEPHFullList_DM &dm = window.DM();
        QComboBox *selector = child<QComboBox>(&window, "cbProfils");
        ASSERT_EQ(selector->count(), l.profiles);
        for (int i = 0; i < selector->count(); ++i) {
            const QString code = selector->itemText(i);
            SCOPED_TRACE(code.toStdString());
            choose(window, code);
            const rz::ListProfile profile = dm.Profile();
            // Each profile level must give exactly one SQL tree level, so a level the query cannot
            // build shows up as a count mismatch.
            EXPECT_EQ(dm.Sql().treeLevels(profile.levels()).size(), profile.levels().size());
            for (const rz::ListColumnWidth &column : profile.visibleColumns())
                EXPECT_NE(dm.Columns().find(column.fieldName), nullptr) << column.fieldName.toStdString();
            EXPECT_FALSE(child<QLabel>(&window, "lbIntitule")->text().isEmpty());
            EXPECT_EQ(child<QTreeWidget>(&window, "tvTree")->topLevelItem(0)->text(0), l.list->TreeLevel0());
            EXPECT_EQ(child<QLabel>(&window, "lbWarning")->text(),
                      QStringLiteral("Ce profil de liste appartient à Palvenor, les éventuelles modifications ne "
                                     "seront pas enregistrées!"));
        }
    }
    // Opening both lists and switching through all six profiles must not raise a single message
    // box.
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join(u'\n').toStdString();

    // Each value help list of an independent folder runs and returns the column it names.
    rz::Query helpLists(db(), QStringLiteral("SELECT FieldName, CommandText, ReturnFieldName FROM IM_SysFullListHLists "
                                             "WHERE ListName = :ListName AND Integrated IN (0)"));
    // The same prepared query is rebound per list name; Integrated IN (0) keeps only the help
    // lists not flagged as integrated.
    for (const char *listName : {"ZEPHListVazor", "ZEPHListCreditsBails"}) {
        helpLists.bind(QStringLiteral("ListName"), QString::fromLatin1(listName));
        helpLists.exec();
        int count = 0;
        while (helpLists.next()) {
            ++count;
            const QString field = helpLists.value(0).toString();
            SCOPED_TRACE(field.toStdString());
            rz::Query help(db(), helpLists.value(1).toString());
            help.exec();
            // The help query's result must hold the column that the help list says it returns.
            EXPECT_GE(help.columnIndex(helpLists.value(2).toString()), 0);
        }
        // At least one help list per list, so an empty table cannot make the loop pass without
        // checking anything.
        EXPECT_GT(count, 0) << listName;
    }
}

// The delivered Standard profile belongs to another owner: the user's changes apply on screen, but
// the stored profile text must stay byte for byte the same, through a save on switching and
// through the edit dialog.
TEST_F(ListWindowTest, AnotherUsersProfileIsUsedButNeitherSavedNorDeleted)
{
    TZEPHFullList &list = assetsList();
    TZEPHFullList_Frm &window = open(list);
    choose(window, QStringLiteral("Standard"));
    const QString before = storedProfile(QStringLiteral("Standard"));
    // A non-empty text proves the row exists, so the equality checks below compare real content.
    ASSERT_FALSE(before.isEmpty());

    // The user sorts and hides a column: the list shows it, the folder keeps the owner's profile.
    ASSERT_TRUE(window.Grid()->sortOn({{QStringLiteral("Intitulé"), false}}));
    // Descending by label: "Véhicule" > "Machine outil" > "Chaise d'accueil" > "Bureau direction",
    // which gives V001, M001, B002, B001.
    EXPECT_EQ(codes(window), (QStringList{QStringLiteral("V001"), QStringLiteral("M001"), QStringLiteral("B002"),
                                          QStringLiteral("B001")}));
    // The in-memory profile follows the grid's sort even though it is never written back.
    EXPECT_EQ(window.DM().Profile().sortedColumns(), (rz::GridSortFields{{QStringLiteral("Intitulé"), false}}));
    // Sets column 0 as the one the header's menu acts on, then runs the hide command on it.
    window.SetColumnOnPopupHeader(0);
    window.aHideColumnExecute();
    choose(window, QStringLiteral("Comptes")); // moving saves the profile left
    ASSERT_TRUE(window.close());
    EXPECT_EQ(storedProfile(QStringLiteral("Standard")), before);

    // Nor can it be deleted: the wizard's copy of it is read only.
    TZEPHFullList_Frm &again = open(assetsList());
    // A new list and window over the same folder; the first window is closed, but its list stays
    // in `lists` until TearDown.
    choose(again, QStringLiteral("Standard"));
    TZEPHFullList_DM &dm = again.DM();
    // The edit data set opens positioned on the current profile, as the Code check shows.
    dm.OpenEditProfiles();
    EXPECT_EQ(dm.cldsProfilsEdit().fieldByName(QStringLiteral("Code")).asString(), QStringLiteral("Standard"));
    EXPECT_FALSE(dm.EditProfileModifiable());
    // Deleting through the read-only copy must throw, and the stored row must survive it.
    EXPECT_ANY_THROW(dm.cldsProfilsEdit().deleteRecord());
    dm.CloseEditProfiles();
    EXPECT_EQ(storedProfile(QStringLiteral("Standard")), before);
}

// A profile created from the editor copies the current profile's levels, columns, sort and filter.
// It is stored as private to User for this list component, and takes the list's own row colours
// rather than the source profile's.
TEST_F(ListWindowTest, NewProfileIsAPrivateCopyOfTheCurrentOne)
{
    TZEPHFullList_Frm &window = open(assetsList());
    // "Sorties" is chosen because it carries a filter, which the copy must keep.
    choose(window, QStringLiteral("Sorties"));
    TZEPHFullList_DM &dm = window.DM();
    const rz::ListProfile current = dm.Profile();

    dm.OpenEditProfiles();
    dm.NewEditProfile();
    rz::DataSet &edit = dm.cldsProfilsEdit();
    EXPECT_TRUE(dm.EditProfileModifiable());
    edit.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("Mes sorties"));
    edit.post();
    // ApplyUpdates is what writes the new row into IM_SysProfilsList; post alone only changes the
    // data set.
    ASSERT_TRUE(dm.ApplyUpdates(edit));
    dm.CloseEditProfiles();

    rz::Query stored(db(), QStringLiteral("SELECT Scope, UserName, ListCpnt, Profil FROM IM_SysProfilsList "
                                          "WHERE Code = ?"));
    stored.bindAll({QStringLiteral("Mes sorties")});
    stored.exec();
    ASSERT_TRUE(stored.next());
    // Scope 1 together with UserName is how a private profile is stored, as in the rows the other
    // tests insert by hand.
    EXPECT_EQ(stored.value(0).toInt(), 1);
    EXPECT_EQ(stored.value(1).toString(), User);
    EXPECT_EQ(stored.value(2).toString(), QStringLiteral("ZEPHListVazor"));
    // The Profil column holds INI text, so it is read back through MemIniFile into a ListProfile
    // and compared section by section.
    rz::MemIniFile copy;
    copy.setText(stored.value(3).toString());
    const rz::ListProfile profile(copy);
    EXPECT_EQ(profile.levels(), current.levels());
    EXPECT_EQ(profile.visibleColumns(), current.visibleColumns());
    EXPECT_EQ(profile.sortedColumns(), current.sortedColumns());
    EXPECT_EQ(profile.filterRows(), current.filterRows());
    EXPECT_EQ(profile.evenRowColor(), 0x112233); // the options' colours of a new profile
    EXPECT_EQ(profile.oddRowColor(), 0x445566);

    // The user's own profile shows without the warning.
    window.refreshProfiles();
    // The combo is refreshed just before this line so the new code is in it; otherwise findText
    // returns -1 and choose's assertion fails.
    choose(window, QStringLiteral("Mes sorties"));
    EXPECT_TRUE(child<QLabel>(&window, "lbWarning")->text().isEmpty());
    EXPECT_EQ(child<QLabel>(&window, "lbStatus")->text(), QStringLiteral("FILTRAGE ACTIF")); // the copied filter
    EXPECT_TRUE(codes(window).isEmpty());                                                    // no asset went out
}

TEST_F(ListWindowTest, TheSameViewComesBackWhenTheListOpensAgain)
{
    // A private copy of the delivered standard profile for the user.
    rz::Query::run(
        db(),
        QStringLiteral("INSERT INTO IM_SysProfilsList (Id_Profil, Code, Intitulé, Scope, UserName, ListCpnt, "
                       "Profil) VALUES (?, ?, ?, 1, ?, ?, ?)"),
        {900, QStringLiteral("Ma liste"), QStringLiteral("Mes immobilisations"), User, QStringLiteral("ZEPHListVazor"),
         storedProfile(QStringLiteral("Standard"))});

    // The private row above copies the stored Standard text, so "Ma liste" has Standard's tree
    // levels but belongs to User and can be saved.
    TZEPHFullList_Frm &window = open(assetsList());
    choose(window, QStringLiteral("Ma liste"));
    // The caption label shows the profile's Intitulé, not its code.
    EXPECT_EQ(child<QLabel>(&window, "lbIntitule")->text(), QStringLiteral("Mes immobilisations"));
    QTreeWidgetItem *root = child<QTreeWidget>(&window, "tvTree")->topLevelItem(0);
    // The first level is the grouping: V001, which has none, sits under "<Non renseigné>", listed
    // before Siège and Usine.
    EXPECT_EQ(children(root),
              (QStringList{QStringLiteral("<Non renseigné>"), QStringLiteral("Siège"), QStringLiteral("Usine")}));
    // Siège holds B001 (2021) and B002 (2022), hence exactly two year nodes.
    EXPECT_EQ(children(root->child(1)), (QStringList{QStringLiteral("2021"), QStringLiteral("2022")}));

    // A node: its rows; the node of the assets without a grouping too.
    ASSERT_TRUE(window.SelectBranch({QStringLiteral("<Non renseigné>")}));
    // Selecting the node of assets with no grouping must show V001 alone; an empty grouping still
    // has to match its node.
    settle(window);
    EXPECT_EQ(codes(window), QStringList{QStringLiteral("V001")});
    ASSERT_TRUE(window.SelectBranch({QStringLiteral("Siège")}));
    settle(window);
    // B001 and B002 are the two assets of Siège.
    EXPECT_EQ(child<QLabel>(&window, "lbRecordCount")->text(), QStringLiteral("2 élément(s) dans la liste"));

    // A filter through its dialog: a value holding an apostrophe.
    QTimer::singleShot(0, [&] {
        // The lambda runs from the single-shot timer once the filter dialog's modal loop is
        // running, because aFilterRecordExecute does not return until the dialog closes.
        auto *dialog = qobject_cast<TZEPHFullListClassicFilter_Frm *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The guard closes the dialog on every way out of the lambda, a failed ASSERT included, so
        // the modal loop always ends.
        const auto closeAnyway = qScopeGuard([dialog] {
            if (dialog->isVisible())
                dialog->close(); // a refused line must not leave the test waiting
        });
        rz::DataSet &rows = dialog->Rows();
        dialog->aAddRowExecute();
        rows.fieldByName(QStringLiteral("FieldName")).setAsString(QStringLiteral("Intitulé"));
        rows.fieldByName(QStringLiteral("Operateur")).setAsInteger(rz::ListFilterRow::Contient);
        // The apostrophe checks that a quote in the value neither breaks the filter nor its
        // description. "d'a" is found only in "Chaise d'accueil", so B002 remains.
        rows.fieldByName(QStringLiteral("Valeur")).setAsString(QStringLiteral("d'a"));
        // OK is found by its text and clicked; if no button matches, the guard closes the dialog
        // instead.
        for (QPushButton *button : dialog->findChildren<QPushButton *>())
            if (button->text() == u"OK")
                button->click();
    });
    window.aFilterRecordExecute();
    settle(window);
    EXPECT_EQ(child<QLabel>(&window, "lbStatus")->text(), QStringLiteral("FILTRAGE ACTIF"));
    // With only B002 left, the filtered tree keeps only Siège, and the branch chosen before the
    // filter stays selected.
    EXPECT_EQ(children(child<QTreeWidget>(&window, "tvTree")->topLevelItem(0)), QStringList{QStringLiteral("Siège")});
    EXPECT_EQ(window.SelectedBranch(), QStringList{QStringLiteral("Siège")});
    EXPECT_EQ(codes(window), QStringList{QStringLiteral("B002")});
    // The description puts the value in quotes as typed, without doubling the apostrophe.
    EXPECT_EQ(window.GetClassicFilterDescription(), QStringLiteral("Intitulé Contient 'd'a'"));

    // Sorted on two columns, then the filter removed again by hand in the profile
    // would be another test: here the whole view is kept.
    ASSERT_TRUE(window.Grid()->sortOn({{QStringLiteral("DateAcquisition"), false}, {QStringLiteral("Code"), true}}));
    // Closing stores the view; the events processed next let whatever the close queued run before
    // the list is opened again.
    ASSERT_TRUE(window.close());
    QCoreApplication::processEvents();

    // A new list object with the same name, user and store must come back with the profile,
    // branch, filter, rows and two-column sort it was closed with.
    TZEPHFullList_Frm &again = open(assetsList());
    EXPECT_EQ(again.DM().ProfileCode(), QStringLiteral("Ma liste"));
    EXPECT_EQ(again.SelectedBranch(), QStringList{QStringLiteral("Siège")});
    EXPECT_EQ(child<QLabel>(&again, "lbStatus")->text(), QStringLiteral("FILTRAGE ACTIF"));
    EXPECT_EQ(codes(again), QStringList{QStringLiteral("B002")});
    EXPECT_EQ(again.Grid()->sortedFields(),
              (rz::GridSortFields{{QStringLiteral("DateAcquisition"), false}, {QStringLiteral("Code"), true}}));
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join(u'\n').toStdString();

    // The printed list says what it shows.
    rz::ListPrinter printer(again);
    // The printed title joins the list's TreeLevel0 and the profile code with " - ".
    EXPECT_EQ(printer.Title(), QStringLiteral("Divavuzoduduviz - Ma liste"));
    // The criteria start with the selected branch, then the sort; only the tail is checked, since
    // the date column's printed caption is not fixed here.
    EXPECT_TRUE(printer.Criteria().startsWith(QStringLiteral("Siège - Tri: "))) << printer.Criteria().toStdString();
    EXPECT_TRUE(printer.Criteria().endsWith(QStringLiteral("(Desc) + Code(Asc)"))) << printer.Criteria().toStdString();
    EXPECT_EQ(printer.FilterLine(), QStringLiteral("Filtre: Intitulé Contient 'd'a'"));
    const QString pdf = dir.filePath(QStringLiteral("liste.pdf"));
    ASSERT_TRUE(printer.ExportPdf(pdf));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Every PDF file starts with the bytes "%PDF-".
    EXPECT_TRUE(file.read(5) == "%PDF-");
}

// The list prints through the report engine: its three bands, a text per shown
// column, the page count, the owner's style sheet; and a narrow column still
// prints its codes and its title whole (they were cut before).
TEST_F(ListWindowTest, PrintedListGoesThroughTheEngine)
{
    // The list's OnConfigReport hook edits the report before layout. Here it recolours the
    // Maitre_Autre style to dark blue on a copy of the sheet, then replaces the report's styles
    // with it.
    TZEPHFullList &list = assetsList();
    int configured = 0;
    list.OnConfigReport = [&](TZEPHFullList *, rz::report::Report *report) {
        ASSERT_NE(report, nullptr);
        ++configured;
        rz::report::StyleSheet sheet = report->styles;
        // find is dereferenced without a check, so the delivered sheet must define Maitre_Autre.
        sheet.find(QStringLiteral("Maitre_Autre"))->font.color = Qt::darkBlue;
        rz::report::replaceStyles(*report, sheet);
    };
    TZEPHFullList_Frm &window = open(list);
    choose(window, QStringLiteral("Standard"));
    rz::DBGrid *grid = window.Grid();
    int code = -1;
    // The Code column is found by its title after fnStripNumPrefix, as the header shows it.
    for (int logical = 0; logical < grid->horizontalHeader()->count(); ++logical) {
        if (fnStripNumPrefix(grid->titleCaption(logical)) == QLatin1String("Code"))
            code = logical;
    }
    ASSERT_GE(code, 0);
    grid->horizontalHeader()->resizeSection(code, 8); // narrower than "Code" and "M001"

    rz::ListPrinter printer(window);
    // Prepare lays the report out in memory, so its pages and items can be inspected without
    // writing a file.
    const rz::report::PreparedReport prepared = printer.Prepare();
    // The hook must run exactly once per Prepare.
    EXPECT_EQ(configured, 1);
    // The four assets fit on one page.
    ASSERT_EQ(prepared.pages.size(), 1);
    // Bands are collected in order of first appearance, so the check also fixes their order on the
    // page.
    QStringList bands;
    for (const rz::report::PreparedItem &item : prepared.pages[0].items) {
        if (!bands.contains(item.band))
            bands.append(item.band);
    }
    EXPECT_EQ(bands, (QStringList{QStringLiteral("PageHeader"), QStringLiteral("ColumnHeader"),
                                  QStringLiteral("MasterData")}));
    EXPECT_EQ(prepared.texts(QStringLiteral("ColumnHeader")), printer.ColumnTitles());
    const QStringList cells = prepared.texts(QStringLiteral("MasterData"));
    // One data cell per printed column per row, so no cell is dropped or doubled.
    EXPECT_EQ(cells.size(), printer.ColumnTitles().size() * codes(window).size());
    EXPECT_TRUE(prepared.texts(QStringLiteral("PageHeader")).contains(QStringLiteral("Page: 1/1")));
    for (const rz::report::PreparedItem &item : prepared.pages[0].items) {
        if (item.band == QLatin1String("MasterData")) {
            // Every data cell takes the colour the hook set, which proves the replaced sheet
            // reaches the layout.
            EXPECT_EQ(item.font.color, QColor(Qt::darkBlue)) << item.text.toStdString();
        }
        // Every text fits its box on one line or wraps inside it: none is cut.
        if (item.band != QLatin1String("PageHeader") && !item.text.contains(QLatin1Char(' '))) {
            const QFontMetricsF metrics(rz::report::layoutFont(item.font));
            EXPECT_LE(metrics.horizontalAdvance(item.text) / rz::report::LayoutUnitsPerMm,
                      item.rectMm.width() - 2 * rz::report::TextGapMm)
                << item.text.toStdString();
        }
    }
}

// The list exported from its preview as a workbook or a CSV is its data: the
// column titles once, then every row of every page, in the shown columns and no
// others; amounts, counts and dates are numbers in a workbook.
TEST_F(ListWindowTest, ExportedListIsItsTitlesThenItsRows)
{
    // Seventy more assets, ids 10 to 79, make the 74 rows checked below. Take i = 10: code L010,
    // date 11 January 2020, 10,000,550 ticks (1000.055), life 12 × 3 = 36.
    rz::Query insert(db(), QStringLiteral("INSERT INTO IM_Biens (Id_Bien, Code, Intitulé, DateAcquisition, ValeurHT, "
                                          "DuréeVieComptable) VALUES (?, ?, ?, ?, ?, ?)"));
    for (int i = 10; i < 80; ++i) { // a list of several pages
        insert.bindAll({i, QStringLiteral("L%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Ligne %1").arg(i),
                        QVariant::fromValue(rz::DateTime::encodeDate(2020, 1 + i % 12, 1 + i % 28)),
                        QVariant::fromValue(rz::Currency::fromTicks(i * 1000055)), 12 * (i % 7)});
        insert.exec();
    }
    TZEPHFullList &list = assetsList();
    list.SetDisplayNumFormat(QStringLiteral("#,##0.00")); // as the main window gives the folder's amounts
    TZEPHFullList_Frm &window = open(list);
    choose(window, QStringLiteral("Standard"));
    rz::ListPrinter printer(window);
    const rz::report::PreparedReport prepared = printer.Prepare();
    // At least two pages, so the exports must join the rows of every page.
    ASSERT_GE(prepared.pages.size(), 2);
    const QStringList titles = printer.ColumnTitles();
    QStringList fields; // the printed columns' fields, in the titles' order
    const QHeaderView *header = window.Grid()->horizontalHeader();
    // The header is walked in visual order and hidden sections are skipped, so fields line up with
    // the printed titles one to one.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            fields << window.Grid()->dataSetModel()->fieldAt(logical)->fieldName();
    }
    ASSERT_EQ(fields.size(), titles.size());
    const rz::DataSet &rows = window.DM().cldsDetail();
    ASSERT_EQ(rows.recordCount(), 74);

    // The first three bytes are dropped before decoding, so the first line compares as the plain
    // titles.
    const QStringList lines = QString::fromUtf8(rz::report::csvBytes(prepared).mid(3)).split(QStringLiteral("\r\n"));
    // Splitting on CRLF leaves an empty element after the final line ending, hence titles + rows +
    // 1.
    ASSERT_EQ(lines.size(), rows.recordCount() + 2); // the titles, the rows, the end of the last line
    EXPECT_EQ(lines.first(), titles.join(u';'));
    for (int r = 0; r < rows.recordCount(); ++r) {
        QStringList shown;
        for (const QString &field : fields) {
            const rz::Field &f = rows.fieldByName(field);
            // Each CSV cell must equal the field's display text (textOf with true), joined with
            // ';' like the titles.
            shown << f.textOf(rows.valueAt(r, f.index()), true);
        }
        EXPECT_EQ(lines[r + 1], shown.join(u';'));
    }

    const QString path = dir.filePath(QStringLiteral("liste.xlsx"));
    rz::report::exportXlsx(prepared, path);
    const rz::test::XlsxSheet sheet = rz::test::XlsxSheet::read(path);
    // The workbook holds the titles row and one row per record, with nothing after.
    ASSERT_EQ(sheet.rows.size(), rows.recordCount() + 1);
    QStringList written;
    for (const rz::test::XlsxCell &cell : sheet.rows.value(0))
        written << cell.text;
    EXPECT_EQ(written, titles);
    const int amount = int(fields.indexOf(QStringLiteral("ValeurHT")));
    const int life = int(fields.indexOf(QStringLiteral("DuréeVieComptable")));
    const int acquired = int(fields.indexOf(QStringLiteral("DateAcquisition")));
    ASSERT_TRUE(amount >= 0 && life >= 0 && acquired >= 0);
    for (int r = 0; r < rows.recordCount(); ++r) {
        SCOPED_TRACE(r);
        const QMap<int, rz::test::XlsxCell> row = sheet.rows.value(r + 1);
        // Row keys are column indexes, so a last key below the title count means no column beyond
        // the shown ones was written.
        EXPECT_LT(row.lastKey(), titles.size()); // no column beside the shown ones
        const auto value = [&](const char *field) {
            return rows.valueAt(r, rows.fieldByName(QString::fromUtf8(field)).index());
        };
        EXPECT_TRUE(row.value(amount).number);
        // Amounts are written as numbers equal to the Currency's value, in the display format the
        // list was given above.
        EXPECT_DOUBLE_EQ(row.value(amount).value, value("ValeurHT").value<rz::Currency>().toLongDouble());
        EXPECT_EQ(row.value(amount).format, QStringLiteral("#,##0.00"));
        // Only the added assets have a life; the four from SetUp leave it null, so it is compared
        // only when set.
        if (!value("DuréeVieComptable").isNull()) {
            EXPECT_TRUE(row.value(life).number);
            EXPECT_EQ(row.value(life).value, value("DuréeVieComptable").toDouble());
        }
        EXPECT_TRUE(row.value(acquired).number);
        // Dates go out as the serial number of rz::DateTime, with a day/month/year format.
        EXPECT_EQ(row.value(acquired).value, value("DateAcquisition").value<rz::DateTime>().serial());
        EXPECT_EQ(row.value(acquired).format, QStringLiteral("dd/mm/yyyy"));
    }
}

// A list showing its memos as rich text prints each memo column's RTF in a
// rich-text object, the row's style given by an empty text over it.
TEST_F(ListWindowTest, MemoColumnsPrintAsRichText)
{
    const QString memo = QStringLiteral("{\\rtf1\\ansi {\\b Bureau} en ch\\'eane\\par massif}");
    // Only asset 1 (B001) gets a memo; every other row's memo stays null.
    rz::Query::run(db(), QStringLiteral("UPDATE IM_Biens SET Note = ? WHERE Id_Bien = 1"), {memo});
    TZEPHFullList &list = assetsList();
    // With this set, memo columns print as rich-text objects instead of plain text.
    list.SetShowRTFOnReport(true);
    TZEPHFullList_Frm &window = open(list);
    choose(window, QStringLiteral("Standard"));
    rz::DBGrid *grid = window.Grid();
    int note = -1;
    // The Note column is found by its field, not its title, then shown, so it prints whatever the
    // profile hides.
    for (int logical = 0; logical < grid->horizontalHeader()->count(); ++logical) {
        const rz::Field *field = grid->dataSetModel()->fieldAt(logical);
        if (field && field->fieldName() == QLatin1String("Note"))
            note = logical;
    }
    ASSERT_GE(note, 0);
    grid->horizontalHeader()->showSection(note);

    const rz::report::PreparedReport prepared = rz::ListPrinter(window).Prepare();
    QList<const rz::report::PreparedItem *> memos;
    for (const rz::report::PreparedItem &item : prepared.pages[0].items) {
        if (item.band == QLatin1String("MasterData") && item.kind == rz::report::ObjectKind::RichText)
            memos.append(&item);
    }
    // One rich-text object per printed row, including the rows whose memo is empty.
    ASSERT_EQ(memos.size(), codes(window).size());
    QStringList texts;
    for (const rz::report::PreparedItem *rich : memos) {
        texts << rz::report::plainText(*rich);
        const auto &items = prepared.pages[0].items;
        // For each memo there must be an empty text item in the row style Maitre_Autre, placed at
        // the same top-left, which gives the memo's cell the row's look.
        EXPECT_TRUE(std::any_of(items.begin(), items.end(), [&](const rz::report::PreparedItem &cover) {
            return cover.kind == rz::report::ObjectKind::Text && cover.text.isEmpty() &&
                   cover.style == QLatin1String("Maitre_Autre") && cover.rectMm.topLeft() == rich->rectMm.topLeft();
        })) << "no empty text of the row's style over the memo";
    }
    // Each row prints its own memo: only B001 has one.
    QStringList expected;
    // Expectations follow the grid's row order: B001's memo reads as its plain text with the
    // paragraph break as a newline, and every other row gives an empty text.
    for (const QString &c : codes(window))
        expected << (c == QLatin1String("B001") ? QStringLiteral("Bureau en chêne\nmassif") : QString());
    EXPECT_EQ(texts, expected);
    // The plain texts of the other columns never show RTF.
    for (const rz::report::PreparedItem &item : prepared.pages[0].items) {
        if (item.kind == rz::report::ObjectKind::Text) {
            // No plain text item may carry raw RTF, so the memo reaches the page only through its
            // rich-text object.
            EXPECT_FALSE(item.text.contains(QStringLiteral("\\rtf"))) << item.text.toStdString();
        }
    }
}

// The lists without a hook of their own take the look of the folder's default
// style sheet, read among the applicable style sheets of the folder.
TEST_F(ListWindowTest, PrintedListTakesTheFolderStyleSheet)
{
    // The six list styles, all dark green, so any item printed with them shows in that colour.
    rz::report::StyleSheet sheet;
    for (const char *name :
         {"EntPage_Titre1", "EntPage_Titre2", "EntPage_AutreTrans", "Crit_Autre", "Col_Titre", "Maitre_Autre"}) {
        rz::report::Style style;
        style.name = QString::fromLatin1(name);
        style.font.color = Qt::darkGreen;
        sheet.add(style);
    }
    // Stores a style sheet as a report layout of TypeObjet 2; the applicable flag decides whether
    // the sheet can be loaded by its description.
    const auto insertSheet = [&](int id, const char *description, int applicable, const QByteArray &layout) {
        rz::Query::run(db(),
                       QStringLiteral("INSERT INTO IM_SysReportLayout (Id_ReportLayout, Description, TypeObjet, "
                                      "FeuillesStylesApplicables, Layout) VALUES (?, ?, 2, ?, ?)"),
                       {id, QString::fromLatin1(description), applicable, layout});
    };
    insertSheet(65537, "Maison", 1, rz::report::writeStyleSheet(sheet));
    insertSheet(65538, "Retirée", 0, rz::report::writeStyleSheet(sheet));
    // A sheet flagged applicable loads back, by description, equal to the one written.
    EXPECT_TRUE(rz::loadFolderStyleSheet(db(), QStringLiteral("Maison")) == sheet);
    // The delivered sheet defines the six styles of the lists and the six
    // that the standard reports' tables add.
    const rz::report::StyleSheet delivered = rz::loadFolderStyleSheet(db(), QStringLiteral("Standard"));
    EXPECT_EQ(delivered.size(), 12);
    for (const rz::report::Style &style : sheet.styles())
        EXPECT_TRUE(delivered.contains(style.name)) << style.name.toStdString();
    // A sheet that is not applicable, and a name that matches no row, both load as an empty sheet.
    EXPECT_TRUE(rz::loadFolderStyleSheet(db(), QStringLiteral("Retirée")).isEmpty());
    EXPECT_TRUE(rz::loadFolderStyleSheet(db(), QStringLiteral("Absente")).isEmpty());

    // The hook captures this name by reference, so clearing it later changes the sheet the next
    // Prepare applies.
    QString name = QStringLiteral("Maison");
    TZEPHFullList &list = assetsList();
    list.OnConfigReport = [&](TZEPHFullList *, rz::report::Report *report) {
        rz::applyFolderStyleSheet(*report, db(), name);
    };
    TZEPHFullList_Frm &window = open(list);
    choose(window, QStringLiteral("Standard"));
    // Each call prepares the report anew, so the hook runs with the current name and its colours
    // are read fresh.
    const auto colours = [&] {
        QSet<QRgb> out;
        const rz::report::PreparedReport prepared = rz::ListPrinter(window).Prepare();
        for (const rz::report::PreparedItem &item : prepared.pages[0].items)
            out.insert(item.font.color.rgb());
        return out;
    };
    // Only dark green: the six styles cover every item on the page.
    EXPECT_EQ(colours(), QSet<QRgb>{QColor(Qt::darkGreen).rgb()});
    name.clear(); // a folder naming no sheet prints with the list's own styles
    // With no sheet applied, every item keeps the list's own black.
    EXPECT_EQ(colours(), QSet<QRgb>{QColor(Qt::black).rgb()});
}

TEST_F(ListWindowTest, WizardCreatesAProfileWithItsLevelsAndTheListShowsIt)
{
    TZEPHFullList_Frm &window = open(assetsList());
    choose(window, QStringLiteral("Standard"));
    // The timer fires inside the wizard's modal loop, which aEditProfilExecute enters and only
    // leaves once the wizard closes.
    QTimer::singleShot(0, [&] {
        auto *wizard = qobject_cast<TZEPHFullListProfils_Frm *>(QApplication::activeModalWidget());
        ASSERT_NE(wizard, nullptr);
        // Rejecting on any exit, a failed ASSERT included, ends the modal loop so the test cannot
        // hang.
        const auto closeAnyway = qScopeGuard([wizard] {
            if (wizard->isVisible())
                wizard->reject(); // a failed step must not leave the test waiting
        });
        EXPECT_EQ(wizard->windowTitle(), QStringLiteral("Personnalisation des listes"));
        // The name is written straight into the edit data set before next, because the first page
        // refuses to move on without one (see the next test).
        child<QRadioButton>(wizard, "rbCreate")->click();
        window.DM().cldsProfilsEdit().fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("Par code"));
        wizard->next();
        EXPECT_EQ(wizard->currentId(), TZEPHFullListProfils_Frm::PagePresentation);
        child<QRadioButton>(wizard, "rbTreeRight")->click();
        wizard->next();
        EXPECT_EQ(wizard->currentId(), TZEPHFullListProfils_Frm::PageLevels);
        // The levels become the code's first letter.
        rz::DataSet &levels = window.DM().mdUsedFields();
        // At most ten removals, so a remove action that does nothing cannot loop for ever; the
        // ASSERT below then reports it.
        for (int n = 0; n < 10 && !levels.isEmpty(); ++n)
            child<QAction>(wizard, "aRemoveLevel")->trigger();
        ASSERT_TRUE(levels.isEmpty());
        // locate makes Code the current available field, which is the one aAddLevel takes.
        ASSERT_TRUE(window.DM().mdAvailableFields().locate(QStringLiteral("FieldName"), QStringLiteral("Code")));
        child<QAction>(wizard, "aAddLevel")->trigger();
        ASSERT_EQ(levels.recordCount(), 1);
        levels.edit();
        // With this part the level groups by the code's first letter: B001 and B002 go to B, M001
        // to M, V001 to V.
        levels.fieldByName(QStringLiteral("Part")).setAsString(QStringLiteral("1 car"));
        levels.post();
        wizard->button(QWizard::FinishButton)->click();
    });
    // Returns only after Finish has closed the wizard; the window then switches to the new
    // profile.
    window.aEditProfilExecute();
    settle(window);

    EXPECT_EQ(window.DM().ProfileCode(), QStringLiteral("Par code"));
    EXPECT_TRUE(child<QLabel>(&window, "lbWarning")->text().isEmpty());
    // The tree position follows the rbTreeRight choice made on the presentation page.
    EXPECT_EQ(window.DM().Profile().treePos(), rz::ListProfile::TreeRight);
    EXPECT_EQ(window.DM().Profile().levels(),
              (QList<rz::ListTreeLevel>{{QStringLiteral("Code"), QStringLiteral("1 car")}}));
    EXPECT_EQ(children(child<QTreeWidget>(&window, "tvTree")->topLevelItem(0)),
              (QStringList{QStringLiteral("B"), QStringLiteral("M"), QStringLiteral("V")}));
    ASSERT_TRUE(window.SelectBranch({QStringLiteral("B")}));
    settle(window);
    // B holds B001 and B002.
    EXPECT_EQ(codes(window).size(), 2);
    rz::Query stored(db(), QStringLiteral("SELECT Scope, UserName FROM IM_SysProfilsList WHERE Code = ?"));
    stored.bindAll({QStringLiteral("Par code")});
    stored.exec();
    ASSERT_TRUE(stored.next());
    // The wizard stores its profile as private to User (Scope 1), like a profile made through the
    // editor.
    EXPECT_EQ(stored.value(0).toInt(), 1);
    EXPECT_EQ(stored.value(1).toString(), User);
}

TEST_F(ListWindowTest, WizardAsksForTheNameBeforeLeavingItsFirstStep)
{
    TZEPHFullList_Frm &window = open(assetsList());
    QStringList refusedAt;
    bool named = false;
    QTimer::singleShot(0, [&] {
        auto *wizard = qobject_cast<TZEPHFullListProfils_Frm *>(QApplication::activeModalWidget());
        ASSERT_NE(wizard, nullptr);
        const auto closeAnyway = qScopeGuard([wizard] {
            if (wizard->isVisible())
                wizard->reject();
        });
        child<QRadioButton>(wizard, "rbCreate")->click();
        rz::Field &name = window.DM().cldsProfilsEdit().fieldByName(QStringLiteral("Code"));
        // A null name and a name of blanks must both be refused.
        for (const QString &blank : {QString(), QStringLiteral("   ")}) {
            name.setAsString(blank);
            const qsizetype before = boxes.texts().size();
            wizard->next();
            // A refusal counts only if the wizard stayed on its first page and exactly one new
            // message box was recorded.
            if (wizard->currentId() == TZEPHFullListProfils_Frm::PageAction && boxes.texts().size() == before + 1)
                refusedAt << boxes.texts().constLast();
        }
        name.setAsString(QStringLiteral("Mon profil"));
        wizard->next();
        // With a real name the wizard moves on to the presentation page.
        named = wizard->currentId() == TZEPHFullListProfils_Frm::PagePresentation;
    });
    window.aEditProfilExecute();
    // Two refusals, both with the missing-name message.
    EXPECT_EQ(refusedAt, QStringList(2, QStringLiteral("Le nom du profil n'est pas renseigné")));
    EXPECT_TRUE(named);
}

TEST_F(ListWindowTest, CommandsAreFoundByNameInTheirMenus)
{
    TZEPHFullList &list = assetsList();
    // The print command's bit is cleared from the default set, so aPrintList must come out hidden
    // while the other commands stay visible.
    list.SetVisibleDetailItems(TZEPHFullList::DefaultVisibleDetailItems & ~(1 << TZEPHFullList::diPrinList));
    TZEPHFullList_Frm &window = open(list);
    const QMenu *rows = child<QMenu>(&window, "pmDetail");
    const QMenu *titles = child<QMenu>(&window, "pmTitles");
    const std::pair<const QMenu *, QStringList> menus[] = {
        {rows,
         {QStringLiteral("aAddRecord"), QStringLiteral("aEditRecord"), QStringLiteral("aDeleteRecord"),
          QStringLiteral("aDupliqRecord"), QStringLiteral("aPrintList"), QStringLiteral("aSendList"),
          QStringLiteral("aExportList"), QStringLiteral("aSeekRecord"), QStringLiteral("aSearchCol"),
          QStringLiteral("aFilterRecord")}},
        {titles,
         {QStringLiteral("aHideColumn"), QStringLiteral("aChooseColumns"), QStringLiteral("aSumColumn"),
          QStringLiteral("aActiveColsFilter"), QStringLiteral("aSortColumns"), QStringLiteral("aFillColumn"),
          QStringLiteral("aFillWindows")}}};
    for (const auto &[menu, names] : menus)
        for (const QString &name : names) {
            // Action looks a command up by object name; each one must exist and sit in its own
            // menu, not just anywhere in the window.
            QAction *action = window.Action(name);
            ASSERT_NE(action, nullptr) << name.toStdString();
            EXPECT_TRUE(menu->actions().contains(action)) << name.toStdString();
        }
    ASSERT_NE(window.Action(QStringLiteral("aEditProfil")), nullptr);
    // An unknown name gives null rather than some other action.
    EXPECT_EQ(window.Action(QStringLiteral("aNothing")), nullptr);
    // The list's choice of commands reaches the actions found by name.
    EXPECT_FALSE(window.Action(QStringLiteral("aPrintList"))->isVisible());
    EXPECT_TRUE(window.Action(QStringLiteral("aFilterRecord"))->isVisible());
}

TEST_F(ListWindowTest, ListWithoutProfileAsksAndClosesWhenNoneIsCreated)
{
    // With every profile deleted, opening the list has nothing to show.
    rz::Query::run(db(), QStringLiteral("DELETE FROM IM_SysProfilsList"));
    TZEPHFullList &list = assetsList();
    // The scripted answer refuses the offer to create a profile.
    boxes.answer(rz::MessageButton::No);
    // Execute still returns true, but no window is left behind, and the only box shown is the
    // question.
    EXPECT_TRUE(list.Execute());
    EXPECT_EQ(list.ListForm(), nullptr);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(boxes.texts().first(),
              QStringLiteral("Il n'existe aucun profil de liste pour 'Liste des immobilisations'. Souhaitez vous en "
                             "créer un?"));
}

} // namespace

// ---------------------------------------------------------------- rows read a packet at a time

/// More assets than two packets of rows, on a profile with a tree (grouping,
/// year), a filter (value above 100) and a sort on a column that may be
/// empty (grouping) then the code descending: the first screen comes before
/// every row is read, and every row follows, where the sort puts it.
class ListRowsTest : public ListWindowTest
{
protected:
    // Two full packets plus 37, so the rows arrive in three packets, the last one partial.
    static constexpr int Added = 2 * TZEPHFullList_DM::RowsPerPacket + 37;

    struct Asset
    {
        QString code;
        QString label;
        QString grouping; ///< empty: none
        int year = 0;
        qint64 value = 0;
    };

    void SetUp() override
    {
        ListWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // The same four assets that ListWindowTest::SetUp inserted, mirrored here so the expected
        // order includes them.
        assets = {{QStringLiteral("B001"), QStringLiteral("Bureau direction"), QStringLiteral("Siège"), 2021, 1500},
                  {QStringLiteral("B002"), QStringLiteral("Chaise d'accueil"), QStringLiteral("Siège"), 2022, 300},
                  {QStringLiteral("M001"), QStringLiteral("Machine outil"), QStringLiteral("Usine"), 2022, 45000},
                  {QStringLiteral("V001"), QStringLiteral("Véhicule"), QString(), 2023, 22000}};
        rz::Query insert(db(), QStringLiteral("INSERT INTO IM_Biens (Id_Bien, Code, Intitulé, Id_Regroupement_1, "
                                              "DateAcquisition, ValeurHT) VALUES (?, ?, ?, ?, ?, ?)"));
        for (int i = 1; i <= Added; ++i) {
            // So i = 9, 18, 27, … have no grouping; among the others, odd i go to Siège and even i
            // to Usine.
            QString grouping; // every ninth has none
            if (i % 9 != 0)
                grouping = i % 2 ? QStringLiteral("Siège") : QStringLiteral("Usine");
            // The labels in another order than the codes (263 is prime to Added).
            const Asset a{QStringLiteral("A%1").arg(i, 4, 10, QLatin1Char('0')),
                          QStringLiteral("Objet %1").arg((i * 263) % Added, 3, 10, QLatin1Char('0')), grouping,
                          2019 + i % 5, qint64(i) * 10};
            // Ids start at 101 to stay clear of assets 1 to 4; grouping ids are 1 for Siège, 2 for
            // Usine, null for none.
            insert.bindAll({100 + i, a.code, a.label,
                            a.grouping.isEmpty() ? QVariant() : QVariant(a.grouping == QStringLiteral("Siège") ? 1 : 2),
                            QVariant::fromValue(rz::DateTime::encodeDate(a.year, 3, 1)),
                            QVariant::fromValue(rz::Currency::fromTicks(a.value * 10000))});
            insert.exec();
            assets.push_back(a);
        }
        // Keeps only what the profile's filter leaves, values above 100: added assets 1 to 10
        // (values 10 to 100) go, and the four from SetUp stay.
        std::erase_if(assets, [](const Asset &a) { return a.value <= 100; });
        // With the delivered profiles of this list removed, "Paquets" is its only profile, and the
        // list opens on it.
        rz::Query::run(db(), QStringLiteral("DELETE FROM IM_SysProfilsList WHERE ListCpnt = ?"),
                       {QStringLiteral("ZEPHListVazor")});
        // Tree: LibRegr_1, then the year of DateAcquisition. Columns: Code, Intitulé, LibRegr_1
        // and ValeurHT with their widths. Sort: LibRegr_1 with 1 (ascending), then Code with 0
        // (descending), as the column test reads them back. Filter: a single row on ValeurHT
        // against 100.
        rz::Query::run(
            db(),
            QStringLiteral("INSERT INTO IM_SysProfilsList (Id_Profil, Code, Intitulé, Scope, UserName, ListCpnt, "
                           "Profil) VALUES (?, ?, ?, 1, ?, ?, ?)"),
            {900, QStringLiteral("Paquets"), QStringLiteral("Par regroupement et par année"), User,
             QStringLiteral("ZEPHListVazor"),
             QStringLiteral("[TreeView]\nPos=0\nWidth=200\n\n"
                            "[TreeViewLayout]\nLevel0_FieldName=LibRegr_1\nLevel0_Part=\n"
                            "Level1_FieldName=DateAcquisition\nLevel1_Part=An\nLevelsCount=2\n\n"
                            "[VisibleCols]\nCode=90\nIntitulé=200\nLibRegr_1=120\nValeurHT=100\n\n"
                            "[SortedCols]\nLibRegr_1=1\nCode=0\n\n"
                            "[ClassicFilter]\nRownum1=1\nFieldName1=ValeurHT\nOperateur1=1\nValeur1=100\n"
                            "Logique1=-1\nFieldType1=6\n")});
    }

    /// The codes of \a of, in the profile's order: without grouping first, then
    /// by grouping, each by code descending.
    static QStringList profileOrder(std::vector<Asset> of)
    {
        // No grouping sorts first, then groupings by name, then codes descending within each. For
        // example, V001 comes before everything in Siège, and within Siège B002 precedes B001,
        // which precedes every A code.
        std::stable_sort(of.begin(), of.end(), [](const Asset &a, const Asset &b) {
            if (a.grouping != b.grouping)
                return a.grouping.isEmpty() || (!b.grouping.isEmpty() && a.grouping < b.grouping);
            return a.code > b.code;
        });
        QStringList out;
        for (const Asset &a : of)
            out << a.code;
        return out;
    }

    /// Opens the list until its first screen only.
    TZEPHFullList_Frm &openFirstScreen()
    {
        // Like openListWindow, but it waits only for the first rows, so pending rows and a pending
        // tree can still be observed.
        TZEPHFullList &list = assetsList();
        list.Execute();
        auto *window = qobject_cast<TZEPHFullList_Frm *>(list.ListForm());
        EXPECT_NE(window, nullptr);
        window->show();
        rz::test::showFirstRows(*window);
        return *window;
    }

    static QString codeOfCurrentRow(TZEPHFullList_Frm &window)
    {
        // The Code of the current record, which moves when a search or locate finds a row.
        return window.DM().cldsDetail().fieldByName(QStringLiteral("Code")).asString();
    }

    std::vector<Asset> assets; ///< those the filter leaves
};

// The first packet must already be the head of the final order, so the order cannot come from
// sorting only the rows read so far. Once settled, every filtered row is there in that order, the
// count label matches, and the filter shows as active.
TEST_F(ListRowsTest, TheFirstScreenComesFirstAndEveryRowFollowsInTheSortOrder)
{
    TZEPHFullList_Frm &window = openFirstScreen();
    const QStringList expected = profileOrder(assets);
    ASSERT_TRUE(window.RowsPending());
    EXPECT_EQ(codes(window), expected.mid(0, TZEPHFullList_DM::RowsPerPacket));
    settle(window);
    EXPECT_EQ(codes(window), expected);
    EXPECT_EQ(child<QLabel>(&window, "lbRecordCount")->text(),
              QStringLiteral("%1 élément(s) dans la liste").arg(expected.size()));
    EXPECT_EQ(child<QLabel>(&window, "lbStatus")->text(), QStringLiteral("FILTRAGE ACTIF"));
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join(u'\n').toStdString();
}

// The first rows come before the tree: the tree's query over every row is
// run once they are shown, and then gives the whole tree; a node selected
// again when the window reopens is looked for before its rows are read.
TEST_F(ListRowsTest, TheTreeIsReadOnceTheFirstRowsAreShown)
{
    // Right after the first screen, the tree is still pending: the root has no children and is
    // current, and the rows shown are the first packet.
    TZEPHFullList_Frm &window = openFirstScreen();
    auto *tree = child<QTreeWidget>(&window, "tvTree");
    QTreeWidgetItem *root = tree->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(window.TreePending());
    EXPECT_EQ(root->childCount(), 0);
    EXPECT_EQ(tree->currentItem(), root);
    EXPECT_EQ(codes(window), profileOrder(assets).mid(0, TZEPHFullList_DM::RowsPerPacket));
    rz::test::showTree(window);
    root = tree->topLevelItem(0);
    // The empty-value node comes first, as in the profile order.
    EXPECT_EQ(children(root),
              (QStringList{TZEPHFullList_Frm::EmptyValueText, QStringLiteral("Siège"), QStringLiteral("Usine")}));
    EXPECT_EQ(tree->currentItem(), root);
    // Once filled, the root is expanded and still current.
    EXPECT_TRUE(root->isExpanded());

    // A node chosen, the tree read again (a refresh) keeps it and its rows.
    tree->setCurrentItem(root->child(1));
    // Child 1 is Siège; child 0 is the empty-value node.
    settle(window);
    // DisplayTree reads the tree again and returns with it filled, since TreePending is false at
    // once; the chosen node must survive the rebuild.
    window.DisplayTree();
    EXPECT_FALSE(window.TreePending());
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("Siège"));
}

// The first screen shows the profile's columns, in its order and widths, the
// others hidden, sorted as the profile says.
TEST_F(ListRowsTest, TheFirstScreenShowsTheProfilesColumnsWidthsAndSort)
{
    TZEPHFullList_Frm &window = openFirstScreen();
    const QHeaderView *header = window.Grid()->horizontalHeader();
    const rz::DataSetModel *model = window.Grid()->dataSetModel();
    ASSERT_NE(model, nullptr);
    QStringList shown;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            shown << model->fieldAt(logical)->fieldName() + u'=' + QString::number(header->sectionSize(logical));
    }
    // The visible columns follow the profile's order and widths, with every other column hidden.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Code=90"), QStringLiteral("Intitulé=200"),
                                  QStringLiteral("LibRegr_1=120"), QStringLiteral("ValeurHT=100")}));
    const rz::GridSortFields sort = window.Grid()->sortedFields();
    ASSERT_EQ(sort.size(), 2);
    EXPECT_EQ(sort[0].fieldName, QStringLiteral("LibRegr_1"));
    EXPECT_TRUE(sort[0].ascending);
    EXPECT_EQ(sort[1].fieldName, QStringLiteral("Code"));
    EXPECT_FALSE(sort[1].ascending);
}

// An asset saved (by its card, on the same connection) while the list still
// has rows to read is committed at once, and the list still reads every row.
TEST_F(ListRowsTest, AnAssetSavedWhileRowsAreLeftIsCommitted)
{
    TZEPHFullList_Frm &window = openFirstScreen();
    ASSERT_TRUE(window.RowsPending());
    // The update runs on the folder's own connection while rows remain to be read; it must touch
    // one row.
    db().beginTrans();
    EXPECT_EQ(rz::Query::run(db(), QStringLiteral("UPDATE IM_Biens SET Intitulé = ? WHERE Code = ?"),
                             {QStringLiteral("Changé pendant la lecture"), QStringLiteral("A0400")}),
              1);
    db().endTrans();
    // A second connection must see the new label, which proves the change was committed and not
    // just visible to the connection that made it.
    auto other = connectAgain();
    EXPECT_EQ(rz::Query::scalar(*other, QStringLiteral("SELECT Intitulé FROM IM_Biens WHERE Code = ?"),
                                {QStringLiteral("A0400")})
                  .toString(),
              QStringLiteral("Changé pendant la lecture"));
    settle(window);
    // The changed label does not move A0400, since the order is by grouping then code.
    EXPECT_EQ(codes(window), profileOrder(assets));
}

// The tree is read by the engine whole: every node of every level, each
// showing all its rows, even those that came after the first screen.
TEST_F(ListRowsTest, EachTreeNodeShowsAllItsRows)
{
    TZEPHFullList_Frm &window = openFirstScreen();
    rz::test::showTree(window);
    QTreeWidgetItem *root = child<QTreeWidget>(&window, "tvTree")->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(children(root),
              (QStringList{TZEPHFullList_Frm::EmptyValueText, QStringLiteral("Siège"), QStringLiteral("Usine")}));
    int total = 0;
    // Child 0 is the empty-value node; its assets have an empty grouping.
    for (int g = 0; g < root->childCount(); ++g) {
        QTreeWidgetItem *groupNode = root->child(g);
        const QString grouping = g == 0 ? QString() : groupNode->text(0);
        for (int y = 0; y < groupNode->childCount(); ++y) {
            QTreeWidgetItem *yearNode = groupNode->child(y);
            SCOPED_TRACE((groupNode->text(0) + u'/' + yearNode->text(0)).toStdString());
            std::vector<Asset> under;
            // The assets under a year node are those of its grouping whose year prints as the
            // node's text.
            for (const Asset &a : assets)
                if (a.grouping == grouping && QString::number(a.year) == yearNode->text(0))
                    under.push_back(a);
            child<QTreeWidget>(&window, "tvTree")->setCurrentItem(yearNode);
            settle(window);
            EXPECT_EQ(codes(window), profileOrder(under));
            total += int(under.size());
        }
    }
    // Summed over every year node this gives every asset, so each one sits under exactly one node.
    EXPECT_EQ(total, int(assets.size()));
}

// Searching, printing and fitting the columns see every row, those not read
// yet included.
TEST_F(ListRowsTest, SearchPrintingAndFittingSeeRowsNotReadYet)
{
    // The last code in profile order arrives only with the last packet, so finding it proves
    // unread rows were fetched.
    const QString last = profileOrder(assets).constLast();
    // Each case starts from a fresh first screen, uses one feature and then expects every row
    // read. Search and locate must also leave the last code current; building a printer or fitting
    // the columns only needs the rows read, hence no current code.
    const struct
    {
        const char *what;
        std::function<void(TZEPHFullList_Frm &)> use;
        QString current;
    } cases[] = {
        {"search dialog",
         [&](TZEPHFullList_Frm &w) {
             rz::DataSet &rows = w.DM().cldsDetail();
             // The search is limited to the Code field.
             EXPECT_TRUE(w.Grid()->searchText(last, {&rows.fieldByName(QStringLiteral("Code"))}, false));
         },
         last},
        {"locate (incremental search)",
         [&](TZEPHFullList_Frm &w) { EXPECT_TRUE(w.DM().cldsDetail().locate(QStringLiteral("Code"), last)); }, last},
        {"printing", [](TZEPHFullList_Frm &w) { rz::ListPrinter printer(w); }, QString()},
        {"fitting the columns", [](TZEPHFullList_Frm &w) { w.FitColumnsToContent(); }, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TZEPHFullList_Frm &window = openFirstScreen();
        ASSERT_TRUE(window.RowsPending());
        c.use(window);
        EXPECT_FALSE(window.RowsPending());
        // Every row left by the filter must be in the data set, not only the first packets.
        EXPECT_EQ(window.DM().cldsDetail().recordCount(), int(assets.size()));
        if (!c.current.isEmpty()) {
            EXPECT_EQ(codeOfCurrentRow(window), c.current);
        }
        // The window is closed and its events processed before the next case opens a window of its
        // own.
        window.close();
        QCoreApplication::processEvents();
    }
}

// A sort chosen while the rows still come holds for those that follow.
TEST_F(ListRowsTest, ASortChosenWhileRowsComeHoldsForTheRest)
{
    TZEPHFullList_Frm &window = openFirstScreen();
    ASSERT_TRUE(window.RowsPending());
    // The sort is chosen while rows are still pending, so the packets still to come must be placed
    // by it and not by the profile's sort.
    ASSERT_TRUE(window.Grid()->sortOn({{QStringLiteral("Intitulé"), true}}));
    settle(window);
    std::vector<Asset> byLabel = assets;
    // The expected order is by label alone; the labels of the added assets follow another order
    // than their codes.
    std::stable_sort(byLabel.begin(), byLabel.end(), [](const Asset &a, const Asset &b) { return a.label < b.label; });
    QStringList expected;
    for (const Asset &a : byLabel)
        expected << a.code;
    EXPECT_EQ(codes(window), expected);
}

// While a report's query that the user may stop runs, the list's events are
// served (the progress window's), but the folder's connection is the query's:
// the list reads none of its rows meanwhile, without an error, and reads
// them all once the query is stopped.
TEST_F(ListRowsTest, TheRowsLeftWaitWhileAReportsQueryRuns)
{
    TZEPHFullList_Frm &window = openFirstScreen();
    ASSERT_TRUE(window.RowsPending());
    // The rows read before the query; none may be added while it runs.
    const int shown = window.DM().cldsDetail().recordCount();
    bool interrupted = false;
    {
        rz::test::StoppingWorkHandler stopping(500); // "Annuler" after half a second
        rz::StoppableWork work(QStringLiteral("Préparation de l'état en cours..."));
        try {
            // The scope ties the query to the folder's connection so it can be interrupted.
            const rz::CancellableScope scope(db());
            // WHERE n < 0 never holds, so the recursion never yields a row and never ends; only
            // the stop can end this query.
            rz::Query endless(db(), QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
                                                   "SELECT n FROM r WHERE n < 0"));
            endless.exec();
            endless.next();
        } catch (const rz::DbError &error) {
            // The stop must surface as an interrupted DbError, not as some other failure.
            interrupted = error.isInterrupted();
        }
        // The handler was served at least once, so events kept being processed while the query
        // ran.
        EXPECT_GT(stopping.serves, 0);
    }
    EXPECT_TRUE(interrupted);
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    // No row was read while the connection belonged to the query, and no error box came from
    // trying.
    EXPECT_EQ(window.DM().cldsDetail().recordCount(), shown);
    settle(window);
    // After the stop, the remaining rows are all read, in the profile order.
    EXPECT_EQ(codes(window), profileOrder(assets));
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join(u'\n').toStdString();
}
