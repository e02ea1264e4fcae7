// Cached updates: the change log with old values, revert and cancel, the
// provider's view of the log (pending until merged), re-reading rows, and
// master/detail datasets several levels deep.
#include "tests/support/ThrowsWithMessage.h"
#include "tests/support/data/DataSetTestSupport.h"

#include <gtest/gtest.h>

using namespace rz;
using namespace rz::test;

namespace {

// Reuses the grouping fixture's dataset `ds` and its row source `source`, and adds two shortcuts:
// a field lookup by UTF-8 name and one complete posted edit of a row's label.
class Changes : public GroupingsTest
{
protected:
    // fieldByName throws DataSetError for an unknown name, so a misspelt name fails the test at
    // once instead of returning null.
    Field &f(const char *name) { return ds.fieldByName(QString::fromUtf8(name)); }
    // Each call is a full locate, edit, set and post cycle, so the row gets a logged change. If
    // the key is not found, ASSERT_TRUE returns from this helper only, and the calling test goes
    // on.
    void editLabel(qint64 key, const char *label)
    {
        ASSERT_TRUE(ds.locate(QStringLiteral("Id_Regroupement"), id(key)));
        ds.edit();
        f("Libellé").setAsString(QString::fromUtf8(label));
        ds.post();
    }
};

// Two posted edits of one row give a single log entry. That entry keeps the value first read
// ("Matériel"), not the intermediate "Outillage". Only fields actually assigned count as new
// values, so the untouched Montant has no valid new value.
TEST_F(Changes, OldValuesStayAsReadAcrossSeveralEdits)
{
    editLabel(2, "Outillage");
    editLabel(2, "Outils");
    EXPECT_EQ(ds.changeCount(), 1);
    EXPECT_EQ(ds.updateStatus(), UpdateStatus::Modified);
    EXPECT_EQ(f("Libellé").oldValue().toString(), QStringLiteral("Matériel"));
    EXPECT_TRUE(f("Libellé").isNewValueAssigned());
    EXPECT_FALSE(f("Montant").isNewValueAssigned());
    EXPECT_FALSE(f("Montant").newValue().isValid());

    // In Edit state the old value is still the value as read. Cancel drops only the unposted
    // buffer, so the field goes back to the last posted value "Outils", not to the value read.
    ds.edit();
    EXPECT_EQ(f("Libellé").oldValue().toString(), QStringLiteral("Matériel")) << "while editing too";
    ds.cancel();
    EXPECT_EQ(f("Libellé").asString(), QStringLiteral("Outils"));
}

// The log keeps one entry per changed row, in the order the operations happened: modify id 3,
// delete id 1, insert id 8.
TEST_F(Changes, TheChangeLogListsKindsInOrderWithOldAndNewValues)
{
    editLabel(3, "Atelier");
    ds.locate(QStringLiteral("Id_Regroupement"), id(1));
    ds.deleteRecord();
    ds.append();
    f("Id_Regroupement").setAsInteger(8);
    f("Montant").setText(QStringLiteral("5"));
    ds.post();

    const std::vector<ChangeRecord> log = ds.changes();
    ASSERT_EQ(log.size(), 3u);
    // Values inside a ChangeRecord are addressed by field index, not by name.
    const int label = f("Libellé").index(), amount = f("Montant").index(), key = f("Id_Regroupement").index();
    EXPECT_EQ(log[0].kind(), UpdateKind::Modify);
    // The old value keeps the case it was read with ("atelier"), while the new value holds the
    // edited "Atelier".
    EXPECT_EQ(log[0].oldValue(label).toString(), QStringLiteral("atelier"));
    EXPECT_EQ(log[0].newValue(label).toString(), QStringLiteral("Atelier"));
    EXPECT_FALSE(log[0].isNewValueAssigned(amount));
    EXPECT_EQ(log[1].kind(), UpdateKind::Delete);
    // A delete entry keeps the row's old values, so its key (1) is still known.
    EXPECT_EQ(log[1].oldValue(key).toLongLong(), 1);
    EXPECT_EQ(log[2].kind(), UpdateKind::Insert);
    // An insert has no old values. The text "5" set through setText is stored as a Currency.
    EXPECT_FALSE(log[2].oldValue(amount).isValid());
    EXPECT_EQ(log[2].newValue(amount).value<Currency>(), Currency::fromUnits(5));
    // The fixture starts with 4 rows: one deleted and one inserted leaves 4.
    EXPECT_EQ(ds.recordCount(), 4);
}

TEST_F(Changes, RevertRecordAndCancelUpdatesBringBackTheRowsAsRead)
{
    editLabel(2, "Outillage");
    // revertRecord brings back the current row's values as read and removes its entry from the
    // log.
    ds.revertRecord();
    EXPECT_EQ(f("Libellé").asString(), QStringLiteral("Matériel"));
    EXPECT_EQ(ds.changeCount(), 0);

    editLabel(2, "Outillage");
    ds.locate(QStringLiteral("Id_Regroupement"), id(4));
    ds.deleteRecord();
    ds.append();
    f("Id_Regroupement").setAsInteger(8);
    ds.post();
    // Reverting an inserted row removes the row itself. Four rows, minus the deleted id 4, plus id
    // 8, made 4; without id 8 there are 3.
    ds.revertRecord(); // the new row goes
    EXPECT_EQ(ds.recordCount(), 3);
    ds.append();
    f("Id_Regroupement").setAsInteger(9);
    ds.post();
    ds.locate(QStringLiteral("Id_Regroupement"), id(2));
    // cancelUpdates undoes every entry at once. The edit of id 2 is undone, id 4 comes back and
    // the new id 9 goes, giving 4 rows. The cursor stays on the row it was on.
    ds.cancelUpdates();
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_EQ(f("Libellé").asString(), QStringLiteral("Matériel")) << "position kept";
    EXPECT_TRUE(ds.locate(QStringLiteral("Id_Regroupement"), id(4)));
    EXPECT_FALSE(ds.locate(QStringLiteral("Id_Regroupement"), id(9)));
}

// Applied marks decide which entries a merge folds into the rows as read. Unmarked entries stay in
// the log.
TEST_F(Changes, ChangesStayPendingUntilTheProviderMergesAfterCommit)
{
    editLabel(1, "A");
    editLabel(2, "B");
    ds.locate(QStringLiteral("Id_Regroupement"), id(3));
    ds.deleteRecord();

    // A save that rolls back: every row was written, then the transaction failed.
    for (ChangeRecord &c : ds.changes())
        c.setApplied(true);
    // The test expects marks set through the records returned by changes() to reach the dataset's
    // log. Clearing them, as after a rolled-back save, merges nothing, so all three entries
    // remain.
    ds.clearAppliedMarks();
    EXPECT_EQ(ds.changeCount(), 3);

    // A save that commits with the second row failing: only the others merge.
    std::vector<ChangeRecord> log = ds.changes();
    // Only the entries for ids 1 and 3 are marked. The edit of id 2 stands for the row that failed
    // to write.
    log[0].setApplied(true);
    log[2].setApplied(true);
    // Merging applied entries drops two of the three. The one left is id 2 with its label "B".
    ds.mergeAppliedChanges();
    EXPECT_EQ(ds.changeCount(), 1);
    ASSERT_EQ(ds.changes().size(), 1u);
    EXPECT_EQ(ds.changes()[0].value(f("Libellé").index()).toString(), QStringLiteral("B"));
    ds.locate(QStringLiteral("Id_Regroupement"), id(1));
    EXPECT_EQ(ds.updateStatus(), UpdateStatus::Unmodified);
    // After the merge, the written value becomes the row's value as read, so its status is
    // Unmodified.
    EXPECT_EQ(f("Libellé").oldValue().toString(), QStringLiteral("A")) << "the written value is the one as read now";

    // mergeChangeLog folds in every remaining entry whatever its mark. The delete of id 3 was
    // merged earlier, so 4 - 1 = 3 rows remain.
    ds.mergeChangeLog();
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(ds.recordCount(), 3);
}

// The test expects a new value set through a copy of the log entry to show on the current row's
// field. The text "3" is converted to the integer 3.
TEST_F(Changes, ABeforeRecordHookMayFillTheRowBeforeItIsWritten)
{
    ds.append();
    f("Id_Regroupement").setAsInteger(12);
    ds.post();
    ChangeRecord c = ds.changes().front();
    c.setNewValue(f("Id_Type").index(), QStringLiteral("3"));
    EXPECT_EQ(f("Id_Type").asInteger(), 3);
    EXPECT_EQ(c.newValue(f("Id_Type").index()).toLongLong(), 3);
}

TEST_F(Changes, RefreshRecordReadsTheRowAgainOrSaysItIsGone)
{
    ds.locate(QStringLiteral("Id_Regroupement"), id(2));
    source.updateRows(QStringLiteral("Id_Regroupement"), id(2), QStringLiteral("Libellé"), text("Changé ailleurs"));
    // refreshRecord reads the current row again from the source. The row had no pending change, so
    // nothing is logged.
    ds.refreshRecord();
    EXPECT_EQ(f("Libellé").asString(), QStringLiteral("Changé ailleurs"));
    EXPECT_EQ(ds.changeCount(), 0);

    source.removeRows(QStringLiteral("Id_Regroupement"), id(2));
    // When the row is gone from the source, the refresh throws with the not-found text. The extra
    // check confirms that the message is the one recordNotFoundMessage() gives.
    ASSERT_TRUE(throwsWithMessage<DataSetError>(
        [&] { ds.refreshRecord(); }, QStringLiteral("Enregistrement non trouvé ou modifié par un autre utilisateur"),
        [](const DataSetError &e) { EXPECT_EQ(e.message(), recordNotFoundMessage()); }));

    editLabel(1, "X");
    // A row with a pending change is never overwritten by a refresh: the refresh throws and the
    // edited label stays.
    EXPECT_THROW(ds.refreshRecord(), DataSetError) << "a changed row is not overwritten";
    EXPECT_EQ(f("Libellé").asString(), QStringLiteral("X"));
}

TEST_F(Changes, RefreshKeepsThePositionAndRefusesToLoseChanges)
{
    // Record 3 holds id 3 here, as the check after the refresh relies on.
    ds.setRecNo(3);
    source.addRow({id(0), id(1), text("Zéro"), QVariant(), QVariant()});
    // addRow appends id 0 at the end. Copying it to the front and popping the last row moves it
    // first, so row numbers shift by one.
    source.rows().insert(source.rows().begin(), source.rows().back());
    source.rows().pop_back();
    ds.refresh();
    EXPECT_EQ(ds.recordCount(), 5);
    // After the refresh there are 5 rows and the cursor follows the key (id 3, now record 4), not
    // the old row number 3.
    EXPECT_EQ(f("Id_Regroupement").asInteger(), 3);

    editLabel(3, "Y");
    // A full refresh is refused while changes are pending, and the edited value stays.
    EXPECT_THROW(ds.refresh(), DataSetError);
    EXPECT_EQ(f("Libellé").asString(), QStringLiteral("Y"));
    ds.cancelUpdates();
    source.removeRows(QStringLiteral("Id_Regroupement"), id(3));
    ds.refresh();
    // With id 0 first, id 3 stood at record 4. With id 3 removed, the cursor keeps number 4, which
    // now holds id 4.
    EXPECT_EQ(ds.recNo(), 4) << "a vanished row leaves the cursor at its place";
}

// ---------------------------------------------------------------- master/detail

class MasterDetail : public ::testing::Test
{
protected:
    // Builds three linked tables: assets (Id_Bien), their annuities (linked by Id_Bien) and the
    // annuities' parts (linked by Id_Annuité).
    void SetUp() override
    {
        assets.setColumns({{QStringLiteral("Id_Bien"), FieldType::Integer, 0, true, false, InUpdate | InWhere | InKey},
                           {QStringLiteral("Code"), FieldType::String, 20}});
        assets.addRow({id(1), text("B1")});
        assets.addRow({id(2), text("B2")});
        annuities.setColumns(
            {{QStringLiteral("Id_Annuité"), FieldType::Integer, 0, true, false, InUpdate | InWhere | InKey},
             {QStringLiteral("Id_Bien"), FieldType::Integer},
             {QStringLiteral("Dotation"), FieldType::Currency}});
        // Asset 1 has annuities 10 (100) and 11 (50.5), which sum to 150.5. Asset 2 has annuity 20
        // only.
        annuities.addRow({id(10), id(1), money("100")});
        annuities.addRow({id(11), id(1), money("50.5")});
        annuities.addRow({id(20), id(2), money("7")});
        parts.setColumns({{QStringLiteral("Id_Part"), FieldType::Integer},
                          {QStringLiteral("Id_Annuité"), FieldType::Integer},
                          {QStringLiteral("Montant"), FieldType::Currency}});
        // Annuity 10 has two parts and annuity 11 has one. Annuity 20 has none.
        parts.addRow({id(100), id(10), money("60")});
        parts.addRow({id(101), id(10), money("40")});
        parts.addRow({id(110), id(11), money("50.5")});

        main.setRowSource(&assets);
        annuity.setRowSource(&annuities);
        annuity.setMaster(&main, QStringLiteral("Id_Bien"), QStringLiteral("Id_Bien"));
        annuity.setIndexFieldNames(QStringLiteral("Id_Bien;Id_Annuité"));
        part.setRowSource(&parts);
        part.setMaster(&annuity, QStringLiteral("Id_Annuité"), QStringLiteral("Id_Annuité"));
        // Details are opened before the master, deepest first. Once the master opens, the tests
        // expect it to stand on B1 with its details loaded.
        part.open();
        annuity.open();
        main.open();
    }

