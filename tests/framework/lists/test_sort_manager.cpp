// The grid sort manager: one re-used index, ranked and coloured titles, and
// the sort kept with the window's placement.
#include "framework/forms/KVMDIChildFrm.h"
#include "framework/lists/ZEPHJvGridSortMan.h"
#include "platform/core/MessageBox.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/databind/DBGrid.h"
#include "platform/settings/SettingsStore.h"
#include "tests/support/QtPrinters.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QColor>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using rz::GridSortField;
using rz::GridSortFields;

// A reference-table editor: a dataset it owns, a grid with sortable titles
// and a sort manager keeping the sort with the window's placement.
class TJournaux_Frm : public TKVMDIChildForm
{
    Q_OBJECT
public:
    // The dataset is named before it is opened and sorted, because that name gives the index name
    // and the saved sort key. The manager gets its grid before its storage.
    explicit TJournaux_Frm(rz::SettingsStore *store, rz::MemoryRowSource *source)
    {
        SetPlacementStorage(store);
        dataSet->setObjectName(QStringLiteral("cldsJournaux"));
        dataSet->setRowSource(source);
        dataSet->open();
        // A label with a colon that does not follow a rank, which the title checks later expect to
        // stay untouched.
        dataSet->fieldByName(QStringLiteral("DateDébut")).setDisplayLabel(QStringLiteral("Date: début"));
        grid->setDataSet(dataSet);
        grid->setTitleButtons(true);
        manager->setObjectName(QStringLiteral("gsmJournaux"));
        manager->SetjvDBUltimGrid(grid);
        // The form acts as the manager's storage, so SavePlacement and RestorePlacement also carry
        // the sort under "Journaux_Frm\TJournaux_FrmSort".
        manager->SetIniStorage(this);
    }

    // Parented to the form, so these are deleted with it when the fixture replaces or drops the
    // form.
    rz::DataSet *dataSet = new rz::DataSet(this);
    rz::DBGrid *grid = new rz::DBGrid(this);
    TZEPHJvGridSortManager *manager = new TZEPHJvGridSortManager(this);
};

class SortManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source.setColumns({{QStringLiteral("Code"), rz::FieldType::String, 10},
                           {QStringLiteral("Type"), rz::FieldType::Integer},
                           {QStringLiteral("DateDébut"), rz::FieldType::Date},
                           {QStringLiteral("Libellé"), rz::FieldType::String, 40}});
        const struct
        {
            const char *code;
            int type;
            const char *label;
        } rows[] = {{"b", 1, "Ventes"}, {"A", 2, "Achats"}, {"c", 2, "Banque"}, {"a", 1, "Caisse"}, {"B", 2, "OD"}};
        // Source order of codes is b, A, c, a, B with types 1, 2, 2, 1, 2: case pairs and equal
        // types show both case folding and stable ties.
        for (const auto &r : rows)
            source.addRow({QString::fromUtf8(r.code), qint64(r.type),
                           QVariant::fromValue(rz::DateTime::encodeDate(2024, 1, 1)), QString::fromUtf8(r.label)});
        // Created last because the constructor opens the dataset on a source that must already
        // hold its rows.
        form = std::make_unique<TJournaux_Frm>(&store, &source);
    }

    QStringList codes() const
    {
        QStringList out;
        // Reads the Code column row by row in the current index order.
        for (int r = 0; r < form->dataSet->recordCount(); ++r)
            out << form->dataSet->valueAt(r, 0).toString();
        return out;
    }
    int column(const char *field) const
    {
        // Maps a field to its grid column through the dataset model, since sorting and titles work
        // by column.
        return form->grid->dataSetModel()->columnOf(&form->dataSet->fieldByName(QString::fromUtf8(field)));
    }
    QString title(const char *field) const { return form->grid->titleCaption(column(field)); }
    QColor colour(const char *field) const
    {
        // The order colour is read from the header's foreground role.
        return form->grid->model()->headerData(column(field), Qt::Horizontal, Qt::ForegroundRole).value<QColor>();
    }

    // Members are built in this order: the store needs the directory, and the form needs the store
    // and source, so it is declared after them.
    QTemporaryDir dir;
    rz::SettingsStore store{dir.filePath(QStringLiteral("Riza.ini"))};
    rz::MemoryRowSource source;
    std::unique_ptr<TJournaux_Frm> form;
    // Records any message box shown; tests expect none.
    rz::ScriptedMessageBoxes boxes;
};

