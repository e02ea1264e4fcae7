// The help list window over a folder table, on both engines: incremental
// search, synchronisation with a target and its retry, the modal picker and
// the search dialog.
#include "framework/lists/ZEPHHelpListFrm.h"
#include "framework/lists/ZEPHHelpListSearch.h"
#include "framework/lists/ZEPHJvGridSortMan.h"
#include "framework/lists/ZEPHList.h"
#include "platform/core/MessageBox.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/databind/DBGrid.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/Query.h"
#include "platform/settings/SettingsStore.h"
#include "tests/support/KeyEvents.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/db/TestDatabase.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

using rz::GridSortField;
using rz::test::pressKey;
using rz::test::typeText;

const QString TargetNotFound =
    QStringLiteral("La cible n'a pas été trouvée - Veuillez raffraichir l'ensemble de données cible");

class HelpListTest : public rz::test::DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (HasFatalFailure())
            return;
        const QString create = QStringLiteral(
            "CREATE TABLE IM_Comptes (Id_Compte INTEGER NOT NULL PRIMARY KEY, Code VARCHAR(20), Intitulé VARCHAR(60))");
        db().names().addIdentifiersFrom(create);
        db().execute(create);
        rz::Query insert(db(), QStringLiteral("INSERT INTO IM_Comptes (Id_Compte, Code, Intitulé) VALUES (?, ?, ?)"));
        const struct
        {
            int id;
            const char *code;
            const char *label;
        } rows[] = {{1, "2154", "Matériel industriel"},   {2, "ab20", "Aménagements"}, {3, "AB10", "Agencements"},
                    {4, "ABC", "Autres immobilisations"}, {5, "L'outil", "Outillage"}, {6, "ZZ", "Divers"}};
        for (const auto &r : rows) {
            insert.bindAll({r.id, QString::fromUtf8(r.code), QString::fromUtf8(r.label)});
            insert.exec();
        }

        list = std::make_unique<TZEPHHelpList>();
        list->SetSQLConnection(&db());
        list->SetCommandText(QStringLiteral("SELECT Id_Compte, Code, Intitulé FROM IM_Comptes ORDER BY Id_Compte"));
        list->SetAppStorage(&store);
        list->SetAppStoragePath(QStringLiteral("HelpListComptes\\"));
        list->SetTitle(QStringLiteral("Liste des comptes"));
        list->SetResultDataFieldName(QStringLiteral("Code"));

        // A card's dataset, which lacks some of the accounts.
        targetSource.setColumns({{QStringLiteral("Code"), rz::FieldType::String, 20},
                                 {QStringLiteral("Intitulé"), rz::FieldType::String, 60}});
        targetSource.addRow({QStringLiteral("2154"), QStringLiteral("Matériel industriel")});
        targetSource.addRow({QStringLiteral("AB10"), QStringLiteral("Agencements")});
        targetSource.addRow({QStringLiteral("L'outil"), QStringLiteral("Outillage")});
        target.setRowSource(&targetSource);
        target.open();
    }

    void TearDown() override
    {
        list.reset(); // with its window
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DatabaseTest::TearDown();
    }

    TZEPHHelpList_Frm *open()
    {
        EXPECT_TRUE(list->Execute());
        return list->HelpListForm();
    }
    QString code(const rz::DataSet &ds) const { return ds.fieldByName(QStringLiteral("Code")).asString(); }
    QString listCode() const { return code(*list->HelpListForm()->List()); }
    bool sortOnCode() const
    {
        return list->HelpListForm()->Grid()->sortOn({GridSortField{QStringLiteral("Code"), true}});
    }

    /// A double click as the mouse gives it: press, release, double click, release.
    static void doubleClick(QWidget *widget, QPoint at)
    {
        const QPointF local(at), global(widget->mapToGlobal(at));
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                               QEvent::MouseButtonRelease}) {
            QMouseEvent e(t, local, global, Qt::LeftButton,
                          t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(widget, &e);
        }
    }

    QTemporaryDir dir;
    rz::SettingsStore store{dir.filePath(QStringLiteral("Riza.ini"))};
    std::unique_ptr<TZEPHHelpList> list;
    rz::MemoryRowSource targetSource;
    rz::DataSet target;
    rz::ScriptedMessageBoxes boxes;
};

