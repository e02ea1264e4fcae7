// A grid sharing its dataset's cursor.
#include "platform/core/MessageBox.h"
#include "platform/data/DataSetModel.h"
#include "platform/databind/DBGrid.h"
#include "tests/support/data/DataSetTestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QColor>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>

#include <gtest/gtest.h>

using namespace rz;
using namespace rz::test;

namespace {

class Grid : public GroupingsTest
{
protected:
    void SetUp() override
    {
        GroupingsTest::SetUp();
        grid.setDataSet(&ds);
    }

    DBGrid grid;
    ScriptedMessageBoxes boxes;
};

TEST_F(Grid, GridAndDataSetShareTheCurrentRecord)
{
    EXPECT_EQ(grid.model()->rowCount(), 4);
    EXPECT_EQ(grid.currentIndex().row(), 0);
    ds.last();
    EXPECT_EQ(grid.currentIndex().row(), 3);
    grid.setCurrentIndex(grid.model()->index(1, 2));
    EXPECT_EQ(ds.recNo(), 2);
    ds.append();
    EXPECT_EQ(ds.recNo(), 5);
    EXPECT_EQ(grid.model()->rowCount(), 5);
    EXPECT_EQ(grid.currentIndex().row(), 4);
    ds.cancel();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.model()->rowCount(), 4);
}

// A new row left empty goes when the edit is settled (a record window's
// "OK"): the grid's current row goes with it, and the grid moves to the
// dataset's row without cancelling the new row a second time, scrolling, or
// letting anyone read a row that is no longer there.
TEST_F(Grid, ANewRowLeftEmptyGoesOnceAndTheGridFollows)
{
    const struct
    {
        const char *name;
        int storedRows; // 0: an empty table
        int fromRow;    // 1-based row current before the new one
        bool append;
        int backOnRow; // 1-based; 0: none
    } cases[] = {
        {"appended to one row", 1, 1, true, 1},        {"appended to four rows", 4, 2, true, 4},
        {"inserted before the first", 4, 1, false, 1}, {"inserted in the middle", 4, 3, false, 3},
        {"added to an empty table", 0, 0, true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryRowSource stored;
        fillGroupings(stored);
        for (int key = c.storedRows + 1; key <= 4; ++key)
            stored.removeRows(QStringLiteral("Id_Regroupement"), id(key));
        ds.close();
        ds.setRowSource(&stored);
        ds.open();
        if (c.fromRow > 0)
            ds.setRecNo(c.fromRow);
        // What a record module and a bound edit do: a flag around the
        // cancel, a save before every move, the current row read whenever the
        // state changes.
        int cancels = 0, scrolls = 0;
        bool cancelling = false;
        ds.beforeCancel = [&](DataSet &) {
            ++cancels;
            cancelling = true;
        };
        ds.afterCancel = [&](DataSet &) { cancelling = false; };
        ds.beforeScroll = [&](DataSet &) {
            if (!cancelling)
                ++scrolls;
        };
        QStringList seen;
        const auto read = QObject::connect(&ds, &DataSet::stateChanged, &grid, [&] {
            if (ds.state() == DataSetState::Browse && ds.recNo() > 0)
                seen << ds.fieldByName(QStringLiteral("Libellé")).asString();
        });
        if (c.append)
            ds.append();
        else
            ds.insert();
        ASSERT_EQ(grid.currentIndex().row(), ds.recNo() - 1);
        scrolls = 0;

        ds.checkBrowseMode();
        QCoreApplication::processEvents();
        QObject::disconnect(read);
        ds.beforeCancel = ds.afterCancel = ds.beforeScroll = nullptr;

        EXPECT_EQ(cancels, 1);
        EXPECT_EQ(scrolls, 0);
        EXPECT_EQ(ds.state(), DataSetState::Browse);
        EXPECT_EQ(ds.recordCount(), c.storedRows);
        EXPECT_EQ(grid.model()->rowCount(), c.storedRows);
        EXPECT_EQ(ds.recNo(), c.backOnRow);
        EXPECT_EQ(grid.currentIndex().row(), c.backOnRow - 1);
        if (c.backOnRow > 0)
            EXPECT_EQ(seen, QStringList{ds.fieldByName(QStringLiteral("Libellé")).asString()});
        else
            EXPECT_TRUE(seen.isEmpty());
        EXPECT_EQ(ds.isEmpty(), ds.bof() && ds.eof());
        EXPECT_TRUE(boxes.shown().isEmpty());
        ds.close();
        ds.setRowSource(&source);
    }
}

// A field's attribute that changes (a format, a column shown or hidden)
// rebuilds the columns: the grid stays on the dataset's row.
QStringList g_warnings;
void keepWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        g_warnings << message;
}