TEST_F(SortManagerTest, SortsOnSeveralLevelsThroughOneIndexIgnoringCase)
{
    // Type 2 rows A, c, B become A, B, c; type 1 rows b, a become a, b.
    ASSERT_TRUE(form->grid->sortOn({{QStringLiteral("Type"), false}, {QStringLiteral("Code"), true}}));
    // Type 2 first; codes compared without case, equal ones in their order.
    EXPECT_EQ(codes(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("c"), QStringLiteral("a"),
                                    QStringLiteral("b")}));
    EXPECT_EQ(form->dataSet->indexName(), QStringLiteral("cldsJournaux_Index"));
    EXPECT_EQ(form->manager->LocalIndex(), QStringLiteral("cldsJournaux_Index"));

    // A plain title click replaces both levels with Code ascending. Ties keep source order: A
    // before a, b before B.
    form->grid->titleClick(column("Code"), Qt::NoModifier);
    EXPECT_EQ(codes(), (QStringList{QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("B"),
                                    QStringLiteral("c")}));
    form->grid->titleClick(column("Code"), Qt::NoModifier);
    EXPECT_EQ(codes(), (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("A"),
                                    QStringLiteral("a")}))
        << "equal codes keep their order, descending too";
    // Three sorts leave a single index: the manager re-uses one index and does not add another.
    EXPECT_EQ(form->dataSet->indexNames(), QStringList{QStringLiteral("cldsJournaux_Index")});
    EXPECT_EQ(boxes.shown().size(), 0);
}

// A rank moves with the column and goes when it leaves the sort; a colon
// that is not after a rank stays.
TEST_F(SortManagerTest, TitlesShowTheRankAndTheOrderColour)
{
    // Each step sets the sort, then checks ranks and colours: ascending shows red, descending
    // blue, and an unsorted column gets an invalid QColor.
    const struct
    {
        GridSortFields levels;
        const char *code;
        QColor codeColour;
        const char *label;
    } steps[] = {
        {{{QStringLiteral("Code"), true}}, "1:Code", Qt::red, "Libellé"},
        {{{QStringLiteral("Libellé"), false}, {QStringLiteral("Code"), true}}, "2:Code", Qt::red, "1:Libellé"},
        {{{QStringLiteral("Code"), false}}, "1:Code", Qt::blue, "Libellé"},
        {{{QStringLiteral("Libellé"), true}}, "Code", QColor(), "1:Libellé"},
    };
    for (const auto &s : steps) {
        ASSERT_TRUE(form->grid->sortOn(s.levels));
        EXPECT_EQ(title("Code"), QString::fromUtf8(s.code));
        EXPECT_EQ(colour("Code"), s.codeColour) << s.code;
        EXPECT_EQ(title("Libellé"), QString::fromUtf8(s.label));
        EXPECT_EQ(title("DateDébut"), QStringLiteral("Date: début"));
    }

    // The colours follow the options, even one equal to the other order's.
    form->manager->SetDescSortColor(form->manager->AscSortColor());
    ASSERT_TRUE(form->grid->sortOn({{QStringLiteral("Code"), false}}));
    EXPECT_EQ(colour("Code"), QColor(Qt::red));
    // The second colour is the descending one; the header changes at once without sorting again.
    form->manager->setSortColors(Qt::darkGreen, Qt::magenta);
    EXPECT_EQ(colour("Code"), QColor(Qt::magenta));
}

TEST_F(SortManagerTest, AGridWithoutAnOpenDataSetIsNotSorted)
{
    form->dataSet->close();
    // A closed dataset makes ApplySort fail and creates no index; a manager without a grid fails
    // too.
    EXPECT_FALSE(form->manager->ApplySort({{QStringLiteral("Code"), true}}));
    EXPECT_TRUE(form->dataSet->indexNames().isEmpty());
    TZEPHJvGridSortManager alone;
    EXPECT_FALSE(alone.ApplySort({{QStringLiteral("Code"), true}}));
}

TEST_F(SortManagerTest, TheSortIsKeptWithThePlacementAndRestored)
{
    ASSERT_TRUE(form->grid->sortOn({{QStringLiteral("Type"), false}, {QStringLiteral("Code"), true}}));
    form->SavePlacement();
    const QString path = QStringLiteral("Journaux_Frm\\TJournaux_FrmSort");
    // Each level is saved as "field,order", with 1 for ascending and 0 for descending.
    EXPECT_EQ(store.readStringList(path, QStringLiteral("Sort")),
              (QStringList{QStringLiteral("Type,0"), QStringLiteral("Code,1")}));

    form = std::make_unique<TJournaux_Frm>(&store, &source);
    // A new form starts unsorted until its placement is restored.
    EXPECT_TRUE(form->grid->sortedFields().isEmpty());
    form->RestorePlacement();
    EXPECT_EQ(form->grid->sortedFields(),
              (GridSortFields{{QStringLiteral("Type"), false}, {QStringLiteral("Code"), true}}));
    EXPECT_EQ(codes(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("c"), QStringLiteral("a"),
                                    QStringLiteral("b")}));
    // The restored sort gives ranked titles again, Type first.
    EXPECT_EQ(title("Type"), QStringLiteral("1:Type"));
}

