// The coefficient grid without a folder: titles, the axes read with NULL as
// 0 whatever the order of the rows, and what loading, saving and the axis
// edits do to the coefficient rows.
#include "accounting/parameters/CoefficientGrid.h"
#include "platform/core/Exception.h"
#include "tests/support/data/DataSetTestSupport.h"

namespace rz::test {
namespace {

// Each case pairs a month count with its title. 18 is 1 year and 6 months, so it reads '< 1 an et
// 6 mois', and 49 reads '< 4 ans et 1 mois'. 0 reads 'au delà', the column past every duration.
TEST(CoefficientTitles, DurationsReadInYearsAndMonths)
{
    const std::pair<int, const char *> cases[] = {
        {6, "< 6 mois"},           {12, "< 1 an"}, {18, "< 1 an et 6 mois"}, {24, "< 2 ans"},
        {30, "< 2 ans et 6 mois"}, {0, "au delà"}, {1, "< 1 mois"},          {49, "< 4 ans et 1 mois"},
    };
    // The month count streamed after EXPECT_EQ names the failing case.
    for (const auto &[months, title] : cases)
        EXPECT_EQ(CoefficientGrid::DurationTitle(months), QString::fromUtf8(title)) << months;
    // A null DateTime titles the row that applies from the origin, and any other date is written
    // day/month/year, so 2008-12-04 gives 04/12/2008.
    EXPECT_EQ(CoefficientGrid::DateTitle(DateTime()), QStringLiteral("Depuis l'origine"));
    EXPECT_EQ(CoefficientGrid::DateTitle(DateTime::encodeDate(2008, 12, 4)), QStringLiteral("Depuis le 04/12/2008"));
}

/// IM_Coefficients in memory; a new row takes the next key, as the module's does.
class CoefficientGridTest : public ::testing::Test
{
protected:
    // Only the key column carries the update, where and key flags. DateDébut and Durée are the
    // grid's two axes and Coefficient is the cell value.
    void SetUp() override
    {
        source.setColumns(
            {{QStringLiteral("Id_Coefficient"), FieldType::Integer, 0, true, false, InUpdate | InWhere | InKey},
             {QStringLiteral("DateDébut"), FieldType::Date},
             {QStringLiteral("Durée"), FieldType::Integer},
             {QStringLiteral("Coefficient"), FieldType::Currency}});
        rows.setRowSource(&source);
        // Inserted rows take their keys from the same lastKey that add uses, so they continue
        // after the seeded rows and never repeat one.
        rows.afterInsert = [this](DataSet &ds) {
            ds.fieldByName(QStringLiteral("Id_Coefficient")).setAsInteger(++lastKey);
            ds.setModified(false);
        };
    }
    // Seeds one row with the next key and a coefficient written with a decimal point.
    void add(const QVariant &date, const QVariant &months, const char *coefficient)
    {
        source.addRow({id(++lastKey), date, months, money(coefficient)});
    }
    // The axes are read before the coefficients are loaded into the cells they define, and every
    // test opens this way after seeding its rows.
    void open()
    {
        rows.open();
        grid.ReadAxes();
        grid.LoadGridCoeffs();
    }
    QStringList rowTitles() const
    {
        QStringList titles;
        for (int r = 0; r < grid.rowCount(); ++r)
            titles << grid.rowTitle(r);
        return titles;
    }
    QStringList columnTitles() const
    {
        QStringList titles;
        for (int c = 0; c < grid.columnCount(); ++c)
            titles << grid.columnTitle(c);
        return titles;
    }
    /// The rows of a date (null: NULL) as the dataset holds them.
    int rowsOf(const QVariant &date)
    {
        int count = 0;
        const int field = rows.fieldByName(QStringLiteral("DateDébut")).index();
        for (int r = 0; r < rows.recordCount(); ++r)
            count += value::same(rows.valueAt(r, field), date, FieldType::Date) ? 1 : 0;
        return count;
    }

