// The reference lists that several modules read: the rows of the asked range
// or type, in their order, the values bound rather than written in the text.
#include "ShellTestSupport.h"

#include "platform/data/DataSet.h"
#include "platform/dataprovider/QueryRowSource.h"
#include "platform/db/Query.h"
#include "shell/ReferenceLists.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace rz::test {
namespace {

class ReferenceListsTest : public LaidFolderTest
{
protected:
    /// The values of \a column in the rows a dataset reads of \a list.
    QStringList read(const ReferenceListQuery &list, const QString &column)
    {
        QueryRowSource source(db(), list.sql);
        DataSet dataSet;
        dataSet.setRowSource(&source);
        list.setParamsOf(dataSet);
        dataSet.open();
        QStringList values;
        for (dataSet.first(); !dataSet.eof(); dataSet.next())
            values << dataSet.fieldByName(column).asString();
        dataSet.close();
        return values;
    }
};

TEST_F(ReferenceListsTest, AnEnumerationRangeLeavesOutItsBounds)
{
    const struct
    {
        int above;
        int below;
        QStringList ids;
    } cases[] = {
        {100, 200, {QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103"), QStringLiteral("104")}},
        {201, 301, {QStringLiteral("202")}},
        {1300, 1400, {QStringLiteral("1301"), QStringLiteral("1302"), QStringLiteral("1303")}},
        {700, 800, {}},
    };
    for (const auto &c : cases) {
        const ReferenceListQuery list = enumerationRangeQuery(c.above, c.below);
        EXPECT_FALSE(list.sql.contains(QString::number(c.above))) << "bound, not written";
        EXPECT_EQ(read(list, QStringLiteral("Id_Enum")), c.ids) << c.above << ".." << c.below;
    }
}

TEST_F(ReferenceListsTest, AGroupingListHoldsItsTypeInLabelOrder)
{
    const struct
    {
        int id;
        int type;
        const char *label;
    } rows[] = {{1, 1, "Usine"}, {2, 1, "Atelier"}, {3, 2, "Siège"}, {4, 3, "Bureaux"}, {5, 1, "Magasin"}};
    for (const auto &row : rows)
        Query::run(db(),
                   QStringLiteral("INSERT INTO IM_Regroupements (Id_Regroupement, Id_Type, Libellé) VALUES (?, ?, ?)"),
                   {row.id, row.type, QString::fromUtf8(row.label)});

    EXPECT_EQ(read(groupingListQuery(1), QStringLiteral("Libellé")),
              (QStringList{QStringLiteral("Atelier"), QStringLiteral("Magasin"), QStringLiteral("Usine")}));
    EXPECT_EQ(read(groupingListQuery(2), QStringLiteral("Libellé")), QStringList{QStringLiteral("Siège")});
}

} // namespace
} // namespace rz::test
