// Record commands: enabled by the dataset's state, overridable execute,
// the save command posting then applying.
#include "framework/forms/KVAppOptions.h"
#include "framework/forms/KVDBConfirmMsg.h"
#include "framework/forms/ZEPHDBActions.h"
#include "platform/core/MessageBox.h"
#include "tests/support/data/DataSetTestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

using namespace rz;
using namespace rz::test;

namespace {

struct Actions
{
    explicit Actions(DataSet *ds)
    {
        for (DataSetAction *a : all()) {
            a->setDataSet(ds);
        }
    }

    std::vector<DataSetAction *> all()
    {
        return {&prior, &next, &insert, &append, &edit, &del, &post, &cancel, &refresh, &apply, &revert};
    }

    /// "1" for an enabled action, "." for a disabled one, in the order of all().
    std::string enabled()
    {
        std::string s;
        for (DataSetAction *a : all())
            s += a->isEnabled() ? '1' : '.';
        return s;
    }

    TZEPHDataSetPrior prior;
    TZEPHDataSetNext next;
    TZEPHDataSetInsert insert;
    TZEPHDataSetAppend append;
    TZEPHDataSetEdit edit;
    TZEPHDataSetDelete del;
    TZEPHDataSetPost post;
    TZEPHDataSetCancel cancel;
    TZEPHDataSetRefresh refresh;
    TZEPHClientDataSetSetApply apply;
    TZEPHClientDataSetRevert revert;
};

struct StateCase
{
    const char *name;
    std::function<void(DataSet &, MemoryRowSource &)> setUp;
    //                 prior next ins app edit del post cancel refresh apply revert
    const char *expected;
};

class ActionEnabling : public ::testing::TestWithParam<StateCase>
{
};

TEST_P(ActionEnabling, FollowsTheDataSetState)
{
    MemoryRowSource source;
    fillGroupings(source);
    DataSet ds;
    ds.setRowSource(&source);
    Actions actions(&ds);
    EXPECT_EQ(actions.enabled(), "...........") << "no dataset open";
    ds.open();
    GetParam().setUp(ds, source);
    // No explicit update: the dataset's notifications, once the event loop
    // has run, are enough.
    QCoreApplication::processEvents();
    EXPECT_EQ(actions.enabled(), GetParam().expected);
}

void setLabel(DataSet &ds, const char *label)
{
    ds.fieldByName(QStringLiteral("Libellé")).setAsString(QString::fromUtf8(label));
}

const StateCase stateCases[] = {
    {"closed", [](DataSet &ds, MemoryRowSource &) { ds.close(); }, "..........."},
    {"first_row", [](DataSet &, MemoryRowSource &) {}, ".11111..1.."},
    {"middle_row", [](DataSet &ds, MemoryRowSource &) { ds.next(); }, "111111..1.."},
    {"last_row", [](DataSet &ds, MemoryRowSource &) { ds.last(); }, "1.1111..1.."},
    {"empty",
     [](DataSet &ds, MemoryRowSource &src) {
         src.rows().clear();
         ds.refresh();
     },
     "..111...1.."},
    // A new row that goes again leaves an empty table, with nothing to
    // move to or delete.
    {"empty_after_a_new_row_cancelled",
     [](DataSet &ds, MemoryRowSource &src) {
         src.rows().clear();
         ds.refresh();
         ds.append();
         ds.cancel();
     },
     "..111...1.."},
    {"empty_after_a_new_row_reverted",
     [](DataSet &ds, MemoryRowSource &src) {
         src.rows().clear();
         ds.refresh();
         ds.append();
         ds.fieldByName(QStringLiteral("Id_Regroupement")).setAsInteger(9);
         setLabel(ds, "Outillage");
         ds.post();
         ds.revertRecord();
     },
     "..111...1.."},
    {"editing",
     [](DataSet &ds, MemoryRowSource &) {
         ds.next();
         ds.edit();
     },
     "11....11.11"},
    {"inserting", [](DataSet &ds, MemoryRowSource &) { ds.append(); }, "11....11.11"},
    {"read_only",
     [](DataSet &ds, MemoryRowSource &) {
         ds.next();
         ds.setReadOnly(true);
     },
     "11......1.."},
    {"pending_change",
     [](DataSet &ds, MemoryRowSource &) {
         ds.next();
         ds.edit();
         setLabel(ds, "Outillage");
         ds.post();
     },
     "111111...11"},
    {"pending_change_elsewhere",
     [](DataSet &ds, MemoryRowSource &) {
         ds.next();
         ds.edit();
         setLabel(ds, "Outillage");
         ds.post();
         ds.next();
     },
     "111111...1."},
};

INSTANTIATE_TEST_SUITE_P(Table, ActionEnabling, ::testing::ValuesIn(stateCases),
                         [](const auto &caseInfo) { return std::string(caseInfo.param.name); });

class ActionRuns : public GroupingsTest
{
protected:
    Actions actions{&ds};
    ScriptedMessageBoxes boxes;
};

TEST_F(ActionRuns, BumpingIntoTheEndDisablesNext)
{
    ds.last();
    ds.prior();
    EXPECT_TRUE(actions.next.isEnabled());
    actions.next.trigger();
    EXPECT_EQ(ds.recNo(), 4);
    EXPECT_TRUE(actions.next.isEnabled()); // not at the end until it bumps into it
    actions.next.trigger();
    EXPECT_EQ(ds.recNo(), 4);
    EXPECT_FALSE(actions.next.isEnabled());
}

TEST_F(ActionRuns, SetApplyInEditPostsThenApplies)
{
    std::vector<std::tuple<DataSetState, int, int>> applied; // state, change count, max errors
    actions.apply.ApplyUpdates = [&](DataSet &d, int maxErrors) {
        applied.emplace_back(d.state(), d.changeCount(), maxErrors);
        d.mergeChangeLog();
        return 0;
    };
    EXPECT_EQ(actions.apply.MaxErrors(), -1);
    ds.edit();
    setLabel(ds, "Outillage");
    ASSERT_TRUE(actions.apply.isEnabled());
    actions.apply.trigger();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], std::make_tuple(DataSetState::Browse, 1, -1));
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_FALSE(actions.apply.isEnabled());

    // An untouched edit is left without anything to apply.
    ds.edit();
    actions.apply.SetMaxErrors(0);
    actions.apply.trigger();
    EXPECT_EQ(applied.size(), 1u);
    EXPECT_EQ(ds.state(), DataSetState::Browse);
}