    MemoryRowSource source;
    DataSet rows;
    CoefficientGrid grid{rows};
    int lastKey = 0;
};

TEST_F(CoefficientGridTest, NullsReadAsTheOriginAndBeyondWhereverTheRowsPutThem)
{
    // Rows in an order that puts the NULLs in the middle, as an engine may.
    add(day(2001, 1, 1), id(30), "1.25");
    add(QVariant(), QVariant(), "2.50");
    add(day(2001, 1, 1), QVariant(), "2.25");
    add(QVariant(), id(6), "0");
    add(day(2001, 1, 1), id(12), "1.50");
    add(QVariant(), id(24), "1.75");
    add(QVariant(), id(18), "1");
    open();
    // Durations 30, NULL, 6, 12, 24 and 18 become six ascending columns with NULL last. Dates NULL
    // and 2001-01-01 become two rows with NULL first, whatever order the rows came in.
    EXPECT_EQ(rowTitles(), (QStringList{QStringLiteral("Depuis l'origine"), QStringLiteral("Depuis le 01/01/2001")}));
    EXPECT_EQ(columnTitles(),
              (QStringList{QStringLiteral("< 6 mois"), QStringLiteral("< 1 an"), QStringLiteral("< 1 an et 6 mois"),
                           QStringLiteral("< 2 ans"), QStringLiteral("< 2 ans et 6 mois"), QStringLiteral("au delà")}));
    // Row 0 and column 5 are the two NULLs, so this is the row seeded with both unset, 2.50, shown
    // with a decimal comma.
    EXPECT_EQ(grid.cellText(0, 5), QStringLiteral("2,50"));
    EXPECT_EQ(grid.cellText(1, 5), QStringLiteral("2,25"));
    EXPECT_EQ(grid.cellText(1, 1), QStringLiteral("1,50"));
    EXPECT_EQ(grid.cellText(1, 0), QStringLiteral("0,00")); // no row
    // Loading fills every cell, including the 0,00 of the missing pair, without marking the grid
    // modified.
    EXPECT_FALSE(grid.Modified());
}

TEST_F(CoefficientGridTest, AnEmptyTableIsOneCellWhoseSaveInsertsARowWithBothNull)
{
    open();
    ASSERT_EQ(grid.rowCount(), 1);
    ASSERT_EQ(grid.columnCount(), 1);
    EXPECT_EQ(grid.rowTitle(0), QStringLiteral("Depuis l'origine"));
    EXPECT_EQ(grid.columnTitle(0), QStringLiteral("au delà"));
    EXPECT_EQ(grid.cellText(0, 0), QStringLiteral("0,00"));

    // With no rows both axes still hold their NULL value, giving one cell, and saving it inserts a
    // row rather than leaving the table empty.
    grid.SaveGridCoeffs();
    ASSERT_EQ(rows.recordCount(), 1);
    rows.first();
    // The row is new to the dataset, so it stays pending as an insert.
    EXPECT_EQ(rows.updateStatus(), UpdateStatus::Inserted);
    EXPECT_TRUE(rows.fieldByName(QStringLiteral("DateDébut")).isNull());
    EXPECT_TRUE(rows.fieldByName(QStringLiteral("Durée")).isNull());
    EXPECT_EQ(rows.fieldByName(QStringLiteral("Coefficient")).asCurrency(), Currency());
}

TEST_F(CoefficientGridTest, SavingWritesOnlyTheCellsThatDifferFromTheirRows)
{
    add(QVariant(), id(36), "1.25");
    add(QVariant(), QVariant(), "2.25");
    open();
    // Cell (0,1) is the origin by beyond pair, 2.25 before this edit.
    grid.setCellText(0, 1, QStringLiteral("2,75"));
    EXPECT_TRUE(grid.Modified());
    // Text that does not parse throws ConvertError and leaves the cell at its loaded 1,25, so the
    // failed edit adds no change.
    EXPECT_THROW(grid.setCellText(0, 0, QStringLiteral("x,yz")), ConvertError);
    EXPECT_EQ(grid.cellText(0, 0), QStringLiteral("1,25"));

    grid.SaveGridCoeffs();
    EXPECT_FALSE(grid.Modified());
    // Only the edited cell differs from its row, so the save changes one record and the 1.25 row
    // is left as it was.
    EXPECT_EQ(rows.changeCount(), 1);
    ASSERT_TRUE(rows.locate(QStringLiteral("Durée"), QVariant()));
    EXPECT_EQ(rows.fieldByName(QStringLiteral("Coefficient")).asCurrency(), Currency::parse(QStringLiteral("2.75")));
}

TEST_F(CoefficientGridTest, AnAxisValueItHasAlreadyChangesNothing)
{
    add(QVariant(), id(36), "1.25");
    add(QVariant(), QVariant(), "2.25");
    add(day(2001, 1, 1), id(36), "1.5");
    add(day(2001, 1, 1), QVariant(), "2.5");
    open();
    // A null date and duration 0 match the NULL values both axes hold, so all four calls find an
    // existing value and return false.
    EXPECT_FALSE(grid.AddDate(DateTime()));
    EXPECT_FALSE(grid.AddDate(DateTime::encodeDate(2001, 1, 1)));
    EXPECT_FALSE(grid.AddDuration(0));
    EXPECT_FALSE(grid.AddDuration(36));
    EXPECT_EQ(rows.changeCount(), 0);
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.columnCount(), 2);
}

TEST_F(CoefficientGridTest, ANewAxisValueGetsOneRowPerValueOfTheOtherAxis)
{
    add(QVariant(), id(36), "1.25");
    add(QVariant(), QVariant(), "2.25");
    open();
    grid.setCellText(0, 0, QStringLiteral("1,10")); // typed before: kept

    // The new date gets one row for each duration, 36 and NULL, so two rows. It sorts after the
    // origin. The cell typed before survives, while the new row's cells read 0,00.
    ASSERT_TRUE(grid.AddDate(DateTime::encodeDate(2010, 1, 1)));
    EXPECT_EQ(rowsOf(day(2010, 1, 1)), 2);
    EXPECT_EQ(grid.rowTitle(1), QStringLiteral("Depuis le 01/01/2010"));
    EXPECT_EQ(grid.cellText(0, 0), QStringLiteral("1,10"));
    EXPECT_EQ(grid.cellText(1, 0), QStringLiteral("0,00"));

    // 60 months inserts one row per date, bringing the 2 seeded and 2 added rows to 6. Its column
    // '< 5 ans' sits between 36 months and beyond.
    ASSERT_TRUE(grid.AddDuration(60));
    EXPECT_EQ(columnTitles(),
              (QStringList{QStringLiteral("< 3 ans"), QStringLiteral("< 5 ans"), QStringLiteral("au delà")}));
    EXPECT_EQ(rows.recordCount(), 6);
}

TEST_F(CoefficientGridTest, DeletingADateRemovesEveryRowOfIt)
{
    // Three dates by three durations seed nine rows.
    for (const QVariant &date : {QVariant(), day(2001, 1, 1), day(2008, 12, 4)}) {
        add(date, id(36), "1");
        add(date, id(49), "1.5");
        add(date, QVariant(), "2");
    }
    open();
    ASSERT_EQ(grid.rowCount(), 3);
    // Deleting 2001-01-01 removes its three rows, leaving six, and drops its row title.
    grid.DeleteDate(DateTime::encodeDate(2001, 1, 1));
    EXPECT_EQ(rowsOf(day(2001, 1, 1)), 0);
    EXPECT_EQ(rows.recordCount(), 6);
    EXPECT_EQ(rowTitles(), (QStringList{QStringLiteral("Depuis l'origine"), QStringLiteral("Depuis le 04/12/2008")}));

    // Deleting 49 months then removes one row per remaining date, taking 6 rows down to 4.
    grid.DeleteDuration(49);
    EXPECT_EQ(rows.recordCount(), 4);
    EXPECT_EQ(columnTitles(), (QStringList{QStringLiteral("< 3 ans"), QStringLiteral("au delà")}));
}

} // namespace
} // namespace rz::test
