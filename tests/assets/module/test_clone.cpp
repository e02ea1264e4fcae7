/*
 * Tests the duplication of assets through the asset module: the refusals before a copy, the masks
 * proposed for each member of a family, the numbering, the copy of a composite with its
 * components, and the undoing of a duplication that fails part way. Each test loads a TVazor_DM on
 * one asset, calls InitCloneFrm to fill the duplication header and detail datasets, sets the
 * numbering as the dialog does, then calls Clone, which returns the ids of the new assets.
 * ProcedureSpy records the parameters passed to the stored procedures, and rowCounts taken before
 * and after a failure shows that nothing was written.
 */
#include "AssetModuleTestSupport.h"

#include "platform/core/Exception.h"
#include "platform/core/MessageBox.h"
#include "platform/db/Procedures.h"

#include <map>

namespace rz::test {
namespace {

// The tables a duplication writes to; a failed duplication must leave the row count of each one
// unchanged.
const char *const AssetTables[] = {"IM_Biens",      "IM_Annuités",       "IM_Revalorisations",
                                   "IM_Provisions", "IM_AnaParamRepart", "IM_Ecritures"};

// Counts the rows of each table in AssetTables, keyed by table name, so that two snapshots can be
// compared with ==.
std::map<QString, qint64> rowCounts(Connection &db)
{
    std::map<QString, qint64> counts;
    for (const char *table : AssetTables)
        counts[U(table)] = Query::scalar(db, U("SELECT COUNT(*) FROM %1").arg(U(table))).toLongLong();
    return counts;
}

// A field of the duplication header, which holds the numbering shared by every row of the detail.
Field &header(TVazor_DM &dm, const char *name)
{
    return dm.JvMdDupHeader.fieldByName(U(name));
}

/// The numbering of a duplication, set as the dialog sets it.
void setNumbering(TVazor_DM &dm, int firstNum, int count, int length, bool includeSrc = false)
{
    // The values go through edit and post so that the dataset's own checks on posting run, as they
    // do in the dialog.
    dm.JvMdDupHeader.edit();
    header(dm, "FirstNum").setAsInteger(firstNum);
    header(dm, "Count").setAsInteger(count);
    header(dm, "LgCompletion").setAsInteger(length);
    header(dm, "IncludeSrc").setAsBoolean(includeSrc);
    dm.JvMdDupHeader.post();
}

/// Asset 1 (B01, acquired in 2023) with two annuities and an acquisition
/// entry; the composite 10 (CMP) with its components 11 (CMP-A) and 12
/// (CMP-B); the years 2022 to 2024 open.
class CloneTest : public AssetModuleTest
{
protected:
    // Clears the years so that only 2022 to 2024 exist, the three opened by addYears.
    void SetUp() override
    {
        AssetModuleTest::SetUp();
        Query::run(db(), QStringLiteral("DELETE FROM IM_Exercices"));
        addYears(2022, 3);
        addFamily();
    }

    void addFamily()
    {
        addAsset({.id = 1, .code = U("B01")});
        addAnnuity(101, 1, 2023, "200");
        addAnnuity(102, 1, 2024, "200");
        addEntry(201, 1, D(2023, 1, 1), false);
        addAsset({.id = 10, .code = U("CMP"), .type = 1002});
        addAsset({.id = 11, .code = U("CMP-A"), .type = 1003, .parent = 10});
        addAsset({.id = 12, .code = U("CMP-B"), .type = 1003, .parent = 10});
        // Run after assets are inserted with fixed ids, as every set-up in this file does before
        // loading a module.
        StoredProc(db(), QStringLiteral("IM_spCheckIDs")).execProc();
    }

    // Uses EXPECT_TRUE rather than ASSERT_TRUE because gtest's ASSERT macros can only be used in
    // functions returning void.
    std::unique_ptr<TVazor_DM> module(int id, int parent = 0)
    {
        auto dm = std::make_unique<TVazor_DM>(global());
        dm->OpenDataSets(true);
        EXPECT_TRUE(dm->LoadCldsMain(id, parent));
        return dm;
    }

