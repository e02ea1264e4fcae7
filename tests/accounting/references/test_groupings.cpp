// The groupings: three lists in one table, the in-use test of each list,
// the duplicate text, and the window driven as a user does.
#include "accounting/references/RegroupementsDM.h"
#include "accounting/references/RegroupementsFrm.h"
#include "framework/data/ZEPHDbxData.h"
#include "platform/core/RichText.h"
#include "platform/databind/DBGrid.h"
#include "platform/databind/DBLineEdits.h"
#include "platform/databind/DBRichEdit.h"
#include "platform/ui/RichTextDocument.h"
#include "tests/accounting/RecordsTestSupport.h"
#include "tests/support/KeyEvents.h"

#include <QtCore/QPointer>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>

namespace rz::test {
namespace {

// Opens a module on one of the three lists and counts the stored rows of a list by label.
class Groupings : public RecordsTest
{
protected:
    // The caller owns the returned module. OpenDataSet picks the list (Id_Type) the module reads,
    // and type 4 is refused with ERegroupements_DM.
    std::unique_ptr<TRegroupements_DM> open(int idType)
    {
        auto module = std::make_unique<TRegroupements_DM>(globals());
        module->OpenDataSet(idType);
        return module;
    }
    // Type and label are bound as parameters, so labels with accents or quotes need no escaping.
    int rows(int idType, const QString &label)
    {
        return countRows(QStringLiteral("SELECT COUNT(*) FROM IM_Regroupements WHERE Id_Type = ? AND Libellé = ?"),
                         {idType, label});
    }
};

// "Site A" exists as two rows, one in list 1 and one in list 2. Only row 912 of list 2 is used by
// an asset, so only its deletion is refused, with the in-use text. Row 911 in list 1 goes without
// a word.
TEST_F(Groupings, TheSameLabelInTwoGroupingsIsTwoRowsEachWithItsOwnUse)
{
    insertGrouping(other(), 911, 1, QStringLiteral("Site A"));
    insertGrouping(other(), 912, 2, QStringLiteral("Site A"));
    insertGrouping(other(), 913, 2, QStringLiteral("Site B"));
    // Asset 1 uses grouping 912 of type 2. This is the in-use condition that the deletion in list
    // 2 runs into.
    insertAssetUsing(other(), 1, 2, 912);

    auto second = open(2);
    // List 2 shows only its own two rows (912 and 913), not list 1's "Site A".
    EXPECT_EQ(second->cldsMain().recordCount(), 2);
    ASSERT_TRUE(second->cldsMain().locate(QStringLiteral("Libellé"), QStringLiteral("Site A")));
    second->cldsMain().deleteRecord();
    EXPECT_EQ(rows(2, QStringLiteral("Site A")), 1);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Impossible de supprimer le regroupement Site A."));
    // The box gives the action and the row. The error's long description gives the reason.
    EXPECT_EQ(second->DbxErrors().getError(0)->LongDescript(), QStringLiteral("Le regroupement est utilisé"));

    auto first = open(1);
    EXPECT_EQ(first->cldsMain().recordCount(), 1);
    // Row 911 is list 1's only row, so it is current once the module opens, and the deletion is
    // saved at once.
    first->cldsMain().deleteRecord();
    EXPECT_EQ(rows(1, QStringLiteral("Site A")), 0);
    EXPECT_EQ(rows(2, QStringLiteral("Site A")), 1);
    // Still one box: the second deletion succeeded and showed nothing.
    EXPECT_EQ(boxes.shown().size(), 1);
    ASSERT_EQ(lookups.size(), 1);
    // Only the successful deletion broadcasts a lookup, with code 16. The refused one sends none.
    EXPECT_EQ(lookups[0].code, 16);
}

// A duplicate label is refused when the row is posted. The text is prefixed with the list's
// caption: "Regroupement 2:" by default, then the folder's label after SetRgLabels.
TEST_F(Groupings, ADuplicateLabelIsRefusedWithTheGroupingsCaption)
{
    insertGrouping(other(), 912, 2, QStringLiteral("Site A"));
    // Opens a new module on list 2 at each call. It returns the refusal's text, or "accepté" if
    // the post went through.
    const auto postDuplicate = [this]() -> QString {
        auto module = open(2);
        DataSet &ds = module->cldsMain();
        ds.append();
        ds.fieldByName(QStringLiteral("Libellé")).setAsString(QStringLiteral("Site A"));
        try {
            ds.post();
        } catch (const DataSetError &e) {
            // The refused row stays in insert, with what was typed, so it can be corrected.
            EXPECT_EQ(ds.state(), DataSetState::Insert);
            return e.message();
        }
        return QStringLiteral("accepté");
    };
    EXPECT_EQ(postDuplicate(), QStringLiteral("Regroupement 2: Libellé dupliqué (Error N° : 9729)"));
    globals().SetRgLabels(2, QStringLiteral("Famille:"));
    EXPECT_EQ(postDuplicate(), QStringLiteral("Famille: Libellé dupliqué (Error N° : 9729)"));
}

// A row appended while list 3 is open is stored with Id_Type 3.
TEST_F(Groupings, ANewLabelBelongsToTheGroupingShown)
{
    auto module = open(3);
    DataSet &ds = module->cldsMain();
    ds.append();
    ds.fieldByName(QStringLiteral("Libellé")).setAsString(QStringLiteral("Famille X"));
    EXPECT_TRUE(module->ApplyUpdates());
    EXPECT_EQ(rows(3, QStringLiteral("Famille X")), 1);
    EXPECT_THROW(module->OpenDataSet(4), ERegroupements_DM);
}

// ---- the window -------------------------------------------------------------

class GroupingWindow : public Groupings
{
protected:
    // Each window test gets a fresh list-2 form. Its placements go to a settings file in a
    // temporary directory. The form is shown and made active so that focus and shortcuts behave as
    // for a user.
    void SetUp() override
    {
        Groupings::SetUp();
        if (HasFatalFailure())
            return;
        form = new TRegroupements_2_Frm(globals());
        form->SetPlacementStorage(&placements);
        form->show();
        QApplication::setActiveWindow(form);
    }
    // form is null if the window was already closed and its deferred deletion ran. Deleting that
    // null pointer does nothing.
    void TearDown() override
    {
        delete form.data();
        Groupings::TearDown();
    }

