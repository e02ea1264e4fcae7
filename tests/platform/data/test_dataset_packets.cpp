// A dataset reading its rows a packet at a time: what is seen before the rest
// comes, the order of the rows that follow, and the moves that need them.
#include "platform/data/DataSetModel.h"
#include "tests/support/data/DataSetTestSupport.h"

#include <gtest/gtest.h>

using namespace rz;
using namespace rz::test;

namespace {

constexpr int RowCount = 23;
constexpr int Packet = 5;

/// Rows 1..23 keyed by their number; the label runs backwards and every
/// fourth row has none, so that an index on it orders the rows otherwise.
class Packets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source.setColumns({{QStringLiteral("Id"), FieldType::Integer, 0, true, false, InUpdate | InWhere | InKey},
                           {QStringLiteral("Libellé"), FieldType::String, 30}});
        for (int i = 1; i <= RowCount; ++i)
            source.addRow({id(i), i % 4 == 0 ? QVariant() : QVariant(QStringLiteral("L%1").arg(100 - i))});
        ds.setRowSource(&source);
        ds.setPacketRecords(Packet);
        ds.open();
    }

    qint64 key() const { return ds.fieldByName(QStringLiteral("Id")).asInteger(); }
    QList<qint64> viewKeys() const
    {
        QList<qint64> out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.valueAt(r, 0).toLongLong();
        return out;
    }
    /// Every key in the order of a sort on the label (rows without one first), then the key.
    static QList<qint64> byLabel()
    {
        QList<qint64> out;
        for (int i = 1; i <= RowCount; ++i)
            if (i % 4 == 0)
                out << i;
        for (int i = RowCount; i >= 1; --i)
            if (i % 4 != 0)
                out << i;
        return out;
    }
    static QList<qint64> natural(int count)
    {
        QList<qint64> out;
        for (int i = 1; i <= count; ++i)
            out << i;
        return out;
    }

    MemoryRowSource source;
    DataSet ds;
};

TEST_F(Packets, OpenReadsOnePacketAndEachFetchTheNext)
{
    EXPECT_EQ(viewKeys(), natural(Packet));
    EXPECT_FALSE(ds.allRowsRead());
    EXPECT_TRUE(ds.fetchPacket());
    EXPECT_EQ(ds.recordCount(), 2 * Packet);
    ds.fetchAll();
    EXPECT_TRUE(ds.allRowsRead());
    EXPECT_FALSE(ds.fetchPacket());
    EXPECT_EQ(viewKeys(), natural(RowCount));
    EXPECT_EQ(key(), 1); // the cursor stayed on the first row
}

// The rows that come later take their place in the current index, whatever
// the order the source gives them in.
TEST_F(Packets, LaterRowsTakeTheirPlaceInTheIndex)
{
    ds.setIndexFieldNames(QStringLiteral("Libellé;Id"));
    ds.moveTo(2);
    const qint64 current = key();
    ds.fetchAll();
    EXPECT_EQ(viewKeys(), byLabel());
    EXPECT_EQ(key(), current);
}

// Moves that reach past the rows read, and searches, read what they need.
TEST_F(Packets, MovesAndSearchesReadTheRowsTheyNeed)
{
    const struct
    {
        const char *what;
        std::function<void(DataSet &)> move;
        qint64 key;
    } cases[] = {
        {"last", [](DataSet &d) { d.last(); }, RowCount},
        {"locate", [](DataSet &d) { EXPECT_TRUE(d.locate(QStringLiteral("Id"), 21)); }, 21},
        {"next past the packet", [](DataSet &d) { d.moveBy(Packet + 2); }, Packet + 3},
        {"walk to the end",
         [](DataSet &d) {
             for (d.first(); !d.eof(); d.next()) {
             }
         },
         RowCount},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ds.close();
        ds.open();
        c.move(ds);
        EXPECT_EQ(key(), c.key);
    }
}

TEST_F(Packets, ModelHearsOfTheRowsAppended)
{
    DataSetModel model(&ds);
    int inserted = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex &, int first, int last) { inserted += last - first + 1; });
    ds.fetchAll();
    EXPECT_EQ(model.rowCount(), RowCount);
    EXPECT_EQ(inserted, RowCount - Packet);
    EXPECT_EQ(model.data(model.index(RowCount - 1, 0)).toLongLong(), RowCount);
    EXPECT_FALSE(model.canFetchMore({}));
}

// A view scrolled to the last row read asks the model for more.
TEST_F(Packets, ModelFetchesTheNextPacketWhenAsked)
{
    DataSetModel model(&ds);
    ASSERT_TRUE(model.canFetchMore({}));
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 2 * Packet);
}

TEST_F(Packets, RefreshAndReopenStartFromTheFirstPacket)
{
    ds.fetchAll();
    ds.refresh();
    EXPECT_EQ(ds.recordCount(), Packet);
    EXPECT_FALSE(ds.allRowsRead());
    ds.close();
    EXPECT_TRUE(ds.allRowsRead());
    ds.setPacketRecords(0);
    ds.open();
    EXPECT_EQ(ds.recordCount(), RowCount);
    EXPECT_TRUE(ds.allRowsRead());
}

} // namespace