    qint64 scalar(const char *sql, const QVariantList &values = {})
    {
        return Query::scalar(db(), U(sql), values).toLongLong();
    }
};

TEST_F(CloneTest, WhatPreventsADuplication)
{
    // An asset loaded and left unchanged may be duplicated.
    auto dm = module(1);
    EXPECT_NO_THROW(dm->CheckCloningEnabled());

    dm->cldsMain.edit();
    dm->cldsMain.fieldByName(U("Intitulé")).setAsString(U("Changé"));
    // A pending edit of the card blocks the duplication; cancel returns the card to its saved
    // state before the next check.
    EXPECT_TRUE(throwsWithMessage<EVazor_DM>([&] { dm->CheckCloningEnabled(); },
                                             U("L'immobilisation en cours doit être validée avant d'être dupliquée!")));
    dm->cldsMain.cancel();

    // 2023 is the acquisition year of asset 1, so closing it blocks any duplication; the check
    // runs on a module loaded after the close.
    closeYear(2023);
    auto closed = module(1);
    EXPECT_TRUE(throwsWithMessage<EVazor_DM>(
        [&] { closed->CheckCloningEnabled(); },
        U("L'immobilisation a été acquise lors d'un exercice maintenant clos. La duplication est impossible!")));
}

TEST_F(CloneTest, TheTablesHoldTheFamilyWithMasks)
{
    // From the composite 10 or from its component 12 (both loaded with parent 10), the detail
    // lists the same three members.
    for (const int current : {10, 12}) {
        SCOPED_TRACE(current);
        auto dm = module(current, 10);
        dm->InitCloneFrm();
        DataSet &detail = dm->JvMdDupDetail;
        // Three rows: the composite and its two components.
        ASSERT_EQ(detail.recordCount(), 3) << "from a component too, the whole family";
        EXPECT_EQ(detail.recNo(), 1);
        EXPECT_EQ(detail.fieldByName(U("SrcCode")).asString(), U("CMP")) << "the composite first";
        // The default mask is the source code followed by %N, the place of the number.
        EXPECT_EQ(detail.fieldByName(U("TargetCode")).asString(), U("CMP%N"));
        EXPECT_EQ(detail.fieldByName(U("TargetIntitule")).asString(), U("Bien CMP N° %N"));
        EXPECT_EQ(detail.fieldByName(U("IdType_Riza")).asInteger(), 1002);
        EXPECT_EQ(detail.fieldByName(U("SrcCode")).displayLabel(), U("Code source"));
        EXPECT_EQ(header(*dm, "Count").asInteger(), 1);
        EXPECT_EQ(header(*dm, "FirstNum").asInteger(), 0);
        EXPECT_FALSE(header(*dm, "IncludeSrc").asBoolean());
        EXPECT_TRUE(header(*dm, "CodeCompletion").asBoolean());
        EXPECT_TRUE(header(*dm, "LibCompletion").asBoolean());
        EXPECT_EQ(header(*dm, "LgCompletion").asInteger(), 0);
    }

    // A long code keeps room for the number.
    Query::run(db(), U("UPDATE IM_Biens SET Code = 'ABCDEFGHIJKLMNOPQRST' WHERE Id_Bien = 1"));
    // A 20-character code is cut to its first 17 characters, then %N is added, giving 19
    // characters.
    auto dm = module(1);
    dm->InitCloneFrm();
    EXPECT_EQ(dm->JvMdDupDetail.fieldByName(U("TargetCode")).asString(), U("ABCDEFGHIJKLMNOPQ%N"));

    // A target code without the number's place is refused, its row kept in edit.
    dm->JvMdDupDetail.edit();
    // Without %N the numbers could not be placed, so posting the row throws.
    dm->JvMdDupDetail.fieldByName(U("TargetCode")).setAsString(U("B01-"));
    EXPECT_TRUE(throwsWithMessage<EVazor_DM>([&] { dm->JvMdDupDetail.post(); },
                                             U("Le code cible: 'B01-' ne contient pas la position du numéro!")));
    // The refused row stays in edit, so cancel is needed before the dataset can be used again.
    EXPECT_EQ(dm->JvMdDupDetail.state(), DataSetState::Edit);
    dm->JvMdDupDetail.cancel();
}

TEST_F(CloneTest, TheLengthGivesTheMaskOfTheNumber)
{
    const struct
    {
        int length;
        int mask;
        const char *firstCode;
    } cases[] = {{3, 1000, "B01008"}, {0, 1, "B018"}};
    auto dm = module(1);
    ProcedureSpy spy(global().SQLConnection(), {"IM_spDuplicateVazor"});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        // Called again on each pass so that the header and detail start from their defaults.
        dm->InitCloneFrm();
        setNumbering(*dm, 8, 1, c.length);
        const QList<int> created = dm->Clone();
        ASSERT_EQ(created.size(), 1);
        // The spy accumulates values across both passes, so last() is the call made on this pass.
        EXPECT_EQ(spy.values("IM_spDuplicateVazor", "MskCompletion").last().toInt(), c.mask);
        EXPECT_EQ(Query::scalar(db(), U("SELECT Code FROM IM_Biens WHERE Id_Bien = ?"), {created.first()}).toString(),
                  U(c.firstCode));
    }
}

TEST_F(CloneTest, AFamilyIsCopiedWhole)
{
    auto dm = module(10, 10);
    ProcedureSpy spy(global().SQLConnection(), {"IM_spDuplicateVazor"});
    dm->InitCloneFrm();
    setNumbering(*dm, 1, 2, 0);
    const QList<int> created = dm->Clone();
    // One procedure call for each of the three members, each call creating Count = 2 copies, so 6
    // ids.
    ASSERT_EQ(spy.calls[U("IM_spDuplicateVazor")], 3);
    ASSERT_EQ(created.size(), 6);
    // The composite's call comes first; its first new id is the parent passed to both calls for
    // the components.
    const QVariantList parents = spy.values("IM_spDuplicateVazor", "IdParent");
    EXPECT_TRUE(parents.at(0).isNull()) << "the composite has no parent";
    EXPECT_EQ(parents.at(1).toInt(), created.at(0)) << "the first copy of the composite";
    EXPECT_EQ(parents.at(2).toInt(), created.at(0));
    for (const int composite : {created.at(0), created.at(1)}) {
        EXPECT_EQ(scalar("SELECT Id_TypeRiza FROM IM_Biens WHERE Id_Bien = ?", {composite}), 1002);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM IM_Biens WHERE Id_Parent = ?", {composite}), 2)
            << "each composite copy holds its own two components";
    }
    // The source composite keeps its own two components.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IM_Biens WHERE Id_Parent = 10"), 2);
}

TEST_F(CloneTest, AClashOfCodesLeavesTheFolderAsItWas)
{
    // Numbers 1 to 3 with mask CMP-B%N give CMP-B1 to CMP-B3; the test expects CMP-B2 to clash
    // with this lowercase code.
    addAsset({.id = 30, .code = U("cmp-b2")});
    StoredProc(db(), QStringLiteral("IM_spCheckIDs")).execProc();
    auto dm = module(10, 10);
    dm->InitCloneFrm();
    // The last detail row is the component CMP-B, the one named in the expected message.
    dm->JvMdDupDetail.last();
    dm->JvMdDupDetail.edit();
    dm->JvMdDupDetail.fieldByName(U("TargetCode")).setAsString(U("CMP-B%N"));
    dm->JvMdDupDetail.post();
    setNumbering(*dm, 1, 3, 0);
    const std::map<QString, qint64> before = rowCounts(db());
    EXPECT_TRUE(throwsWithMessage<EVazor_DM>(
        [&] { dm->Clone(); },
        U("Le composant de code 'CMP-B' n'a pas pu être dupliqué. Une(des) immobilisation(s) existe(nt) déja dans "
          "la fourchette couverte pas les code cibles.\nPour remédier à ce problème, veuillez modifier: \n -soit le "
          "masque de code 'CMP-B%N'\n -soit le début de numérotation\n\nAucune nouvelle immobilisation n' a été "
          "créée!")));
    // The composite and first component were copied before the clash, and those copies are gone as
    // well.
    EXPECT_EQ(rowCounts(db()), before) << "the composite's copies made before went too";
    EXPECT_FALSE(dm->DataModified());
}

TEST_F(CloneTest, NoAnswerCopiesNothing)
{
    auto dm = module(1);
    dm->InitCloneFrm();
    setNumbering(*dm, 1, 4, 0);
    // The scripted boxes answer No, so the confirmation throws Abort and the message shows Count
    // 4.
    ScriptedMessageBoxes boxes({MessageButton::No});
    EXPECT_THROW(dm->CheckCloningConfirm(), Abort);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().caption, U("Duplication de l'immobilisation"));
    EXPECT_EQ(boxes.shown().first().text,
              U("4 copie(s) de l'immobilisation courante va(ont) être crée(s). Confirmez-vous votre demande?"));
    // Sets the answer for the next box, so the same confirmation now goes through.
    boxes.answer(MessageButton::Yes);
    EXPECT_NO_THROW(dm->CheckCloningConfirm());
}

