// The provider's hooks, answers, error limits, transactions of the caller,
// several datasets in one save, and master/detail.
#include "ProviderTestSupport.h"

#include "platform/db/DbError.h"
#include "platform/db/Transaction.h"

using namespace rz;
using namespace rz::test;

namespace {

using ProviderHooks = ProviderTest;

/// Changes rows 1..3: row 2 gets a label that already exists.
void changeThreeRowsOneBad(DataSet &ds)
{
    setLabel(ds, 1, QStringLiteral("Un"));
    setLabel(ds, 2, QStringLiteral("Gamma"));
    setLabel(ds, 3, QStringLiteral("Trois"));
}

TEST_F(ProviderHooks, TheErrorLimitDecidesBetweenCommitAndRollback)
{
    struct Case
    {
        int maxErrors;
        int result;
        bool written; // rows 1 and 3
    };
    for (const Case c : {Case{0, 1, false}, Case{1, 1, true}, Case{-1, 1, true}}) {
        SCOPED_TRACE(c.maxErrors);
        Query::run(db(), QStringLiteral("UPDATE IM_Essais SET Libellé = 'Alpha' WHERE Id_Essai = 1"));
        Query::run(db(), QStringLiteral("UPDATE IM_Essais SET Libellé = 'Gamma' WHERE Id_Essai = 3"));
        Editor e(db(), essais(), table());
        e.dataSet.open();
        changeThreeRowsOneBad(e.dataSet);

        EXPECT_EQ(e.provider.applyUpdates(c.maxErrors), c.result);
        EXPECT_EQ(labelOf(1), c.written ? QStringLiteral("Un") : QStringLiteral("Alpha"));
        EXPECT_EQ(labelOf(2), QStringLiteral("Bêta"));
        // Written rows leave the log; the failed one always stays.
        EXPECT_EQ(e.dataSet.changeCount(), c.written ? 1 : 3);
    }
}

TEST_F(ProviderHooks, TheAnswersOfTheErrorHookHold)
{
    struct Case
    {
        ResolverResponse response;
        int result;
        int pending;
        int hookCalls; // before-record calls: Abort stops at the failing row
    };
    for (const Case c : {Case{ResolverResponse::Skip, 1, 1, 3}, Case{ResolverResponse::Abort, 1, 3, 2},
                         Case{ResolverResponse::Ignore, 0, 0, 3}}) {
        SCOPED_TRACE(int(c.response));
        Query::run(db(), QStringLiteral("UPDATE IM_Essais SET Libellé = 'Alpha' WHERE Id_Essai = 1"));
        Query::run(db(), QStringLiteral("UPDATE IM_Essais SET Libellé = 'Gamma' WHERE Id_Essai = 3"));
        Editor e(db(), essais(), table());
        e.dataSet.open();
        changeThreeRowsOneBad(e.dataSet);
        int calls = 0;
        e.provider.beforeUpdateRecord = [&](ChangeRecord &, UpdateKind, bool &) { ++calls; };
        e.provider.onUpdateError = [&](UpdateError &error) { error.response = c.response; };

        EXPECT_EQ(e.provider.applyUpdates(-1), c.result);
        EXPECT_EQ(e.dataSet.changeCount(), c.pending);
        EXPECT_EQ(calls, c.hookCalls);
        EXPECT_EQ(labelOf(2), QStringLiteral("Bêta"));
    }
}

TEST_F(ProviderHooks, StoppingAtTheFirstErrorIgnoresOnlyARowThatIsGone)
{
    // Without tolerated errors nor a before-record hook, changes are written
    // without a savepoint each: a refused statement undoes the whole save even
    // when the hook answers Ignore; a row already gone may still be ignored.
    Editor e(db(), essais(), table());
    e.dataSet.open();
    changeThreeRowsOneBad(e.dataSet);
    e.provider.onUpdateError = [](UpdateError &error) { error.response = ResolverResponse::Ignore; };
    EXPECT_EQ(e.provider.applyUpdates(0), 1);
    EXPECT_EQ(labelOf(1), QStringLiteral("Alpha"));
    EXPECT_EQ(e.dataSet.changeCount(), 3);

    setLabel(e.dataSet, 2, QStringLiteral("Deux"));
    auto other = connectAgain();
    Query::run(*other, QStringLiteral("DELETE FROM IM_Essais WHERE Id_Essai = 3"));
    EXPECT_EQ(e.provider.applyUpdates(0), 0);
    EXPECT_EQ(labelOf(1), QStringLiteral("Un"));
    EXPECT_EQ(labelOf(2), QStringLiteral("Deux"));
    EXPECT_EQ(e.dataSet.changeCount(), 0);
}

TEST_F(ProviderHooks, ChangesAndDeletionsWrittenTogetherAnswerForEachRowAsAlone)
{
    // Rows 1 to 3 changed or deleted in one save, written as one batch; the
    // row `gone` was deleted by another user meanwhile.
    struct Case
    {
        const char *what;
        bool deleting;
        int gone;
        ResolverResponse response;
        bool saved;
    };
    const Case cases[] = {
        {"changes, the first gone, ignored", false, 1, ResolverResponse::Ignore, true},
        {"changes, the middle one gone, kept pending", false, 2, ResolverResponse::Skip, false},
        {"deletions, the last gone, ignored", true, 3, ResolverResponse::Ignore, true},
        {"deletions, the first gone, kept pending", true, 1, ResolverResponse::Skip, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Query::run(db(), QStringLiteral("DELETE FROM IM_Lignes"));
        Query::run(db(), QStringLiteral("DELETE FROM IM_Essais"));
        for (int id = 1; id <= 3; ++id)
            Query::run(db(), QStringLiteral("INSERT INTO IM_Essais (Id_Essai, Code, Libellé) VALUES (?, ?, ?)"),
                       {id, QStringLiteral("C%1").arg(id), QStringLiteral("Avant %1").arg(id)});
        Editor e(db(), essais(), table());
        e.dataSet.open();
        for (int id = 1; id <= 3; ++id) {
            if (c.deleting) {
                ASSERT_TRUE(e.dataSet.locate(QStringLiteral("Id_Essai"), id));
                e.dataSet.deleteRecord();
            } else {
                setLabel(e.dataSet, id, QStringLiteral("Après %1").arg(id));
            }
        }
        QList<int> failed;
        e.provider.onUpdateError = [&](UpdateError &error) {
            failed << error.change.oldValue(0).toInt();
            error.response = c.response;
        };
        Query::run(*connectAgain(), QStringLiteral("DELETE FROM IM_Essais WHERE Id_Essai = ?"), {c.gone});

        EXPECT_EQ(e.provider.applyUpdates(0), c.saved ? 0 : 1);
        EXPECT_EQ(failed, QList<int>{c.gone});
        EXPECT_EQ(e.dataSet.changeCount(), c.saved ? 0 : 3);
        for (int id = 1; id <= 3; ++id) {
            if (id == c.gone)
                continue;
            SCOPED_TRACE(id);
            const QString label = labelOf(id);
            if (c.saved)
                EXPECT_EQ(label, c.deleting ? QString() : QStringLiteral("Après %1").arg(id));
            else
                EXPECT_EQ(label, QStringLiteral("Avant %1").arg(id)) << "the save undone whole";
        }
        EXPECT_FALSE(db().inTrans());
    }
}

TEST_F(ProviderHooks, NewRowsAreWrittenTogetherAndARefusedOneStopsTheSave)
{
    // Enough new rows for several round trips on PostgreSQL; three without a
    // code, whose INSERT names other columns, part the others in two runs.
    constexpr int Added = 600;
    const auto withoutCode = [](int i) { return i >= 50 && i < 53; };
    struct Case
    {
        const char *what;
        int refused; // the row whose label exists already; -1: none
    };
    for (const Case c : {Case{"all written", -1}, Case{"the first refused", 0}, Case{"one in the middle", 30},
                         Case{"one without a code", 52}, Case{"one past the first round trip", 400},
                         Case{"the last refused", Added - 1}}) {
        SCOPED_TRACE(c.what);
        Query::run(db(), QStringLiteral("DELETE FROM IM_Essais WHERE Id_Essai >= 100"));
        Editor e(db(), essais(), table());
        e.dataSet.open();
        for (int i = 0; i < Added; ++i) {
            e.dataSet.append();
            e.dataSet.fieldByName(QStringLiteral("Id_Essai")).setValue(100 + i);
            if (!withoutCode(i))
                e.dataSet.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("N%1").arg(i));
            e.dataSet.fieldByName(QStringLiteral("Libellé"))
                .setAsString(i == c.refused ? QStringLiteral("Alpha") : QStringLiteral("Nouveau %1").arg(i));
            e.dataSet.fieldByName(QStringLiteral("Montant")).setAsCurrency(Currency::fromTicks(i * 125));
            e.dataSet.post();
        }
        QList<QVariant> failedIds;
        QString message;
        e.provider.onUpdateError = [&](UpdateError &error) {
            failedIds.append(error.change.value(e.dataSet.fieldByName(QStringLiteral("Id_Essai")).index()));
            message = error.error.message();
        };

        if (c.refused < 0) {
            EXPECT_EQ(e.provider.applyUpdates(0), 0);
            EXPECT_EQ(count(table()), 3 + Added);
            EXPECT_EQ(e.dataSet.changeCount(), 0);
            EXPECT_EQ(labelOf(100 + Added - 1), QStringLiteral("Nouveau %1").arg(Added - 1));
            EXPECT_EQ(cell(QStringLiteral("SELECT COUNT(*) FROM IM_Essais WHERE Code IS NULL")).toLongLong(), 1 + 3);
            EXPECT_EQ(cell(QStringLiteral("SELECT Montant FROM IM_Essais WHERE Id_Essai = 299")).value<Currency>(),
                      Currency::fromTicks(199 * 125));
            EXPECT_TRUE(failedIds.isEmpty());
        } else {
            EXPECT_EQ(e.provider.applyUpdates(0), 1);
            EXPECT_EQ(failedIds, (QList<QVariant>{100 + c.refused})) << "the refused row, and it alone";
            EXPECT_FALSE(message.isEmpty());
            EXPECT_EQ(count(table()), 3) << "a failed save writes nothing";
            EXPECT_EQ(e.dataSet.changeCount(), Added);
            EXPECT_FALSE(db().inTrans());
        }
    }
}

TEST_F(ProviderHooks, TheBeforeRecordHookMayWriteTheRowItselfOrRaise)
{
    Editor e(db(), essais(), table());
    e.dataSet.open();
    setLabel(e.dataSet, 1, QStringLiteral("Un"));
    setLabel(e.dataSet, 2, QStringLiteral("Deux"));
    e.provider.beforeUpdateRecord = [&](ChangeRecord &change, UpdateKind, bool &applied) {
        const int id = change.oldValue(0).toInt();
        if (id == 1) {
            // Written by the module its own way; the provider sends nothing.
            Query::run(db(), QStringLiteral("UPDATE IM_Essais SET Code = 'MODULE' WHERE Id_Essai = 1"));
            applied = true;
        } else {
            throw rz::Exception(QStringLiteral("L'essai vient d'être supprimé par un autre utilisateur"));
        }
    };
    std::vector<UpdateError> errors;
    e.provider.onUpdateError = [&](UpdateError &error) { errors.push_back(error); };

    EXPECT_EQ(e.provider.applyUpdates(-1), 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].error.message(), QStringLiteral("L'essai vient d'être supprimé par un autre utilisateur"));
    EXPECT_THROW(std::rethrow_exception(errors[0].cause), rz::Exception);
    EXPECT_EQ(cell(QStringLiteral("SELECT Code FROM IM_Essais WHERE Id_Essai = 1")).toString(),
              QStringLiteral("MODULE"));
    EXPECT_EQ(labelOf(1), QStringLiteral("Alpha"));
    EXPECT_EQ(e.dataSet.changeCount(), 1);
}

