// Editing a dataset: states, hooks, silent aborts, the untouched new row,
// required and read-only fields, unique indexes.
#include "tests/support/ThrowsWithMessage.h"
#include "tests/support/data/DataSetTestSupport.h"

#include <gtest/gtest.h>

using namespace rz;
using namespace rz::test;

namespace {

using Groupings = GroupingsTest;

// The fixture's dataset has 5 fields and 4 rows.
TEST_F(Groupings, FieldsComeFromTheSourceAndAreFoundWithoutRegardToCase)
{
    EXPECT_EQ(ds.fieldCount(), 5);
    EXPECT_EQ(ds.recordCount(), 4);
    // Lookup ignores case and returns the same Field object for both spellings.
    EXPECT_EQ(&ds.fieldByName(QStringLiteral("LIBELLÉ")), &ds.fieldByName(QStringLiteral("libellé")));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("id_regroupement")).providerFlags(), InUpdate | InWhere | InKey);
    // findField returns null for an unknown name, where fieldByName throws with the French
    // message.
    EXPECT_EQ(ds.findField(QStringLiteral("Absent")), nullptr);
    ASSERT_TRUE(throwsWithMessage<DataSetError>([&] { ds.fieldByName(QStringLiteral("Absent")); },
                                                QStringLiteral("Champ 'Absent' non trouvé")));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Montant")).asCurrency(), Currency::parse(QStringLiteral("100.1")));
}

TEST_F(Groupings, AnUntouchedNewRowIsDroppedAndNeverLogged)
{
    // The hook fills defaults, then clears the modified flag, so the new row still counts as
    // untouched.
    ds.afterInsert = [](DataSet &d) {
        d.fieldByName(QStringLiteral("Id_Regroupement")).setAsInteger(50);
        d.fieldByName(QStringLiteral("Id_Type")).setAsInteger(1);
        d.setModified(false); // defaults only: the row stays untouched
    };
    ds.append();
    EXPECT_EQ(ds.state(), DataSetState::Insert);
    // In Insert state the new row is already counted: 4 + 1 = 5.
    EXPECT_EQ(ds.recordCount(), 5);
    EXPECT_FALSE(ds.hasPendingChanges());
    ds.first(); // leaving the row drops it
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_EQ(ds.changeCount(), 0);

    ds.append();
    // checkBrowseMode also drops an untouched new row instead of posting it.
    ds.checkBrowseMode();
    EXPECT_EQ(ds.changeCount(), 0);

    ds.append();
    ds.fieldByName(QStringLiteral("Libellé")).setAsString(QStringLiteral("Véhicules"));
    // Once a field is really assigned, checkBrowseMode posts the row. It is logged as Inserted and
    // keeps the hook's defaults, such as id 50.
    ds.checkBrowseMode();
    EXPECT_EQ(ds.changeCount(), 1);
    EXPECT_EQ(ds.updateStatus(), UpdateStatus::Inserted);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Id_Regroupement")).asInteger(), 50);
}

TEST_F(Groupings, InsertPlacesTheRowBeforeTheCurrentOneAndCancelRemovesIt)
{
    ds.next(); // on "Matériel"
    // insert places the new row at the cursor (record 2), ahead of "Matériel".
    ds.insert();
    EXPECT_EQ(ds.recNo(), 2);
    ds.fieldByName(QStringLiteral("Id_Regroupement")).setAsInteger(9);
    // Cancel removes the new row and returns to "Matériel". A posted insert stays at position 2.
    ds.cancel();
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Libellé")).asString(), QStringLiteral("Matériel"));

    ds.insert();
    ds.fieldByName(QStringLiteral("Id_Regroupement")).setAsInteger(9);
    ds.post();
    ds.first();
    ds.next();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Id_Regroupement")).asInteger(), 9);
}

// One row of the silent-abort table: a name for the test suffix, a pointer to the DataSet hook to
// replace, and the action that fires that hook.
struct AbortCase
{
    const char *name;
    DataSet::Hook DataSet::*hook;
    std::function<void(DataSet &)> action;
};

class SilentAbort : public Groupings, public ::testing::WithParamInterface<AbortCase>
{
};

