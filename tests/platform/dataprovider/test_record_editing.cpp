// Saving a record-editing module's changes: one transaction, nothing merged
// before the commit, the concurrency cases of several users.
#include "ProviderTestSupport.h"

#include "framework/db/ZEPHDbxUtils.h"
#include "platform/db/Procedures.h"
#include "tests/support/ThrowsWithMessage.h"

using namespace rz;
using namespace rz::test;

namespace {

using RecordEditing = ProviderTest;

TEST_F(RecordEditing, NothingPendingOpensNoTransactionAndCallsNoHook)
{
    Editor e(db(), essais(), table());
    e.dataSet.open();
    bool hookRan = false;
    e.provider.beforeApply = [&](ApplyContext &) { hookRan = true; };
    e.provider.beforeUpdateRecord = [&](ChangeRecord &, UpdateKind, bool &) { hookRan = true; };

    EXPECT_EQ(e.provider.applyUpdates(0), 0);
    EXPECT_FALSE(hookRan);
    EXPECT_FALSE(db().inTrans());

    // Inside a caller's transaction, the caller's transaction is left alone.
    db().beginTrans();
    EXPECT_EQ(e.provider.applyUpdates(0), 0);
    EXPECT_TRUE(db().inTrans());
    db().abortTrans();
}

TEST_F(RecordEditing, AChangeIsWrittenAndMergedAfterTheCommit)
{
    Editor e(db(), essais(), table());
    e.dataSet.open();
    ASSERT_TRUE(e.dataSet.locate(QStringLiteral("Id_Essai"), 2));
    e.dataSet.edit();
    e.dataSet.fieldByName(QStringLiteral("Montant")).setAsCurrency(Currency::parse(QStringLiteral("1234,5678")));
    e.dataSet.post();
    bool inTransDuringApply = false;
    e.provider.afterApply = [&](ApplyContext &) { inTransDuringApply = db().inTrans(); };

    EXPECT_EQ(e.provider.applyUpdates(0), 0);
    EXPECT_TRUE(inTransDuringApply);
    EXPECT_FALSE(db().inTrans());
    EXPECT_EQ(e.dataSet.changeCount(), 0);
    EXPECT_EQ(cell(QStringLiteral("SELECT Montant FROM IM_Essais WHERE Id_Essai = 2")).value<Currency>(),
              Currency::parse(QStringLiteral("1234,5678")));
    EXPECT_EQ(labelOf(2), QStringLiteral("Bêta")); // only the changed column is set
}

TEST_F(RecordEditing, TwoChangesWhereTheSecondFailsWriteNeitherAndStayPending)
{
    Editor e(db(), essais(), table());
    e.dataSet.open();
    setLabel(e.dataSet, 1, QStringLiteral("Alpha modifié"));
    setLabel(e.dataSet, 2, QStringLiteral("Gamma")); // refused by the unique index
    QStringList errors;
    e.provider.onUpdateError = [&](UpdateError &error) { errors << error.error.message(); };

    EXPECT_EQ(e.provider.applyUpdates(0), 1);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_FALSE(db().inTrans());
    EXPECT_EQ(labelOf(1), QStringLiteral("Alpha"));
    EXPECT_EQ(labelOf(2), QStringLiteral("Bêta"));
    EXPECT_EQ(e.dataSet.changeCount(), 2);

    // The user corrects the second row: both are written by the next save.
    setLabel(e.dataSet, 2, QStringLiteral("Bêta modifié"));
    EXPECT_EQ(e.provider.applyUpdates(0), 0);
    EXPECT_EQ(labelOf(1), QStringLiteral("Alpha modifié"));
    EXPECT_EQ(labelOf(2), QStringLiteral("Bêta modifié"));
    EXPECT_EQ(e.dataSet.changeCount(), 0);
}

TEST_F(RecordEditing, AUniqueIndexRefusesADuplicateInsert)
{
    Editor e(db(), essais(), table());
    e.dataSet.open();
    e.dataSet.append();
    e.dataSet.fieldByName(QStringLiteral("Id_Essai")).setAsInteger(10);
    e.dataSet.fieldByName(QStringLiteral("Libellé")).setAsString(QStringLiteral("Alpha"));
    e.dataSet.post();
    std::optional<UpdateError> seen;
    e.provider.onUpdateError = [&](UpdateError &error) { seen = error; };

    EXPECT_EQ(e.provider.applyUpdates(0), 1);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->kind, UpdateKind::Insert);
    EXPECT_NE(seen->error.errorCode(), 0);
    EXPECT_EQ(count(table()), 3);
    EXPECT_EQ(e.dataSet.changeCount(), 1);
}