TEST_F(ProviderHooks, AFailedStatementOfTheHookUndoesOnlyItsRecord)
{
    Editor e(db(), essais(), table());
    e.dataSet.open();
    setLabel(e.dataSet, 1, QStringLiteral("Un"));
    setLabel(e.dataSet, 2, QStringLiteral("Deux"));
    e.provider.beforeUpdateRecord = [&](ChangeRecord &change, UpdateKind, bool &) {
        if (change.oldValue(0).toInt() == 1) {
            Query::run(db(), QStringLiteral("UPDATE IM_Essais SET Code = 'AVANT' WHERE Id_Essai = 1"));
            Query::run(db(), QStringLiteral("INSERT INTO IM_Essais (Id_Essai, Libellé) VALUES (2, 'doublon')"));
        }
    };
    e.provider.onUpdateError = [](UpdateError &error) { error.response = ResolverResponse::Ignore; };

    // The transaction stays usable (PostgreSQL included) and commits the rest.
    EXPECT_EQ(e.provider.applyUpdates(0), 0);
    EXPECT_EQ(labelOf(2), QStringLiteral("Deux"));
    EXPECT_EQ(labelOf(1), QStringLiteral("Alpha"));
    EXPECT_EQ(cell(QStringLiteral("SELECT Code FROM IM_Essais WHERE Id_Essai = 1")).toString(),
              QStringLiteral("C1"));
}

