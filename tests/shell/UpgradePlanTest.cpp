// The upgrade steps as data: what each start, kind of folder and purpose runs,
// without files or database.
#include "shell/UpgradePlan.h"
#include "shell/AdminDM.h"
#include "tests/support/ThrowsWithMessage.h"

#include <gtest/gtest.h>

namespace rz {
namespace {

// Collects each step's version in plan order, so a whole plan compares as one list.
QStringList versionsOf(const QList<UpgradeStep> &plan)
{
    QStringList versions;
    for (const UpgradeStep &step : plan)
        versions.append(step.version);
    return versions;
}

// Returns a pointer into plan, or nullptr when no step has that version; the plan must outlive the
// pointer.
const UpgradeStep *stepTo(const QList<UpgradeStep> &plan, const QString &version)
{
    for (const UpgradeStep &step : plan) {
        if (step.version == version)
            return &step;
    }
    return nullptr;
}

// A step points into its plan: the plan must outlive it.
const UpgradeStep *stepTo(QList<UpgradeStep> &&plan, const QString &version) = delete;

// Maps each action to its describe() text, so a step compares as a list of lines.
QStringList linesOf(const UpgradeStep &step)
{
    QStringList lines;
    for (const UpgradeAction &action : step.actions)
        lines.append(action.describe());
    return lines;
}

// From 6.1 only the 6.2 step runs, and it is the same whether the folder is being created or
// upgraded. An integrated folder adds the accounting check, the ECRITURES update and the KV
// procedures first, and ends with spAppInfoKV rather than spAppInfo.
TEST(UpgradePlan, FolderAt61RunsOnlyTheLastStep)
{
    const struct
    {
        bool integrated;
        QStringList lines;
    } cases[] = {
        {false,
         {QStringLiteral("refresh reports"), QStringLiteral("script ValidId.sql"),
          QStringLiteral("script spAppInfo.sql")}},
        {true,
         {QStringLiteral("accounting check"),
          QStringLiteral("statement UPDATE ECRITURES SET ECRORIGINE='I' WHERE ECRAPPLIC = 'I'"),
          QStringLiteral("script CreateKVProcedures.sql"), QStringLiteral("refresh reports"),
          QStringLiteral("script ValidId.sql"), QStringLiteral("script spAppInfoKV.sql")}},
    };
    for (const auto &c : cases) {
        for (const bool creation : {false, true}) {
            const QList<UpgradeStep> plan = upgradePlan(QStringLiteral("6.1"), c.integrated, creation);
            // The ASSERT keeps constFirst below from running on an empty plan.
            ASSERT_EQ(versionsOf(plan), QStringList{QStringLiteral("6.2")});
            EXPECT_EQ(linesOf(plan.constFirst()), c.lines) << "integrated " << c.integrated;
        }
    }
}

// Starting from each known version, the plan holds exactly the later versions in order. From
// all[0] that is all.mid(1); from the last entry it is empty.
TEST(UpgradePlan, EveryLaterVersionHasItsStepInOrder)
{
    const QStringList &all = SchemaVersions::all();
    for (qsizetype start = 0; start < all.size(); ++start) {
        const QList<UpgradeStep> plan = upgradePlan(all.at(start), false, false);
        EXPECT_EQ(versionsOf(plan), all.mid(start + 1)) << "from " << all.at(start).toStdString();
        // Every step leaves the folder's identity at its own version.
        for (const UpgradeStep &step : plan)
            EXPECT_EQ(linesOf(step).constLast(), QStringLiteral("script spAppInfo.sql"));
    }
    // From the current version there is nothing to run, even for an integrated folder.
    EXPECT_TRUE(upgradePlan(SchemaVersions::current(), true, false).isEmpty());
    // An unrecognized start throws EAdmin_DM naming the version, rather than returning an empty
    // plan.
    ASSERT_TRUE(test::throwsWithMessage<EAdmin_DM>([] { upgradePlan(QStringLiteral("9.9"), false, false); },
                                                   QStringLiteral("La version 9.9 n'est pas reconnue!")))
        << "unknown version accepted";
}

// In the 2.5 step, an integrated folder runs the on-create or on-update parameters file to match
// the purpose; a folder that is not integrated runs neither.
TEST(UpgradePlan, AccountingParametersFileFollowsThePurposeOfAnIntegratedFolder)
{
    const QString onCreate = QStringLiteral("script updKVParamsOnCreate.sql");
    const QString onUpdate = QStringLiteral("script updKVParamsOnUpdate.sql");
    const struct
    {
        bool integrated;
        bool creation;
        QStringList present;
        QStringList absent;
    } cases[] = {
        {true, false, {onUpdate}, {onCreate}},
        {true, true, {onCreate}, {onUpdate}},
        {false, false, {}, {onCreate, onUpdate}},
        {false, true, {}, {onCreate, onUpdate}},
    };
    for (const auto &c : cases) {
        // Starting at 2.4 makes 2.5 the first step of the plan.
        const QList<UpgradeStep> plan = upgradePlan(QStringLiteral("2.4"), c.integrated, c.creation);
        const UpgradeStep *step = stepTo(plan, QStringLiteral("2.5"));
        ASSERT_NE(step, nullptr);
        const QStringList lines = linesOf(*step);
        for (const QString &line : c.present)
            EXPECT_TRUE(lines.contains(line)) << line.toStdString();
        for (const QString &line : c.absent)
            EXPECT_FALSE(lines.contains(line)) << line.toStdString();
        // The accounting's views come before the parameters that read them.
        if (c.integrated) {
            // Positions in the step's lines: the views script must come before whichever
            // parameters file the purpose chose.
            EXPECT_LT(lines.indexOf(QStringLiteral("script CreateKVViews.sql")),
                      lines.indexOf(c.creation ? onCreate : onUpdate));
        }
    }
}

// Notes starting with "Passage version" are headings; every other note is ignored. A heading
// appears when the plan crosses its version, and a creation carries none, so from 2.0 only the
// 2.5-to-3.0 heading is expected.
TEST(UpgradePlan, NotesFollowAnUpgradeFromTheirVersionsAndNeverACreation)
{
    const QString to20 = QStringLiteral("Passage version 1.1 à 2.0");
    const QString to30 = QStringLiteral("Passage version 2.5 à 3.0");
    const struct
    {
        const char *from;
        bool creation;
        QStringList notes;
    } cases[] = {
        {"1.0", false, {to20, to30}}, {"1.1", false, {to20, to30}}, {"2.0", false, {to30}},
        {"2.5", false, {to30}},       {"3.0", false, {}},           {"1.0", true, {}},
    };
    for (const auto &c : cases) {
        for (const bool integrated : {false, true}) {
            // Headings are gathered across all steps in plan order, so the expected lists also
            // check their order.
            QStringList headings;
            for (const UpgradeStep &step : upgradePlan(QString::fromUtf8(c.from), integrated, c.creation)) {
                for (const QString &note : step.notes) {
                    if (note.startsWith(QStringLiteral("Passage version")))
                        headings.append(note);
                }
            }
            EXPECT_EQ(headings, c.notes) << "from " << c.from << (c.creation ? " (creation)" : "");
        }
    }
}

TEST(UpgradePlan, StepsKeepTheirTitlesFoldersAndCreationOnlyData)
{
    // An integrated folder from 2.2: the accounting's views, and the rules'
    // title that follows the data without an empty line of its own.
    const QList<UpgradeStep> integrated = upgradePlan(QStringLiteral("2.2"), true, false);
    // From 2.2 the next step is 2.3. Its empty title comes before the defaults' title, while the
    // rules' title directly follows the Enums data.
    const UpgradeStep *step23 = stepTo(integrated, QStringLiteral("2.3"));
    ASSERT_NE(step23, nullptr);
    EXPECT_EQ(linesOf(*step23),
              (QStringList{QStringLiteral("script CreateTables.sql"), QStringLiteral("script CreateViews.sql"),
                           QStringLiteral("script CreateKVViews.sql"), QStringLiteral("script CreateProcedures.sql"),
                           QStringLiteral("title"), QStringLiteral("title Importation des données par défaut"),
                           QStringLiteral("data Enums.dat > IM_Enums"),
                           QStringLiteral("title Modification des règles de calcul"),
                           QStringLiteral("data RèglesCalcul.dat > IM_RèglesCalcul [Formules]"),
                           QStringLiteral("script ValidId.sql"), QStringLiteral("script spAppInfoKV.sql")}));

    // The list profiles read their texts from the version's FullLists folder.
    const QList<UpgradeStep> from40 = upgradePlan(QStringLiteral("4.0"), false, false);
    // The bracketed FullLists in the description names the folder the profiles' texts are read
    // from.
    const UpgradeStep *step41 = stepTo(from40, QStringLiteral("4.1"));
    ASSERT_NE(step41, nullptr);
    EXPECT_TRUE(linesOf(*step41).contains(QStringLiteral("data SysProfilsList.dat > IM_SysProfilsList [FullLists]")));

    // The default profiles come with a new folder only.
    const QList<UpgradeStep> newFolder = upgradePlan(QStringLiteral("1.0"), false, true);
    const QList<UpgradeStep> upgrade = upgradePlan(QStringLiteral("1.0"), false, false);
    const QString profiles = QStringLiteral("data Profils.dat > IM_Profils");
    // The same 1.0 start differs only by creation, which alone brings the default profiles into
    // the 2.0 step.
    EXPECT_TRUE(linesOf(*stepTo(newFolder, QStringLiteral("2.0"))).contains(profiles));
    EXPECT_FALSE(linesOf(*stepTo(upgrade, QStringLiteral("2.0"))).contains(profiles));
}

// Reloading reports drops the obsolete tables first, then loads the report data with their
// bracketed Reports and Icons folders, and ends with the widow-reports check.
TEST(UpgradePlan, ReportsAreReloadedFromTheirFolders)
{
    QStringList lines;
    for (const UpgradeAction &action : reportsDefinitionsPlan())
        lines.append(action.describe());
    EXPECT_EQ(lines, (QStringList{QStringLiteral("drop script EmptyObsoleteTables.sql"), QStringLiteral("title"),
                                  QStringLiteral("title Modification des états"),
                                  QStringLiteral("data SysReportClass.dat > IM_SysReportClass"),
                                  QStringLiteral("data SysReportHLists.dat > IM_SysReportHLists"),
                                  QStringLiteral("data SysReportLayout.dat > IM_SysReportLayout [Reports] [Icons]"),
                                  QStringLiteral("data SysReportTree.dat > IM_SysReportTree [Icons]"),
                                  QStringLiteral("script checkWidowReports.sql")}));
}

} // namespace
} // namespace rz
