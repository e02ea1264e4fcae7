/*
 * Checks that FieldRefs resolves a field name against a DataSet. Any string with the same text
 * gives the dataset's own Field. A name the dataset lacks gives null from find and a DataSetError
 * from in. A miss stays remembered, even after the field is added, until forget() is called.
 */
#include "assets/module/FieldRefs.h"
#include "assets/module/ModuleFields.h"
#include "platform/data/DataSet.h"

#include <gtest/gtest.h>

namespace {

using rz::DataSet;
using rz::FieldRefs;
using rz::FieldType;
namespace col = rz::col;

struct FieldRefsTest : ::testing::Test
{
    DataSet dataSet;
    FieldRefsTest()
    {
        dataSet.addField(col::Id_Bien, FieldType::Integer);
        dataSet.addField(col::Intitule, FieldType::String, 40);
    }
};

TEST_F(FieldRefsTest, AFieldIsTheDataSetsWhicheverStringNamesIt)
{
    FieldRefs refs;
    // A separate QString with equal text, so the lookup has to match names by value and not by the
    // constant it was written with.
    const QString sameText = QStringLiteral("Intitulé"); // another string, the same name
    EXPECT_EQ(&refs.in(dataSet, col::Intitule), &dataSet.fieldByName(col::Intitule));
    EXPECT_EQ(&refs.in(dataSet, sameText), &dataSet.fieldByName(col::Intitule));
    EXPECT_EQ(&refs.in(dataSet, col::Id_Bien), &dataSet.fieldByName(col::Id_Bien));
    EXPECT_EQ(refs.find(dataSet, col::Code), nullptr);
    EXPECT_THROW(refs.in(dataSet, col::Code), rz::DataSetError);
}

TEST_F(FieldRefsTest, AForgottenSetFindsTheFieldsAgain)
{
    FieldRefs refs;
    EXPECT_EQ(refs.find(dataSet, col::Code), nullptr);
    dataSet.addField(col::Code, FieldType::String, 20);
    EXPECT_EQ(refs.find(dataSet, col::Code), nullptr) << "kept until forgotten";
    refs.forget();
    EXPECT_EQ(refs.find(dataSet, col::Code), &dataSet.fieldByName(col::Code));
}

} // namespace