TEST_F(ProviderHooks, TheAfterApplyHookMayUndoTheSaveAndAnExceptionUndoesIt)
{
    for (const bool raise : {false, true}) {
        SCOPED_TRACE(raise);
        Editor e(db(), essais(), table());
        e.dataSet.open();
        setLabel(e.dataSet, 1, QStringLiteral("Un"));
        e.provider.setOwnerData(42);
        QVariant owner;
        e.provider.beforeApply = [&](ApplyContext &context) { owner = context.ownerData; };
        e.provider.afterApply = [&](ApplyContext &context) {
            if (raise)
                throw rz::Exception(QStringLiteral("échec après"));
            context.rollback = true; // the module collected an error of its own
        };
        if (raise)
            EXPECT_THROW(e.provider.applyUpdates(0), rz::Exception);
        else
            EXPECT_EQ(e.provider.applyUpdates(0), 1);
        EXPECT_EQ(owner.toInt(), 42);
        EXPECT_FALSE(db().inTrans());
        EXPECT_EQ(labelOf(1), QStringLiteral("Alpha"));
        EXPECT_EQ(e.dataSet.changeCount(), 1);
    }
}

TEST_F(ProviderHooks, AHookThatEndsTheProvidersTransactionIsRefused)
{
    Editor e(db(), essais(), table());
    e.dataSet.open();
    setLabel(e.dataSet, 1, QStringLiteral("Un"));
    e.provider.afterApply = [&](ApplyContext &) { db().abortTrans(); };
    EXPECT_THROW(e.provider.applyUpdates(0), rz::Exception);
    EXPECT_EQ(labelOf(1), QStringLiteral("Alpha"));
    EXPECT_EQ(e.dataSet.changeCount(), 1);
}

