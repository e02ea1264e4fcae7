// The list components: column titles without their rank, the commands of a
// full list, the preparation of a list's fields, record commands and the
// seam of the list window.
#include "framework/lists/ZEPHList.h"
#include "platform/data/DataSet.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ThrowsWithMessage.h"

#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ListComponents, StripNumPrefixRemovesOnlyALeadingRank)
{
    const struct
    {
        const char *title;
        const char *stripped;
    } cases[] = {
        {"2:Code", "Code"},
        {"12:", ""},
        {"Date: début", "Date: début"},
        {":x", ":x"},
        {"Libellé", "Libellé"},
        {"1:2:Code", "2:Code"},
        {"x1:Code", "x1:Code"},
        {"-3:Solde", "Solde"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fnStripNumPrefix(QString::fromUtf8(c.title)), QString::fromUtf8(c.stripped)) << c.title;
}

// 991 is the default mask of visible commands; the loop below checks it item by item.
TEST(ListComponents, TheDefaultCommandsAreAllButSend)
{
    TZEPHFullList list;
    EXPECT_EQ(list.VisibleDetailItems(), 991);
    // The loop takes the items as consecutive numbers from diAddRecord to diFilterRecord, and
    // expects every one of them to be visible except diSendList.
    for (int item = TZEPHFullList::diAddRecord; item <= TZEPHFullList::diFilterRecord; ++item)
        EXPECT_EQ(list.IsDetailItemVisible(TZEPHFullList::TDetailItem(item)), item != TZEPHFullList::diSendList)
            << item;
    // The refresh interval is in milliseconds, as setRefreshInterval(int ms) on the window shows.
    EXPECT_EQ(list.RefreshInterval(), 500);
    EXPECT_EQ(list.MaxRecordToScan(), 1000);
}

TEST(ListComponents, FieldsArePreparedForTheList)
{
    // One field of each kind the list treats differently: integer, string, currency, float and
    // memo. Each kind gets its own alignment or display text.
    rz::MemoryRowSource source({{QStringLiteral("Id_Bien"), rz::FieldType::Integer},
                                {QStringLiteral("Libellé"), rz::FieldType::String, 40},
                                {QStringLiteral("Montant"), rz::FieldType::Currency},
                                {QStringLiteral("Taux"), rz::FieldType::Float},
                                {QStringLiteral("Observations"), rz::FieldType::Memo}});
    // An RTF memo: its display text must lose the control words and keep only the words, with the
    // \'e8 escape shown as è.
    const QString rtf =
        QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\f0  Premi\\'e8re ligne \\par\\par\n"
                       "\\b Seconde\\b0   \\par}");
    // The first row carries an amount of 1234 units; the second row leaves the amount null.
    source.addRow({qint64(7), QStringLiteral("Presse"), QVariant::fromValue(rz::Currency::fromUnits(1234)), 0.5, rtf});
    source.addRow({qint64(8), QStringLiteral("Tour"), QVariant(), 1.0, QStringLiteral("Sans mise en forme")});
    rz::DataSet ds;
    ds.setRowSource(&source);
    ds.open();

    TZEPHHelpList list;
    // The list's number format becomes the currency field's edit format, so 1234 units display as
    // "1 234,00".
    list.SetDisplayNumFormat(QStringLiteral("#,##0.00"));
    QStringList inventoried;
    // Called once per field, in the order DoInventoryField receives them, always with the list
    // itself as sender.
    list.OnInventoryField = [&](TZEPHCustomList *sender, rz::Field &f) {
        EXPECT_EQ(sender, &list);
        inventoried << f.fieldName();
    };
    for (int i = 0; i < ds.fieldCount(); ++i)
        list.DoInventoryField(ds.field(i));

    EXPECT_EQ(inventoried, (QStringList{QStringLiteral("Id_Bien"), QStringLiteral("Libellé"), QStringLiteral("Montant"),
                                        QStringLiteral("Taux"), QStringLiteral("Observations")}));
    const rz::Field &amount = ds.fieldByName(QStringLiteral("Montant"));
    EXPECT_EQ(amount.displayText(), QStringLiteral("1 234,00"));
    EXPECT_EQ(amount.editFormat(), QStringLiteral("#,##0.00"));
    // Integer and currency fields are aligned right; string and float fields stay left, as the two
    // checks below show.
    EXPECT_EQ(amount.alignment(), Qt::AlignRight);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Id_Bien")).alignment(), Qt::AlignRight);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Libellé")).alignment(), Qt::AlignLeft);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Taux")).alignment(), Qt::AlignLeft);

    // A memo shows its words on one line; its edit text stays as stored.
    const rz::Field &memo = ds.fieldByName(QStringLiteral("Observations"));
    // Paragraph marks and runs of spaces fold into single spaces, and a trailing space remains.
    EXPECT_EQ(memo.displayText(), QStringLiteral("Première ligne Seconde "));
    EXPECT_EQ(memo.editText(), rtf);
    // The memo reference follows the current record, so after next() it reads the second row.
    // Plain text also gets a trailing space.
    ds.next();
    EXPECT_EQ(memo.displayText(), QStringLiteral("Sans mise en forme "));
}