TEST_P(SilentAbort, LeavesTheDataSetAsItWas)
{
    const AbortCase &c = GetParam();
    ds.next();
    ds.edit();
    ds.fieldByName(QStringLiteral("Libellé")).setAsString(QStringLiteral("Outillage"));
    // Post the edit first unless the case is about the post itself.
    if (c.hook != &DataSet::beforePost)
        ds.post();
    // The snapshot is taken after the setup. In the post case the row is still in Edit, so Edit is
    // the state expected to survive.
    const int count = ds.recordCount();
    const int recNo = ds.recNo();
    const DataSetState state = ds.state();
    const int changes = ds.changeCount();
    // Only the selected hook throws Abort. Every snapshot value and the label must be unchanged
    // afterwards.
    ds.*(c.hook) = [](DataSet &) { throw Abort(); };
    EXPECT_THROW(c.action(ds), Abort);
    EXPECT_EQ(ds.recordCount(), count);
    EXPECT_EQ(ds.recNo(), recNo);
    EXPECT_EQ(ds.state(), state);
    EXPECT_EQ(ds.changeCount(), changes);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Libellé")).asString(), QStringLiteral("Outillage"));
}

// Locate is tested through beforeScroll, since it moves the cursor. The generator turns each
// case's name into the test name.
INSTANTIATE_TEST_SUITE_P(
    Hooks, SilentAbort,
    ::testing::Values(AbortCase{"insert", &DataSet::beforeInsert, [](DataSet &d) { d.insert(); }},
                      AbortCase{"edit", &DataSet::beforeEdit, [](DataSet &d) { d.edit(); }},
                      AbortCase{"post", &DataSet::beforePost, [](DataSet &d) { d.post(); }},
                      AbortCase{"delete", &DataSet::beforeDelete, [](DataSet &d) { d.deleteRecord(); }},
                      AbortCase{"scroll", &DataSet::beforeScroll, [](DataSet &d) { d.next(); }},
                      AbortCase{"locate", &DataSet::beforeScroll,
                                [](DataSet &d) { d.locate(QStringLiteral("Id_Regroupement"), id(4)); }}),
    [](const auto &param) { return std::string(param.param.name); });

TEST_F(Groupings, AbortInBeforeCancelKeepsTheEdit)
{
    ds.edit();
    ds.fieldByName(QStringLiteral("Libellé")).setAsString(QStringLiteral("X"));
    ds.beforeCancel = [](DataSet &) { throw Abort(); };
    // An abort in beforeCancel leaves the row in Edit with its unposted value.
    EXPECT_THROW(ds.cancel(), Abort);
    EXPECT_EQ(ds.state(), DataSetState::Edit);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Libellé")).asString(), QStringLiteral("X"));
}

TEST_F(Groupings, EventsFireInTheSystemsOrder)
{
    QStringList log;
    // Each call returns a hook that appends its name to the log. Names are string literals, so the
    // captured pointers stay valid.
    auto record = [&log](const char *name) { return [&log, name](DataSet &) { log << QString::fromLatin1(name); }; };
    ds.beforeInsert = record("beforeInsert");
    ds.afterInsert = record("afterInsert");
    ds.onNewRecord = record("onNewRecord");
    ds.beforePost = record("beforePost");
    ds.afterPost = record("afterPost");
    ds.beforeScroll = record("beforeScroll");
    ds.afterScroll = record("afterScroll");
    ds.beforeEdit = record("beforeEdit");
    ds.afterEdit = record("afterEdit");
    ds.beforeDelete = record("beforeDelete");
    ds.afterDelete = record("afterDelete");
    ds.beforeCancel = record("beforeCancel");
    ds.afterCancel = record("afterCancel");
    ds.append();
    ds.fieldByName(QStringLiteral("Id_Regroupement")).setAsInteger(7);
    ds.post();
    ds.edit();
    ds.cancel();
    ds.deleteRecord();
    // Append fires the insert and scroll events, interleaved as shown, with onNewRecord between
    // them. Post, edit and cancel fire no scroll events, while delete does, because the cursor
    // moves.
    EXPECT_EQ(log.join(QChar(u',')),
              QStringLiteral("beforeInsert,beforeScroll,onNewRecord,afterInsert,afterScroll,beforePost,afterPost,"
                             "beforeEdit,afterEdit,beforeCancel,afterCancel,"
                             "beforeDelete,beforeScroll,afterDelete,afterScroll"));
}

