// The pieces every record card shares: the code box, previous and next in two
// orders, the validation tool window and the docks' share of the minimum
// size, a record shown on request whose failure reaches the requester, and
// the interim-date dialog.
#include "framework/ZEPHException.h"
#include "framework/forms/KVAppOptions.h"
#include "framework/forms/RecodingRizaFrm.h"
#include "framework/forms/RecordCard.h"
#include "framework/forms/RizaAddDotIntFrm.h"
#include "framework/forms/ValidationToolWindow.h"
#include "framework/forms/ZEPHFormsUtils.h"
#include "platform/core/MessageBox.h"
#include "platform/databind/DBLineEdits.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/DeskArea.h"
#include "platform/ui/FormRegistry.h"
#include "tests/support/KeyEvents.h"
#include "tests/support/ThrowsWithMessage.h"
#include "tests/support/data/DataSetTestSupport.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

using namespace rz;
using namespace rz::test;

namespace {

// ---------------------------------------------------------------- the code box's decision

TEST(CodeBoxExit, Table)
{
    const struct
    {
        bool newRecord;
        bool toValidation;
        const char *text;
        const char *code;
        CodeBoxExit expected;
    } cases[] = {
        {true, false, "NEUF", "", CodeBoxExit::Rename},
        {true, true, "NEUF", "", CodeBoxExit::Rename}, // "OK" takes the typed code along
        {false, false, "A1", "A1", CodeBoxExit::Stay},
        {false, true, "B2", "A1", CodeBoxExit::Stay},
        {false, false, "a1", "A1", CodeBoxExit::Search}, // found again by the search, case ignored
        {false, false, "B2", "A1", CodeBoxExit::Search},
        {false, false, "", "A1", CodeBoxExit::Search},
    };
    for (const auto &c : cases)
        EXPECT_EQ(codeBoxExit(c.newRecord, c.toValidation, QString::fromUtf8(c.text), QString::fromUtf8(c.code)),
                  c.expected)
            << c.text << " / " << c.code;
}

// ---------------------------------------------------------------- a card over a list of records

// A card whose records are the rows of one dataset, which is also its
// navigation list: the smallest card the pieces can serve.
class TFiche_Frm : public RecordCard
{
    Q_OBJECT
public:
    explicit TFiche_Frm(DataSet &records) : m_records(records)
    {
        auto *content = new QWidget;
        auto *box = new QVBoxLayout(content);
        codeBox = new QLineEdit(content);
        codeBox->setObjectName(QStringLiteral("edCodeExit"));
        label = new QLineEdit(content);
        other = new QLineEdit(content);
        priorArrow = new QToolButton(content);
        nextArrow = new QToolButton(content);
        for (QWidget *w :
             {static_cast<QWidget *>(codeBox), static_cast<QWidget *>(label), static_cast<QWidget *>(other),
              static_cast<QWidget *>(priorArrow), static_cast<QWidget *>(nextArrow)})
            box->addWidget(w);
        SetCardContent(content);
        prior = new QAction(this);
        next = new QAction(this);
        connect(prior, &QAction::triggered, this, [this] { m_records.prior(); });
        connect(next, &QAction::triggered, this, [this] { m_records.next(); });
        ok = new QAction(QStringLiteral("OK"), this);
        cancel = new QAction(QStringLiteral("Annuler"), this);
        help = new QAction(QStringLiteral("Aide"), this);
        SetUpCodeBox(codeBox);
        SetUpNavigation(&records, prior, next);
        AddNavigationBox(label, QStringLiteral("Libellé;Code"));
        AddNavigationArrows(priorArrow, nextArrow, QStringLiteral("Libellé;Code"));
        CreateValidToolWindow(ok, cancel, help, Qt::BottomDockWidgetArea);
        SetContentMinimumSize(QSize(300, 200));
        // The card shows the record it moves to, as a card does on UM_RECORD_CHANGED.
        connect(&records, &DataSet::currentChanged, this, [this] { showRecord(); });
        show();
        showRecord();
    }

    void showRecord() { ShowRecordCaption(QStringLiteral("Fiche: %s - %s"), RecordCode(), labelOf()); }
    QString labelOf() const { return m_records.fieldByName(QStringLiteral("Libellé")).asString(); }

    QLineEdit *codeBox;
    QLineEdit *label;
    QLineEdit *other;
    QToolButton *priorArrow;
    QToolButton *nextArrow;
    QAction *prior;
    QAction *next;
    QAction *ok;
    QAction *cancel;
    QAction *help;
    QStringList started;
    /// What UM_SHOW_FORM ran, in order.
    QStringList ran;

