/*
 * Tests how the asset module saves, deletes, cancels and rereads an asset, mostly with two global
 * data modules standing for two workstations. Each test drives a TVazor_DM either as a card, whose
 * owner gets message boxes and confirmation questions, or as a batch, which passes an error list
 * to ApplyPost and shows nothing. The rows the folder holds are then checked with direct queries.
 * DateModif, the concurrency key, decides whether another user's save or deletion refuses a save.
 * A refused save must leave nothing behind, since it runs in one transaction of the global data
 * module.
 */
#include "AssetModuleTestSupport.h"

#include "platform/core/Exception.h"
#include "platform/core/MessageBox.h"
#include "platform/dataprovider/Provider.h"
#include "platform/db/Dialect.h"
#include "platform/db/Procedures.h"
#include "platform/ui/WindowMessage.h"

#include <chrono>
#include <vector>

namespace rz::test {
namespace {

// Long descriptions of a refused save, compared whole with LongDescript(); the short description
// names the asset instead.
const QString ModifiedByOther = U("L'immobilisation vient d'être modifiée par un autre utilisateur");
const QString DeletedByOther = U("L'immobilisation vient d'être supprimée par un autre utilisateur");
// The refusal of a deletion, which DeletingRemovesTheAssetAndAllItsRowsOrNothing expects only when
// the asset has entries in a closed year and in an open one.
const QString ClosedAndOpen =
    U("L'immobilisation ne peut être supprimée - Des écritures sont closes et l'exercice de cession n'est pas "
      "encore clos");

// Reads from cldsMain, so it always gives the field of the row the module currently stands on.
Field &field(const TVazor_DM &dm, const char *name)
{
    return dm.cldsMain.fieldByName(U(name));
}

// The asset the module stands on, used to see where a card moved after a refusal, a reload or a
// cancel.
int currentId(const TVazor_DM &dm)
{
    return int(field(dm, "Id_Bien").asInteger());
}

/// A card that answers the confirmations as told and counts them.
class ConfirmingCard : public RecordingOwner
{
public:
    // A card kind of owner: as ARefusedConfirmationChangesNothing shows, a card saving without an
    // error list is asked before deleting, saving or cancelling.
    ConfirmingCard() : RecordingOwner(AssetOwnerKind::Card) {}
    // Records each question in the order asked and returns the one scripted answer, so a test can
    // refuse everything and then check which questions came.
    bool confirmed(AssetConfirmation what) override
    {
        asked.push_back(what);
        return answer;
    }
    bool answer = true;
    std::vector<AssetConfirmation> asked;
};

/// Assets 1 (B01) and 2 (B02) in a folder of three open years, and the
/// means to work on them from a second workstation.
class SaveTest : public AssetModuleTest
{
protected:
    // Each test starts from these years and two assets; tests that reshape the folder delete and
    // lay rows again themselves.
    void SetUp() override
    {
        AssetModuleTest::SetUp();
        // An integrated folder brings the accounting's years.
        Query::run(db(), QStringLiteral("DELETE FROM IM_Exercices"));
        // Three years from 2022, laid after emptying IM_Exercices so that only these exist,
        // whatever the base fixture laid.
        addYears(2022, 3);
        addAsset({.id = 1, .code = U("B01")});
        addAsset({.id = 2, .code = U("B02")});
        // New identifiers follow the rows written here.
        StoredProc(db(), QStringLiteral("IM_spCheckIDs")).execProc();
    }
    /// A batch module standing on asset \a id.
    static std::unique_ptr<TVazor_DM> batchOn(TGlobalDataModule &global, int id)
    {
        // Without an owner the module is a batch; OpenDataSets(true) is the form every batch here
        // uses before LoadCldsMain stands it on the asset.
        auto dm = std::make_unique<TVazor_DM>(global);
        dm->OpenDataSets(true);
        // EXPECT rather than ASSERT, since a fatal assertion cannot sit in a function returning a
        // value; a failed load still returns the module and the caller's checks fail next. The
        // second argument is the parent, 0 here, as LoadCldsMain(5, 3) for component 5 of family 3
        // shows.
        EXPECT_TRUE(dm->LoadCldsMain(id, 0));
        return dm;
    }

