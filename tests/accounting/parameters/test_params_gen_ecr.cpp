// The entry parameters on a folder: the six datasets saved in one
// transaction, the journal and account checks, and the window driven as a
// user does (the buttons that follow the pending state, the grid's commands,
// closing after a failed save, the refresh of the grid).
#include "accounting/parameters/CoefficientGrid.h"
#include "accounting/parameters/CoefficientGridModel.h"
#include "accounting/parameters/ParamsGenEcrDM.h"
#include "accounting/parameters/ParamsGenEcrFrm.h"
#include "framework/forms/KVAppOptions.h"
#include "platform/databind/DBLineEdits.h"
#include "tests/accounting/RecordsTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ThrowsWithMessage.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

namespace rz::test {
namespace {

// Appended to the journal and account warnings. It starts with a newline, so the account warning's
// trailing space ends up just before that newline.
const QString FillLater =
    QStringLiteral("\nVous devrez revenir les renseigner ultérieurement afin de pouvoir générer les "
                   "écritures!");

class ParamsGenEcr : public RecordsTest
{
protected:
    // Stops if the base setup failed fatally, so no query runs on a folder that is not ready.
    void SetUp() override
    {
        RecordsTest::SetUp();
        if (HasFatalFailure())
            return;
        // Every account filled: a save warns of nothing it was not asked to.
        Query::run(other(), QStringLiteral("UPDATE IM_ParamsComptes SET RepDotExcept = '7871'"));
    }