    using RecordCard::UMShowForm;
    void setHelpLists(CardHelpLists lists) { SetUpHelpLists(std::move(lists)); }

    void aAjouterExecute() override { ran << QStringLiteral("ajouter"); }
    void aSupprimerExecute() override { ran << QStringLiteral("supprimer"); }
    void aDupliquerExecute() override { ran << QStringLiteral("dupliquer"); }
    void UpdateCommands() override { ran << QStringLiteral("commandes"); }

protected:
    void SelectRecord(qint32 id) override { ran << QStringLiteral("fiche %1").arg(id); }
    bool IsNewRecord() const override { return m_records.state() == DataSetState::Insert; }
    QString RecordCode() const override { return m_records.fieldByName(QStringLiteral("Code")).asString(); }
    void RenameRecord(const QString &code) override { m_records.fieldByName(QStringLiteral("Code")).setAsString(code); }
    bool MoveToRecord(const QString &code) override
    {
        return m_records.locate(QStringLiteral("Code"), code, CaseInsensitive);
    }
    bool CanInsertRecord() const override { return canInsert; }
    void StartRecord(const QString &code) override
    {
        started << code;
        m_records.append();
        m_records.fieldByName(QStringLiteral("Code")).setAsString(code);
    }

public:
    bool canInsert = true;

private:
    DataSet &m_records;
};

class RecordCardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source.setColumns({{QStringLiteral("Id"), FieldType::Integer, 0, true, false, InUpdate | InWhere | InKey},
                           {QStringLiteral("Code"), FieldType::String, 10},
                           {QStringLiteral("Libellé"), FieldType::String, 30}});
        // In code order A, B, C; by label C, A, B.
        source.addRow({id(1), text("B"), text("Tracteur")});
        source.addRow({id(2), text("A"), text("Scie")});
        source.addRow({id(3), text("C"), text("Bureau")});
        records.setRowSource(&source);
        records.open();
        records.setIndexFieldNames(QStringLiteral("Code"));
        records.first();
        options.SetAppStorage(&store);
        main.setCentralWidget(desk);
        main.resize(1000, 700);
        main.show();
        FormRegistry::instance().setMainForm(&main);
        card = new TFiche_Frm(records);
        // The focus moves only inside an active window.
        QApplication::setActiveWindow(&main);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    }

    void TearDown() override
    {
        if (QMdiSubWindow *sub = FormRegistry::subWindowOf(card))
            delete sub;
        else
            delete card;
        FormRegistry::instance().remove(&main);
        options.SetAppStorage(nullptr);
    }

    QString code() const { return records.fieldByName(QStringLiteral("Code")).asString(); }

    /// Types \a text in the code box and leaves it for \a to.
    void typeAndLeave(const QString &text, QWidget *to)
    {
        card->codeBox->setFocus();
        card->codeBox->setText(text);
        to->setFocus();
        QApplication::processEvents();
    }

    MemoryRowSource source;
    DataSet records;
    QTemporaryDir dir;
    SettingsStore store{dir.filePath(QStringLiteral("Riza.ini"))};
    TKVApplicationOptions options;
    QMainWindow main;
    DeskArea *desk = new DeskArea;
    TFiche_Frm *card = nullptr;
};

TEST_F(RecordCardTest, LeavingTheCodeBox)
{
    // The caption and the box show the record.
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Fiche: A - Scie"));
    EXPECT_EQ(card->codeBox->text(), QStringLiteral("A"));

    // Another record's code, in another case: the card moves there.
    typeAndLeave(QStringLiteral("c"), card->label);
    EXPECT_EQ(code(), QStringLiteral("C"));
    EXPECT_EQ(card->codeBox->text(), QStringLiteral("C"));

    // A code typed while the focus goes to "OK" or "Annuler": nothing moves.
    typeAndLeave(QStringLiteral("A"), card->ValidToolWindow()->okButton());
    EXPECT_EQ(code(), QStringLiteral("C"));
    EXPECT_EQ(card->codeBox->text(), QStringLiteral("A"));

    // A code no record has: a new record carrying it.
    typeAndLeave(QStringLiteral("D"), card->label);
    EXPECT_EQ(card->started, QStringList{QStringLiteral("D")});
    EXPECT_EQ(records.state(), DataSetState::Insert);

    // While it is new, the box renames it.
    typeAndLeave(QStringLiteral("E"), card->other);
    EXPECT_EQ(code(), QStringLiteral("E"));
    EXPECT_EQ(card->started.size(), 1);
    records.cancel();

    // Unknown, and no new record allowed: the box shows the record again.
    card->canInsert = false;
    records.locate(QStringLiteral("Code"), QStringLiteral("B"));
    typeAndLeave(QStringLiteral("Z"), card->label);
    EXPECT_EQ(code(), QStringLiteral("B"));
    EXPECT_EQ(card->codeBox->text(), QStringLiteral("B"));
}