TEST_F(Groupings, RequiredReadOnlyAndLengthAreRefusedWithFrenchMessages)
{
    Field &label = ds.fieldByName(QStringLiteral("Libellé"));
    // Error messages use the display label, not the field name.
    label.setDisplayLabel(QStringLiteral("Libellé du regroupement"));
    label.setRequired(true);
    ds.edit();
    label.clear();
    // The required check runs at post. The failed post leaves the dataset in Edit.
    ASSERT_TRUE(throwsWithMessage<DataSetError>(
        [&] { ds.post(); }, QStringLiteral("Le champ 'Libellé du regroupement' doit avoir une valeur")));
    EXPECT_EQ(ds.state(), DataSetState::Edit);

    // The length limit (30) is checked at assignment, so 31 characters are refused at once.
    ASSERT_TRUE(throwsWithMessage<DataSetError>(
        [&] { label.setAsString(QString(31, QChar(u'x'))); },
        QStringLiteral(
            "La valeur saisie est trop longue pour le champ 'Libellé du regroupement' (30 caractères au plus)")));
    label.setReadOnly(true);
    EXPECT_THROW(label.setAsString(QStringLiteral("Y")), DataSetError);
    label.setReadOnly(false);
    label.setAsString(QStringLiteral("Y"));
    ds.post();

    // In Browse state the edit-mode check comes first, before the text is even converted.
    ASSERT_TRUE(throwsWithMessage<DataSetError>(
        [&] { ds.fieldByName(QStringLiteral("Montant")).setText(QStringLiteral("12x")); },
        QStringLiteral("L'ensemble de données n'est pas en mode édition ou insertion")));
    ds.edit();
    // In Edit state the bad text fails conversion with a ConvertError.
    ASSERT_TRUE(throwsWithMessage<ConvertError>(
        [&] { ds.fieldByName(QStringLiteral("Montant")).setText(QStringLiteral("12x")); },
        QStringLiteral("'12x' n'est pas une valeur numérique correcte")));
    ds.cancel();

    // A read-only dataset refuses edit, append and delete, and stays in Browse.
    ds.setReadOnly(true);
    ASSERT_TRUE(throwsWithMessage<DataSetError>(
        [&] { ds.edit(); }, QStringLiteral("Impossible de modifier un ensemble de données en lecture seule")));
    EXPECT_THROW(ds.append(), DataSetError);
    EXPECT_THROW(ds.deleteRecord(), DataSetError);
    EXPECT_EQ(ds.state(), DataSetState::Browse);
}

TEST_F(Groupings, ValidateHookRefusesAndChangeHookSeesTheNewValue)
{
    Field &amount = ds.fieldByName(QStringLiteral("Montant"));
    // onValidate sees the proposed value before it is stored, and throwing rejects it.
    amount.onValidate = [](Field &, const QVariant &v) {
        if (v.isValid() && v.value<Currency>() < Currency())
            throw Exception(QStringLiteral("Le montant doit être positif"));
    };
    QVariant seen;
    amount.onChange = [&seen](Field &f) { seen = f.value(); };
    ds.edit();
    // The rejected value leaves 100.10 in place, and onChange is never called.
    EXPECT_THROW(amount.setText(QStringLiteral("-1")), Exception);
    EXPECT_EQ(amount.asCurrency(), Currency::parse(QStringLiteral("100.10")));
    EXPECT_FALSE(seen.isValid());
    // The text uses French grouping and a decimal comma. onChange sees the value as stored.
    amount.setText(QStringLiteral("1 234,5"));
    EXPECT_EQ(seen.value<Currency>(), Currency::fromTicks(12345000));
}