    // Queries the test's own connection db(), not the modules', so the values read are what the
    // folder stores.
    QVariant scalar(const char *sql, const QVariantList &values = {}) { return Query::scalar(db(), U(sql), values); }
    // COUNT(*) is read as a 64-bit value and narrowed, whatever width the driver returns.
    int count(const char *sql, const QVariantList &values = {}) { return int(scalar(sql, values).toLongLong()); }
    QString intitule(int id) { return scalar("SELECT Intitulé FROM IM_Biens WHERE Id_Bien = ?", {id}).toString(); }
};

// ---------------------------------------------------------------- concurrency

TEST_F(SaveTest, TheSecondOfTwoUsersSavingTheSameAssetIsRefusedAndWritesNothing)
{
    // Each case pairs what the first user did, a change or a deletion, with how the second saves:
    // a card reports through DbxErrors and one message box, a batch through its own list with no
    // box.
    const struct
    {
        const char *name;
        bool firstDeletes; // the first user deletes the asset instead of changing it
        bool batch;        // the second saves with an error list
        QString expected;
    } cases[] = {
        {"changed, card", false, false, ModifiedByOther},
        {"changed, batch", false, true, ModifiedByOther},
        {"deleted, card", true, false, DeletedByOther},
        {"deleted, batch", true, true, DeletedByOther},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A previous case changed or deleted asset 1, so both assets are laid again before each
        // case.
        Query::run(db(), QStringLiteral("DELETE FROM IM_Biens"));
        addAsset({.id = 1, .code = U("B01")});
        addAsset({.id = 2, .code = U("B02")});

        // The second user is a card on asset 1, or a batch run on it.
        RecordingOwner card(AssetOwnerKind::Card);
        // otherGlobal() is the second workstation's global data module; the card case gives the
        // module an owner, the batch case none.
        TVazor_DM second(otherGlobal(), c.batch ? nullptr : &card);
        if (c.batch) {
            second.OpenDataSets(true);
            ASSERT_TRUE(second.LoadCldsMain(1, 0));
        } else {
            // A card opens on the list and stands on its first asset, which the next check
            // requires to be asset 1.
            second.OpenDataSets(false);
            ASSERT_EQ(currentId(second), 1);
        }
        // Editing before the first user saves keeps the second module on the old DateModif, the
        // key its later save is checked against.
        second.cldsMain.edit();

        // The first user saves (or deletes) it meanwhile.
        auto first = batchOn(global(), 1);
        // The first user is a batch on the default global module, so it writes without being asked
        // anything.
        if (c.firstDeletes) {
            first->ApplyDelete();
            ASSERT_EQ(count("SELECT COUNT(*) FROM IM_Biens WHERE Id_Bien = 1"), 0);
        } else {
            first->cldsMain.edit();
            field(*first, "Intitulé").setAsString(U("Premier"));
            TZEPHDBXErrors firstErrors;
            ASSERT_TRUE(first->ApplyPost(&firstErrors)) << longTexts(firstErrors).join(u'\n').toStdString();
        }

        field(second, "Intitulé").setAsString(U("Second"));
        ScriptedMessageBoxes boxes;
        TZEPHDBXErrors errors;
        // Without a list the card's module gathers the error in its DbxErrors and shows it; with a
        // list the error goes there and no box is shown.
        EXPECT_FALSE(second.ApplyPost(c.batch ? &errors : nullptr));

        // Where the one error lies: the caller's list for a batch, the module's own DbxErrors for
        // a card.
        const TZEPHDBXErrors &collected = c.batch ? errors : second.DbxErrors();
        ASSERT_EQ(collected.Count(), 1);
        EXPECT_EQ(collected.getError(0)->LongDescript(), c.expected);
        EXPECT_EQ(collected.getError(0)->ShortDescript(), U("Impossible de modifier Bien B01 (B01)."));
        // Either way the module's own list is flagged as needing a refresh, even when the error
        // itself went to the caller's list.
        EXPECT_TRUE(second.DbxErrors().RefreshNeeded());
        if (c.batch) {
            EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join(u'\n').toStdString();
            EXPECT_FALSE(second.DataModified()) << "a batch's failed changes are dropped";
        } else {
            // The card shows one box, starting with the same short description the error carries.
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_TRUE(boxes.texts().front().startsWith(U("Impossible de modifier Bien B01 (B01).")));
        }
        // Nothing of the second save is in the folder.
        if (c.firstDeletes) {
            EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Biens WHERE Id_Bien = 1"), 0);
        } else {
            // The folder keeps the first user's title whichever way the second save failed.
            EXPECT_EQ(intitule(1), U("Premier"));
            if (!c.batch) {
                // The card shows the first user's values.
                EXPECT_EQ(currentId(second), 1);
                EXPECT_EQ(field(second, "Intitulé").asString(), U("Premier"));
                EXPECT_FALSE(second.DataModified());
            }
        }
        // A card whose asset is gone moves to asset 2, the only one left; a batch's position is
        // not checked.
        if (c.firstDeletes && !c.batch) {
            EXPECT_EQ(currentId(second), 2) << "the card moved to an asset that still exists";
        }
    }
}

TEST_F(SaveTest, StartingToEditAnAssetAnotherUserChangedOrDeletedReloadsTheCard)
{
    // Each case is a change made behind a card's back, the message the card should show, and the
    // asset and title it should hold after reloading.
    const struct
    {
        const char *name;
        const char *change;
        QString message;
        int currentAfter;
        QString intituleAfter;
    } cases[] = {
        {"changed", "UPDATE IM_Biens SET Intitulé = 'Autre poste', DateModif = ? WHERE Id_Bien = 1",
         U("L'immobilisation vient d'être modifiée - La fiche va être réactualisée avec les nouvelles données"), 1,
         U("Autre poste")},
        {"deleted", "DELETE FROM IM_Biens WHERE Id_Bien = 1",
         U("L'immobilisation vient d'être supprimée - La fiche courante va être repositionnée"), 2, U("Bien B02")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Query::run(db(), QStringLiteral("DELETE FROM IM_Biens"));
        addAsset({.id = 1, .code = U("B01")});
        addAsset({.id = 2, .code = U("B02")});
        RecordingOwner card(AssetOwnerKind::Card);
        TVazor_DM dm(global(), &card);
        dm.OpenDataSets(false);
        ASSERT_EQ(currentId(dm), 1);

        const QString change = U(c.change);
        // Only the update has a placeholder; it sets DateModif to now and so moves the concurrency
        // key, while the deletion takes no value.
        Query::run(db(), change,
                   change.contains(u'?') ? QVariantList{QVariant::fromValue(DateTime::now())} : QVariantList{});
        ScriptedMessageBoxes boxes;
        // Starting the edit compares the card with the folder: the module shows one message,
        // reloads and throws Abort, so the dataset stays in Browse instead of entering Edit.
        EXPECT_THROW(dm.cldsMain.edit(), Abort);
        EXPECT_EQ(boxes.texts(), QStringList{c.message});
        EXPECT_EQ(dm.cldsMain.state(), DataSetState::Browse);
        // After the deletion the card stands on asset 2, whose title addAsset made "Bien B02";
        // after the change it stays on asset 1 with the new title.
        EXPECT_EQ(currentId(dm), c.currentAfter);
        EXPECT_EQ(field(dm, "Intitulé").asString(), c.intituleAfter);

        // Once reloaded, the edit starts without a word.
        dm.cldsMain.edit();
        // The card is now current, so the second edit adds no box; the cancel returns to Browse
        // before the next case.
        EXPECT_EQ(boxes.shown().size(), 1);
        dm.cldsMain.cancel();
    }
}

TEST_F(SaveTest, ADateModifWithin2MillisecondsIsTheSameSave)
{
    // A stamp with a 500 ms part, so shifts of a few milliseconds either way stay inside the same
    // second.
    const DateTime stamp = DateTime::encodeDateTime(2024, 3, 1, 10, 0, 0, 500);
    const struct
    {
        int shiftMs;
        bool reloaded;
    } cases[] = {{0, false}, {1, false}, {-1, false}, {4, true}, {-4, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shiftMs);
        // The key and title the module reads when it loads; 'Lu' stays on screen unless the edit
        // rereads the row.
        Query::run(db(), QStringLiteral("UPDATE IM_Biens SET DateModif = ?, Intitulé = 'Lu' WHERE Id_Bien = 1"),
                   {QVariant::fromValue(stamp)});
        auto dm = batchOn(global(), 1);
        // DateTime counts in days, so a shift in milliseconds is divided by 86,400,000, the
        // milliseconds in a day: 4 ms adds about 4.6e-8 of a day.
        Query::run(db(), QStringLiteral("UPDATE IM_Biens SET DateModif = ?, Intitulé = 'Relu' WHERE Id_Bien = 1"),
                   {QVariant::fromValue(stamp + c.shiftMs / 86400000.0)});
        // A batch's edit starts on the other user's values, without a word.
        ScriptedMessageBoxes boxes;
        // A batch's edit rereads a moved row without a box; the title shows whether it did.
        dm->cldsMain.edit();
        EXPECT_EQ(dm->cldsMain.state(), DataSetState::Edit);
        EXPECT_EQ(field(*dm, "Intitulé").asString(), c.reloaded ? U("Relu") : U("Lu"));
        EXPECT_TRUE(boxes.shown().isEmpty());
    }
}

TEST_F(SaveTest, ASaveWaitsForTheAssetAnotherSessionHoldsAndThenWritesNothing)
{
    // A short lock wait, so the blocked save gives up after 300 ms and the test does not hang.
    global().SQLConnection().setLockTimeout(std::chrono::milliseconds(300));
    auto dm = batchOn(global(), 1);

    // Another session holds the asset's row (the whole folder on SQLite).
    auto other = connectAgain();
    // A second connection to the same folder, apart from both modules, opens a transaction to hold
    // the row.
    other->beginTrans();
    // The dialect's FOR UPDATE clause locks the row read inside that open transaction.
    Query::run(*other,
               QStringLiteral("SELECT Id_Bien FROM IM_Biens WHERE Id_Bien = 1") + other->dialect().forUpdateClause());

    dm->cldsMain.edit();
    field(*dm, "Intitulé").setAsString(U("Pendant"));
    TZEPHDBXErrors errors;
    // The save gives up when the lock wait runs out, with one error, and its own transaction is
    // rolled back, as InTrans shows.
    EXPECT_FALSE(dm->ApplyPost(&errors));
    EXPECT_EQ(errors.Count(), 1);
    EXPECT_FALSE(global().InTrans());
    // Ending the other transaction frees the row; the folder still holds the title addAsset laid.
    other->abortTrans();
    EXPECT_EQ(intitule(1), U("Bien B01"));

    // Once the row is free the same save goes through.
    dm->cldsMain.edit();
    // The module's key did not move, since the refused save wrote nothing, so the same save can be
    // made again.
    field(*dm, "Intitulé").setAsString(U("Après"));
    EXPECT_TRUE(dm->ApplyPost(&errors)) << longTexts(errors).join(u'\n').toStdString();
    EXPECT_EQ(intitule(1), U("Après"));
}

// ---------------------------------------------------------------- saving

TEST_F(SaveTest, ASavedAssetIsWrittenStampedAndAnnounced)
{
    // Records every window message the global module sends as (message, w, l), to check what the
    // save announces.
    QList<QList<int>> messages;
    global().SetMessageHook([&messages](quint16 msg, qint32 w, qint32 l) { messages.append({int(msg), w, l}); });
    auto dm = batchOn(global(), 1);
    dm->cldsMain.edit();
    field(*dm, "Intitulé").setAsString(U("Poste de travail"));
    field(*dm, "ValeurHT").setAsCurrency(C("1234.56"));
    TZEPHDBXErrors errors;
    // A batch save returns true and leaves its error list empty.
    ASSERT_TRUE(dm->ApplyPost(&errors));
    EXPECT_EQ(errors.Count(), 0);

    EXPECT_EQ(intitule(1), U("Poste de travail"));
    EXPECT_EQ(scalar("SELECT ValeurHT FROM IM_Biens WHERE Id_Bien = 1").value<Currency>(), C("1234.56"));
    // ALaterStatementThatFailsLeavesNothingOfTheSave expects DateModif to be NULL after a
    // rolled-back save, so a valid value here comes from this save.
    const QVariant stamp = scalar("SELECT DateModif FROM IM_Biens WHERE Id_Bien = 1");
    ASSERT_TRUE(stamp.isValid()) << "the concurrency key moves with every save";
    EXPECT_FALSE(dm->DataModified());
    // Both announcements are looked up by their exact triples; other messages may be sent as well.
    EXPECT_TRUE(messages.contains(QList<int>{UM_LIST_REFRESH, 2, 0}));
    EXPECT_TRUE(messages.contains(QList<int>{UM_LOOKUP_CHANGED, 4, 0}));

    // The card holds what the folder holds: saving again is not refused.
    dm->cldsMain.edit();
    // The module kept the key it wrote, so its next save matches the folder instead of being
    // refused as another user's.
    field(*dm, "Intitulé").setAsString(U("Poste de travail 2"));
    ASSERT_TRUE(dm->ApplyPost(&errors)) << longTexts(errors).join(u'\n').toStdString();
    EXPECT_EQ(intitule(1), U("Poste de travail 2"));
}

TEST_F(SaveTest, ANewAssetIsSavedAndARefusedOneLeavesTheFolderAsItWas)
{
    // A new code saves; a code another asset uses is refused, with the error in the list for a
    // batch or on screen for a card.
    const struct
    {
        const char *name;
        QString code;
        bool saved;
        bool card; // saved from the card, without an error list
    } cases[] = {{"new code", U("N01"), true, false},
                 {"code already used", U("B02"), false, false},
                 {"code already used, card", U("B02"), false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingOwner card(AssetOwnerKind::Card);
        TVazor_DM dm(global(), c.card ? &card : nullptr);
        dm.OpenDataSets(true);
        // NewRiza appends a new asset and gives it its identifier at once, read before the save so
        // its row can be looked for afterwards.
        dm.NewRiza();
        const int id = currentId(dm);
        field(dm, "Code").setAsString(c.code);
        field(dm, "Intitulé").setAsString(U("Nouveau"));
        field(dm, "ValeurHT").setAsCurrency(C("500"));
        field(dm, "DateAcquisition").setAsDateTime(D(2024, 2, 1));
        field(dm, "DateMiseEnService").setAsDateTime(D(2024, 2, 1));
        field(dm, "DuréeVieComptable").setAsInteger(60); // the lives of its plans' rules
        field(dm, "DuréeVieFiscale").setAsInteger(60);
        ScriptedMessageBoxes boxes;
        TZEPHDBXErrors errors;
        // The card passes no list, so the module shows the error itself; the batch cases get it in
        // their list.
        EXPECT_EQ(dm.ApplyPost(c.card ? nullptr : &errors), c.saved) << longTexts(errors).join(u'\n').toStdString();
        // A row with the new identifier exists only when the save was accepted: the refused insert
        // leaves nothing.
        EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Biens WHERE Id_Bien = ?", {id}), c.saved ? 1 : 0);
        if (c.card) {
            // The card shows the error and keeps what was typed, to be corrected.
            EXPECT_EQ(boxes.texts(), QStringList{U("Impossible d'insérer Nouveau (B02).")});
            // The card stays in Edit with the code as typed and DataModified still true, so the
            // user can correct it and save again.
            EXPECT_EQ(dm.cldsMain.state(), DataSetState::Edit);
            EXPECT_EQ(field(dm, "Code").asString(), U("B02"));
            EXPECT_TRUE(dm.DataModified());
        } else {
            EXPECT_TRUE(boxes.shown().isEmpty());
        }
        // The batch's refusal: one error with the insert's short description, and its changes
        // dropped, unlike the card's.
        if (!c.saved && !c.card) {
            ASSERT_EQ(errors.Count(), 1);
            EXPECT_EQ(errors.getError(0)->ShortDescript(), U("Impossible d'insérer Nouveau (B02)."));
            EXPECT_FALSE(dm.DataModified());
        }
    }
}

TEST_F(SaveTest, TwoUsersCreatingAssetsWriteTheirOwnRowsAndARefusedSaveIsRetried)
{
    const int LinearRule = 1; // of the folder as laid
    // A new asset typed with its plans and its entries to build.
    auto type = [](TVazor_DM &dm, const QString &code) {
        dm.NewRiza();
        field(dm, "Code").setAsString(code);
        field(dm, "Intitulé").setAsString(U("Nouveau ") + code);
        field(dm, "ValeurHT").setAsCurrency(C("3600"));
        field(dm, "DateAcquisition").setAsDateTime(D(2022, 1, 1));
        field(dm, "DateMiseEnService").setAsDateTime(D(2022, 1, 1));
        field(dm, "BaseComptable").setAsCurrency(C("3600"));
        field(dm, "BaseFiscale").setAsCurrency(C("3600"));
        field(dm, "Id_RègleCalculComptable").setAsInteger(LinearRule);
        field(dm, "Id_RègleCalculFiscale").setAsInteger(LinearRule);
        field(dm, "DuréeVieComptable").setAsInteger(36);
        field(dm, "DuréeVieFiscale").setAsInteger(36);
        field(dm, "CompteRiza").setAsString(U("2183"));
        field(dm, "CompteAchat").setAsString(U("404"));
        field(dm, "CompteAmortissement").setAsString(U("28183"));
        field(dm, "CompteDotation").setAsString(U("68112"));
        field(dm, "GénérerAchat").setAsInteger(1);
        field(dm, "GénérerDotation").setAsInteger(1);
        dm.cldsMain.post();
        dm.SetPlanBuildNeeded(TDotTypes{dtComptable, dtFiscale}, true, DateTime());
        dm.SetAllEcrBuildNeeded(true);
    };

    // The first user's save is refused (a code already used): the card keeps
    // the asset, its annuities and entries, to be corrected.
    RecordingOwner card(AssetOwnerKind::Card);
    // The first user is a card on the default global module, so its refused save keeps all it
    // typed and built.
    TVazor_DM first(global(), &card);
    first.OpenDataSets(true);
    type(first, U("B02"));
    {
        ScriptedMessageBoxes boxes;
        // B02 is already the code of SetUp's asset 2, so the insert is refused and one box is
        // shown.
        EXPECT_FALSE(first.ApplyPost(nullptr));
        EXPECT_EQ(boxes.texts(), QStringList{U("Impossible d'insérer Nouveau B02 (B02).")});
    }

    // Meanwhile a second user creates and saves an asset.
    TVazor_DM second(otherGlobal());
    second.OpenDataSets(true);
    type(second, U("N02"));
    TZEPHDBXErrors errors;
    // The second workstation saves while the first still holds the asset, annuities and entries of
    // its refused save.
    ASSERT_TRUE(second.ApplyPost(&errors)) << longTexts(errors).join(u'\n').toStdString();

    // The first user corrects the code and saves again.
    first.cldsMain.edit();
    field(first, "Code").setAsString(U("N01"));
    first.cldsMain.post();
    // The retry writes the first user's rows beside the second's; each asset must end with rows of
    // its own.
    ASSERT_TRUE(first.ApplyPost(&errors)) << longTexts(errors).join(u'\n').toStdString();

    for (const char *code : {"N01", "N02"}) {
        SCOPED_TRACE(code);
        const QVariant id = scalar("SELECT Id_Bien FROM IM_Biens WHERE Code = ?", {U(code)});
        ASSERT_TRUE(id.isValid());
        // Three annuities each, matching the folder's three years, which a 36-month life from 1
        // January 2022 covers.
        EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Annuités WHERE Id_Bien = ?", {id}), 3);
        EXPECT_GT(count("SELECT COUNT(*) FROM IM_Ecritures WHERE Id_Bien = ?", {id}), 0);
    }
    // The counters stand above every key written: nobody draws one of them again.
    for (const auto &[table, key] :
         {std::pair{"IM_Annuités", "Id_Annuité"}, std::pair{"IM_Ecritures", "Id_Ecriture"}}) {
        SCOPED_TRACE(table);
        // The highest key in each table; its counter in IM_SysCompteurs must not be below it, or a
        // later insert would draw a key already written.
        const qint64 highest =
            Query::scalar(db(), QStringLiteral("SELECT MAX(%1) FROM %2").arg(U(key), U(table))).toLongLong();
        EXPECT_GE(scalar("SELECT Ident FROM IM_SysCompteurs WHERE ObjectName = ?", {U(table)}).toLongLong(), highest);
    }
}

TEST_F(SaveTest, AGroupingLabelIsStoredAsTypedAndReused)
{
    // A label with an apostrophe, which must come back from the folder unchanged.
    const QString label = U("O'Neil");
    auto dm = batchOn(global(), 1);
    dm->cldsMain.edit();
    // Spaces are typed around the text; the stored label is the text without them.
    field(*dm, "LibRegr_2").setAsString(U("  ") + label + U(" "));
    TZEPHDBXErrors errors;
    ASSERT_TRUE(dm->ApplyPost(&errors)) << longTexts(errors).join(u'\n').toStdString();
    // The save created exactly one grouping label, under type 2, for the field LibRegr_2.
    ASSERT_EQ(count("SELECT COUNT(*) FROM IM_Regroupements"), 1);
    const int created = int(scalar("SELECT Id_Regroupement FROM IM_Regroupements WHERE Id_Type = 2").toLongLong());
    EXPECT_EQ(scalar("SELECT Libellé FROM IM_Regroupements WHERE Id_Regroupement = ?", {created}).toString(), label);
    // The asset is linked to the new label through Id_Regroupement_2.
    EXPECT_EQ(scalar("SELECT Id_Regroupement_2 FROM IM_Biens WHERE Id_Bien = 1").toLongLong(), created);

    // The same text on another asset is the same label; in grouping 1 it is another.
    auto other = batchOn(global(), 2);
    other->cldsMain.edit();
    field(*other, "LibRegr_2").setAsString(label);
    field(*other, "LibRegr_1").setAsString(label);
    ASSERT_TRUE(other->ApplyPost(&errors)) << longTexts(errors).join(u'\n').toStdString();
    // Still one label of type 2, reused by asset 2; grouping 1 got its own row, so the same text
    // there has another identifier.
    EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Regroupements WHERE Id_Type = 2"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Regroupements WHERE Id_Type = 1"), 1);
    EXPECT_EQ(scalar("SELECT Id_Regroupement_2 FROM IM_Biens WHERE Id_Bien = 2").toLongLong(), created);
    EXPECT_NE(scalar("SELECT Id_Regroupement_1 FROM IM_Biens WHERE Id_Bien = 2").toLongLong(), created);

    // An emptied label unlinks the asset; the label stays for the others.
    dm = batchOn(global(), 1);
    dm->cldsMain.edit();
    // A label of spaces counts as empty: the link becomes NULL, and the label row stays for the
    // other asset.
    field(*dm, "LibRegr_2").setAsString(U(" "));
    ASSERT_TRUE(dm->ApplyPost(&errors)) << longTexts(errors).join(u'\n').toStdString();
    EXPECT_FALSE(scalar("SELECT Id_Regroupement_2 FROM IM_Biens WHERE Id_Bien = 1").isValid());
    EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Regroupements WHERE Id_Type = 2"), 1);
}

TEST_F(SaveTest, ADetailRowAlreadyGoneIsPassedOverOnlyWhereNothingIsLost)
{
    // For each kind of detail, whether deleting a row another user already removed is passed over:
    // annuities and entries are, a provision refuses the whole save.
    const struct
    {
        const char *name;
        const char *dataSet;
        const char *table;
        const char *key;
        int id;
        bool saved;
    } cases[] = {
        {"annuity", "cldsAnnuite", "IM_Annuités", "Id_Annuité", 10, true},
        {"entry", "cldsEcr", "IM_Ecritures", "Id_Ecriture", 40, true},
        {"provision", "cldsProv", "IM_Provisions", "Id_Provision", 20, false},
    };
    // Each case deletes a different one of these rows, so the others are still there for the later
    // cases.
    addAnnuity(10, 1, 2023, "100");
    addAnnuity(11, 1, 2024, "100");
    addEntry(40, 1, D(2023, 5, 1), false);
    addProvision(20, 1, D(2023, 6, 30), "40");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh module per case, reading the rows as the earlier cases left them.
        auto dm = batchOn(global(), 1);
        DataSet *details = nullptr;
        // Finds the case's detail dataset by its object name.
        for (DataSet *d : {&dm->cldsAnnuite, &dm->cldsEcr, &dm->cldsProv})
            if (d->objectName() == U(c.dataSet))
                details = d;
        ASSERT_TRUE(details && details->locate(U(c.key), c.id));
        // The deletion waits in the module until ApplyPost; the title is changed too, so the save
        // has the asset itself to write.
        details->deleteRecord();
        dm->cldsMain.edit();
        field(*dm, "Intitulé").setAsString(U("Après suppression"));
        // Another user removed the row meanwhile.
        Query::run(db(), QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(U(c.table), U(c.key)), {c.id});

        TZEPHDBXErrors errors;
        EXPECT_EQ(dm->ApplyPost(&errors), c.saved) << longTexts(errors).join(u'\n').toStdString();
        // A refused save leaves the title addAsset laid; an accepted one stores the new title
        // although the row to delete was gone.
        EXPECT_EQ(intitule(1), c.saved ? U("Après suppression") : U("Bien B01"));
        if (!c.saved) {
            ASSERT_EQ(errors.Count(), 1);
            EXPECT_TRUE(errors.getError(0)->ShortDescript().startsWith(U("Impossible de supprimer la provision du  ")))
                << errors.getError(0)->ShortDescript().toStdString();
        }
        // Puts the title back so the next case starts from the same asset.
        Query::run(db(), QStringLiteral("UPDATE IM_Biens SET Intitulé = 'Bien B01' WHERE Id_Bien = 1"));
    }
}

// Two workstations each add a detail row to the same asset, nothing on the
// asset's own row: the second save is refused as any save of a changed asset
// is, and each save moves the asset's concurrency key.
TEST_F(SaveTest, ADetailOnlySaveIsCheckedAgainstAnotherUsersSaveAndMovesTheKey)
{
    // A provision and a revaluation, each reached through a member pointer to the module's dataset
    // for it.
    const struct
    {
        const char *name;
        const char *table;
        const char *dateField;
        DataSet TVazor_DM::*details;
    } cases[] = {
        {"provision", "IM_Provisions", "DateProvision", &TVazor_DM::cldsProv},
        {"revaluation", "IM_Revalorisations", "DateReval", &TVazor_DM::cldsReval},
    };
    // The stored key as a serial number of days, or 0 when the column is NULL, so that a missing
    // key still compares.
    auto dateModif = [this] {
        const QVariant v = scalar("SELECT DateModif FROM IM_Biens WHERE Id_Bien = 1");
        return v.isValid() ? v.value<DateTime>().serial() : 0.0;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Appends one dated detail row of the given amount and posts it in the module only,
        // leaving cldsMain untouched.
        auto add = [&c](TVazor_DM &dm, const char *amount) {
            DataSet &details = dm.*c.details;
            details.append();
            details.fieldByName(U(c.dateField)).setAsDateTime(D(2023, 6, 30));
            details.fieldByName(U("Montant")).setAsCurrency(C(amount));
            details.post();
        };
        auto rows = [&] {
            return count((QByteArray("SELECT COUNT(*) FROM ") + c.table + " WHERE Id_Bien = 1").constData());
        };
        auto mine = batchOn(global(), 1);
        // Two workstations stand on asset 1 and read the same key before either saves.
        auto theirs = batchOn(otherGlobal(), 1);
        add(*mine, "10");
        add(*theirs, "20");
        // The asset's own row is unchanged: only the detail waits to be saved.
        ASSERT_EQ(mine->cldsMain.updateStatus(), UpdateStatus::Unmodified) << "a save of the detail alone";

        const double before = dateModif();
        TZEPHDBXErrors errors;
        ASSERT_TRUE(mine->ApplyPost(&errors)) << longTexts(errors).join(u'\n').toStdString();
        const double stamped = dateModif();
        // A save of the detail alone still writes the asset's DateModif.
        EXPECT_NE(stamped, before) << "the concurrency key moves";
        EXPECT_FALSE(mine->DataModified());

        TZEPHDBXErrors refused;
        // The second workstation's key is now out of date, so its save is refused as a change by
        // another user and flagged for a refresh.
        EXPECT_FALSE(theirs->ApplyPost(&refused));
        EXPECT_EQ(longTexts(refused), QStringList{ModifiedByOther});
        EXPECT_TRUE(refused.RefreshNeeded());
        // Neither its row nor a new key was written: one row, and the stamp of the first save.
        EXPECT_EQ(rows(), 1) << "only the first user's";
        EXPECT_EQ(dateModif(), stamped);

        // Read again, the second user's row goes through, and moves the key again.
        theirs = batchOn(otherGlobal(), 1);
        // The new module read the moved key and none of the refused row, so the row is added again
        // and goes through.
        add(*theirs, "20");
        ASSERT_TRUE(theirs->ApplyPost(&errors)) << longTexts(errors).join(u'\n').toStdString();
        EXPECT_EQ(rows(), 2);
        EXPECT_NE(dateModif(), stamped);
        // The first user's module holds the key of its own save: refused too.
        add(*mine, "30");
        // mine still holds the key of its own save, older than theirs, so it is refused and the
        // count stays at 2.
        EXPECT_FALSE(mine->ApplyPost(&refused));
        EXPECT_EQ(rows(), 2);
        // Empties the table so the next case starts with no detail rows.
        Query::run(db(), QStringLiteral("DELETE FROM %1").arg(U(c.table)));
    }
}

// A save writes the asset first, then its details: a later statement that the
// server refuses undoes the whole save, in the global data module's one
// transaction, in an independent folder as in an integrated one.
TEST_F(SaveTest, ALaterStatementThatFailsLeavesNothingOfTheSave)
{
    // The base fixture's folder is independent; IntegratedSaveTest covers the integrated one.
    ASSERT_FALSE(global().KVIntegrated());
    const struct
    {
        const char *name;
        const char *table;
        const char *key;
        const char *dateField;
        DataSet TVazor_DM::*details;
    } cases[] = {
        {"provision", "IM_Provisions", "Id_Provision", "DateProvision", &TVazor_DM::cldsProv},
        {"revaluation", "IM_Revalorisations", "Id_Revalorisation", "DateReval", &TVazor_DM::cldsReval},
    };
    QStringList events;
    // Records each start, commit and rollback of the global data module's transaction, to show the
    // save used a single one.
    global().SetTransactionHooks(
        {[&] { events << U("start"); }, [&] { events << U("commit"); }, [&] { events << U("rollback"); }});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        auto dm = batchOn(global(), 1);
        dm->cldsMain.edit();
        field(*dm, "Intitulé").setAsString(U("Jamais écrit"));
        // A new grouping label, which the save would create before the detail fails.
        field(*dm, "LibRegr_2").setAsString(U("Jamais créé"));
        dm->cldsMain.post();
        // The case's dataset reached through the member pointer.
        DataSet &details = (*dm).*c.details;
        details.append();
        details.fieldByName(U(c.dateField)).setAsDateTime(D(2023, 6, 30));
        details.fieldByName(U("Montant")).setAsCurrency(C("10"));
        details.post();
        // Another user's row of asset 2 meanwhile took the new row's key.
        const int key = int(details.fieldByName(U(c.key)).asInteger());
        // The key the module drew for its new detail is written first for asset 2, so the module's
        // later insert fails on the server after the asset and the label.
        Query::run(db(),
                   QStringLiteral("INSERT INTO %1 (%2, Id_Bien, %3, Montant) VALUES (?, 2, ?, 5)")
                       .arg(U(c.table), U(c.key), U(c.dateField)),
                   {key, QVariant::fromValue(D(2023, 1, 31))});

        TZEPHDBXErrors errors;
        EXPECT_FALSE(dm->ApplyPost(&errors));
        EXPECT_EQ(errors.Count(), 1);
        // One start and one rollback, with no commit: the asset, the label and the key were undone
        // together.
        EXPECT_EQ(events, (QStringList{U("start"), U("rollback")})) << "one transaction of the global data module";
        EXPECT_FALSE(global().InTrans());
        EXPECT_EQ(intitule(1), U("Bien B01"));
        // No DateModif: the stamp written with the asset was rolled back too.
        EXPECT_FALSE(scalar("SELECT DateModif FROM IM_Biens WHERE Id_Bien = 1").isValid());
        EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Regroupements"), 0);
        EXPECT_EQ(count((QByteArray("SELECT COUNT(*) FROM ") + c.table + " WHERE Id_Bien = 1").constData()), 0);
        // Removes the row laid for asset 2 before the next case.
        Query::run(db(), QStringLiteral("DELETE FROM %1").arg(U(c.table)));
    }
}