TEST_F(RecordEditing, ARowDeletedByAnotherUserIsReportedOnEditAndOnSave)
{
    Editor e(db(), essais(), table());
    e.dataSet.open();
    auto other = connectAgain();
    Query::run(*other, QStringLiteral("DELETE FROM IM_Essais WHERE Id_Essai = 3"));

    // Starting an edit re-reads the row.
    ASSERT_TRUE(e.dataSet.locate(QStringLiteral("Id_Essai"), 3));
    ASSERT_TRUE(throwsWithMessage<DataSetError>(
        [&] { e.dataSet.refreshRecord(); },
        QStringLiteral("Enregistrement non trouvé ou modifié par un autre utilisateur")))
        << "the refresh found a deleted row";

    // Saving a change or a deletion of it reports the same text.
    for (const bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "delete" : "modify");
        e.dataSet.cancelUpdates();
        ASSERT_TRUE(e.dataSet.locate(QStringLiteral("Id_Essai"), 3));
        if (remove) {
            e.dataSet.deleteRecord();
        } else {
            e.dataSet.edit();
            e.dataSet.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("X"));
            e.dataSet.post();
        }
        QString message;
        int code = 0;
        e.provider.onUpdateError = [&](UpdateError &error) {
            message = error.error.message();
            code = error.error.errorCode();
        };
        EXPECT_EQ(e.provider.applyUpdates(0), 1);
        EXPECT_EQ(message, QStringLiteral("Enregistrement non trouvé ou modifié par un autre utilisateur"));
        EXPECT_EQ(code, DataSetError::RecordNotFound);
        EXPECT_EQ(e.dataSet.changeCount(), 1);
    }
}

TEST_F(RecordEditing, AnUntouchedNewRowIsNeverWritten)
{
    Editor e(db(), essais(), table());
    e.dataSet.afterInsert = [](DataSet &ds) {
        ds.fieldByName(QStringLiteral("Libellé")).setAsString(QStringLiteral("Nouveau"));
        ds.setModified(false);
    };
    e.dataSet.open();
    bool hookRan = false;
    e.provider.beforeApply = [&](ApplyContext &) { hookRan = true; };
    e.dataSet.append();

    EXPECT_EQ(e.provider.applyUpdates(0), 0);
    EXPECT_FALSE(hookRan);
    EXPECT_EQ(count(table()), 3);
    EXPECT_EQ(e.dataSet.recordCount(), 3);
}

TEST_F(RecordEditing, KeyOnlyWhereOverwritesAConcurrentChangeTheOtherModesReportIt)
{
    struct Case
    {
        UpdateMode mode;
        int errors;
        const char *montant; // after the save
    };
    const Case cases[] = {{UpdateMode::WhereKeyOnly, 0, "999"},
                          {UpdateMode::WhereChanged, 1, "555"},
                          {UpdateMode::WhereAll, 1, "555"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.mode));
        Query::run(db(), QStringLiteral("UPDATE IM_Essais SET Montant = 100, Code = 'C1' WHERE Id_Essai = 1"));
        Editor e(db(), essais(), table());
        e.provider.setUpdateMode(c.mode);
        e.dataSet.open();
        auto other = connectAgain();
        Query::run(*other, QStringLiteral("UPDATE IM_Essais SET Montant = 555, Code = 'AUTRE' WHERE Id_Essai = 1"));

        ASSERT_TRUE(e.dataSet.locate(QStringLiteral("Id_Essai"), 1));
        e.dataSet.edit();
        e.dataSet.fieldByName(QStringLiteral("Montant")).setAsCurrency(Currency::fromUnits(999));
        e.dataSet.post();
        EXPECT_EQ(e.provider.applyUpdates(0), c.errors);
        EXPECT_EQ(cell(QStringLiteral("SELECT Montant FROM IM_Essais WHERE Id_Essai = 1")).value<Currency>(),
                  Currency::parse(QString::fromLatin1(c.montant)));
        // The other user's change of a column we did not touch survives.
        EXPECT_EQ(cell(QStringLiteral("SELECT Code FROM IM_Essais WHERE Id_Essai = 1")).toString(),
                  QStringLiteral("AUTRE"));
    }
}