    // The grid is loaded only after the datasets are open, since it reads its cells from the
    // coefficient rows.
    std::unique_ptr<TParamsGenEcr_DM> open()
    {
        auto module = std::make_unique<TParamsGenEcr_DM>(globals());
        module->OpenDataSets();
        module->Coefficients().LoadGridCoeffs();
        return module;
    }
    // Puts the dataset in edit mode before setting the field. The change then stays pending until
    // ApplyUpdates.
    static void set(DataSet &ds, const char *field, const QVariant &value)
    {
        ds.edit();
        ds.fieldByName(QString::fromUtf8(field)).setValue(value);
    }
    // Reads through other(), the connection the tests also use to change the folder behind the
    // module. It therefore sees what the folder holds, not what the module has pending.
    QVariant stored(const QString &sql) { return Query::scalar(other(), sql); }
    QVariant stored(const char *sql) { return stored(QString::fromUtf8(sql)); }
    // Counts the stored coefficient rows, used to measure what a save added or removed.
    int coefficientRows() { return countRows(QStringLiteral("SELECT COUNT(*) FROM IM_Coefficients")); }
};

TEST_F(ParamsGenEcr, OneOkSavesTheThreePagesInOneTransactionThenTellsTheWindows)
{
    auto module = open();
    set(module->cldsJournaux(), "Id_JournDotInterm", 3);
    set(module->cldsComptes(102), "DotExcept", QStringLiteral("6872"));
    CoefficientGrid &grid = module->Coefficients();
    grid.setCellText(0, 0, QStringLiteral("0,50")); // since the origin, below 3 years
    // SaveGridCoeffs moves the typed cell into the coefficient rows. Only then is the module in
    // edit mode and the value part of the save.
    grid.SaveGridCoeffs();
    ASSERT_TRUE(module->IsInEditMode());

    // One ApplyUpdates writes the journals, the accounts of nature 102 and the coefficient
    // together.
    EXPECT_TRUE(module->ApplyUpdates());
    EXPECT_FALSE(module->IsInEditMode());
    EXPECT_EQ(stored("SELECT Id_JournDotInterm FROM IM_ParamsJournaux").toInt(), 3);
    EXPECT_EQ(stored("SELECT DotExcept FROM IM_ParamsComptes WHERE Id_Nature = 102").toString(),
              QStringLiteral("6872"));
    EXPECT_EQ(
        stored("SELECT Coefficient FROM IM_Coefficients WHERE DateDébut IS NULL AND Durée = 36").value<Currency>(),
        Currency::parse(QStringLiteral("0.5")));
    // After the save two lookup notifications go out, 12 then 11, and the first is sent outside
    // the transaction. No message box appears.
    ASSERT_EQ(lookups.size(), 2);
    EXPECT_EQ(lookups[0].code, 12);
    EXPECT_EQ(lookups[1].code, 11);
    EXPECT_FALSE(lookups[0].inTransaction);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(ParamsGenEcr, MissingJournalsAndAccountsAreWarnedAboutAndSaved)
{
    struct Case
    {
        const char *name;
        const char *table;
        const char *field;
        QString warning; // empty: none
    };
    const Case cases[] = {
        {"journal d'acquisition", "journaux", "Id_JournAcquisition",
         QStringLiteral("Certains journaux ne sont pas renseignés!") + FillLater},
        {"journal des dotations intermédiaires", "journaux", "Id_JournDotInterm", {}},
        {"compte vide", "comptes", "VCEAC", QStringLiteral("Certains comptes ne sont pas renseignés! ") + FillLater},
    };
    // Each case clears one field, saves and checks that the folder now stores NULL. An empty
    // acquisition journal or account adds a warning, while an empty Id_JournDotInterm warns of
    // nothing.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the boxes shown during this case are compared, so warnings from earlier cases are
        // skipped.
        const qsizetype shown = boxes.shown().size();
        auto module = open();
        DataSet &ds = QByteArray(c.table) == "journaux" ? module->cldsJournaux() : module->cldsComptes(101);
        set(ds, c.field, QVariant());
        EXPECT_TRUE(module->ApplyUpdates());
        EXPECT_FALSE(module->IsInEditMode());
        EXPECT_TRUE(
            stored(QStringLiteral("SELECT %1 FROM %2")
                       .arg(QString::fromUtf8(c.field), QByteArray(c.table) == "journaux"
                                                            ? QStringLiteral("IM_ParamsJournaux")
                                                            : QStringLiteral("IM_ParamsComptes WHERE Id_Nature = 101")))
                .isNull());
        EXPECT_EQ(boxes.texts().mid(shown), c.warning.isEmpty() ? QStringList() : QStringList{c.warning});
        // The cleared fields are filled again so the next case starts with no other field empty.
        Query::run(other(),
                   QStringLiteral("UPDATE IM_ParamsJournaux SET Id_JournAcquisition = 1, Id_JournDotInterm = 2"));
        Query::run(other(), QStringLiteral("UPDATE IM_ParamsComptes SET VCEAC = '675'"));
    }
}

TEST_F(ParamsGenEcr, ARefusedConfirmationSavesNothingAndKeepsEverythingPending)
{
    // With record confirmation on and every box answered No, a save asks before writing.
    TKVApplicationOptions options;
    options.SetConfirmUpdateRecord(true);
    boxes.answer(MessageButton::No);
    auto module = open();
    set(module->cldsComptes(103), "VCEAC", QStringLiteral("6756"));
    set(module->cldsComptes(103), "VCEAC", QStringLiteral("6757"));
    // ApplyUpdates still returns true after the No, but one question is asked, the module stays in
    // edit mode and the folder keeps 6756.
    EXPECT_TRUE(module->ApplyUpdates());
    EXPECT_EQ(boxes.texts(),
              QStringList{QStringLiteral("Confirmez-vous la modification de l'enregistrement courant?")});
    EXPECT_TRUE(module->IsInEditMode());
    EXPECT_EQ(stored("SELECT VCEAC FROM IM_ParamsComptes WHERE Id_Nature = 103").toString(), QStringLiteral("6756"));
}

TEST_F(ParamsGenEcr, ACoefficientTheFolderRefusesUndoesTheJournalsAndKeepsEverythingPending)
{
    auto module = open();
    set(module->cldsJournaux(), "Id_JournCession", 3);
    set(module->cldsCoeffs(), "Coefficient", QVariant::fromValue(Currency::parse(QStringLiteral("12.5"))));
    // The coefficient row is posted so its value is a pending change before the save.
    module->cldsCoeffs().post();

    // The folder refuses 12.5. ApplyUpdates returns false after one message, and the journal
    // change written alongside is not kept. Both datasets still hold one pending change, and no
    // lookup is sent.
    EXPECT_FALSE(module->ApplyUpdates());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Impossible de modifier les coefficients dégressifs."));
    EXPECT_EQ(stored("SELECT Id_JournCession FROM IM_ParamsJournaux").toInt(), 2);
    EXPECT_EQ(module->cldsJournaux().changeCount(), 1);
    EXPECT_EQ(module->cldsCoeffs().changeCount(), 1);
    EXPECT_TRUE(lookups.isEmpty());

    // Corrected, the same changes go through.
    set(module->cldsCoeffs(), "Coefficient", QVariant::fromValue(Currency::parse(QStringLiteral("1.5"))));
    // With the coefficient at 1.5 the same pending journal change is saved.
    EXPECT_TRUE(module->ApplyUpdates());
    EXPECT_EQ(stored("SELECT Id_JournCession FROM IM_ParamsJournaux").toInt(), 3);
}

TEST_F(ParamsGenEcr, AddingAKnownDateChangesNothingAndDeletingADateDeletesAllItsRows)
{
    auto module = open();
    const int before = coefficientRows();
    // A null date, a stored date, duration 0 and a stored duration all return false and leave
    // nothing pending.
    EXPECT_FALSE(module->AddDate(DateTime()));
    EXPECT_FALSE(module->AddDate(DateTime::encodeDate(2008, 12, 4)));
    EXPECT_FALSE(module->AddDuration(0));
    EXPECT_FALSE(module->AddDuration(60));
    EXPECT_FALSE(module->IsInEditMode());

    module->DeleteDate(DateTime::encodeDate(2008, 12, 4));
    EXPECT_TRUE(module->ApplyUpdates());
    // The fixture folder holds four rows for 2008-12-04, and all of them go, so none of that date
    // remains.
    EXPECT_EQ(coefficientRows(), before - 4);
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM IM_Coefficients WHERE DateDébut = ?"),
                        {QVariant::fromValue(DateTime::encodeDate(2008, 12, 4))}),
              0);
}