// The model hears its dataset: a change made in the dataset reaches the
// view; a grid letting go of its dataset connects nothing (no warning).
TEST_F(Grid, TheModelsConnectionsAreLiveAndADetachedGridMakesNone)
{
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    QStringList changed;
    QObject::connect(grid.model(), &QAbstractItemModel::dataChanged, grid.model(),
                     [&](const QModelIndex &from) { changed << from.data().toString(); });
    const int column = grid.dataSetModel()->columnOf(&ds.fieldByName(QStringLiteral("Libellé")));
    ASSERT_GE(column, 0);
    ds.first();
    ds.edit();
    ds.fieldByName(QStringLiteral("Libellé")).setAsString(QStringLiteral("Bâtiments neufs"));
    ds.post();
    EXPECT_EQ(grid.model()->index(0, column).data().toString(), QStringLiteral("Bâtiments neufs"));
    EXPECT_FALSE(changed.isEmpty()) << "the view heard nothing";
    ds.append();
    EXPECT_EQ(grid.model()->rowCount(), 5);
    ds.cancel();

    grid.setDataSet(nullptr);
    EXPECT_EQ(grid.model()->rowCount(), 0);
    grid.setDataSet(&ds);
    EXPECT_EQ(grid.model()->rowCount(), 4);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join(u'\n').toStdString();
}

TEST_F(Grid, TheGridKeepsItsRowWhenTheFieldsChange)
{
    ds.setRecNo(3);
    ds.fieldByName(QStringLiteral("Montant")).setDisplayFormat(QStringLiteral("0.00"));
    EXPECT_EQ(grid.currentIndex().row(), 2);
    EXPECT_TRUE(grid.selectionModel()->isRowSelected(2, {}));
    ds.fieldByName(QStringLiteral("DateDébut")).setVisible(false);
    EXPECT_EQ(grid.currentIndex().row(), 2);
}