    // The sources are declared before the datasets, so the datasets are destroyed first, while the
    // sources they point to still exist.
    MemoryRowSource assets, annuities, parts;
    DataSet main, annuity, part;
};

TEST_F(MasterDetail, DetailsFollowTheirMasterThreeLevelsDeep)
{
    // B1 shows annuities 10 and 11, and annuity 10 shows parts 100 and 101.
    EXPECT_EQ(annuity.recordCount(), 2);
    EXPECT_EQ(part.recordCount(), 2);
    EXPECT_EQ(annuity.aggregate(AggregateKind::Sum, QStringLiteral("Dotation")).value<Currency>(),
              Currency::parse(QStringLiteral("150.5")));
    annuity.next();
    // Moving to annuity 11 leaves one part. Moving the master to B2 leaves annuity 20, which has
    // no parts.
    EXPECT_EQ(part.recordCount(), 1);
    main.next();
    EXPECT_EQ(annuity.recordCount(), 1);
    EXPECT_EQ(part.recordCount(), 0);
    main.first();
    EXPECT_EQ(annuity.recordCount(), 2);
}

TEST_F(MasterDetail, DetailChangesStayPendingWhenTheMasterMoves)
{
    annuity.edit();
    annuity.fieldByName(QStringLiteral("Dotation")).setText(QStringLiteral("99"));
    annuity.post();
    // The detail edit of annuity 10 is posted before the master leaves B1.
    main.next();
    annuities.updateRows(QStringLiteral("Id_Annuité"), id(10), QStringLiteral("Dotation"), money("1"));
    main.first();
    // Going back to B1 does not read annuity 10 again over its pending change, even though the
    // source now holds 1.
    EXPECT_EQ(annuity.fieldByName(QStringLiteral("Dotation")).asCurrency(), Currency::fromUnits(99))
        << "rows read once are not read again over the pending change";
    EXPECT_EQ(annuity.changeCount(), 1);
    // The master has no entry of its own, but hasPendingChanges also counts its details' logs.
    EXPECT_TRUE(main.hasPendingChanges());
    EXPECT_EQ(main.changeCount(), 0);
}

TEST_F(MasterDetail, ADetailEditSettlesBeforeTheMasterMoves)
{
    annuity.edit();
    annuity.fieldByName(QStringLiteral("Dotation")).setText(QStringLiteral("12"));
    // An unposted detail edit is posted when the master scrolls, so it ends up in the log.
    main.next();
    EXPECT_EQ(annuity.changeCount(), 1) << "posted, not lost";

    annuity.fieldByName(QStringLiteral("Dotation")).setRequired(true);
    annuity.edit();
    annuity.fieldByName(QStringLiteral("Dotation")).clear();
    // The master now stands on B2, and the detail edits annuity 20. The required Dotation is
    // empty, so the implicit post fails and the master move is refused.
    EXPECT_THROW(main.first(), DataSetError);
    EXPECT_EQ(main.recNo(), 2) << "the master stays where the detail failed";
    EXPECT_EQ(annuity.state(), DataSetState::Edit);
}

// Reverting an inserted master row also removes the detail rows inserted under it, and their log
// entries.
TEST_F(MasterDetail, RevertingANewMasterRowTakesItsNewDetailsAlong)
{
    main.append();
    main.fieldByName(QStringLiteral("Id_Bien")).setAsInteger(3);
    main.post();
    annuity.append();
    annuity.fieldByName(QStringLiteral("Id_Annuité")).setAsInteger(30);
    annuity.post();
    main.revertRecord();
    EXPECT_EQ(annuity.changeCount(), 0);
    EXPECT_EQ(main.changeCount(), 0);
}

TEST_F(MasterDetail, NewDetailRowsTakeTheMasterKey)
{
    main.append();
    main.fieldByName(QStringLiteral("Id_Bien")).setAsInteger(3);
    // The master row is still being inserted, so it has no details yet.
    EXPECT_EQ(annuity.recordCount(), 0);
    annuity.append();
    // A new detail row gets the master's Id_Bien (3), even before the master is posted.
    EXPECT_EQ(annuity.fieldByName(QStringLiteral("Id_Bien")).asInteger(), 3);
    annuity.fieldByName(QStringLiteral("Id_Annuité")).setAsInteger(30);
    annuity.post();
    main.post();
    EXPECT_EQ(annuity.recordCount(), 1);
    // Moving away and back finds the new detail row again under asset 3.
    main.first();
    main.last();
    EXPECT_EQ(annuity.fieldByName(QStringLiteral("Id_Annuité")).asInteger(), 30);
}

TEST_F(MasterDetail, DeletingAMasterDeletesItsLoadedDetailsInTheLog)
{
    // Deleting B1 logs deletes for its two annuities. Only parts 100 and 101 under the current
    // annuity 10 were read, so part 110 gets no entry.
    main.deleteRecord();
    EXPECT_EQ(main.changeCount(), 1);
    EXPECT_EQ(annuity.changeCount(), 2);
    EXPECT_EQ(part.changeCount(), 2) << "only the parts that were read";
    // Cancelling the master's updates also undoes the entries it caused in its details.
    main.cancelUpdates();
    EXPECT_EQ(annuity.changeCount(), 0);
    EXPECT_EQ(part.changeCount(), 0);
    EXPECT_EQ(main.recordCount(), 2);
    main.first();
    EXPECT_EQ(annuity.recordCount(), 2);
}

TEST_F(MasterDetail, ClosingTheMasterEmptiesTheDetailsAndReopeningReadsAgain)
{
    annuities.updateRows(QStringLiteral("Id_Annuité"), id(10), QStringLiteral("Dotation"), money("1"));
    // Closing the master leaves its details empty.
    main.close();
    EXPECT_TRUE(annuity.isEmpty());
    main.setParam(QStringLiteral("Id_Bien"), id(1));
    // With the parameter set, the master reads one row. Its details are read anew, so they show
    // the source's new value 1.
    main.open();
    EXPECT_EQ(main.recordCount(), 1);
    EXPECT_EQ(annuity.fieldByName(QStringLiteral("Dotation")).asCurrency(), Currency::fromUnits(1));
}

TEST_F(MasterDetail, RefreshingTheMasterReadsItsDetailsAgain)
{
    annuities.updateRows(QStringLiteral("Id_Annuité"), id(10), QStringLiteral("Dotation"), money("3"));
    annuities.removeRows(QStringLiteral("Id_Annuité"), id(11));
    // Only the current detail row is read again: annuity 10 now shows 3.
    annuity.refreshRecord();
    EXPECT_EQ(annuity.fieldByName(QStringLiteral("Dotation")).asCurrency(), Currency::fromUnits(3));
    annuity.next();
    // Annuity 11 was removed from the source, so refreshing it throws.
    EXPECT_THROW(annuity.refreshRecord(), DataSetError);
    // Refreshing the master reads its details again. One annuity is left, and annuity 10 still has
    // its two parts.
    main.refresh();
    EXPECT_EQ(annuity.recordCount(), 1);
    EXPECT_EQ(part.recordCount(), 2);
}

TEST_F(MasterDetail, ACheckpointBringsBackTheRowsChangesAndPlacesOfTheMasterAndItsDetails)
{
    // Reads the current annuity's Dotation, which the checks below compare.
    const auto dotation = [this] { return annuity.fieldByName(QStringLiteral("Dotation")).asCurrency(); };
    annuity.next();
    annuity.edit();
    annuity.fieldByName(QStringLiteral("Dotation")).setText(QStringLiteral("99"));
    annuity.post();
    // The checkpoint is taken with one pending change: annuity 11 set to 99, old value 50.5.
    DataSetCheckpoint checkpoint = main.checkpoint();

    // Work on every level since: edits, a new row, a delete, and the rows of
    // another master row read for the first time.
    main.edit();
    main.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("X1"));
    main.post();
    part.edit();
    part.fieldByName(QStringLiteral("Montant")).setText(QStringLiteral("1"));
    part.post();
    annuity.first();
    annuity.deleteRecord();
    annuity.append();
    annuity.fieldByName(QStringLiteral("Id_Annuité")).setAsInteger(12);
    annuity.post();
    main.next();
    annuity.edit();
    annuity.fieldByName(QStringLiteral("Dotation")).setText(QStringLiteral("8"));
    main.append();
    main.fieldByName(QStringLiteral("Id_Bien")).setAsInteger(3);