TEST_F(ParamsGenEcr, AnEmptyTableSavesItsOneCellAsARowWithBothNull)
{
    Query::run(other(), QStringLiteral("DELETE FROM IM_Coefficients"));
    auto module = open();
    CoefficientGrid &grid = module->Coefficients();
    // An emptied table still gives the single origin by beyond cell. Saving it writes the only
    // row, with both axes NULL and a zero coefficient.
    ASSERT_EQ(grid.rowCount() * grid.columnCount(), 1);
    EXPECT_EQ(grid.cellText(0, 0), QStringLiteral("0,00"));
    grid.SaveGridCoeffs();
    EXPECT_TRUE(module->ApplyUpdates());
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM IM_Coefficients WHERE DateDébut IS NULL AND Durée IS NULL "
                                       "AND Coefficient = 0")),
              1);
    EXPECT_EQ(coefficientRows(), 1);
}

class IntegratedParamsGenEcr : public ParamsGenEcr
{
protected:
    // Runs the same fixture with the integrated case on, where the accounting's journals are
    // listed and the saved accounts are checked against the accounting.
    bool integrated() const override { return true; }
};

TEST_F(IntegratedParamsGenEcr, AccountsTheAccountingLacksRefuseTheSaveAndWriteNothing)
{
    // The accounting has 44562 only; two accounts it lacks and an empty one.
    Query::run(other(), QStringLiteral("DELETE FROM IM_ParamsComptes"));
    Query::run(other(),
               QStringLiteral("INSERT INTO IM_ParamsComptes (Id_ParamComptes, Id_Nature, TVADeductible, DotDérog, "
                              "DotExcept) VALUES (1, 101, '44562', '6871', '6811')"));
    auto module = open();
    set(module->cldsComptes(102), "TVADeductible", QStringLiteral("44562")); // a new row of nature 102
    set(module->cldsComptes(101), "ReprDotDérog", QStringLiteral("6871"));
    // Each missing account is listed once: 6811 from DotExcept and 6871 from both DotDérog and
    // ReprDotDérog. The save throws without writing. The new nature 102 row is absent, the module
    // stays in edit mode and no box appears.
    EXPECT_TRUE(throwsWithMessage<EParamsGenEcr_DM>(
        [&] { module->ApplyUpdates(); },
        QStringLiteral("Certains comptes ne sont pas renseignés! Les comptes 6811,6871 n'existent pas")));
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM IM_ParamsComptes")), 1);
    EXPECT_TRUE(module->IsInEditMode());
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(IntegratedParamsGenEcr, AFolderWithoutItsJournalsRowGetsOneWhenAJournalIsChosen)
{
    Query::run(other(), QStringLiteral("DELETE FROM IM_ParamsJournaux"));
    QStringList accounts;
    // Every account is set to 44562, which the accounting has, so the account check passes.
    for (const QString &field : TParamsGenEcr_DM::AccountFields)
        accounts << field + QStringLiteral(" = '44562'");
    Query::run(other(), QStringLiteral("UPDATE IM_ParamsComptes SET ") + accounts.join(QStringLiteral(", ")));
    auto module = open();
    EXPECT_EQ(module->cldsListJournaux().recordCount(), 3);
    DataSet &journals = module->cldsJournaux();
    // With no journals row in the folder, edit starts an insert.
    journals.edit();
    EXPECT_EQ(journals.state(), DataSetState::Insert);
    for (const QString &field : TParamsGenEcr_DM::CheckedJournalFields)
        journals.fieldByName(field).setAsInteger(12);
    EXPECT_TRUE(module->ApplyUpdates());
    EXPECT_TRUE(boxes.shown().isEmpty());
    // The inserted row gets a positive key, and Id_JournDotInterm stays NULL, so it is not among
    // CheckedJournalFields.
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM IM_ParamsJournaux WHERE Id_JournCession = 12 AND "
                                       "Id_JournDotInterm IS NULL AND Id_ParamJournaux > 0")),
              1);
}

