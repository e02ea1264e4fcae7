// The help list of the records that carry groupings: the grouping columns
// under the folder's captions, whatever the user typed in them.
#include "ShellTestSupport.h"

#include "platform/data/DataSet.h"
#include "platform/dataprovider/QueryRowSource.h"
#include "platform/db/Query.h"
#include "shell/FolderPreferences.h"
#include "shell/HelpListSql.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace rz::test {
namespace {

QString U(const char *text)
{
    return QString::fromUtf8(text);
}

/// Forms captions of groupings 1 to 3; a null pointer hides the grouping
/// (none of its three captions set).
FolderPreferences preferences(const char *first, const char *second, const char *third)
{
    FolderPreferences prefs;
    const char *captions[] = {first, second, third};
    for (size_t i = 0; i < 3; ++i) {
        if (!captions[i]) {
            prefs.RgLabels[i].clear();
            prefs.RgMenus[i].clear();
            prefs.RgForms[i].clear();
        } else {
            prefs.RgForms[i] = U(captions[i]);
        }
    }
    return prefs;
}

struct Case
{
    const char *first;
    const char *second;
    const char *third;
    QStringList columns; // of the list, in order
};

const Case Cases[] = {
    {"Site",
     "Service",
     "Famille",
     {U("Code"), U("Intitulé"), U("Type"), U("Site"), U("Service"), U("Famille"), U("ValeurHT")}},
    {nullptr, nullptr, nullptr, {U("Code"), U("Intitulé"), U("Type"), U("ValeurHT")}},
    {nullptr,
     "Bâtiment d'exploitation",
     nullptr,
     {U("Code"), U("Intitulé"), U("Type"), U("Bâtiment d'exploitation"), U("ValeurHT")}},
    // Brackets become blanks, as on the forms; a double quote stays in the name.
    {"Zone [nord]",
     "Le \"grand\" site",
     "Taux 100%1",
     {U("Code"), U("Intitulé"), U("Type"), U("Zone  nord"), U("Le \"grand\" site"), U("Taux 100%1"), U("ValeurHT")}},
    // A caption that is already a column's name, or empty, gives way.
    {"code",
     "",
     "Type",
     {U("Code"), U("Intitulé"), U("Type"), U("Regroupement1"), U("Regroupement2"), U("Regroupement3"), U("ValeurHT")}},
    {"Lieu", "lieu", nullptr, {U("Code"), U("Intitulé"), U("Type"), U("Lieu"), U("Regroupement2"), U("ValeurHT")}},
};

TEST(GroupedHelpListSql, TheTextOfHiddenAndShownGroupings)
{
    EXPECT_EQ(groupedHelpListSql(preferences(nullptr, nullptr, nullptr), U("IM_Biens"), U("Id_TypeRiza")),
              U("SELECT Code, Intitulé, IM_Enums.Libellé AS Type, ValeurHT FROM IM_Biens LEFT OUTER JOIN IM_Enums ON "
                "IM_Biens.Id_TypeRiza = IM_Enums.Id_Enum"));
    EXPECT_EQ(groupedHelpListSql(preferences(nullptr, "Le \"site\"", nullptr), U("IM_CreditsBails"), U("Id_Nature")),
              U("SELECT Code, Intitulé, IM_Enums.Libellé AS Type, Reg2.Libellé AS \"Le \"\"site\"\"\", ValeurHT FROM "
                "IM_CreditsBails LEFT OUTER JOIN IM_Regroupements Reg2 ON IM_CreditsBails.Id_Regroupement_2 = "
                "Reg2.Id_Regroupement LEFT OUTER JOIN IM_Enums ON IM_CreditsBails.Id_Nature = IM_Enums.Id_Enum"));
}

class GroupedHelpListQuery : public ShellDatabaseTest
{
protected:
    void SetUp() override
    {
        SetUpOnLaidFolder();
        if (HasFatalFailure())
            return;
        Query::run(db(), U("INSERT INTO IM_Regroupements (Id_Regroupement, Id_Type, Libellé) VALUES "
                           "(1, 1, 'Usine'), (2, 2, 'Atelier d''Arles'), (3, 3, 'Outillage')"));
        Query::run(db(), U("INSERT INTO IM_Biens (Id_Bien, Code, Intitulé, Id_TypeRiza, Id_Regroupement_1, "
                           "Id_Regroupement_2, Id_Regroupement_3, ValeurHT) VALUES "
                           "(1, 'A1', 'Tour', 1001, 1, 2, 3, 1500), (2, 'A2', 'Presse', 1001, NULL, NULL, NULL, 80)"));
    }
};

TEST_F(GroupedHelpListQuery, EachQueryRunsAndNamesItsColumns)
{
    for (const Case &c : Cases) {
        const QString sql =
            groupedHelpListSql(preferences(c.first, c.second, c.third), U("IM_Biens"), U("Id_TypeRiza"));
        QueryRowSource source(db(), sql);
        DataSet list;
        list.setRowSource(&source);
        list.open();
        QStringList columns;
        for (int i = 0; i < list.fieldCount(); ++i)
            columns << list.field(i).fieldName();
        EXPECT_EQ(columns, c.columns) << sql.toStdString();
        ASSERT_TRUE(list.locate(U("Code"), U("A1"))) << sql.toStdString();
        EXPECT_EQ(list.fieldByName(U("Type")).asString(), U("Immobilisation simple")) << sql.toStdString();
        // The second grouping's label, where it shows.
        if (c.second) {
            EXPECT_EQ(list.field(c.first ? 4 : 3).asString(), U("Atelier d'Arles")) << sql.toStdString();
        }
        ASSERT_TRUE(list.locate(U("Code"), U("A2")));
        EXPECT_EQ(list.fieldByName(U("ValeurHT")).asCurrency(), Currency::fromUnits(80));
    }
}

} // namespace
} // namespace rz::test