    // Restoring throws away everything done since the checkpoint. This includes the unposted
    // detail edit and the unposted master insert, so the master is back in Browse.
    main.restore(std::move(checkpoint));
    EXPECT_EQ(main.state(), DataSetState::Browse);
    EXPECT_EQ(main.recordCount(), 2);
    EXPECT_EQ(main.recNo(), 1);
    EXPECT_EQ(main.fieldByName(QStringLiteral("Code")).asString(), QStringLiteral("B1"));
    EXPECT_EQ(main.changeCount(), 0);
    EXPECT_EQ(annuity.changeCount(), 1);
    EXPECT_EQ(annuity.recordCount(), 2);
    // The detail cursor returns to annuity 11, and its part view shows the one part under it.
    EXPECT_EQ(annuity.fieldByName(QStringLiteral("Id_Annuité")).asInteger(), 11) << "where it stood";
    EXPECT_EQ(dotation(), Currency::fromUnits(99)) << "the change made before stays pending";
    EXPECT_EQ(annuity.fieldByName(QStringLiteral("Dotation")).oldValue().value<Currency>(),
              Currency::parse(QStringLiteral("50.5")));
    EXPECT_EQ(part.changeCount(), 0);
    EXPECT_EQ(part.recordCount(), 1);

    // The rows of B2 were read after the checkpoint: they are read again.
    annuities.updateRows(QStringLiteral("Id_Annuité"), id(20), QStringLiteral("Dotation"), money("9"));
    main.next();
    EXPECT_EQ(dotation(), Currency::fromUnits(9));
    EXPECT_EQ(annuity.changeCount(), 1);
    main.first();
    annuity.last();
    // Back on B1, the last annuity is 11, still with its pending 99 and a single log entry.
    EXPECT_EQ(dotation(), Currency::fromUnits(99));
    EXPECT_EQ(annuity.changes().size(), 1u);
}