TEST_F(Grid, AMoveTheDataSetRefusesPutsTheGridBack)
{
    ds.beforeScroll = [](DataSet &) { throw Abort(); };
    grid.setCurrentIndex(grid.model()->index(2, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(Grid, EnterPostsAndReadOnlyGridsDoNotEdit)
{
    ds.edit();
    ds.fieldByName(QStringLiteral("Libellé")).setAsString(QStringLiteral("Outillage"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&grid, &enter);
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(ds.changeCount(), 1);

    EXPECT_NE(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    grid.setReadOnly(true);
    EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
}

// Title clicks: a click sorts on the column, a second click turns the order
// round, Ctrl+click adds a level; a click on a grid without title buttons
// sorts nothing.
TEST_F(Grid, TitleClicksSortOnOneOrSeveralLevels)
{
    auto keys = [this] {
        QList<qint64> out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.valueAt(r, 0).toLongLong();
        return out;
    };
    const int type = grid.dataSetModel()->columnOf(&ds.fieldByName(QStringLiteral("Id_Type")));
    const int label = grid.dataSetModel()->columnOf(&ds.fieldByName(QStringLiteral("Libellé")));
    grid.titleClick(label, Qt::NoModifier);
    EXPECT_TRUE(grid.sortedFields().isEmpty());

    grid.setTitleButtons(true);
    const struct
    {
        int column;
        Qt::KeyboardModifiers modifiers;
        GridSortFields levels;
        QList<qint64> order;
    } clicks[] = {
        {label, Qt::NoModifier, {{QStringLiteral("Libellé"), true}}, {3, 1, 4, 2}},
        {label, Qt::NoModifier, {{QStringLiteral("Libellé"), false}}, {2, 4, 1, 3}},
        {type, Qt::NoModifier, {{QStringLiteral("Id_Type"), true}}, {1, 2, 3, 4}},
        {label,
         Qt::ControlModifier,
         {{QStringLiteral("Id_Type"), true}, {QStringLiteral("Libellé"), true}},
         {1, 2, 3, 4}},
        {type,
         Qt::ControlModifier,
         {{QStringLiteral("Id_Type"), false}, {QStringLiteral("Libellé"), true}},
         {3, 4, 1, 2}},
        {label, Qt::NoModifier, {{QStringLiteral("Libellé"), true}}, {3, 1, 4, 2}},
    };
    for (const auto &c : clicks) {
        grid.titleClick(c.column, c.modifiers);
        EXPECT_EQ(grid.sortedFields(), c.levels);
        EXPECT_EQ(keys(), c.order);
    }

    // One level only: Ctrl+click starts again from the column.
    grid.setMultiColumnSort(false);
    grid.titleClick(type, Qt::ControlModifier);
    EXPECT_EQ(grid.sortedFields(), (GridSortFields{{QStringLiteral("Id_Type"), true}}));

    // Sorting by the owner's function: the grid keeps what it accepted.
    grid.setSortWith(DBGrid::SortWith::UserFunction);
    GridSortFields asked;
    grid.onUserSort = [&](const GridSortFields &levels) {
        asked = levels;
        return levels.first().fieldName != QStringLiteral("Montant");
    };
    grid.titleClick(label, Qt::NoModifier);
    EXPECT_EQ(asked, (GridSortFields{{QStringLiteral("Libellé"), true}}));
    EXPECT_EQ(grid.sortedFields(), asked);
    grid.titleClick(grid.dataSetModel()->columnOf(&ds.fieldByName(QStringLiteral("Montant"))), Qt::NoModifier);
    EXPECT_EQ(grid.sortedFields(), (GridSortFields{{QStringLiteral("Libellé"), true}}))
        << "a refused sort changes nothing";
}

TEST_F(Grid, TitlesTakeTheirOwnCaptionAndColour)
{
    const int label = grid.dataSetModel()->columnOf(&ds.fieldByName(QStringLiteral("Libellé")));
    EXPECT_EQ(grid.titleCaption(label), QStringLiteral("Libellé"));
    grid.setTitleCaption(label, QStringLiteral("1:Libellé"));
    grid.setTitleColor(label, Qt::red);
    ds.close();
    ds.open(); // the columns are rebuilt: the titles stay with their field
    EXPECT_EQ(grid.titleCaption(label), QStringLiteral("1:Libellé"));
    EXPECT_EQ(grid.model()->headerData(label, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    grid.setTitleColor(label, QColor());
    EXPECT_FALSE(grid.model()->headerData(label, Qt::Horizontal, Qt::ForegroundRole).isValid());
}

// Wrapped titles are read in full: a title of several words over two lines,
// each column as wide as its title's longest line, also when the titles and
// the columns change.
TEST_F(Grid, WrappedTitlesAreReadInFull)
{
    const int label = grid.dataSetModel()->columnOf(&ds.fieldByName(QStringLiteral("Libellé")));
    QHeaderView *header = grid.horizontalHeader();
    const QFontMetrics metrics(header->font());
    const int oneLine = header->sizeHint().height();
    grid.setWrappedTitles(true);
    const struct
    {
        const char *title;
        const char *longestLine;
    } cases[] = {
        {"Part valeur résiduelle", "Part valeur"},
        {"Amortissement dérogatoire", "Amortissement"},
        {"Dotation", "Dotation"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        grid.setTitleCaption(label, QString::fromUtf8(c.title));
        EXPECT_GE(header->sectionSize(label), metrics.horizontalAdvance(QString::fromUtf8(c.longestLine)));
    }
    grid.setTitleCaption(label, QStringLiteral("Part valeur résiduelle"));
    EXPECT_GE(header->sizeHint().height(), oneLine + metrics.lineSpacing()) << "two lines";
    ds.close();
    ds.open(); // the columns are rebuilt: widened again
    EXPECT_GE(header->sectionSize(label), metrics.horizontalAdvance(QStringLiteral("Part valeur")));
}

TEST_F(Grid, SearchFindsTheTextAnywhereThenTheNextCell)
{
    const QList<Field *> fields{&ds.fieldByName(QStringLiteral("Libellé")), &ds.fieldByName(QStringLiteral("Montant"))};
    auto at = [this] {
        return QStringLiteral("%1/%2")
            .arg(ds.recNo())
            .arg(grid.dataSetModel()->fieldAt(grid.currentIndex().column())->fieldName());
    };
    ds.last();
    EXPECT_TRUE(grid.searchText(QStringLiteral("TI"), fields, false)); // from the top, case ignored
    EXPECT_EQ(at(), QStringLiteral("1/Libellé"));
    EXPECT_TRUE(grid.searchText(QStringLiteral("0,3"), fields, true));
    EXPECT_EQ(at(), QStringLiteral("3/Montant"));
    EXPECT_TRUE(grid.searchText(QStringLiteral("A"), fields, true)); // the next cell, not the same one
    EXPECT_EQ(at(), QStringLiteral("4/Libellé"));
    EXPECT_FALSE(grid.searchText(QStringLiteral("Zèbre"), fields, false));
    EXPECT_EQ(ds.recNo(), 4) << "a failed search does not move";
}

} // namespace