// Record commands of a full list: the owner's event when there is one (the
// window's own part then stops silently), else the record window.
TEST(ListComponents, RecordCommandsGoToTheEventsOrToTheRecordWindow)
{
    // The id field set on the list below decides which value, here 42, reaches OnTargetShowFrm.
    rz::MemoryRowSource source({{QStringLiteral("Id_Bien"), rz::FieldType::Integer}});
    source.addRow({qint64(42)});
    rz::DataSet rows;
    rows.setRowSource(&source);
    rows.open();

    TZEPHFullList list;
    list.SetIdFieldName(QStringLiteral("Id_Bien"));
    QList<QPair<int, int>> shown;
    list.OnTargetShowFrm = [&](TZEPHFullList *, int id, int action) { shown << qMakePair(id, action); };
    const struct
    {
        // A member-function pointer and a member-event pointer let one loop drive all four
        // commands with their action codes.
        void (TZEPHFullList::*command)(rz::DataSet &);
        TZEPHFullList::TRecordEvent TZEPHFullList::*event;
        int action;
    } commands[] = {
        {&TZEPHFullList::AddRecord, &TZEPHFullList::OnAddRecord, 1},
        {&TZEPHFullList::EditRecord, &TZEPHFullList::OnEditRecord, 0},
        {&TZEPHFullList::DeleteRecord, &TZEPHFullList::OnDeleteRecord, 2},
        {&TZEPHFullList::DupliqRecord, &TZEPHFullList::OnDupliqRecord, 3},
    };
    for (const auto &c : commands) {
        shown.clear();
        (list.*c.command)(rows);
        // With no event set, each command opens the record window for the current id with its own
        // action code: add 1, edit 0, delete 2, duplicate 3.
        EXPECT_EQ(shown, (QList<QPair<int, int>>{{42, c.action}}));

        rz::DataSet *handled = nullptr;
        // Once the owner's event is set, the command hands it the same dataset and ends with
        // rz::Abort, so the record window is never asked.
        list.*c.event = [&](TZEPHFullList *, rz::DataSet &ds) { handled = &ds; };
        shown.clear();
        EXPECT_THROW((list.*c.command)(rows), rz::Abort);
        EXPECT_EQ(handled, &rows);
        EXPECT_TRUE(shown.isEmpty());
        // Clears the event again so the list ends the loop without handlers.
        list.*c.event = nullptr;
    }
}

TEST(ListComponents, ARecordDeletedElsewhereAsksToRefreshTheList)
{
    TZEPHFullList list;
    // With no OnTargetShowFrm set, TargetShowFrm returns without doing anything.
    EXPECT_NO_THROW(list.TargetShowFrm(1, 0)) << "no record window: nothing happens";

    list.OnTargetShowFrm = [](TZEPHFullList *, int, int) {
        throw EZEPHException(QStringLiteral("Ce bien a été supprimé par un autre utilisateur."), 1001);
    };
    // An EZEPHException with index 1001 becomes an EZEPHFullList, with a request to refresh the
    // list added on a new line.
    ASSERT_TRUE(rz::test::throwsWithMessage<EZEPHFullList>(
        [&] { list.TargetShowFrm(5, 0); }, QStringLiteral("Ce bien a été supprimé par un autre utilisateur.\n"
                                                          "Veuillez raffraichir la liste, et recommencer!")))
        << "no error";

    // Other errors pass as they are.
    list.OnTargetShowFrm = [](TZEPHFullList *, int, int) { throw EZEPHException(QStringLiteral("Autre"), 7); };
    // Any other index, here 7, is rethrown unchanged: still an EZEPHException, not an
    // EZEPHFullList, and its index kept.
    ASSERT_TRUE(rz::test::throwsWithMessage<EZEPHException>(
        [&] { list.TargetShowFrm(5, 0); }, QStringLiteral("Autre"),
        [](const EZEPHException &e) {
            EXPECT_EQ(dynamic_cast<const EZEPHFullList *>(&e), nullptr) << "changed into a list error";
            EXPECT_EQ(e.ErrorIndex(), 7);
        }))
        << "no error";
    list.OnTargetShowFrm = [](TZEPHFullList *, int, int) { throw rz::Exception(QStringLiteral("Base")); };
    // Exceptions outside the EZEPH family pass through as well.
    EXPECT_THROW(list.TargetShowFrm(5, 0), rz::Exception);
}