TEST_F(IntegratedParamsGenEcr, TheWindowListsTheAccountingsJournalsAndOffersItsAccounts)
{
    TParamsGenEcr_Frm form(globals());
    auto *acquisitions = form.findChild<QComboBox *>(QStringLiteral("cbJournAcquisition"));
    ASSERT_TRUE(acquisitions);
    // Journals are shown as their title, a dash and their code.
    EXPECT_EQ(acquisitions->currentText(), QStringLiteral("Achats - ACH"));
    QAction *accounts = form.findChild<QAction *>(QStringLiteral("aListeComptes"));
    ASSERT_TRUE(accounts);
    EXPECT_TRUE(accounts->isVisible());
    EXPECT_TRUE(accounts->isEnabled());
}

// ---- the window -------------------------------------------------------------

class ParamsGenEcrWindow : public ParamsGenEcr
{
protected:
    // The window keeps its placement in a settings file under a temporary folder. It is shown and
    // made active so focus and typed keys reach its widgets.
    void SetUp() override
    {
        ParamsGenEcr::SetUp();
        if (HasFatalFailure())
            return;
        form = new TParamsGenEcr_Frm(globals());
        form->SetPlacementStorage(&placements);
        form->show();
        QApplication::setActiveWindow(form);
    }
    // form is a QPointer, so it is null if the window deleted itself, and deleting a null pointer
    // does nothing.
    void TearDown() override
    {
        delete form.data();
        ParamsGenEcr::TearDown();
    }
    template <typename T> T *child(const char *name) { return form->findChild<T *>(QString::fromUtf8(name)); }
    QAction *command(const char *name) { return child<QAction>(name); }
    QTabWidget *pages() { return child<QTabWidget>("pcMain"); }
    CoefficientGridView *grid() { return child<CoefficientGridView>("sgCoeffs"); }
    /// Types into an account of nature 101, the first tab.
    void typeAccount(const char *edit, const QString &text)
    {
        pages()->setCurrentIndex(1);
        auto *account = child<QWidget>("tsNature101")->findChild<DBLineEdit *>(QString::fromUtf8(edit));
        ASSERT_TRUE(account);
        ASSERT_TRUE(account->isVisible());
        account->setFocus();
        // selectAll makes the typed text replace the field's value instead of adding to it.
        account->selectAll();
        QTest::keyClicks(account, text);
    }
    void typeCell(int row, int column, const QString &digits)
    {
        pages()->setCurrentWidget(child<QWidget>("tsCoeffs"));
        const QModelIndex cell = grid()->model()->index(row, column);
        grid()->setCurrentIndex(cell);
        // edit opens the cell's line editor, which the typed digits then fill.
        grid()->edit(cell);
        auto *editor = qobject_cast<QLineEdit *>(grid()->indexWidget(cell));
        ASSERT_TRUE(editor);
        editor->selectAll();
        QTest::keyClicks(editor, digits);
    }