TEST_F(RecordEditing, AViewIsReadAndItsBaseTableWritten)
{
    Editor e(db(), QStringLiteral("SELECT * FROM IMV_Essais ORDER BY Id_Essai"), table());
    e.source.setColumnFlags(QStringLiteral("Intitulé"), 0); // a joined label, never written
    e.dataSet.open();
    setLabel(e.dataSet, 3, QStringLiteral("Gamma 2"));
    e.dataSet.edit();
    e.dataSet.fieldByName(QStringLiteral("Intitulé")).setAsString(QStringLiteral("ignoré"));
    e.dataSet.post();

    EXPECT_EQ(e.provider.applyUpdates(0), 0);
    EXPECT_EQ(labelOf(3), QStringLiteral("Gamma 2"));
    EXPECT_EQ(cell(QStringLiteral("SELECT Intitulé FROM IM_Categories")).toString(), QStringLiteral("Véhicules"));

    // The refresh of one row reads it through the view again.
    Query::run(db(), QStringLiteral("UPDATE IM_Categories SET Intitulé = 'Matériel'"));
    e.dataSet.refreshRecord();
    EXPECT_EQ(e.dataSet.fieldByName(QStringLiteral("Intitulé")).asString(), QStringLiteral("Matériel"));
    EXPECT_EQ(e.dataSet.fieldByName(QStringLiteral("Libellé")).asString(), QStringLiteral("Gamma 2"));
}

TEST_F(RecordEditing, ANewRowTakesItsKeyFromTheIdentifierProcedureInTheBeforeRecordHook)
{
    Editor e(db(), essais(), table());
    e.dataSet.open();
    Query::run(db(), QStringLiteral("INSERT INTO IM_SysCompteurs (ObjectName, Ident) VALUES ('IM_Essais', 10)"));
    StoredProc incId(db(), QStringLiteral("IM_spIncID"));
    e.provider.beforeUpdateRecord = [&](ChangeRecord &change, UpdateKind kind, bool &) {
        if (kind == UpdateKind::Insert)
            change.setNewValue(change.dataSet().fieldByName(QStringLiteral("Id_Essai")).index(),
                               GetNextID(&incId, QStringLiteral("IM_Essais")));
    };
    for (const QString &label : {QStringLiteral("Delta"), QStringLiteral("Epsilon")}) {
        e.dataSet.append();
        e.dataSet.fieldByName(QStringLiteral("Libellé")).setAsString(label);
        e.dataSet.post();
    }

    EXPECT_EQ(e.provider.applyUpdates(0), 0);
    EXPECT_EQ(cell(QStringLiteral("SELECT Id_Essai FROM IM_Essais WHERE Libellé = 'Delta'")).toInt(), 11);
    EXPECT_EQ(cell(QStringLiteral("SELECT Id_Essai FROM IM_Essais WHERE Libellé = 'Epsilon'")).toInt(), 12);
    // The column default applies to what the row left empty.
    EXPECT_EQ(cell(QStringLiteral("SELECT Clos FROM IM_Essais WHERE Libellé = 'Delta'")).toInt(), 0);
    EXPECT_EQ(e.dataSet.changeCount(), 0);
}

} // namespace