TEST_F(Groupings, AUniqueIndexRefusesADuplicateWithItsErrorCode)
{
    // The last member makes the index unique. The test expects "ATELIER" to clash with the
    // existing "atelier" of the same Id_Type.
    ds.addIndex({QStringLiteral("ByLabel"), QStringLiteral("Id_Type;Libellé"), {}, QStringLiteral("Libellé"), true});
    ds.append();
    ds.fieldByName(QStringLiteral("Id_Regroupement")).setAsInteger(10);
    ds.fieldByName(QStringLiteral("Id_Type")).setAsInteger(2);
    ds.fieldByName(QStringLiteral("Libellé")).setAsString(QStringLiteral("ATELIER")); // case ignored
    ASSERT_TRUE(throwsWithMessage<DataSetError>(
        [&] { ds.post(); }, QStringLiteral("Violation de clé"),
        [](const DataSetError &e) { EXPECT_EQ(e.errorCode(), DataSetError::KeyViolation); }))
        << "duplicate accepted";
    // The failed post keeps the row in Insert, so it can be corrected and posted again.
    EXPECT_EQ(ds.state(), DataSetState::Insert);

    // The module rewords the engine's error; the post fails with its text.
    ds.onPostError = [](DataSet &, DataSetError &e, DataAction &action) {
        e.setMessage(QStringLiteral("Libellé dupliqué (Error N° : %1)").arg(e.errorCode()));
        action = DataAction::Fail;
    };
    ASSERT_TRUE(
        throwsWithMessage<DataSetError>([&] { ds.post(); }, QStringLiteral("Libellé dupliqué (Error N° : 9729)")));
    // With another Id_Type, the pair (Id_Type, Libellé) is new, so the post succeeds.
    ds.fieldByName(QStringLiteral("Id_Type")).setAsInteger(1); // same label, other type: allowed
    ds.post();
    EXPECT_EQ(ds.changeCount(), 1);

    // Editing a row to the key of another is refused as well; itself is no duplicate.
    ds.locate(QStringLiteral("Id_Regroupement"), id(1));
    ds.edit();
    ds.fieldByName(QStringLiteral("Libellé")).setAsString(QStringLiteral("matériel"));
    // Editing a row to another row's key is refused just as an insert is.
    EXPECT_THROW(ds.post(), DataSetError);
    ds.fieldByName(QStringLiteral("Libellé")).setAsString(QStringLiteral("Bâtiments"));
    ds.post();
}

TEST_F(Groupings, AUniqueCurrentIndexFindsDuplicatesWhereverTheNewRowStands)
{
    ds.addIndex({QStringLiteral("ByLabel"), QStringLiteral("Libellé"), {}, {}, true});
    // The order comment lists the rows as this index sorts them.
    ds.setIndexName(QStringLiteral("ByLabel")); // atelier, Bâtiments, Bureaux, Matériel
    // Each existing label is tried at every cursor position. The new row stands at the cursor, not
    // at its index place, and the duplicate must still be found.
    for (int recNo = 1; recNo <= 4; ++recNo) {
        for (const char *label : {"atelier", "Bâtiments", "Bureaux", "Matériel"}) {
            ds.setRecNo(recNo);
            ds.insert(); // the new row stands at the cursor, out of the index order
            ds.fieldByName(QStringLiteral("Id_Regroupement")).setAsInteger(60);
            ds.fieldByName(QStringLiteral("Libellé")).setAsString(QString::fromUtf8(label));
            EXPECT_THROW(ds.post(), DataSetError) << label << " inserted at " << recNo;
            ds.cancel();
        }
    }
    ds.setRecNo(2);
    // Record 2 is "Bâtiments" in index order, so "Bureaux" clashes with record 3. Its own label is
    // accepted.
    ds.edit();
    ds.fieldByName(QStringLiteral("Libellé")).setAsString(QStringLiteral("Bureaux"));
    EXPECT_THROW(ds.post(), DataSetError);
    ds.fieldByName(QStringLiteral("Libellé")).setAsString(QStringLiteral("Bâtiments"));
    ds.post(); // its own key is no duplicate
    ds.append();
    ds.fieldByName(QStringLiteral("Id_Regroupement")).setAsInteger(61);
    ds.fieldByName(QStringLiteral("Libellé")).setAsString(QStringLiteral("Bâtiment"));
    // Once posted, the row takes its index place: atelier, Bâtiment, Bâtiments, so it becomes
    // record 2.
    ds.post();
    EXPECT_EQ(ds.recNo(), 2);
}

TEST_F(Groupings, DeleteOfAnInsertedRowLeavesNoTrace)
{
    ds.append();
    ds.fieldByName(QStringLiteral("Id_Regroupement")).setAsInteger(20);
    ds.post();
    // Deleting an inserted row removes both the row and its insert entry, so nothing is logged.
    ds.deleteRecord();
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(ds.recordCount(), 4);
}

TEST_F(Groupings, EditOnAnEmptyDataSetInserts)
{
    // A filter that rejects every row makes the dataset empty.
    ds.setFilter([](DataSet &) { return false; });
    ds.setFiltered(true);
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_THROW(ds.deleteRecord(), DataSetError);
    // On an empty dataset, edit switches to Insert.
    ds.edit();
    EXPECT_EQ(ds.state(), DataSetState::Insert);
}

} // namespace