TEST_F(HelpListTest, TypingLandsOnTheFirstCodeBeginningWithTheTextInAnyCase)
{
    TZEPHHelpList_Frm *form = open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Liste des comptes"));
    ASSERT_TRUE(sortOnCode());
    rz::DBGrid *grid = form->Grid();

    typeText(grid, QStringLiteral("ab")); // both within one tick
    EXPECT_EQ(form->IncSearchTimer()->interval(), 200);
    EXPECT_TRUE(form->IncSearchTimer()->isActive());
    form->tmIncSearchTimer();
    EXPECT_EQ(listCode(), QStringLiteral("AB10")) << "not ab20, the first with that case";
    EXPECT_EQ(grid->currentIndex().column(),
              grid->dataSetModel()->columnOf(&form->List()->fieldByName(QStringLiteral("Code"))));

    typeText(grid, QStringLiteral("c"));
    form->tmIncSearchTimer();
    EXPECT_EQ(listCode(), QStringLiteral("ABC"));

    // Ten ticks without a key forget the text; what is typed then starts anew.
    for (int tick = 0; tick < 11; ++tick)
        form->tmIncSearchTimer();
    EXPECT_EQ(form->IncSearchText(), QString());
    EXPECT_FALSE(form->IncSearchTimer()->isActive());
    typeText(grid, QStringLiteral("z"));
    form->tmIncSearchTimer();
    EXPECT_EQ(listCode(), QStringLiteral("ZZ"));

    // No match (here a text in a column of numbers) forgets the text at once.
    ASSERT_TRUE(grid->sortOn({GridSortField{QStringLiteral("Id_Compte"), true}}));
    typeText(grid, QStringLiteral("x"));
    form->tmIncSearchTimer();
    EXPECT_EQ(form->IncSearchText(), QString());
    EXPECT_EQ(listCode(), QStringLiteral("ZZ"));

    // An arrow key forgets it too.
    typeText(grid, QStringLiteral("4"));
    pressKey(grid, Qt::Key_Down);
    EXPECT_EQ(form->IncSearchText(), QString());
}

TEST_F(HelpListTest, AListWithoutSortColumnsIgnoresTyping)
{
    TZEPHHelpList_Frm *form = open();
    ASSERT_NE(form, nullptr);
    typeText(form->Grid(), QStringLiteral("zz"));
    EXPECT_EQ(form->IncSearchText(), QString());
    EXPECT_FALSE(form->IncSearchTimer()->isActive());
    EXPECT_EQ(listCode(), QStringLiteral("2154"));
}

// The list opens on the card's record (its code holds an apostrophe, taken as
// it is), and a card that lacks the chosen record finds it once its handler
// refreshed it.
TEST_F(HelpListTest, AFailedSynchronisationSucceedsAfterRefreshAndRetry)
{
    // Without a result field, the list opens on the target's record.
    list->SetResultDataFieldName(QString());
    ASSERT_TRUE(target.locate(QStringLiteral("Code"), QStringLiteral("L'outil")));
    list->SetTargetDataSource(&target);
    TZEPHHelpList_Frm *form = open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(listCode(), QStringLiteral("L'outil"));
    list->SetResultDataFieldName(QStringLiteral("Code"));
    EXPECT_TRUE(form->aSynchro->isVisible());
    EXPECT_TRUE(form->aAchieve->isEnabled());

    QList<int> attempts;
    bool addRow = true;
    list->OnTargetSynchroFail = [&](QObject *sender, int attempt, QString &message, bool &displayDone, bool &retry) {
        EXPECT_EQ(sender, form);
        EXPECT_EQ(message, TargetNotFound);
        attempts << attempt;
        if (attempt == 0) {
            if (addRow) {
                targetSource.addRow({QStringLiteral("ABC"), QStringLiteral("Autres immobilisations")});
                target.refresh();
            }
            displayDone = true;
            retry = true;
        }
    };
    ASSERT_TRUE(form->List()->locate(QStringLiteral("Code"), QStringLiteral("ABC")));
    form->SynchronizeToTarget();
    EXPECT_EQ(attempts, QList<int>{0});
    EXPECT_EQ(code(target), QStringLiteral("ABC"));
    EXPECT_EQ(list->ResultData().toString(), QStringLiteral("ABC"));
    EXPECT_TRUE(boxes.shown().isEmpty());

    // A handler that gives up at the second attempt leaves the message to the list.
    attempts.clear();
    addRow = false;
    ASSERT_TRUE(form->List()->locate(QStringLiteral("Code"), QStringLiteral("ZZ")));
    form->SynchronizeToTarget();
    EXPECT_EQ(attempts, (QList<int>{0, 1}));
    EXPECT_EQ(code(target), QStringLiteral("ABC"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, TargetNotFound);
    EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("Liste des comptes"));
}