TEST_F(ProviderHooks, InACallersTransactionNothingIsMergedBeforeItsCommit)
{
    Editor e(db(), essais(), table());
    e.dataSet.open();
    setLabel(e.dataSet, 1, QStringLiteral("Un"));

    db().beginTrans();
    EXPECT_EQ(e.provider.applyUpdates(0), 0);
    EXPECT_TRUE(db().inTrans());
    EXPECT_EQ(e.dataSet.changeCount(), 1);
    db().abortTrans();
    e.provider.clearAppliedMarks();
    EXPECT_EQ(labelOf(1), QStringLiteral("Alpha"));
    EXPECT_EQ(e.dataSet.changeCount(), 1);

    db().beginTrans();
    EXPECT_EQ(e.provider.applyUpdates(0), 0);
    db().endTrans();
    e.provider.mergeAppliedChanges();
    EXPECT_EQ(labelOf(1), QStringLiteral("Un"));
    EXPECT_EQ(e.dataSet.changeCount(), 0);
}

TEST_F(ProviderHooks, AFailedSaveInsideACallersTransactionUndoesOnlyItsOwnWork)
{
    Editor e(db(), essais(), table());
    e.dataSet.open();
    changeThreeRowsOneBad(e.dataSet);
    db().beginTrans();
    Query::run(db(), QStringLiteral("UPDATE IM_Categories SET Intitulé = 'Avant'"));
    EXPECT_EQ(e.provider.applyUpdates(0), 1);
    ASSERT_TRUE(db().inTrans());
    EXPECT_EQ(labelOf(1), QStringLiteral("Alpha"));
    EXPECT_EQ(cell(QStringLiteral("SELECT Intitulé FROM IM_Categories")).toString(), QStringLiteral("Avant"));
    db().endTrans(); // still usable on PostgreSQL
    EXPECT_EQ(e.dataSet.changeCount(), 3);
}