    DataSet &ds() { return form->Regroupements_DM().cldsMain(); }
    // Focus moves first so that the keys reach the label edit. Empty text only gives it the focus.
    void typeLabel(const QString &text)
    {
        form->LabelEdit()->setFocus();
        QTest::keyClicks(form->LabelEdit(), text);
    }

    // Declared before placements, so the directory exists when the settings path is built from it.
    QTemporaryDir placementDir;
    SettingsStore placements{placementDir.filePath(QStringLiteral("placements.ini"))};
    QPointer<TRegroupements_2_Frm> form;
};

// Nouveau shows OK and Annuler and focuses the label. OK stores the label, visible to another
// user, goes back to browsing and broadcasts one lookup.
TEST_F(GroupingWindow, NewTypeOkAndAnotherUserSeesTheLabel)
{
    // The default caption of the list-2 window.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Regroupement 2"));
    EXPECT_TRUE(form->newButton()->isVisible());
    EXPECT_FALSE(form->okButton()->isVisible());

    form->newButton()->click();
    EXPECT_EQ(ds().state(), DataSetState::Insert);
    EXPECT_FALSE(form->newButton()->isVisible());
    EXPECT_TRUE(form->okButton()->isVisible());
    EXPECT_TRUE(form->cancelButton()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), form->LabelEdit());
    QTest::keyClicks(form->LabelEdit(), QStringLiteral("Atelier"));
    form->okButton()->click();