// A grid that sorts on one column only takes the first of several levels,
// whether they come from a saved sort or straight from its owner.
TEST_F(SortManagerTest, AGridWithoutSeveralLevelsSortsOnTheFirstOnly)
{
    const QString path = QStringLiteral("Journaux_Frm\\TJournaux_FrmSort");
    const GridSortFields twoLevels{{QStringLiteral("Type"), false}, {QStringLiteral("Code"), true}};
    const struct
    {
        const char *name;
        std::function<void(TJournaux_Frm &)> sort;
    } ways[] = {
        {"restored",
         [&](TJournaux_Frm &f) {
             // The two levels are written to storage first, so restoring finds the same sort the
             // manager is given directly in the other case.
             store.writeStringList(path, {QStringLiteral("Type,0"), QStringLiteral("Code,1")}, QStringLiteral("Sort"));
             f.RestorePlacement();
             EXPECT_EQ(f.grid->sortedFields(), (GridSortFields{{QStringLiteral("Type"), false}}));
         }},
        {"asked of the manager", [&](TJournaux_Frm &f) { EXPECT_TRUE(f.manager->ApplySort(twoLevels)); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        form = std::make_unique<TJournaux_Frm>(&store, &source);
        // Set before sorting, so both ways meet a grid that sorts on one column only.
        form->grid->setMultiColumnSort(false);
        way.sort(*form);
        // Type 2 then type 1, each in the order read: no second level.
        EXPECT_EQ(codes(), (QStringList{QStringLiteral("A"), QStringLiteral("c"), QStringLiteral("B"),
                                        QStringLiteral("b"), QStringLiteral("a")}));
        EXPECT_EQ(title("Type"), QStringLiteral("1:Type"));
        EXPECT_EQ(title("Code"), QStringLiteral("Code"));
    }
}

TEST_F(SortManagerTest, ASavedSortNamingAnUnknownOrDamagedColumnRestoresNothing)
{
    const QString path = QStringLiteral("Journaux_Frm\\TJournaux_FrmSort");
    // An unknown field, a non-numeric order and a missing order. In each case the whole saved sort
    // is dropped, the valid Code level too.
    for (const QStringList &saved :
         {QStringList{QStringLiteral("Code,1"), QStringLiteral("Supprimé,0")},
          QStringList{QStringLiteral("Code,1"), QStringLiteral("Type,x")}, QStringList{QStringLiteral("Code")}}) {
        store.writeStringList(path, saved, QStringLiteral("Sort"));
        form = std::make_unique<TJournaux_Frm>(&store, &source);
        form->RestorePlacement();
        EXPECT_TRUE(form->grid->sortedFields().isEmpty()) << saved.join(u'|').toStdString();
        EXPECT_EQ(form->dataSet->indexName(), QString());
        // No index is made, so the rows stay in source order.
        EXPECT_EQ(codes(), (QStringList{QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("c"),
                                        QStringLiteral("a"), QStringLiteral("B")}));
    }
    EXPECT_EQ(boxes.shown().size(), 0);
}

TEST_F(SortManagerTest, NothingIsSavedWithoutANameAndTheGridGetsItsOwnSortBack)
{
    // With an empty manager name, SavePlacement writes no sort.
    form->manager->setObjectName(QString());
    ASSERT_TRUE(form->grid->sortOn({{QStringLiteral("Code"), true}}));
    form->SavePlacement();
    EXPECT_FALSE(store.exists(QStringLiteral("Journaux_Frm\\TJournaux_FrmSort")));

    // A dataset no form owns keeps its sort under its own name.
    rz::DataSet loose;
    loose.setObjectName(QStringLiteral("cldsModule"));
    loose.setRowSource(&source);
    loose.open();
    rz::DBGrid grid;
    grid.setDataSet(&loose);
    {
        TZEPHJvGridSortManager manager;
        manager.setObjectName(QStringLiteral("gsmModule"));
        manager.SetjvDBUltimGrid(&grid);
        // While the manager is attached, the grid sorts through a user function.
        EXPECT_EQ(grid.sortWith(), rz::DBGrid::SortWith::UserFunction);
        // The path is the given prefix and the dataset's name plus "Sort". The store reads it back
        // below under the backslash form.
        EXPECT_EQ(manager.SortPath(QStringLiteral("Liste\\")), QStringLiteral("Liste/cldsModuleSort"));
        ASSERT_TRUE(grid.sortOn({{QStringLiteral("Libellé"), true}}));
        manager.SaveSort(store, QStringLiteral("Liste\\"));
        EXPECT_EQ(store.readStringList(QStringLiteral("Liste\\cldsModuleSort"), QStringLiteral("Sort")),
                  QStringList{QStringLiteral("Libellé,1")});
    }
    // Destroying the manager at the end of the block gives the grid back its index sort and clears
    // its sort callback.
    EXPECT_EQ(grid.sortWith(), rz::DBGrid::SortWith::Index);
    EXPECT_FALSE(grid.onUserSort);
}

} // namespace

#include "test_sort_manager.moc"