TEST_F(ProviderHooks, SeveralDatasetsInOneTransactionLoseNothingAndWriteNothingOnFailure)
{
    Editor first(db(), essais(), table());
    Editor lines(db(), QStringLiteral("SELECT * FROM IM_Lignes ORDER BY Id_Ligne"), QStringLiteral("IM_Lignes"),
                 QStringLiteral("Id_Ligne"));
    first.dataSet.open();
    lines.dataSet.open();
    setLabel(first.dataSet, 1, QStringLiteral("Un"));
    lines.dataSet.append();
    lines.dataSet.fieldByName(QStringLiteral("Id_Ligne")).setAsInteger(1); // duplicate key
    lines.dataSet.fieldByName(QStringLiteral("Id_Essai")).setAsInteger(1);
    lines.dataSet.post();
    {
        ApplyTransaction save(db());
        EXPECT_EQ(save.apply(first.provider), 0);
        EXPECT_EQ(save.apply(lines.provider), 1);
    }
    EXPECT_FALSE(db().inTrans());
    EXPECT_EQ(labelOf(1), QStringLiteral("Alpha"));
    EXPECT_EQ(first.dataSet.changeCount(), 1);
    EXPECT_EQ(lines.dataSet.changeCount(), 1);

    lines.dataSet.edit();
    lines.dataSet.fieldByName(QStringLiteral("Id_Ligne")).setAsInteger(9);
    lines.dataSet.post();
    {
        ApplyTransaction save(db());
        EXPECT_EQ(save.apply(first.provider), 0);
        EXPECT_EQ(save.apply(lines.provider), 0);
        save.commit();
    }
    EXPECT_EQ(labelOf(1), QStringLiteral("Un"));
    EXPECT_EQ(count(QStringLiteral("IM_Lignes")), 5);
    EXPECT_EQ(first.dataSet.changeCount(), 0);
    EXPECT_EQ(lines.dataSet.changeCount(), 0);
}

