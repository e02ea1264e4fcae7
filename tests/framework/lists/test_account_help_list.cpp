// The account help list of a card: which editor it serves, and what the
// chosen account does to the record.
#include "framework/lists/AccountHelpList.h"
#include "framework/lists/ZEPHList.h"
#include "platform/data/DataSet.h"
#include "platform/data/RowSource.h"
#include "platform/databind/DBLineEdits.h"
#include "platform/ui/DataAwareControl.h"
#include "tests/support/QtPrinters.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using rz::DataSet;
using rz::DBLineEdit;

/// A list that answers as its user would: it keeps the account it was asked
/// to show first, then gives \a chosen (empty: the user closes it).
class AnsweringList : public TZEPHCustomList
{
public:
    void SetCommandText(const QString &) override {}
    bool Execute() override
    {
        shown = ResultData().toString();
        if (chosen.isEmpty())
            return false;
        SetResultData(chosen);
        return true;
    }

    QString shown;
    QString chosen;
};

/// A shown window: a card's content with a tagged account editor and an
/// untagged label editor over one record, and an account editor outside it.
class AccountHelpListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source.setColumns({{QStringLiteral("Compte"), rz::FieldType::String, 20},
                           {QStringLiteral("Libellé"), rz::FieldType::String, 60}});
        source.addRow({QStringLiteral("2154"), QStringLiteral("Matériel industriel")});
        record.setRowSource(&source);
        record.open();

        auto *layout = new QVBoxLayout(&window);
        content = new QWidget(&window);
        auto *inner = new QVBoxLayout(content);
        account = bound(content, QStringLiteral("Compte"));
        rz::setTag(account, rz::AccountEditorTag);
        label = bound(content, QStringLiteral("Libellé"));
        inner->addWidget(account);
        inner->addWidget(label);
        outside = bound(&window, QStringLiteral("Compte"));
        rz::setTag(outside, rz::AccountEditorTag);
        layout->addWidget(content);
        layout->addWidget(outside);
        window.show();
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        for (DBLineEdit *edit : {account, label, outside})
            edit->setDataSet(nullptr);
    }

    DBLineEdit *bound(QWidget *parent, const QString &field)
    {
        auto *edit = new DBLineEdit(parent);
        edit->setDataSet(&record);
        edit->setDataField(field);
        return edit;
    }
    /// The editor the help list serves once \a focused has the focus.
    DBLineEdit *servedAfterFocusOn(QWidget *focused)
    {
        focused->setFocus();
        QApplication::processEvents();
        return rz::focusedAccountEditor(content);
    }

    rz::MemoryRowSource source;
    DataSet record;
    QWidget window;
    QWidget *content = nullptr;
    DBLineEdit *account = nullptr;
    DBLineEdit *label = nullptr;
    DBLineEdit *outside = nullptr;
};

TEST_F(AccountHelpListTest, OnlyTheFocusedAccountEditorOfAChangeableRecordIsServed)
{
    const struct
    {
        const char *what;
        DBLineEdit *focused;
        bool readOnly;
        bool open;
        bool served;
    } cases[] = {
        {"the account editor", account, false, true, true},
        {"an editor of another field", label, false, true, false},
        {"an account editor outside the card", outside, false, true, false},
        {"a record that cannot change", account, true, true, false},
        {"no record", account, false, false, false},
    };
    for (const auto &c : cases) {
        record.setReadOnly(c.readOnly);
        if (c.open)
            record.open();
        else
            record.close();
        EXPECT_EQ(servedAfterFocusOn(c.focused), c.served ? c.focused : nullptr) << c.what;
    }
    EXPECT_EQ(rz::focusedAccountEditor(nullptr), nullptr);
}

TEST_F(AccountHelpListTest, TheChosenAccountIsWrittenAsTypedAndACloseChangesNothing)
{
    AnsweringList list;
    account->setText(QStringLiteral(" 215 "));
    list.chosen = QStringLiteral("2183");
    rz::chooseAccount(list, *account);
    EXPECT_EQ(list.shown, QStringLiteral("215"));
    EXPECT_EQ(record.fieldByName(QStringLiteral("Compte")).asString(), QStringLiteral("2183"));

    list.chosen.clear();
    rz::chooseAccount(list, *account);
    EXPECT_EQ(record.fieldByName(QStringLiteral("Compte")).asString(), QStringLiteral("2183"));
}

} // namespace

TEST(ChooseIntoRow, OpensOnTheTargetElseTheSourceAndLeavesTheChoiceToBePosted)
{
    struct Case
    {
        const char *target;
        const char *chosen; ///< empty: the user closes the list
        const char *shown;
        const char *after;
        bool editing;
    };
    const Case cases[] = {
        {"", "OD", "ACH", "OD", true},
        {"INV", "OD", "INV", "OD", true},
        {"INV", "", "INV", "INV", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        rz::MemoryRowSource source;
        source.setColumns({{QStringLiteral("Source"), rz::FieldType::String, 10},
                           {QStringLiteral("Cible"), rz::FieldType::String, 10}});
        source.addRow({QStringLiteral("ACH"), QString::fromUtf8(c.target)});
        DataSet rows;
        rows.setRowSource(&source);
        rows.open();
        AnsweringList list;
        list.chosen = QString::fromUtf8(c.chosen);
        rz::chooseIntoRow(list, rows, QStringLiteral("Cible"), QStringLiteral("Source"));
        EXPECT_EQ(list.shown, QString::fromUtf8(c.shown));
        EXPECT_EQ(rows.fieldByName(QStringLiteral("Cible")).asString(), QString::fromUtf8(c.after));
        EXPECT_EQ(rows.state() == rz::DataSetState::Edit, c.editing);
    }
}
