// The grid model over a dataset: texts through the formats, edits posting
// through the dataset, sorting through client indexes.
#include "platform/core/MessageBox.h"
#include "platform/data/DataSetModel.h"
#include "tests/support/ModelChecker.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/data/DataSetTestSupport.h"

#include <QtCore/QPersistentModelIndex>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace rz;
using namespace rz::test;

namespace {

class GridModel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source.setColumns({{QStringLiteral("Id"), FieldType::Integer, 0, true, false, InUpdate | InWhere | InKey},
                           {QStringLiteral("Libellé"), FieldType::String, 30},
                           {QStringLiteral("ValeurHT"), FieldType::Currency}});
        source.addRow({id(1), text("Bâtiment"), money("1234.5678")});
        source.addRow({id(2), text("Atelier"), money("-0.0004")});
        ds.setRowSource(&source);
        ds.open();
        ds.fieldByName(QStringLiteral("Id")).setVisible(false);
        // The folder keeps 3 decimals: its amount format.
        ds.fieldByName(QStringLiteral("ValeurHT")).setDisplayFormat(QStringLiteral("#,##0.000"));
        ds.fieldByName(QStringLiteral("ValeurHT")).setEditFormat(QStringLiteral("0.000"));
    }
    QString shown(int row, int column, int role = Qt::DisplayRole)
    {
        return model.data(model.index(row, column), role).toString();
    }

    MemoryRowSource source;
    DataSet ds;
    DataSetModel model{&ds};
    ModelChecker checker{&model}; // every case keeps the rules views rely on
};

TEST_F(GridModel, ShowsVisibleFieldsThroughTheirFormats)
{
    EXPECT_EQ(model.rowCount(), 2);
    ASSERT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("ValeurHT"));
    EXPECT_EQ(shown(0, 1), QStringLiteral("1 234,568"));
    EXPECT_EQ(shown(0, 1, Qt::EditRole), QStringLiteral("1234,568"));
    EXPECT_EQ(shown(1, 1), QStringLiteral("0,000"));
    EXPECT_EQ(model.data(model.index(0, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(model.data(model.index(0, 0), Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    ds.fieldByName(QStringLiteral("ValeurHT")).setReadOnly(true);
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
}

TEST_F(GridModel, EditsGoThroughTheDataSetAndKeepAmountsExact)
{
    EXPECT_TRUE(model.setData(model.index(1, 1), QStringLiteral("2 500,125")));
    EXPECT_EQ(ds.state(), DataSetState::Edit);
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(shown(1, 1), QStringLiteral("2 500,125"));
    EXPECT_TRUE(model.submit());
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(ds.changeCount(), 1);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("ValeurHT")).asCurrency(), Currency::fromTicks(25001250));

    ScriptedMessageBoxes boxes;
    EXPECT_FALSE(model.setData(model.index(0, 1), QStringLiteral("douze")));
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(boxes.texts().first(), QStringLiteral("'douze' n'est pas une valeur numérique correcte"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("ValeurHT")).asCurrency(), Currency::parse(QStringLiteral("1234.5678")));
    model.revert();
    EXPECT_EQ(ds.state(), DataSetState::Browse);
}

TEST_F(GridModel, FollowsRowsAddedAndRemovedInTheDataSet)
{
    int inserted = 0, removed = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&inserted] { ++inserted; });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&removed] { ++removed; });
    ds.append();
    EXPECT_EQ(model.rowCount(), 3);
    ds.cancel();
    EXPECT_EQ(model.rowCount(), 2);
    ds.deleteRecord();
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(removed, 2);
    ds.close();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(GridModel, RowsInsertedMovedAndRemovedInsideTheGridShowInTheirPlace)
{
    auto labels = [this] {
        QStringList shownLabels;
        for (int row = 0; row < model.rowCount(); ++row)
            shownLabels << shown(row, 0);
        return shownLabels;
    };
    // A row inserted before the current one.
    ds.first();
    ds.insert();
    ds.fieldByName(QStringLiteral("Id")).setAsInteger(3);
    ds.fieldByName(QStringLiteral("Libellé")).setAsString(QStringLiteral("Chai"));
    ds.post();
    EXPECT_EQ(labels(), (QStringList{QStringLiteral("Chai"), QStringLiteral("Bâtiment"), QStringLiteral("Atelier")}));

    // Under a sort, a changed label moves its row, and a view's hold on the
    // row (its selection, its current row) follows it.
    model.sort(0, Qt::AscendingOrder);
    const struct
    {
        const char *label;
        int from, to;
        QStringList shown;
    } moves[] = {
        {"Zinc", 0, 2, {QStringLiteral("Bâtiment"), QStringLiteral("Chai"), QStringLiteral("Zinc")}},
        {"Abri", 2, 0, {QStringLiteral("Abri"), QStringLiteral("Bâtiment"), QStringLiteral("Chai")}},
    };
    for (const auto &m : moves) {
        SCOPED_TRACE(m.label);
        ASSERT_TRUE(ds.locate(QStringLiteral("Id"), 2));
        const QPersistentModelIndex held = model.index(m.from, 0);
        ds.edit();
        ds.fieldByName(QStringLiteral("Libellé")).setAsString(QString::fromUtf8(m.label));
        ds.post();
        EXPECT_EQ(labels(), m.shown);
        EXPECT_EQ(held.row(), m.to);
    }

    // The first row removed.
    ds.first();
    ds.deleteRecord();
    EXPECT_EQ(labels(), (QStringList{QStringLiteral("Bâtiment"), QStringLiteral("Chai")}));
}

TEST_F(GridModel, SortRequestsBecomeClientIndexes)
{
    model.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(shown(0, 0), QStringLiteral("Atelier"));
    model.sort(1, Qt::DescendingOrder);
    EXPECT_EQ(shown(0, 0), QStringLiteral("Bâtiment"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Libellé")).asString(), QStringLiteral("Bâtiment"))
        << "the dataset stays on its row";
    model.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(ds.recNo(), 2);
}

TEST_F(GridModel, NoErrorLeavesTheModelAndOnlyTheSilentAbortGoesUntold)
{
    const struct
    {
        const char *name;
        std::function<void()> raise;
        QStringList shown;
    } cases[] = {
        {"silent abort", [] { throw Abort(); }, {}},
        {"program error", [] { throw Exception(QStringLiteral("Libellé déjà utilisé")); },
         {QStringLiteral("Libellé déjà utilisé")}},
        {"other error", [] { throw std::runtime_error("disk full"); }, {QStringLiteral("disk full")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessageBoxes boxes;
        ds.beforePost = [&c](DataSet &) { c.raise(); };
        ASSERT_TRUE(model.setData(model.index(0, 0), QStringLiteral("Bâtiment A")));
        EXPECT_FALSE(model.submit());
        EXPECT_EQ(boxes.texts(), c.shown);
        EXPECT_EQ(ds.state(), DataSetState::Edit) << "the edit waits to be corrected";
        ds.beforePost = nullptr;
        ds.cancel();

        ds.beforeEdit = [&c](DataSet &) { c.raise(); };
        EXPECT_FALSE(model.setData(model.index(0, 0), QStringLiteral("Bâtiment B")));
        EXPECT_EQ(boxes.texts().size(), 2 * c.shown.size());
        ds.beforeEdit = nullptr;
    }
    EXPECT_EQ(ds.changeCount(), 0);
}

} // namespace