TEST_F(RecordCardTest, PreviousAndNextInTwoOrders)
{
    records.locate(QStringLiteral("Code"), QStringLiteral("A"));

    // Ctrl with the keypad "+" in the code box: next by code.
    card->codeBox->setFocus();
    QTest::keyClick(card->codeBox, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(code(), QStringLiteral("B"));

    // In the label box: by label, then code (C Bureau, A Scie, B Tracteur).
    card->label->setFocus();
    QTest::keyClick(card->label, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(code(), QStringLiteral("A"));
    EXPECT_EQ(records.indexFieldNames(), QStringLiteral("Libellé;Code"));

    // The arrows beside the code box are in the label box's order here:
    // pressing one sorts first, the click moves.
    card->codeBox->setFocus();
    QTest::keyClick(card->codeBox, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(code(), QStringLiteral("B"));
    QTest::mouseClick(card->priorArrow, Qt::LeftButton);
    EXPECT_EQ(records.indexFieldNames(), QStringLiteral("Libellé;Code"));
    EXPECT_EQ(code(), QStringLiteral("A"));

    // Without the keypad, "+" is typed.
    card->codeBox->setFocus();
    QTest::keyClick(card->codeBox, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(code(), QStringLiteral("A"));
}

TEST_F(RecordCardTest, ValidationToolWindowAndMinimumSize)
{
    ValidationToolWindow *tool = card->ValidToolWindow();
    EXPECT_EQ(tool->windowTitle(), QStringLiteral("Profil"));
    // Its buttons run their commands and are enabled with them.
    int okRuns = 0;
    QObject::connect(card->ok, &QAction::triggered, card, [&okRuns] { ++okRuns; });
    card->cancel->setEnabled(false);
    EXPECT_FALSE(tool->cancelButton()->isEnabled());
    QTest::mouseClick(tool->okButton(), Qt::LeftButton);
    EXPECT_EQ(okRuns, 1);

    // The minimum size is the content's plus the depth of each docked side.
    QMainWindow *host = card->ToolDockHost();
    const struct
    {
        Qt::DockWidgetArea area;
        bool wide; // the dock adds to the width
    } sides[] = {{Qt::BottomDockWidgetArea, false},
                 {Qt::LeftDockWidgetArea, true},
                 {Qt::TopDockWidgetArea, false},
                 {Qt::RightDockWidgetArea, true}};
    for (const auto &side : sides) {
        host->addDockWidget(side.area, tool);
        emit tool->dockLocationChanged(side.area); // as the user's drag ends
        const QSize dock = tool->sizeHint();
        const QSize expected = side.wide ? QSize(300 + dock.width(), 200) : QSize(300, 200 + dock.height());
        EXPECT_EQ(card->minimumSize(), expected) << side.area;
        // A side dock is a column of 70 pixels, any other a row of 48.
        if (side.wide)
            EXPECT_EQ(tool->widget()->width(), 70);
        else
            EXPECT_EQ(tool->widget()->height(), 48);
    }
}

// UM_SHOW_FORM: the record asked for, then the command asked for on it,
// then the commands' states.
TEST_F(RecordCardTest, ShowingARecordRunsTheCommandAskedFor)
{
    const struct
    {
        qint32 action;
        const char *command; // nullptr: none
    } cases[] = {{0, nullptr}, {1, "ajouter"}, {2, "supprimer"}, {3, "dupliquer"}, {4, nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        card->ran.clear();
        card->UMShowForm(7, c.action);
        QStringList expected{QStringLiteral("fiche 7")};
        if (c.command)
            expected << QString::fromUtf8(c.command);
        expected << QStringLiteral("commandes");
        EXPECT_EQ(card->ran, expected);
    }
}

// "Liste d'aide": the account list on the account editor it serves, the
// records' list on the code typed everywhere else.
TEST_F(RecordCardTest, TheHelpListIsTheAccountsOnAnAccountEditorAndTheRecordsElsewhere)
{
    QStringList opened;
    DBLineEdit account;
    DBLineEdit *focused = nullptr;
    CardHelpLists lists;
    lists.records = [&](const QString &code) { opened << QStringLiteral("fiches: ") + code; };
    card->setHelpLists(lists);
    card->codeBox->setText(QStringLiteral("  b "));
    card->aListeAideExecute();
    EXPECT_EQ(opened, QStringList{QStringLiteral("fiches: b")});
    EXPECT_EQ(card->FocusedAccountEditor(), nullptr) << "no account list";

    lists.focusedAccountEditor = [&] { return focused; };
    lists.chooseAccount = [&](DBLineEdit &edit) {
        opened << (&edit == &account ? QStringLiteral("comptes") : QString());
    };
    card->setHelpLists(lists);
    for (DBLineEdit *editor : {static_cast<DBLineEdit *>(nullptr), &account}) {
        opened.clear();
        focused = editor;
        card->aListeAideExecute();
        EXPECT_EQ(opened, QStringList{editor ? QStringLiteral("comptes") : QStringLiteral("fiches: b")});
    }
}

// ---------------------------------------------------------------- a record shown on request

class TFailing_Frm : public TKVMDIChildForm
{
    Q_OBJECT
public:
    using TKVMDIChildForm::TKVMDIChildForm;
    int shows = 0;

protected:
    void UMShowForm(qint32 WParam, qint32) override
    {
        ++shows;
        if (WParam == 99)
            throw EZEPHException(QStringLiteral("L'immobilisation n'existe plus!"), 1001);
    }
};

TEST_F(RecordCardTest, AFailureToShowTheRecordReachesTheRequester)
{
    // Created by the request, then asked again once open: both times the
    // requester gets the card's exception, and the card stays.
    for (int pass = 0; pass < 2; ++pass) {
        try {
            ShowSingleForm<TFailing_Frm>(99, 0);
            ADD_FAILURE() << "no exception, pass " << pass;
        } catch (const EZEPHException &e) {
            EXPECT_EQ(e.ErrorIndex(), 1001);
            EXPECT_EQ(e.message(), QStringLiteral("L'immobilisation n'existe plus!"));
        }
    }
    auto *form = ShowSingleForm<TFailing_Frm>(1, 0);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->shows, 3);
    delete FormRegistry::subWindowOf(form);
}

// ---------------------------------------------------------------- the interim date

TEST(RizaAddDotInt, OKFollowsTheDateAndItsMinimum)
{
    const DateTime today = DateTime::today();
    const struct
    {
        DateTime date; // null: the box emptied
        DateTime minDate;
        bool ok;
    } cases[] = {
        {today, DateTime(), true},  {DateTime(), DateTime(), true}, // an empty date is 0, not before 0
        {DateTime(), today, false}, {today - 1, today, false},      {today, today, true},
    };
    for (const auto &c : cases) {
        TRizaAddDotInt_Frm dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Ajouter une dotation intermédiaire"));
        dialog.SetMinDate(c.minDate);
        dialog.SetDate(c.date);
        EXPECT_EQ(dialog.findChild<QPushButton *>(QStringLiteral("bbOK"))->isEnabled(), c.ok)
            << c.date.serial() << " / " << c.minDate.serial();
        EXPECT_EQ(dialog.Date(), c.date);
    }
}

TEST(RizaAddDotInt, AnIncompleteDateKeepsTheDialogOpen)
{
    ScriptedMessageBoxes boxes;
    TRizaAddDotInt_Frm dialog;
    auto *edit = dialog.findChild<DBDateEdit *>(QStringLiteral("edDate"));
    ASSERT_TRUE(edit);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("31/02"));
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("bbOK")), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected); // not accepted
    EXPECT_FALSE(boxes.shown().isEmpty());
}

// ---------------------------------------------------------------- the new code

TEST(RecodingRiza, TheCodeIsUpperCaseAndAtMostTwentyCharacters)
{
    TRecodingRiza_Frm dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Recoder l'immobilisation"));
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("edCode"));
    auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("bbOK"));
    ASSERT_TRUE(edit && ok);
    EXPECT_FALSE(ok->isEnabled()) << "nothing typed yet";
    const struct
    {
        const char *typed;
        const char *code;
    } cases[] = {
        {"mat-é1", "MAT-É1"},
        {"abcdefghijklmnopqrstu", "ABCDEFGHIJKLMNOPQRST"}, // the 21st is refused
        {"", ""},
    };
    for (const auto &c : cases) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        typeText(edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(dialog.Code(), QString::fromUtf8(c.code));
        EXPECT_EQ(ok->isEnabled(), *c.code != 0) << c.typed;
    }
    typeText(edit, QStringLiteral("b2"));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(RecodingRiza, CancelGivesNoCode)
{
    TRecodingRiza_Frm dialog;
    typeText(dialog.findChild<QLineEdit *>(QStringLiteral("edCode")), QStringLiteral("B2"));
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("bbAnnuler")), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

} // namespace

#include "test_record_card.moc"