// A caller (a batch) holds a transaction around the asset's save: the save
// joins it instead of refusing, and what it wrote and its changes wait for the
// caller's end: stored and merged after its commit, gone and still pending
// after its rollback.
TEST_F(SaveTest, ASaveInsideACallersTransactionJoinsItAndWaitsForItsEnd)
{
    // The changes are made once, before the loop: the rolled-back first pass must leave them
    // pending for the committing second pass.
    auto dm = batchOn(global(), 1);
    dm->cldsMain.edit();
    field(*dm, "Intitulé").setAsString(U("Dans le lot"));
    field(*dm, "LibRegr_1").setAsString(U("Lot"));
    dm->cldsMain.post();
    dm->cldsProv.append();
    dm->cldsProv.fieldByName(U("DateProvision")).setAsDateTime(D(2023, 6, 30));
    dm->cldsProv.fieldByName(U("Montant")).setAsCurrency(C("10"));
    dm->cldsProv.post();
    for (const bool callerCommits : {false, true}) {
        SCOPED_TRACE(callerCommits ? "the caller commits" : "the caller rolls back");
        {
            // The caller's transaction; leaving the block without commit() rolls it back, as the
            // checks after it expect.
            ApplyTransaction batch(global());
            // A write of the caller's own in the same transaction, so its fate can be compared
            // with the save's.
            Query::run(global().SQLConnection(),
                       QStringLiteral("UPDATE IM_Biens SET Intitulé = 'Lot' WHERE Id_Bien = 2"));
            TZEPHDBXErrors errors;
            // The save finds a transaction open, joins it and reports success without ending it.
            EXPECT_TRUE(dm->ApplyPost(&errors)) << longTexts(errors).join(u'\n').toStdString();
            EXPECT_TRUE(global().InTrans()) << "only the caller ends its transaction";
            EXPECT_TRUE(dm->DataModified()) << "merged once the caller committed";
            if (callerCommits)
                batch.commit();
        }
        EXPECT_FALSE(global().InTrans());
        // After the rollback both the caller's write and the save are gone; after the commit both
        // stay.
        EXPECT_EQ(intitule(1), callerCommits ? U("Dans le lot") : U("Bien B01"));
        EXPECT_EQ(intitule(2), callerCommits ? U("Lot") : U("Bien B02"));
        EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Provisions WHERE Id_Bien = 1"), callerCommits ? 1 : 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Regroupements WHERE Id_Type = 1"), callerCommits ? 1 : 0);
        EXPECT_EQ(scalar("SELECT Id_Regroupement_1 FROM IM_Biens WHERE Id_Bien = 1").isValid(), callerCommits);
        // Rolled back: nothing lost, the same changes are saved next time.
        EXPECT_EQ(dm->DataModified(), !callerCommits);
    }
}