// A save made inside a caller's transaction joins it: it commits into it, its
// changes wait for the caller's end (merged after its commit, pending after
// its rollback), and a failed save undoes only itself.
TEST_F(ProviderHooks, ASaveInsideACallersTransactionWaitsForItsEnd)
{
    for (const bool callerCommits : {true, false}) {
        SCOPED_TRACE(callerCommits ? "the caller commits" : "the caller rolls back");
        Query::run(db(), QStringLiteral("UPDATE IM_Essais SET Libellé = 'Alpha' WHERE Id_Essai = 1"));
        Query::run(db(), QStringLiteral("DELETE FROM IM_Lignes WHERE Id_Ligne > 4"));
        Query::run(db(), QStringLiteral("UPDATE IM_Categories SET Intitulé = 'Véhicules'"));
        Editor first(db(), essais(), table());
        Editor lines(db(), QStringLiteral("SELECT * FROM IM_Lignes ORDER BY Id_Ligne"), QStringLiteral("IM_Lignes"),
                     QStringLiteral("Id_Ligne"));
        first.dataSet.open();
        lines.dataSet.open();
        setLabel(first.dataSet, 1, QStringLiteral("Un"));
        auto addLine = [&lines](int id) {
            lines.dataSet.append();
            lines.dataSet.fieldByName(QStringLiteral("Id_Ligne")).setAsInteger(id);
            lines.dataSet.fieldByName(QStringLiteral("Id_Essai")).setAsInteger(1);
            lines.dataSet.post();
        };
        addLine(9);

        db().beginTrans();
        Query::run(db(), QStringLiteral("UPDATE IM_Categories SET Intitulé = 'Appelant'"));
        {
            ApplyTransaction save(db());
            EXPECT_TRUE(save.joined());
            EXPECT_EQ(save.apply(first.provider), 0);
            save.commit();
        }
        {
            ApplyTransaction save(db());
            EXPECT_EQ(save.apply(lines.provider), 0);
            save.commit();
        }
        ASSERT_TRUE(db().inTrans()) << "only the caller ends its transaction";
        EXPECT_EQ(first.dataSet.changeCount(), 1) << "merged only once the caller committed";
        EXPECT_EQ(lines.dataSet.changeCount(), 1);

        // A later save that fails, and one left without commit: each undoes
        // only itself; what waits is neither written twice nor lost.
        setLabel(first.dataSet, 2, QStringLiteral("Gamma")); // a label the table holds
        {
            ApplyTransaction save(db());
            EXPECT_EQ(save.apply(first.provider), 1);
        }
        addLine(10);
        {
            ApplyTransaction save(db());
            EXPECT_EQ(save.apply(lines.provider), 0);
        }
        EXPECT_EQ(labelOf(1), QStringLiteral("Un"));
        EXPECT_EQ(labelOf(2), QStringLiteral("Bêta"));
        EXPECT_EQ(count(QStringLiteral("IM_Lignes")), 5);

        if (callerCommits)
            db().endTrans();
        else
            db().abortTrans();
        EXPECT_EQ(labelOf(1), callerCommits ? QStringLiteral("Un") : QStringLiteral("Alpha"));
        EXPECT_EQ(labelOf(2), QStringLiteral("Bêta"));
        EXPECT_EQ(count(QStringLiteral("IM_Lignes")), callerCommits ? 5 : 4);
        EXPECT_EQ(cell(QStringLiteral("SELECT COUNT(*) FROM IM_Categories WHERE Intitulé = 'Appelant'")).toInt(),
                  callerCommits ? 1 : 0);
        // Committed: merged; rolled back: pending again. The undone saves' rows wait either way.
        EXPECT_EQ(first.dataSet.changeCount(), callerCommits ? 1 : 2);
        EXPECT_EQ(lines.dataSet.changeCount(), callerCommits ? 1 : 2);

        setLabel(first.dataSet, 2, QStringLiteral("Deux"));
        {
            ApplyTransaction save(db());
            EXPECT_FALSE(save.joined());
            EXPECT_EQ(save.apply(first.provider), 0);
            EXPECT_EQ(save.apply(lines.provider), 0);
            save.commit();
        }
        EXPECT_EQ(labelOf(1), QStringLiteral("Un"));
        EXPECT_EQ(labelOf(2), QStringLiteral("Deux"));
        EXPECT_EQ(count(QStringLiteral("IM_Lignes")), 6);
        EXPECT_EQ(first.dataSet.changeCount() + lines.dataSet.changeCount(), 0);
        Query::run(db(), QStringLiteral("UPDATE IM_Essais SET Libellé = 'Bêta' WHERE Id_Essai = 2"));
    }
}

TEST_F(ProviderHooks, AnUnknownTableOrColumnNeverReachesTheSqlText)
{
    for (const QString &name : {QStringLiteral("IM_Essais; DROP TABLE IM_Lignes"), QStringLiteral("IM_Absente")}) {
        Editor e(db(), essais(), name);
        e.dataSet.open();
        setLabel(e.dataSet, 1, QStringLiteral("Un"));
        QString message;
        e.provider.onUpdateError = [&](UpdateError &error) { message = error.error.message(); };
        EXPECT_EQ(e.provider.applyUpdates(0), 1);
        EXPECT_FALSE(message.isEmpty());
    }
    EXPECT_EQ(count(QStringLiteral("IM_Lignes")), 4);
}

// ---------------------------------------------------------------- master/detail

using QueryRows = ProviderTest;

TEST_F(QueryRows, ACalculatedFieldMayReadTheFolderWhileRowsAreRead)
{
    // The handler of each row runs a statement on the connection the rows come from.
    QueryRowSource source(db(), essais());
    DataSet ds;
    ds.setRowSource(&source);
    ds.addField(QStringLiteral("Lignes"), FieldType::Integer, 0, FieldKind::Calculated);
    Query lines(db(), QStringLiteral("SELECT COUNT(*) FROM IM_Lignes WHERE Id_Essai = ?"));
    ds.onCalcFields = [&lines](DataSet &d) {
        lines.bindAll({d.fieldByName(QStringLiteral("Id_Essai")).value()});
        lines.exec();
        if (lines.next())
            d.fieldByName(QStringLiteral("Lignes")).setValue(lines.value(0));
        lines.finish();
    };
    ds.open();
    QList<qint64> counts;
    for (ds.first(); !ds.eof(); ds.next())
        counts << ds.fieldByName(QStringLiteral("Lignes")).asInteger();
    EXPECT_EQ(counts, (QList<qint64>{2, 2, 0})) << "every row read, each with its count";
}