// ---------------------------------------------------------------- integrated folder

class IntegratedCloneTest : public IntegratedAssetModuleTest
{
protected:
    void SetUp() override
    {
        IntegratedAssetModuleTest::SetUp();
        addAsset({.id = 1, .code = U("B01")});
        addAnnuity(101, 1, 2023, "200");
        addEntry(201, 1, D(2023, 1, 1), false);
        StoredProc(db(), QStringLiteral("IM_spCheckIDs")).execProc();
    }
};

TEST_F(IntegratedCloneTest, OnlyTheCopiesArePosted)
{
    TVazor_DM dm(global());
    dm.OpenDataSets(true);
    ASSERT_TRUE(dm.LoadCldsMain(1, 0));
    ProcedureSpy spy(global().SQLConnection());
    dm.InitCloneFrm();
    // With IncludeSrc set, the source counts as the first of the three numbers, so only two new
    // assets are created.
    setNumbering(dm, 1, 3, 0, true);
    const QList<int> created = dm.Clone();
    ASSERT_EQ(created.size(), 2) << "the source is the first of the three clones";
    QSet<int> posted;
    // Each asset whose entries were posted appears as IdBien in a call to IMkv_spUpdateEcritures;
    // only the two copies must appear, not the source.
    for (const QVariant &id : spy.values("IMkv_spUpdateEcritures", "IdBien"))
        posted.insert(id.toInt());
    EXPECT_EQ(posted, (QSet<int>{created.at(0), created.at(1)}));
    // The source, included with FirstNum 1, takes the code B01 followed by 1.
    EXPECT_EQ(Query::scalar(db(), U("SELECT Code FROM IM_Biens WHERE Id_Bien = 1")).toString(), U("B011"));
}

TEST_F(IntegratedCloneTest, ARefusedPostingUndoesEverything)
{
    TVazor_DM dm(global());
    dm.OpenDataSets(true);
    ASSERT_TRUE(dm.LoadCldsMain(1, 0));
    ProcedureSpy spy(global().SQLConnection());
    // The spy makes the posting procedure return status 3, which Clone reports as a closed journal
    // or year.
    spy.statuses[U("IMkv_spUpdateEcritures")] = 3;
    dm.InitCloneFrm();
    setNumbering(dm, 1, 2, 0, true);
    const std::map<QString, qint64> before = rowCounts(db());
    EXPECT_TRUE(throwsWithMessage<EVazor_DM>(
        [&] { dm.Clone(); },
        U("Transfert vers la comptabilité : Ecriture d'acquisition. Journal clos ou exercice clos!")));
    EXPECT_EQ(rowCounts(db()), before);
    // The source would have been recoded to B011; the failure undoes that as well.
    EXPECT_EQ(Query::scalar(db(), U("SELECT Code FROM IM_Biens WHERE Id_Bien = 1")).toString(), U("B01"))
        << "the source keeps its code";
}

} // namespace
} // namespace rz::test