// ---------------------------------------------------------------- deleting

TEST_F(SaveTest, DeletingRemovesTheAssetAndAllItsRowsOrNothing)
{
    // Entries in both a closed and an open year refuse the deletion; every other mix deletes the
    // asset with all its rows.
    const struct
    {
        const char *name;
        bool closedEntry; // an entry in the closed year 2022
        bool openEntry;   // an entry in the open year 2023
        bool deleted;
    } cases[] = {
        {"closed and open entries", true, true, false},
        {"open entries only", false, true, true},
        {"closed entries only", true, false, true},
        {"no entry", false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case lays its own folder, first emptying every table the deletion touches.
        for (const char *table : {"IM_Biens", "IM_Ecritures", "IM_Annuités", "IM_Provisions", "IM_Revalorisations",
                                  "IM_AnaParamRepart", "IM_Exercices"})
            Query::run(db(), QStringLiteral("DELETE FROM %1").arg(U(table)));
        // Unlike SetUp's call, this one takes a third argument; the cases take 2022 as closed and
        // 2023 as open.
        addYears(2022, 3, 1);
        addAsset({.id = 1, .code = U("B01")});
        addAsset({.id = 2, .code = U("B02")});
        addAnnuity(10, 1, 2023, "100");
        addAnnuity(11, 1, 2024, "100");
        addAnnuity(12, 2, 2023, "100");
        addProvision(20, 1, D(2023, 6, 30), "40");
        addRevaluation(30, 1, D(2023, 9, 1), "25");
        if (c.closedEntry)
            addEntry(40, 1, D(2022, 5, 1), false);
        if (c.openEntry)
            addEntry(41, 1, D(2023, 5, 1), false);
        addEntry(42, 1, D(2023, 6, 1), true); // reversed: never shown, deleted with the asset
        // Asset 2's entry in the closed year, which must survive every case.
        addEntry(43, 2, D(2022, 5, 1), false);
        Query::run(db(), QStringLiteral("INSERT INTO IM_AnaParamRepart (Id_AnaParamRepart, Id_Bien, Historique) "
                                        "VALUES (50, 1, 0), (51, 2, 0)"));

        QList<QList<int>> messages;
        global().SetMessageHook([&messages](quint16 msg, qint32 w, qint32 l) { messages.append({int(msg), w, l}); });
        auto dm = batchOn(global(), 1);
        // The module sees nothing against the deletion beforehand; the refusal comes from the
        // entries during ApplyDelete.
        ASSERT_TRUE(dm->CanDeleteMain());
        ScriptedMessageBoxes boxes;
        dm->ApplyDelete();

        // 1 when the refused asset keeps its rows, 0 once it is deleted; the expected counts below
        // scale by it.
        const int kept = c.deleted ? 0 : 1;
        EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Biens WHERE Id_Bien = 1"), kept);
        EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Annuités WHERE Id_Bien = 1"), 2 * kept);
        EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Provisions WHERE Id_Bien = 1"), kept);
        EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Revalorisations WHERE Id_Bien = 1"), kept);
        // Entries kept on refusal: the reversed entry 42 plus each closed or open one, so 1 + 1 +
        // 1 = 3 in the refused case.
        EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Ecritures WHERE Id_Bien = 1"),
                  kept * (1 + int(c.closedEntry) + int(c.openEntry)));
        EXPECT_EQ(count("SELECT COUNT(*) FROM IM_AnaParamRepart WHERE Id_Bien = 1"), kept);
        // The other asset is untouched.
        EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Biens WHERE Id_Bien = 2"), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Annuités WHERE Id_Bien = 2"), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Ecritures WHERE Id_Bien = 2"), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM IM_AnaParamRepart WHERE Id_Bien = 2"), 1);
        // The list is told to refresh whether or not the deletion went through.
        EXPECT_TRUE(messages.contains(QList<int>{UM_LIST_REFRESH, 2, 0}));
        if (c.deleted) {
            EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join(u'\n').toStdString();
            // A deleted asset leaves the module's main dataset empty.
            EXPECT_TRUE(dm->cldsMain.isEmpty());
        } else {
            ASSERT_EQ(dm->DbxErrors().Count(), 1);
            EXPECT_EQ(dm->DbxErrors().getError(0)->LongDescript(), ClosedAndOpen);
            EXPECT_EQ(dm->DbxErrors().getError(0)->ShortDescript(), U("Impossible de supprimer Bien B01 (B01)."));
            // ApplyDelete takes no error list, so even this batch module shows the refusal in one
            // box and keeps it in DbxErrors.
            EXPECT_EQ(boxes.shown().size(), 1);
            EXPECT_EQ(currentId(*dm), 1) << "the refused asset is back";
            EXPECT_FALSE(dm->DataModified());
        }
    }
}