// The list window comes with a later part of the program: until it is
// installed, Execute says so; once installed, it is created once and then
// re-read, and the profile is applied outside the loading state.
class FakeListWindow : public QWidget, public rz::FullListWindow
{
public:
    // Records every call as text, so the test can check the order of calls and whether
    // fsFrmLoading was set during each one.
    explicit FakeListWindow(TZEPHFullList &list) : m_list(list) {}
    QWidget *widget() override { return this; }
    void refreshProfiles() override { calls << QStringLiteral("refresh%1").arg(loading()); }
    void applyCurrentProfile() override { calls << QStringLiteral("apply%1").arg(loading()); }
    void setRefreshInterval(int ms) override { calls << QStringLiteral("interval %1").arg(ms); }
    // Reports the list's mask at the moment of the call, so it shows what the list had already
    // stored.
    void applyVisibleDetailItems() override { calls << QStringLiteral("items %1").arg(m_list.VisibleDetailItems()); }

    QString loading() const
    {
        return m_list.HasFullListState(TZEPHFullList::fsFrmLoading) ? QStringLiteral(" loading") : QString();
    }
    QStringList calls;

private:
    // Held by reference: the window must be deleted before the list, as the test does.
    TZEPHFullList &m_list;
};

TEST(ListComponents, AFullListOpensItsWindowThroughTheInstalledFactory)
{
    TZEPHFullList list;
    list.SetTitle(QStringLiteral("Liste des immobilisations"));
    ASSERT_FALSE(TZEPHFullList::HasWindowFactory());
    // Without a factory, Execute throws EZEPHFullList.
    EXPECT_THROW(list.Execute(), EZEPHFullList);
    EXPECT_EQ(list.FullListStates(), 0) << "the loading state is cleared on failure too";

    int created = 0;
    FakeListWindow *window = nullptr;
    // The factory is static and shared by all lists; it counts creations and keeps the last window
    // so the test can inspect and delete it.
    TZEPHFullList::SetWindowFactory([&](TZEPHFullList &owner) {
        ++created;
        window = new FakeListWindow(owner);
        return window;
    });
    EXPECT_TRUE(list.Execute());
    // The second Execute re-uses the window instead of creating one, so created stays 1.
    EXPECT_TRUE(list.Execute());
    EXPECT_EQ(created, 1);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(list.ListForm(), window);
    EXPECT_TRUE(window->isVisible());
    // Over both calls the window sees one profile refresh, made while loading, and two profile
    // applies, both made outside the loading state.
    EXPECT_EQ(window->calls,
              (QStringList{QStringLiteral("apply"), QStringLiteral("refresh loading"), QStringLiteral("apply")}));

    window->calls.clear();
    list.SetRefreshInterval(200);
    // Hiding diPrinList takes 991 down to 975.
    list.SetVisibleDetailItems(991 & ~(1 << TZEPHFullList::diPrinList));
    list.SetTitle(QStringLiteral("Liste des crédits-bails"));
    // Setters are passed to the open window at once; the title goes to the window title rather
    // than through a recorded call.
    EXPECT_EQ(window->calls, (QStringList{QStringLiteral("interval 200"), QStringLiteral("items 975")}));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Liste des crédits-bails"));

    delete window; // a closed window frees itself; the list forgets it
    // Deleting the window clears the list's pointer, so the later setter finds no window to tell.
    EXPECT_EQ(list.FullListForm(), nullptr);
    list.SetRefreshInterval(300); // nothing to tell
    // Resets the static factory so other tests start without one, as the check at the top of this
    // test expects.
    TZEPHFullList::SetWindowFactory(nullptr);
}

} // namespace