    EXPECT_EQ(rows(2, QStringLiteral("Atelier")), 1);
    EXPECT_EQ(ds().state(), DataSetState::Browse);
    EXPECT_TRUE(form->newButton()->isVisible());
    EXPECT_FALSE(form->okButton()->isVisible());
    EXPECT_EQ(lookups.size(), 1);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// Each button in each state of the window: an empty table, one label, a new
// row left empty, a new row typed. "" in a script types nothing.
TEST_F(GroupingWindow, EachButtonInEachState)
{
    // New, Ok, Cancel and Delete click the matching button. Type types "Usine" into the label
    // edit.
    enum Step { New, Type, Ok, Cancel, Delete };
    const struct
    {
        const char *name;
        // 0 stores nothing. 1 stores "Site A" as 901. 2 also stores "Site B" as 902.
        int storedLabels; // "Site A" (and "Site B") before the window opens
        QList<Step> steps;
        QStringList stored;     // the labels in the folder afterwards
        int rowsShown;          // in the grid
        const char *labelShown; // the current row's label
    } cases[] = {
        {"empty table: new, OK", 0, {New, Ok}, {}, 0, ""},
        {"empty table: new, Annuler", 0, {New, Cancel}, {}, 0, ""},
        {"empty table: new, typed, OK", 0, {New, Type, Ok}, {QStringLiteral("Usine")}, 1, "Usine"},
        {"empty table: new, typed, Annuler", 0, {New, Type, Cancel}, {}, 0, ""},
        {"one label: new, OK", 1, {New, Ok}, {QStringLiteral("Site A")}, 1, "Site A"},
        {"one label: new, Annuler", 1, {New, Cancel}, {QStringLiteral("Site A")}, 1, "Site A"},
        {"one label: new, typed, OK",
         1,
         {New, Type, Ok},
         {QStringLiteral("Site A"), QStringLiteral("Usine")},
         2,
         "Usine"},
        {"one label: new, typed, Annuler", 1, {New, Type, Cancel}, {QStringLiteral("Site A")}, 1, "Site A"},
        {"one label: Supprimer", 1, {Delete}, {}, 0, ""},
        {"one label: Supprimer, new, OK", 1, {Delete, New, Ok}, {}, 0, ""},
        // The empty row was appended after the last label: that one is deleted.
        {"two labels: new, OK, Supprimer", 2, {New, Ok, Delete}, {QStringLiteral("Site A")}, 1, "Site A"},
    };
    // Each case rebuilds the table and the window from scratch, so no case sees what the previous
    // one left.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Null from the second case on, because the previous window was closed and deleted at the
        // end of its turn.
        delete form.data();
        Query::run(other(), QStringLiteral("DELETE FROM IM_Regroupements WHERE Id_Type = 2"));
        if (c.storedLabels >= 1)
            insertGrouping(other(), 901, 2, QStringLiteral("Site A"));
        if (c.storedLabels >= 2)
            insertGrouping(other(), 902, 2, QStringLiteral("Site B"));
        form = new TRegroupements_2_Frm(globals());
        form->show();
        QApplication::setActiveWindow(form);
        // Supprimer is enabled only when there is a stored label to delete.
        EXPECT_EQ(form->deleteButton()->isEnabled(), c.storedLabels > 0);

        for (const Step step : c.steps) {
            QPushButton *button = nullptr;
            switch (step) {
            case New:
                button = form->newButton();
                break;
            case Type:
                QTest::keyClicks(form->LabelEdit(), QStringLiteral("Usine"));
                // Typing clicks no button, so the button check and the click below are skipped.
                continue;
            case Ok:
                button = form->okButton();
                break;
            case Cancel:
                button = form->cancelButton();
                break;
            case Delete:
                button = form->deleteButton();
                break;
            }
            // A step clicks only a button the user could reach. A failure names that button.
            ASSERT_TRUE(button->isVisible() && button->isEnabled()) << button->text().toStdString();
            button->click();
            // Runs queued work before the next step, so each step sees the window settled.
            QApplication::processEvents();
        }

        QStringList stored;
        // Ordered by label so that the comparison with the expected list does not depend on
        // insertion order.
        Query query(other(), QStringLiteral("SELECT Libellé FROM IM_Regroupements WHERE Id_Type = 2 ORDER BY Libellé"));
        query.exec();
        while (query.next())
            stored << query.value(0).toString();
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(ds().state(), DataSetState::Browse);
        EXPECT_EQ(form->grid()->model()->rowCount(), c.rowsShown);
        // The grid's current row follows the dataset: the model row is zero-based, while recNo
        // starts at 1.
        EXPECT_EQ(form->grid()->currentIndex().row(), ds().recNo() - 1);
        EXPECT_EQ(form->LabelEdit()->text(), QString::fromUtf8(c.labelShown));
        EXPECT_TRUE(form->newButton()->isVisible() && form->newButton()->isEnabled());
        EXPECT_TRUE(form->deleteButton()->isVisible());
        // Supprimer is enabled exactly when the grid shows at least one row.
        EXPECT_EQ(form->deleteButton()->isEnabled(), c.rowsShown > 0);
        EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join(u'|').toStdString();
        // The close must succeed with nothing left pending. The deferred deletion then destroys
        // the form, so form is null for the next case.
        EXPECT_TRUE(form->close());
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// In the label edit, Ctrl+A starts a new row instead of selecting all the text, and Ctrl+E acts as
// OK.
TEST_F(GroupingWindow, TheShortcutsWorkFromTheEdits)
{
    typeLabel(QString());
    QTest::keyClick(form->LabelEdit(), Qt::Key_A, Qt::ControlModifier); // Ajouter, not "select all"
    EXPECT_EQ(ds().state(), DataSetState::Insert);
    QTest::keyClicks(form->LabelEdit(), QStringLiteral("Chai"));
    QTest::keyClick(form->LabelEdit(), Qt::Key_E, Qt::ControlModifier); // OK
    EXPECT_EQ(rows(2, QStringLiteral("Chai")), 1);
    EXPECT_EQ(ds().state(), DataSetState::Browse);
}

// The window takes its caption from the folder preferences again when UM_OPTIONS_CHANGED reaches
// it.
TEST_F(GroupingWindow, TheCaptionFollowsTheFolderPreferences)
{
    globals().SetRgForms(2, QStringLiteral("Sites"));
    sendWindowMessage(form, UM_OPTIONS_CHANGED);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Sites"));
}

// Closing with a new row pending tries to save it. The other user has taken "Usine" in the
// meantime, so the save is refused. The window stays open with the text still in edit. After the
// text is corrected to "Usine 2", the close saves the row and the form is destroyed.
TEST_F(GroupingWindow, AFailedSaveKeepsTheWindowOpenWithWhatWasTyped)
{
    form->newButton()->click();
    QTest::keyClicks(form->LabelEdit(), QStringLiteral("Usine"));
    // Inserted after the typing and before the close, so the refusal comes from the server at save
    // time.
    insertGrouping(other(), 920, 2, QStringLiteral("Usine"));

    // The failed save stops the close: close() returns false and the form is not scheduled for
    // deletion.
    EXPECT_FALSE(form->close());
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Impossible d'insérer le regroupement Usine."));
    EXPECT_EQ(form->LabelEdit()->text(), QStringLiteral("Usine"));
    EXPECT_TRUE(form->okButton()->isVisible());

    QTest::keyClicks(form->LabelEdit(), QStringLiteral(" 2"));
    EXPECT_TRUE(form->close());
    // Runs the deferred deletion, which nulls the QPointer.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(rows(2, QStringLiteral("Usine 2")), 1);
}

// The note is stored as rich text. The text reads back as typed, and only the part typed after
// Ctrl+B is bold.
TEST_F(GroupingWindow, TheNoteIsKeptAsRichText)
{
    form->newButton()->click();
    QTest::keyClicks(form->LabelEdit(), QStringLiteral("Atelier"));
    DBRichEdit *note = form->NoteEdit();
    note->setFocus();
    typeText(note, QStringLiteral("Près du ")); // QTest types ASCII only
    // Turns bold on for the characters typed after it.
    QTest::keyClick(note, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClicks(note, QStringLiteral("quai"));
    form->okButton()->click();

    const QString stored = Query::scalar(other(), QStringLiteral("SELECT Note FROM IM_Regroupements WHERE Libellé = ?"),
                                         {QStringLiteral("Atelier")})
                               .toString();
    ASSERT_TRUE(isRichText(stored)) << stored.toStdString();
    QTextDocument read;
    readRichText(stored, read);
    EXPECT_EQ(read.toPlainText(), QStringLiteral("Près du quai"));
    const QTextBlock block = read.begin();
    // Collects the fragments of the first block, each with whether its weight is at least bold.
    QList<QPair<QString, bool>> runs;
    for (auto it = block.begin(); !it.atEnd(); ++it)
        runs << qMakePair(it.fragment().text(), it.fragment().charFormat().fontWeight() >= QFont::Bold);
    const QList<QPair<QString, bool>> expected{{QStringLiteral("Près du "), false}, {QStringLiteral("quai"), true}};
    EXPECT_EQ(runs, expected);
}

// The column widths are saved with the window placement, as "Libellé,217" under
// Regroupements_2_Frm\Colonnes, and a new window of that kind restores them.
TEST_F(GroupingWindow, TheGridsColumnsAreKeptWithThePlacement)
{
    // With the last section stretching, the view would size the only column itself. Stretching is
    // turned off so that the 217 set here is the width saved.
    form->grid()->horizontalHeader()->setStretchLastSection(false);
    form->grid()->horizontalHeader()->resizeSection(0, 217);
    EXPECT_TRUE(form->close());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(placements.readStringList(QStringLiteral("Regroupements_2_Frm\\Colonnes")),
              QStringList{QStringLiteral("Libellé,217")});

    form = new TRegroupements_2_Frm(globals());
    form->SetPlacementStorage(&placements);
    // Also turned off before the window shows, so the restored width is not stretched away.
    form->grid()->horizontalHeader()->setStretchLastSection(false);
    form->show();
    EXPECT_EQ(form->grid()->horizontalHeader()->sectionSize(0), 217);
}

} // namespace
} // namespace rz::test