    QTemporaryDir placementDir;
    SettingsStore placements{placementDir.filePath(QStringLiteral("placements.ini"))};
    QPointer<TParamsGenEcr_Frm> form;
};

TEST_F(ParamsGenEcrWindow, TheButtonsFollowWhatIsPendingOnAnyPage)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Paramètres généraux"));
    auto *natures = child<QTabWidget>("pcNatures");
    ASSERT_EQ(natures->count(), 4);
    EXPECT_EQ(natures->tabText(1), QStringLiteral("Immobilisation corporelle"));
    auto *ok = child<QPushButton>("bbOK");
    auto *cancel = child<QPushButton>("bbAnnuler");
    auto *close = child<QPushButton>("bbFermer");
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_TRUE(close->isVisible());
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_FALSE(command("aListeComptes")->isVisible()); // no accounting to list

    typeAccount("edVCEAC", QStringLiteral("6751"));
    // OK is enabled only while something is pending. Cancel then takes Close's place, and refresh
    // is disabled.
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_FALSE(close->isVisible());
    EXPECT_FALSE(command("aRafraichir")->isEnabled());
    // Cancel drops the typed account and brings Close back.
    cancel->click();
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_TRUE(close->isVisible());

    // Typing the digits 175 into cell (1,0) gives 1.75, which the save stores in the fixture row
    // keyed 5.
    typeCell(1, 0, QStringLiteral("175"));
    EXPECT_TRUE(ok->isEnabled());
    ok->click();
    EXPECT_EQ(stored("SELECT Coefficient FROM IM_Coefficients WHERE Id_Coefficient = 5").value<Currency>(),
              Currency::parse(QStringLiteral("1.75")));
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_TRUE(close->isVisible());
}

TEST_F(ParamsGenEcrWindow, TheJournalsToChooseFromFollowTheJournalsWindow)
{
    auto *acquisitions = child<QComboBox>("cbJournAcquisition");
    const int before = acquisitions->count();
    Query::run(other(), QStringLiteral("INSERT INTO IM_Journaux (Id_Journal, Code, Intitulé) VALUES (4, 'IMM', "
                                       "'Immobilisations')"));
    // The lookup-changed message with 9 makes the window reload its journals, picking up the row
    // inserted behind it.
    sendWindowMessage(form, UM_LOOKUP_CHANGED, 9);
    EXPECT_EQ(acquisitions->count(), before + 1);
    EXPECT_GE(acquisitions->findText(QStringLiteral("Immobilisations - IMM")), 0);
}