TEST_F(SaveTest, AComponentIsDeletedWithItsFamilyOnly)
{
    // Asset 3 heads a family and 5 is its component under parent 3; the one annuity belongs to the
    // component.
    addAsset({.id = 3, .code = U("C03"), .type = 1002});
    addAsset({.id = 5, .code = U("C05"), .type = 1003, .parent = 3});
    addAnnuity(10, 5, 2023, "100");
    TVazor_DM dm(global());
    dm.OpenDataSets(true);
    // The second argument gives the component's parent.
    ASSERT_TRUE(dm.LoadCldsMain(5, 3));
    EXPECT_FALSE(dm.CanDeleteMain()) << "a component goes with its family";
    ASSERT_TRUE(dm.LoadCldsMain(3, 0));
    EXPECT_TRUE(dm.CanDeleteMain());
    dm.cldsMain.edit();
    field(dm, "Intitulé").setAsString(U("En cours"));
    dm.cldsMain.post();
    // A pending change of the family forbids its deletion until it is cancelled.
    EXPECT_FALSE(dm.CanDeleteMain()) << "not while changes are pending";
    dm.ApplyCancel(false);

    ASSERT_TRUE(dm.LoadCldsMain(5, 3));
    // The whole family goes, with the component's annuity; assets 1 and 2 remain, so two rows are
    // left.
    dm.ApplyDelete(); // from the component: the whole family
    EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Biens WHERE Id_Bien IN (3, 5)"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Annuités"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Biens"), 2);
}