class MasterDetail : public ProviderTest
{
protected:
    void SetUp() override
    {
        ProviderTest::SetUp();
        if (HasFatalFailure())
            return;
        master = std::make_unique<Editor>(db(), essais(), table());
        detailSource = std::make_unique<QueryRowSource>(
            db(), QStringLiteral("SELECT * FROM IM_Lignes WHERE Id_Essai = :Id_Essai ORDER BY Id_Ligne"));
        detailSource->setKeyFields(QStringLiteral("Id_Ligne"));
        detail = std::make_unique<DataSet>();
        detail->setRowSource(detailSource.get());
        detail->setMaster(&master->dataSet, QStringLiteral("Id_Essai"), QStringLiteral("Id_Essai"));
        master->provider.addDetail(*detail, QStringLiteral("IM_Lignes"), QStringLiteral("Id_Essai"),
                                   QStringLiteral("Id_Essai"));
        master->dataSet.open();
        detail->open();
    }

    void TearDown() override
    {
        detail.reset();
        detailSource.reset();
        master.reset();
        ProviderTest::TearDown();
    }

    void addLine(int id, int units)
    {
        detail->append();
        detail->fieldByName(QStringLiteral("Id_Ligne")).setAsInteger(id);
        detail->fieldByName(QStringLiteral("Montant")).setAsCurrency(Currency::fromUnits(units));
        detail->post();
    }

    std::unique_ptr<Editor> master;
    std::unique_ptr<QueryRowSource> detailSource;
    std::unique_ptr<DataSet> detail;
};

TEST_F(MasterDetail, DetailsAreReadWithTheMastersKeyAndAppliedInTheSameTransaction)
{
    ASSERT_TRUE(master->dataSet.locate(QStringLiteral("Id_Essai"), 1));
    EXPECT_EQ(detail->recordCount(), 2);
    setLabel(master->dataSet, 1, QStringLiteral("Un"));
    detail->first();
    detail->edit();
    detail->fieldByName(QStringLiteral("Montant")).setAsCurrency(Currency::parse(QStringLiteral("0,0001")));
    detail->post();
    addLine(10, 7);
    EXPECT_EQ(detail->fieldByName(QStringLiteral("Id_Essai")).asInteger(), 1);
    ASSERT_TRUE(master->dataSet.locate(QStringLiteral("Id_Essai"), 2));
    EXPECT_EQ(detail->recordCount(), 2);
    addLine(3, 8); // the key of an existing line

    EXPECT_EQ(master->provider.applyUpdates(0), 1);
    EXPECT_EQ(labelOf(1), QStringLiteral("Alpha"));
    EXPECT_EQ(count(QStringLiteral("IM_Lignes")), 4);
    EXPECT_EQ(master->dataSet.changeCount(), 1);
    EXPECT_EQ(detail->changeCount(), 3);

    detail->edit();
    detail->fieldByName(QStringLiteral("Id_Ligne")).setAsInteger(11);
    detail->post();
    EXPECT_EQ(master->provider.applyUpdates(0), 0);
    EXPECT_EQ(labelOf(1), QStringLiteral("Un"));
    EXPECT_EQ(count(QStringLiteral("IM_Lignes")), 6);
    EXPECT_EQ(cell(QStringLiteral("SELECT Montant FROM IM_Lignes WHERE Id_Ligne = 1")).value<Currency>(),
              Currency::fromTicks(1));
    EXPECT_EQ(cell(QStringLiteral("SELECT Id_Essai FROM IM_Lignes WHERE Id_Ligne = 11")).toInt(), 2);
    EXPECT_EQ(master->dataSet.changeCount(), 0);
    EXPECT_EQ(detail->changeCount(), 0);
}