// With "Synchroniser" checked (kept with the placement), every move of the
// list moves the card, except while the search dialog is open; a second
// Execute brings the open list back to the card.
TEST_F(HelpListTest, SynchroniserKeepsTheCardInStep)
{
    list->SetResultDataFieldName(QString());
    list->SetTargetDataSource(&target);
    TZEPHHelpList_Frm *form = open();
    ASSERT_NE(form, nullptr);
    form->aSynchro->setChecked(true);
    ASSERT_TRUE(form->List()->locate(QStringLiteral("Code"), QStringLiteral("AB10")));
    EXPECT_EQ(code(target), QStringLiteral("AB10"));
    form->List()->last();
    EXPECT_EQ(code(target), QStringLiteral("AB10")) << "ZZ is not on the card";
    EXPECT_EQ(boxes.texts(), QStringList{TargetNotFound});

    form->aSearch->trigger();
    ASSERT_NE(form->SearchForm(), nullptr);
    ASSERT_TRUE(form->List()->locate(QStringLiteral("Code"), QStringLiteral("2154")));
    EXPECT_EQ(code(target), QStringLiteral("AB10"));
    form->SearchForm()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ASSERT_TRUE(target.locate(QStringLiteral("Code"), QStringLiteral("L'outil")));
    EXPECT_TRUE(list->Execute());
    EXPECT_EQ(list->HelpListForm(), form);
    EXPECT_EQ(listCode(), QStringLiteral("L'outil"));

    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(list->HelpListForm(), nullptr);
    EXPECT_TRUE(store.readBool(QStringLiteral("HelpListComptes\\Props\\aSynchro.Checked"), false));
    form = open();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->aSynchro->isChecked());
}

TEST_F(HelpListTest, ADoubleClickOnTheTitleRowDoesNothingOnARowItPicks)
{
    ASSERT_TRUE(target.locate(QStringLiteral("Code"), QStringLiteral("2154")));
    list->SetTargetDataSource(&target);
    TZEPHHelpList_Frm *form = open();
    ASSERT_NE(form, nullptr);
    rz::DBGrid *grid = form->Grid();
    ASSERT_TRUE(form->List()->locate(QStringLiteral("Code"), QStringLiteral("AB10")));
    QPointer<TZEPHHelpList_Frm> alive(form);

    QHeaderView *header = grid->horizontalHeader();
    doubleClick(header->viewport(), QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(alive.isNull());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(code(target), QStringLiteral("2154"));
    EXPECT_FALSE(list->ResultData().isValid());

    const QModelIndex row = grid->model()->index(form->List()->recNo() - 1, 1);
    doubleClick(grid->viewport(), grid->visualRect(row).center());
    EXPECT_EQ(code(target), QStringLiteral("AB10"));
    EXPECT_EQ(list->ResultData().toString(), QStringLiteral("AB10"));
    EXPECT_EQ(form->ModalResult(), TZEPHHelpList_Frm::mrOk);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()) << "closing frees the window";
    EXPECT_EQ(list->HelpListForm(), nullptr);
}

TEST_F(HelpListTest, AModalListClosedWithAnnulerReturnsFalse)
{
    list->SetModalShowing(true);
    list->SetTargetDataSource(&target);
    QString captions;
    QTimer::singleShot(0, [&] {
        TZEPHHelpList_Frm *form = list->HelpListForm();
        ASSERT_NE(form, nullptr);
        captions = form->AchieveButton()->text() + u'|' + form->CloseButton()->text();
        EXPECT_TRUE(form->isModal());
        form->CloseButton()->click();
    });
    EXPECT_FALSE(list->Execute());
    EXPECT_EQ(captions, QStringLiteral("OK|Annuler"));
    EXPECT_EQ(code(target), QStringLiteral("2154"));
}