TEST(MemoryTable, ATextFieldTakesANewLengthOnlyWhileClosed)
{
    DataSet table;
    Field &label = table.addField(QStringLiteral("Libellé"), FieldType::String, 5);
    table.open();
    table.append();
    // The field holds at most 5 characters, and "Matériel" has 8.
    EXPECT_THROW(label.setAsString(QStringLiteral("Matériel")), DataSetError);
    table.cancel();
    // The size can change only while the dataset is closed, and the refused change leaves it at 5.
    EXPECT_THROW(label.setSize(20), DataSetError);
    EXPECT_EQ(label.size(), 5);
    table.close();
    label.setSize(20);
    table.open();
    table.append();
    label.setAsString(QStringLiteral("Matériel"));
    table.post();
    EXPECT_EQ(label.asString(), QStringLiteral("Matériel"));
}

TEST(MemoryTable, BehavesAsADataSetWithoutSource)
{
    DataSet table;
    table.addField(QStringLiteral("Code"), FieldType::String, 10).setRequired(true);
    table.addField(QStringLiteral("Montant"), FieldType::Currency);
    // A dataset with neither fields nor a source refuses to open.
    EXPECT_THROW(DataSet().open(), DataSetError);
    table.open();
    EXPECT_TRUE(table.isEmpty());
    // appendLoadedRow adds rows as if they were read, so nothing is logged. A double (2.25) is
    // accepted for the Currency field.
    table.appendLoadedRow({text("A"), money("1.5")});
    table.appendLoadedRow({text("B"), QVariant(2.25)});
    EXPECT_EQ(table.changeCount(), 0);
    EXPECT_EQ(table.fieldByName(QStringLiteral("Montant")).asCurrency(), Currency::parse(QStringLiteral("1.5")));
    table.append();
    table.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("C"));
    table.post();
    // The new row is appended after the two loaded rows as record 3, and only it is logged.
    EXPECT_EQ(table.recNo(), 3);
    EXPECT_EQ(table.changeCount(), 1);
    table.refreshRecord(); // nothing to re-read
    // emptyDataSet removes the rows together with the log.
    table.emptyDataSet();
    EXPECT_TRUE(table.isEmpty());
    EXPECT_EQ(table.changeCount(), 0);
}

} // namespace