TEST_F(MasterDetail, AHookLimitedToTheMasterLeavesTheDetailsToTheProviderAndARefusedOneUndoesAll)
{
    // Each case: the lines added to essai 1 with its label changed; a line
    // whose key exists already is refused.
    struct Case
    {
        const char *what;
        std::vector<int> lines;
        bool saved;
    };
    const Case cases[] = {
        {"new lines written", {20, 21, 22}, true},
        {"a refused line undoes the master and the hook's work", {23, 3, 24}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        master->provider.limitBeforeUpdateRecord({&master->dataSet});
        std::vector<const DataSet *> seen;
        master->provider.beforeUpdateRecord = [&](ChangeRecord &change, UpdateKind, bool &) {
            seen.push_back(&change.dataSet());
            Query::run(db(), QStringLiteral("UPDATE IM_Essais SET Code = 'HOOK' WHERE Id_Essai = 2"));
        };
        QStringList errors;
        master->provider.onUpdateError = [&](UpdateError &error) { errors << error.error.message(); };
        Query::run(db(), QStringLiteral("UPDATE IM_Essais SET Code = 'C2' WHERE Id_Essai = 2"));
        ASSERT_TRUE(master->dataSet.locate(QStringLiteral("Id_Essai"), 1));
        const QString label = labelOf(1);
        setLabel(master->dataSet, 1, QString::fromUtf8(c.what).left(20));
        for (const int line : c.lines)
            addLine(line, line);
        const int lines = count(QStringLiteral("IM_Lignes"));

        EXPECT_EQ(master->provider.applyUpdates(0), c.saved ? 0 : 1) << errors.join(u'\n').toStdString();
        EXPECT_EQ(seen, (std::vector<const DataSet *>{&master->dataSet})) << "the hook sees the master alone";
        EXPECT_EQ(labelOf(1), c.saved ? QString::fromUtf8(c.what).left(20) : label);
        EXPECT_EQ(cell(QStringLiteral("SELECT Code FROM IM_Essais WHERE Id_Essai = 2")).toString(),
                  c.saved ? QStringLiteral("HOOK") : QStringLiteral("C2"));
        EXPECT_EQ(count(QStringLiteral("IM_Lignes")), c.saved ? lines + int(c.lines.size()) : lines);
        EXPECT_EQ(detail->changeCount(), c.saved ? 0 : int(c.lines.size()));
        EXPECT_EQ(errors.size(), c.saved ? 0 : 1);
        EXPECT_FALSE(db().inTrans());
        master->dataSet.cancelUpdates();
        detail->cancelUpdates();
    }
}

TEST_F(MasterDetail, NoDetailDeleteIsSentForAMasterWhoseModuleDeletesItsDetails)
{
    for (const bool moduleDeletes : {false, true}) {
        SCOPED_TRACE(moduleDeletes);
        const int id = moduleDeletes ? 2 : 1;
        master->provider.setMasterDeletesDetails(moduleDeletes);
        int calls = 0;
        master->provider.beforeUpdateRecord = [&](ChangeRecord &change, UpdateKind kind, bool &) {
            ++calls;
            if (moduleDeletes && kind == UpdateKind::Delete && &change.dataSet() == &master->dataSet)
                Query::run(db(), QStringLiteral("DELETE FROM IM_Lignes WHERE Id_Essai = ?"), {id});
        };
        QStringList errors;
        master->provider.onUpdateError = [&](UpdateError &error) { errors << error.error.message(); };
        ASSERT_TRUE(master->dataSet.locate(QStringLiteral("Id_Essai"), id));
        master->dataSet.deleteRecord();
        EXPECT_EQ(detail->changeCount(), 2);

        EXPECT_EQ(master->provider.applyUpdates(0), 0) << errors.join(u'\n').toStdString();
        // The details' deletions go first (the lines refer to their master).
        EXPECT_EQ(calls, moduleDeletes ? 1 : 3);
        EXPECT_EQ(cell(QStringLiteral("SELECT COUNT(*) FROM IM_Lignes WHERE Id_Essai = ?"), {id}).toInt(), 0);
        EXPECT_EQ(cell(QStringLiteral("SELECT COUNT(*) FROM IM_Essais WHERE Id_Essai = ?"), {id}).toInt(), 0);
        EXPECT_EQ(detail->changeCount(), 0);
    }
}

} // namespace