// A value picker has no target: "OK" is enabled all the same and the chosen
// row comes back through ResultData, which also chose the row shown first.
TEST_F(HelpListTest, AModalPickerWithoutTargetHandsTheChosenValueBack)
{
    list->SetModalShowing(true);
    list->SetResultData(QStringLiteral("L'ou"));
    QString first;
    QTimer::singleShot(0, [&] {
        TZEPHHelpList_Frm *form = list->HelpListForm();
        ASSERT_NE(form, nullptr);
        first = listCode();
        EXPECT_FALSE(form->aSynchro->isVisible());
        EXPECT_TRUE(form->AchieveButton()->isEnabled());
        EXPECT_TRUE(form->List()->locate(QStringLiteral("Code"), QStringLiteral("ZZ")));
        form->AchieveButton()->click();
    });
    EXPECT_TRUE(list->Execute());
    EXPECT_EQ(first, QStringLiteral("L'outil"));
    EXPECT_EQ(list->ResultData().toString(), QStringLiteral("ZZ"));
}

TEST_F(HelpListTest, TheSearchDialogFindsAValueThenTheNextOne)
{
    TZEPHHelpList_Frm *form = open();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(sortOnCode());
    EXPECT_EQ(form->Grid()->titleCaption(1), QStringLiteral("1:Code"));
    form->aSearch->trigger();
    TZEPHHelpList_Search *search = form->SearchForm();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->windowTitle(), QStringLiteral("Chercher dans Liste des comptes"));
    QStringList columns;
    for (int i = 0; i < search->Columns()->count(); ++i)
        columns << search->Columns()->itemText(i);
    EXPECT_EQ(columns, (QStringList{QStringLiteral("<Toutes les colonnes>"), QStringLiteral("Id_Compte"),
                                    QStringLiteral("Code"), QStringLiteral("Intitulé")}));
    EXPECT_FALSE(search->aSearch->isEnabled());

    search->Columns()->setCurrentIndex(3);
    search->Value()->setText(QStringLiteral("MENT"));
    EXPECT_EQ(search->SearchButton()->text(), QStringLiteral("Rechercher"));
    search->SearchButton()->click();
    EXPECT_EQ(listCode(), QStringLiteral("AB10")); // Agencements, first in the order of the codes
    EXPECT_EQ(search->SearchButton()->text(), QStringLiteral("Suivant"));
    EXPECT_TRUE(search->CloseButton()->isDefault());
    search->SearchButton()->click();
    EXPECT_EQ(listCode(), QStringLiteral("ab20")); // Aménagements
    search->SearchButton()->click();
    EXPECT_EQ(listCode(), QStringLiteral("ab20")) << "no further match: the list stays";
    EXPECT_FALSE(search->SearchUnderWay());
    EXPECT_EQ(search->SearchButton()->text(), QStringLiteral("Rechercher"));

    QPointer<TZEPHHelpList_Search> alive(search);
    search->CloseButton()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()) << "closing frees the dialog";
}

TEST_F(HelpListTest, ANewSqlTextReloadsAnOpenList)
{
    TZEPHHelpList_Frm *form = open();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->Grid()->sortOn({GridSortField{QStringLiteral("Id_Compte"), false}}));
    list->SetCommandText(QStringLiteral("SELECT Code, Intitulé FROM IM_Comptes WHERE Id_Compte > 3 ORDER BY Code"));
    EXPECT_EQ(form->List()->fieldCount(), 2);
    EXPECT_EQ(form->List()->recordCount(), 3);
    EXPECT_TRUE(form->Grid()->sortedFields().isEmpty()) << "its column is gone";
    EXPECT_EQ(form->Grid()->titleCaption(0), QStringLiteral("Code"));
}

// Errors of the list's SQL reach the caller of Execute; no window is left.
TEST_F(HelpListTest, AnSqlErrorPropagatesFromExecute)
{
    list->SetCommandText(QStringLiteral("SELECT Code FROM IM_Absente"));
    EXPECT_THROW(list->Execute(), rz::Exception);
    EXPECT_EQ(list->HelpListForm(), nullptr);
}

} // namespace