TEST_F(SaveTest, ComponentsAreLinkedAndUnlinkedUnlessAnotherUserTouchedThem)
{
    // Linking asset 7 to family 3 or unlinking component 5, each with what another user does
    // meanwhile to the asset concerned.
    const struct
    {
        const char *name;
        bool link;          // attach asset 7, else detach component 5
        const char *before; // what another user does to the component meanwhile
        QString refusal;
    } cases[] = {
        {"link", true, nullptr, QString()},
        {"unlink", false, nullptr, QString()},
        {"link of a changed asset", true, "UPDATE IM_Biens SET DateModif = ? WHERE Id_Bien = 7",
         U("Le composant vient d'être modifié par un autre utilisateur")},
        {"link of a deleted asset", true, "DELETE FROM IM_Biens WHERE Id_Bien = 7",
         U("Le composant vient d'être supprimé par un autre utilisateur")},
        {"unlink of a changed component", false, "UPDATE IM_Biens SET DateModif = ? WHERE Id_Bien = 5",
         U("Le composant vient d'être modifié par un autre utilisateur")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Keeps SetUp's assets 1 and 2 and lays the family and asset 7 again for each case.
        Query::run(db(), QStringLiteral("DELETE FROM IM_Biens WHERE Id_Bien > 2"));
        addAsset({.id = 3, .code = U("C03"), .type = 1002});
        addAsset({.id = 5, .code = U("C05"), .type = 1003, .parent = 3});
        addAsset({.id = 7, .code = U("C07")});
        auto dm = batchOn(global(), 3);
        // The family's component rows; at first only component 5.
        DataSet &components = dm->cldsComponent;
        ASSERT_EQ(components.recordCount(), 1);
        if (c.link) {
            // A link is a new component row naming the family, the asset and the type it takes
            // under the family.
            components.append();
            components.fieldByName(U("Id_Bien")).setAsInteger(3);
            components.fieldByName(U("Id_BienComponent")).setAsInteger(7);
            components.fieldByName(U("Id_TypeRiza")).setAsInteger(1003);
            components.post();
        } else {
            ASSERT_TRUE(components.locate(U("Id_BienComponent"), 5));
            components.deleteRecord();
        }
        // The other user's change comes after the link or unlink is staged and before the save.
        if (c.before) {
            const QString change = U(c.before);
            Query::run(db(), change,
                       change.contains(u'?') ? QVariantList{QVariant::fromValue(DateTime::now())} : QVariantList{});
        }
        TZEPHDBXErrors errors;
        const bool saved = dm->ApplyPost(&errors);
        const int component = c.link ? 7 : 5;
        // The component's parent and type as stored; a NULL parent is read as 0 below.
        const QVariant parent = scalar("SELECT Id_Parent FROM IM_Biens WHERE Id_Bien = ?", {component});
        const QVariant type = scalar("SELECT Id_TypeRiza FROM IM_Biens WHERE Id_Bien = ?", {component});
        if (c.refusal.isEmpty()) {
            ASSERT_TRUE(saved) << longTexts(errors).join(u'\n').toStdString();
            EXPECT_EQ(parent.isValid() ? parent.toLongLong() : 0, c.link ? 3 : 0);
            // Linked, asset 7 takes type 1003 under parent 3; unlinked, component 5 goes back to
            // type 1001 with no parent.
            EXPECT_EQ(type.toLongLong(), c.link ? 1003 : 1001);
        } else {
            EXPECT_FALSE(saved);
            EXPECT_EQ(longTexts(errors), QStringList{c.refusal});
            EXPECT_TRUE(dm->DbxErrors().RefreshNeeded());
            // A deleted asset has no row to check; otherwise it shows that nothing was linked or
            // unlinked.
            if (type.isValid()) { // nothing linked or unlinked
                EXPECT_EQ(parent.isValid() ? parent.toLongLong() : 0, c.link ? 0 : 3);
                EXPECT_EQ(type.toLongLong(), c.link ? 1001 : 1003);
            }
        }
    }
}

TEST_F(SaveTest, ARefusedConfirmationChangesNothing)
{
    // A card that will answer no to every question.
    ConfirmingCard card;
    TVazor_DM dm(global(), &card);
    dm.OpenDataSets(false);
    card.answer = false;

    // The deletion is refused after its question and the asset stays.
    dm.ApplyDelete();
    EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Biens WHERE Id_Bien = 1"), 1);

    dm.cldsMain.edit();
    field(dm, "Intitulé").setAsString(U("Gardé"));
    // The save is refused after its question, writing nothing.
    EXPECT_FALSE(dm.ApplyPost(nullptr));
    EXPECT_EQ(intitule(1), U("Bien B01"));
    // Asked to cancel, the card refuses, so the typed title stays in the module.
    dm.ApplyCancel(true);
    EXPECT_EQ(field(dm, "Intitulé").asString(), U("Gardé")) << "the cancel was refused";

    // A batch's error list means no question.
    TZEPHDBXErrors errors;
    // With an error list the module asks nothing and saves the change still pending.
    EXPECT_TRUE(dm.ApplyPost(&errors));
    EXPECT_EQ(intitule(1), U("Gardé"));
    // Exactly three questions, in this order; the last save asked none.
    EXPECT_EQ(card.asked, (std::vector<AssetConfirmation>{AssetConfirmation::Delete, AssetConfirmation::Update,
                                                          AssetConfirmation::CancelUpdate}));
}

// ---------------------------------------------------------------- cancelling

TEST_F(SaveTest, CancellingDropsTheChangesOrTheNewAsset)
{
    RecordingOwner card(AssetOwnerKind::Card);
    TVazor_DM dm(global(), &card);
    dm.OpenDataSets(false);
    ASSERT_EQ(currentId(dm), 1);

    // Changes of the asset and of a detail.
    dm.cldsMain.edit();
    field(dm, "Intitulé").setAsString(U("Modifié"));
    dm.cldsMain.post();
    dm.cldsProv.append();
    dm.cldsProv.fieldByName(U("DateProvision")).setAsDateTime(D(2023, 6, 30));
    dm.cldsProv.fieldByName(U("Montant")).setAsCurrency(C("10"));
    dm.cldsProv.post();
    ASSERT_TRUE(dm.DataModified());
    // Cancelling drops both the asset's change and the pending provision.
    dm.ApplyCancel(false);
    EXPECT_FALSE(dm.DataModified());
    EXPECT_EQ(field(dm, "Intitulé").asString(), U("Bien B01"));
    EXPECT_TRUE(dm.cldsProv.isEmpty());

    // A new asset, typed and posted, gives way to the list's current asset.
    dm.NewRiza();
    // NewRiza moved the module from asset 1 to a new asset; its identifier is kept to check later
    // that no row was written.
    const int id = currentId(dm);
    field(dm, "Code").setAsString(U("N01"));
    field(dm, "Intitulé").setAsString(U("Nouveau"));
    field(dm, "ValeurHT").setAsCurrency(C("500"));
    field(dm, "DateAcquisition").setAsDateTime(D(2024, 2, 1));
    field(dm, "DateMiseEnService").setAsDateTime(D(2024, 2, 1));
    field(dm, "DuréeVieComptable").setAsInteger(60); // the lives of its plans' rules
    field(dm, "DuréeVieFiscale").setAsInteger(60);
    // Posted in the module only: nothing reaches the folder before ApplyPost, so the cancel leaves
    // no row.
    dm.cldsMain.post();
    dm.ApplyCancel(false);
    EXPECT_EQ(currentId(dm), 1);
    EXPECT_FALSE(dm.DataModified());
    EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Biens WHERE Id_Bien = ?", {id}), 0);

    // The same, still being typed.
    dm.NewRiza();
    field(dm, "Code").setAsString(U("N02"));
    // A new asset still being typed, never posted, is dropped the same way and the card returns to
    // asset 1.
    dm.ApplyCancel(false);
    EXPECT_EQ(currentId(dm), 1);
    EXPECT_FALSE(dm.DataModified());
}

TEST_F(SaveTest, RefreshAllReadsTheListAndTheAssetAgain)
{
    RecordingOwner card(AssetOwnerKind::Card);
    TVazor_DM dm(global(), &card);
    dm.OpenDataSets(false);
    ASSERT_EQ(currentId(dm), 1);
    // A pending change that the refresh must discard.
    dm.cldsMain.edit();
    field(dm, "Intitulé").setAsString(U("Abandonné"));
    dm.cldsMain.post();

    // Another user renamed the asset and added one.
    Query::run(db(), QStringLiteral("UPDATE IM_Biens SET Intitulé = 'Renommé ailleurs' WHERE Id_Bien = 1"));
    addAsset({.id = 3, .code = U("B03")});
    // RefreshAll rereads the list and the current asset, replacing the pending title with the
    // stored one.
    dm.RefreshAll();
    EXPECT_EQ(currentId(dm), 1);
    EXPECT_EQ(field(dm, "Intitulé").asString(), U("Renommé ailleurs"));
    EXPECT_FALSE(dm.DataModified());
    // The list now holds the added asset 3 and is still positioned on asset 1.
    EXPECT_EQ(dm.cldsRizaBrowse.recordCount(), 3);
    EXPECT_EQ(dm.cldsRizaBrowse.fieldByName(U("Id_Bien")).asInteger(), 1);
}

// ---------------------------------------------------------------- integrated folder

/// A module whose posting to the accounting is recorded, and refused for
/// one entry type as a failing procedure status would.
class PostingModule : public TVazor_DM
{
public:
    using TVazor_DM::TVazor_DM;
    // Records each posting as (entry type, upper date) and throws an EVazor_DM with code 3 when
    // its type is the one set to fail.
    void KVUpdateEcr(TEcrType et, DateTime upBound) override
    {
        calls.push_back({int(et), upBound});
        if (failing && *failing == et)
            throw EVazor_DM(U("Transfert vers la comptabilité : Ecriture de cession. Journal clos ou exercice clos!"),
                            3);
    }
    // Recorded as -1 with a null date, so the call order shows where the purge comes.
    void PurgeAnaRepart() override { calls.push_back({-1, DateTime()}); }

    // Left empty, no posting fails.
    std::optional<TEcrType> failing;
    std::vector<std::pair<int, DateTime>> calls;
};

class IntegratedSaveTest : public SaveTest
{
protected:
    // Makes the folder an integrated one for every test of this fixture.
    bool integratedFolder() const override { return true; }
};

TEST_F(IntegratedSaveTest, TheEntriesArePostedInTheSaveAndAFailureUndoesIt)
{
    ASSERT_TRUE(global().KVIntegrated());
    // One save whose postings all go through, and one the accounting refuses on etCession.
    const struct
    {
        const char *name;
        std::optional<TEcrType> failing;
    } cases[] = {{"posted", std::nullopt}, {"refused by the accounting", etCession}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PostingModule dm(global());
        dm.OpenDataSets(true);
        ASSERT_TRUE(dm.LoadCldsMain(1, 0));
        // Set after loading, so only the save's postings can fail.
        dm.failing = c.failing;
        dm.cldsMain.edit();
        field(dm, "Intitulé").setAsString(U("Comptabilisé"));
        field(dm, "LibRegr_3").setAsString(U("Atelier"));
        ScriptedMessageBoxes boxes;
        TZEPHDBXErrors errors;
        const bool saved = dm.ApplyPost(&errors);
        // With an error list no box is shown, and no transaction is left open in either case.
        EXPECT_TRUE(boxes.shown().isEmpty());
        EXPECT_FALSE(global().InTrans());
        if (!c.failing) {
            ASSERT_TRUE(saved) << longTexts(errors).join(u'\n').toStdString();
            EXPECT_EQ(intitule(1), U("Comptabilisé"));
            EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Regroupements WHERE Id_Type = 3"), 1);
            const DateTime last = dm.LastNotClosedEx();
            // FirstNotClosedEx minus one day: the two last types are posted up to the day before
            // the first year not closed.
            const DateTime beforeOpen = dm.FirstNotClosedEx() - 1;
            // The purge first, then four types up to the last year not closed, then etPartDot and
            // etDotation up to that earlier day.
            const std::vector<std::pair<int, DateTime>> expected{
                {-1, DateTime()},  {etAchat, last},         {etReval, last},         {etProvision, last},
                {etCession, last}, {etPartDot, beforeOpen}, {etDotation, beforeOpen}};
            EXPECT_EQ(dm.calls, expected);
            // Restores the asset for the next case.
            Query::run(db(), QStringLiteral("UPDATE IM_Biens SET Intitulé = 'Bien B01', Id_Regroupement_3 = NULL"));
            Query::run(db(), QStringLiteral("DELETE FROM IM_Regroupements"));
        } else {
            EXPECT_FALSE(saved);
            EXPECT_EQ(longTexts(errors),
                      QStringList{U("Transfert vers la comptabilité : Ecriture de cession. Journal clos ou exercice "
                                    "clos!")});
            // The code the override threw comes through to the error.
            EXPECT_EQ(errors.getError(0)->ErrorCode(), 3);
            // Nothing of it stays: the asset, nor the label it created.
            EXPECT_EQ(intitule(1), U("Bien B01"));
            EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Regroupements"), 0);
            // The module's changes are dropped, as after any refused batch save.
            EXPECT_FALSE(dm.DataModified());
        }
    }
}

} // namespace
} // namespace rz::test