TEST_F(ActionRuns, SetApplyWithoutAnApplyKeepsTheChangesAndSaysSo)
{
    ds.edit();
    setLabel(ds, "Outillage");
    actions.apply.trigger();
    EXPECT_EQ(ds.changeCount(), 1);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].icon, MessageIcon::Error);
}

TEST_F(ActionRuns, AnOverriddenExecuteRunsInstead)
{
    int moduleApplies = 0;
    actions.apply.onExecute = [&](DataSet &d) {
        ++moduleApplies;
        d.checkBrowseMode();
    };
    ds.edit();
    setLabel(ds, "Outillage");
    actions.apply.trigger();
    EXPECT_EQ(moduleApplies, 1);
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(ActionRuns, RevertBringsTheRecordBack)
{
    ds.edit();
    setLabel(ds, "Outillage");
    ds.post();
    ASSERT_TRUE(actions.revert.isEnabled());
    actions.revert.trigger();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Libellé")).asString(), QStringLiteral("Bâtiments"));
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_FALSE(actions.revert.isEnabled());
    EXPECT_TRUE(actions.refresh.isEnabled());
}

TEST_F(ActionRuns, ARefusedPostStaysInEditWithoutAnyBox)
{
    TKVApplicationOptions options;
    options.SetConfirmUpdateRecord(true);
    TKVDBConfirmMsg hook;
    hook.SetDataSet(&ds);
    boxes.answer(MessageButton::No);
    actions.edit.trigger();
    setLabel(ds, "Outillage");
    actions.post.trigger();
    EXPECT_EQ(ds.state(), DataSetState::Edit);
    EXPECT_EQ(boxes.shown().size(), 1); // the question only: the silent abort shows nothing
    EXPECT_TRUE(actions.post.isEnabled());
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Libellé")).asString(), QStringLiteral("Outillage"));
}

TEST_F(ActionRuns, InsertFocusesItsControlFirst)
{
    QWidget window;
    QWidget *target = new QWidget(&window);
    target->setFocusPolicy(Qt::StrongFocus);
    actions.insert.SetFocusToControl(target);
    actions.insert.trigger();
    EXPECT_EQ(ds.state(), DataSetState::Insert);
    delete target; // a destroyed control is forgotten
    EXPECT_EQ(actions.insert.FocusToControl(), nullptr);
}

} // namespace