TEST_F(ParamsGenEcrWindow, TheGridsCommandsActOnTheirPageAndTheCurrentCell)
{
    // The add-date command is enabled only on the coefficient page.
    EXPECT_FALSE(command("aAddDate")->isEnabled());
    pages()->setCurrentWidget(child<QWidget>("tsCoeffs"));
    EXPECT_TRUE(command("aAddDate")->isEnabled());
    grid()->setCurrentIndex(grid()->model()->index(0, 3));
    EXPECT_FALSE(command("aDeleteDate")->isEnabled());     // "Depuis l'origine"
    EXPECT_FALSE(command("aDeleteDuration")->isEnabled()); // "au delà"
    // Cell (2,1) is the 04/12/2008 row and the '< 5 ans' column, and the context menu names both.
    grid()->setCurrentIndex(grid()->model()->index(2, 1));
    QMenu menu;
    form->FillContextMenu(menu);
    EXPECT_EQ(menu.findChild<QAction *>(QStringLiteral("miDeleteRow"))->text(),
              QStringLiteral("Supprimer la ligne 'Depuis le 04/12/2008'"));
    EXPECT_EQ(menu.findChild<QAction *>(QStringLiteral("miDeleteColumn"))->text(),
              QStringLiteral("Supprimer la colonne '< 5 ans'"));

    // Deleting that column leaves three.
    command("aDeleteDuration")->trigger();
    EXPECT_EQ(grid()->model()->columnCount(), 3);
    // The date dialog is modal, so trigger blocks. The zero-delay timer runs inside the dialog's
    // loop, types the date and confirms.
    QTimer::singleShot(0, [] {
        auto *dialog = QApplication::activeModalWidget();
        ASSERT_TRUE(dialog);
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("edDate")), QStringLiteral("01/01/2024"));
        dialog->findChild<QPushButton *>(QStringLiteral("bbOK"))->click();
    });
    command("aAddDate")->trigger();
    // The new date becomes the fifth row, last in order, and the change enables OK.
    EXPECT_EQ(grid()->model()->rowCount(), 5);
    EXPECT_EQ(grid()->model()->headerData(4, Qt::Vertical).toString(), QStringLiteral("Depuis le 01/01/2024"));
    EXPECT_TRUE(child<QPushButton>("bbOK")->isEnabled());
}

TEST_F(ParamsGenEcrWindow, AFailedSaveAtClosingKeepsTheWindowOpenWithWhatWasTyped)
{
    typeAccount("edDotExcept", QStringLiteral("6872"));
    // Another user deletes the row being changed: the save fails at the folder.
    Query::run(other(), QStringLiteral("DELETE FROM IM_ParamsComptes WHERE Id_Nature = 101"));

    // Closing with a change pending tries to save. The folder no longer has the row, so close
    // returns false and one message names the nature. The window stays open with the typed text,
    // and the module stays in edit mode.
    EXPECT_FALSE(form->close());
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Impossible de modifier les comptes de la nature Immobilisation "
                                                    "incorporelle."));
    EXPECT_EQ(child<QWidget>("tsNature101")->findChild<DBLineEdit *>(QStringLiteral("edDotExcept"))->text(),
              QStringLiteral("6872"));
    EXPECT_TRUE(form->ParamsGenEcr_DM().IsInEditMode());
}

TEST_F(ParamsGenEcrWindow, RefreshingShowsAnotherUsersCoefficientsAndKeepsThemOnTheNextSave)
{
    Query::run(other(), QStringLiteral("UPDATE IM_Coefficients SET Coefficient = 1.3 WHERE Id_Coefficient = 6"));
    pages()->setCurrentWidget(child<QWidget>("tsCoeffs"));
    // F5 on the grid reloads the coefficients, showing the other user's 1.3 in cell (1,1), the row
    // keyed 6.
    QTest::keyClick(grid(), Qt::Key_F5);
    EXPECT_EQ(grid()->model()->index(1, 1).data().toString(), QStringLiteral("1,30"));

    // Only the typed cell, key 7, differs from its row, so the save writes 1.8 there and keeps the
    // refreshed 1.3.
    typeCell(1, 2, QStringLiteral("180"));
    child<QPushButton>("bbOK")->click();
    EXPECT_EQ(stored("SELECT Coefficient FROM IM_Coefficients WHERE Id_Coefficient = 6").value<Currency>(),
              Currency::parse(QStringLiteral("1.3")));
    EXPECT_EQ(stored("SELECT Coefficient FROM IM_Coefficients WHERE Id_Coefficient = 7").value<Currency>(),
              Currency::parse(QStringLiteral("1.8")));
}

} // namespace
} // namespace rz::test
