// The kinds of the folder's columns read from the catalogue of either engine:
// flags by name (a SMALLINT may be a number), lengths of texts, dates apart
// from timestamps.
#include "ShellTestSupport.h"

#include "shell/ColumnKinds.h"

#include <gtest/gtest.h>

namespace rz::test {
namespace {

class ColumnKindsTest : public LaidFolderTest
{
};

TEST_F(ColumnKindsTest, AssetColumnsOfBothEngines)
{
    QMap<QString, ColumnKindInfo> byName;
    for (const ColumnKindInfo &info : columnKinds(db(), QStringLiteral("IM_Biens")))
        byName.insert(info.name, info);
    const struct
    {
        const char *name;
        ColumnKind kind;
        int length;
    } cases[] = {
        {"Code", ColumnKind::Text, 20},
        {"Intitulé", ColumnKind::Text, 80},
        {"Dérogatoire", ColumnKind::Flag, 0},
        {"CalculRetrospectif", ColumnKind::Flag, 0},
        {"Id_Nature", ColumnKind::Integer, 0},
        {"ValeurHT", ColumnKind::Amount, 0},
        {"DateAcquisition", ColumnKind::Date, 0},
        {"DateModif", ColumnKind::DateTime, 0},
        {"Note", ColumnKind::Memo, 0},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        ASSERT_TRUE(byName.contains(name)) << c.name;
        EXPECT_EQ(byName[name].kind, c.kind) << c.name;
        EXPECT_EQ(byName[name].length, c.length) << c.name;
    }
}

// The report views' own flags: a report filter compares them with 0 and 1.
TEST_F(ColumnKindsTest, ViewFlagsOfBothEngines)
{
    const struct
    {
        const char *view;
        const char *column;
    } cases[] = {{"IMV_ReportBiensEx", "CréditBail"}, {"IMV_ReportAnnuités", "ExerciceClos"}};
    for (const auto &c : cases) {
        bool found = false;
        for (const ColumnKindInfo &info : columnKinds(db(), QString::fromUtf8(c.view)))
            if (info.name == QString::fromUtf8(c.column)) {
                found = true;
                EXPECT_EQ(info.kind, ColumnKind::Flag) << c.column;
            }
        EXPECT_TRUE(found) << c.column;
    }
}

TEST(ColumnKinds, SmallNumbersAreNotFlags)
{
    for (const char *name : {"CategEcr", "NbrDecimales"})
        EXPECT_EQ(columnKindOf(QString::fromUtf8(name), u"SMALLINT").kind, ColumnKind::Integer) << name;
    EXPECT_EQ(columnKindOf(QStringLiteral("clos"), u"smallint").kind, ColumnKind::Flag);
}

} // namespace
} // namespace rz::test
