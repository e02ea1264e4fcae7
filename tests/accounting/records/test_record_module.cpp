// The record editing pattern, run over the concrete modules: one transaction
// per save, the three recoveries of a failed save, the re-read of a row as
// its edit starts, the saves made on leaving a row and on deleting one.
#include "accounting/references/RegroupementsDM.h"
#include "framework/data/ZEPHDbxData.h"
#include "platform/dataprovider/Provider.h"
#include "platform/ui/WindowMessage.h"
#include "tests/accounting/RecordsTestSupport.h"

#include <QtWidgets/QWidget>

#include <functional>

namespace rz::test {
namespace {

/// One concrete module as the pattern's tests drive it.
struct ModuleCase
{
    const char *name;
    /// A new module, open, owned by \a parent.
    std::function<RecordEditModule *(TGlobalDataModule &, QObject *parent)> open;
    /// Another user's row of key \a id named \a text.
    std::function<void(Connection &, int id, const QString &text)> insertRow;
    /// Another user makes the row of key \a id in use.
    std::function<void(Connection &, int id)> useRow;
    QString table;
    QString keyField;
    /// The field that names a row, typed by the user.
    QString namingField;
    /// How the update errors name a row: "le regroupement %1".
    QString rowText;
    QString inUseText;
    QString deletedText;
    QString repositionText;
    int lookupCode;
};

void PrintTo(const ModuleCase &c, std::ostream *os)
{
    *os << c.name;
}

ModuleCase grouping(int idType)
{
    return ModuleCase{
        idType == 1   ? "Regroupement1"
        : idType == 2 ? "Regroupement2"
                      : "Regroupement3",
        [idType](TGlobalDataModule &globals, QObject *parent) {
            auto *module = new TRegroupements_DM(globals, parent);
            module->OpenDataSet(idType);
            return module;
        },
        [idType](Connection &c, int id, const QString &text) { insertGrouping(c, id, idType, text); },
        [idType](Connection &c, int id) { insertAssetUsing(c, 500 + id, idType, id); },
        QStringLiteral("IM_Regroupements"),
        QStringLiteral("Id_Regroupement"),
        QStringLiteral("Libellé"),
        QStringLiteral("le regroupement %1"),
        QStringLiteral("Le regroupement est utilisé"),
        QStringLiteral("Le regroupement vient d'être supprimé par un autre utilisateur"),
        QStringLiteral("Le regroupement vient d'être supprimé - La fiche courante va être repositionnée"),
        16,
    };
}

class RecordModule : public RecordsTest, public ::testing::WithParamInterface<ModuleCase>
{
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        if (HasFatalFailure())
            return;
        // Three rows of the other user's, read by the module as it opens.
        c().insertRow(other(), 901, QStringLiteral("Atelier"));
        c().insertRow(other(), 902, QStringLiteral("Bureau"));
        c().insertRow(other(), 903, QStringLiteral("Chai"));
    }

    void TearDown() override
    {
        // The module's statements belong to the globals' connection: it goes first.
        delete m_module;
        m_module = nullptr;
        RecordsTest::TearDown();
    }

    static const ModuleCase &c() { return GetParam(); }

    /// The module, headless or owned by a window.
    RecordEditModule &open(bool inWindow = false)
    {
        m_module = c().open(globals(), inWindow ? static_cast<QObject *>(&m_window) : &m_owner);
        return *m_module;
    }
    DataSet &ds() { return m_module->cldsMain(); }
    QString name() { return ds().fieldByName(c().namingField).asString(); }
    int key() { return int(ds().fieldByName(c().keyField).asInteger()); }
    void type(const QString &text) { ds().fieldByName(c().namingField).setAsString(text); }
    void go(const QString &text) { ASSERT_TRUE(ds().locate(c().namingField, text)) << text.toStdString(); }
    int rowsNamed(const QString &text)
    {
        return countRows(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(c().table, c().namingField),
                         {text});
    }
    int rowsWithKey(int id)
    {
        return countRows(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(c().table, c().keyField), {id});
    }
    QString row(const QString &text) { return c().rowText.arg(text); }
    const TZEPHDBXError *error(int i) { return m_module->DbxErrors().getError(i); }
    bool save() { return m_module->ApplyUpdates(); }

    /// A new row named \a added, then the row \a from renamed \a to, both
    /// pending for one save (leaving a row saves it: held back here, as a
    /// module changing several rows itself does); returns the new row's key.
    int twoChanges(const QString &added, const QString &from, const QString &to)
    {
        const DataSet::Hook scrollSave = std::exchange(ds().beforeScroll, nullptr);
        ds().append();
        type(added);
        ds().post();
        const int newKey = key();
        go(from);
        ds().edit();
        type(to);
        ds().post();
        ds().beforeScroll = scrollSave;
        return newKey;
    }

private:
    QObject m_owner;
    QWidget m_window;
    RecordEditModule *m_module = nullptr; // owned by m_owner or m_window
};

TEST_P(RecordModule, ASaveIsOneTransactionAndTellsTheWindowsOnceCommitted)
{
    open();
    const int newKey = twoChanges(QStringLiteral("Dépôt"), QStringLiteral("Bureau"), QStringLiteral("Bureau annexe"));

    EXPECT_TRUE(save());
    EXPECT_EQ(transactionsBegun, 1);
    EXPECT_EQ(ds().changeCount(), 0);
    EXPECT_GT(newKey, 0); // from the identifier procedure
    EXPECT_EQ(rowsWithKey(newKey), 1);
    EXPECT_EQ(rowsNamed(QStringLiteral("Dépôt")), 1);
    EXPECT_EQ(rowsNamed(QStringLiteral("Bureau annexe")), 1);
    EXPECT_EQ(rowsNamed(QStringLiteral("Bureau")), 0);
    ASSERT_EQ(lookups.size(), 1);
    EXPECT_EQ(lookups[0].code, c().lookupCode);
    EXPECT_FALSE(lookups[0].inTransaction);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_P(RecordModule, NothingPendingOpensNoTransaction)
{
    open();
    EXPECT_TRUE(save());
    // An edit in which nothing was typed is no change either.
    go(QStringLiteral("Chai"));
    ds().edit();
    EXPECT_TRUE(save());
    EXPECT_EQ(ds().state(), DataSetState::Browse);
    EXPECT_EQ(transactionsBegun, 0);
    EXPECT_TRUE(lookups.isEmpty());
}

TEST_P(RecordModule, AnUntouchedNewRowWritesNothing)
{
    open();
    const int before = countRows(QStringLiteral("SELECT COUNT(*) FROM %1").arg(c().table));
    // Saved as it is, or left for another row: it is dropped both ways.
    ds().append();
    EXPECT_TRUE(save());
    EXPECT_EQ(ds().recordCount(), 3);
    ds().append();
    ds().first();
    EXPECT_EQ(ds().recordCount(), 3);
    EXPECT_EQ(name(), QStringLiteral("Atelier"));

    EXPECT_EQ(transactionsBegun, 0);
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM %1").arg(c().table)), before);
}

TEST_P(RecordModule, TwoChangesWhereTheSecondFailsWriteNeitherAndTheEditStaysOnScreen)
{
    open();
    twoChanges(QStringLiteral("Dépôt"), QStringLiteral("Chai"), QStringLiteral("Usine"));
    // Meanwhile the other user took the second name: the server refuses it.
    c().insertRow(other(), 904, QStringLiteral("Usine"));

    EXPECT_FALSE(save());
    EXPECT_EQ(rowsNamed(QStringLiteral("Dépôt")), 0);
    EXPECT_EQ(rowsNamed(QStringLiteral("Usine")), 1); // the other user's
    EXPECT_EQ(rowsNamed(QStringLiteral("Chai")), 1);
    EXPECT_FALSE(globals().InTrans());
    // The user's rows stay, the failing one in edit to be corrected.
    EXPECT_EQ(ds().changeCount(), 2);
    EXPECT_EQ(ds().state(), DataSetState::Edit);
    EXPECT_EQ(name(), QStringLiteral("Usine"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].icon, MessageIcon::Error);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Impossible de modifier %1.").arg(row(QStringLiteral("Chai"))));
    EXPECT_TRUE(lookups.isEmpty());

    // Corrected, both are written by the next save.
    type(QStringLiteral("Usine 2"));
    EXPECT_TRUE(save());
    EXPECT_EQ(rowsNamed(QStringLiteral("Dépôt")), 1);
    EXPECT_EQ(rowsNamed(QStringLiteral("Usine 2")), 1);
    EXPECT_EQ(lookups.size(), 1);
}

TEST_P(RecordModule, DeletingARowInUseBringsItBackWithoutReading)
{
    open();
    c().useRow(other(), 902);
    c().insertRow(other(), 905, QStringLiteral("Entrepôt")); // not seen until a refresh
    go(QStringLiteral("Bureau"));

    ds().deleteRecord(); // saved at once, refused
    EXPECT_EQ(rowsWithKey(902), 1);
    EXPECT_EQ(ds().changeCount(), 0);
    EXPECT_EQ(ds().recordCount(), 3);
    EXPECT_EQ(name(), QStringLiteral("Bureau"));
    EXPECT_FALSE(ds().locate(c().namingField, QStringLiteral("Entrepôt")));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Impossible de supprimer %1.").arg(row(QStringLiteral("Bureau"))));
    ASSERT_NE(error(0), nullptr);
    EXPECT_EQ(error(0)->LongDescript(), c().inUseText);
    EXPECT_TRUE(lookups.isEmpty());
}

TEST_P(RecordModule, ARowAnotherUserDeletedIsReportedAndTheRowsAreReadAgain)
{
    struct Step
    {
        const char *name;
        bool remove;
        const char *message;
    };
    const Step steps[] = {{"modify", false, "Impossible de modifier %1."},
                          {"delete", true, "Impossible de supprimer %1."}};
    open();
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        ds().refresh();
        go(QStringLiteral("Chai"));
        if (!step.remove) {
            ds().edit(); // the row is still there as the edit starts
            type(QStringLiteral("Chai neuf"));
        }
        Query::run(other(), QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(c().table, c().keyField), {903});
        c().insertRow(other(), 906, QStringLiteral("Dépôt")); // seen by the refresh
        const int shown = int(boxes.shown().size());

        if (step.remove)
            ds().deleteRecord();
        else
            EXPECT_FALSE(save());

        ASSERT_EQ(boxes.shown().size(), shown + 1);
        EXPECT_EQ(boxes.shown().last().text, QString::fromUtf8(step.message).arg(row(QStringLiteral("Chai"))));
        EXPECT_EQ(error(0)->LongDescript(), c().deletedText);
        EXPECT_EQ(ds().changeCount(), 0);
        EXPECT_FALSE(ds().locate(c().namingField, QStringLiteral("Chai")));
        EXPECT_TRUE(ds().locate(c().namingField, QStringLiteral("Dépôt")));
        EXPECT_EQ(rowsWithKey(903), 0);
        // Put back for the next step.
        Query::run(other(), QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(c().table, c().keyField), {906});
        c().insertRow(other(), 903, QStringLiteral("Chai"));
    }
    EXPECT_TRUE(lookups.isEmpty());
}

TEST_P(RecordModule, StartingAnEditReadsTheRowAgain)
{
    open(true);
    go(QStringLiteral("Atelier"));
    Query::run(other(),
               QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(c().table, c().namingField, c().keyField),
               {QStringLiteral("Atelier central"), 901});
    ds().edit();
    EXPECT_EQ(name(), QStringLiteral("Atelier central"));
    ds().cancel();

    // Gone: the window says so, the rows are read again, no edit starts.
    go(QStringLiteral("Bureau"));
    Query::run(other(), QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(c().table, c().keyField), {902});
    EXPECT_THROW(ds().edit(), Abort);
    EXPECT_EQ(ds().state(), DataSetState::Browse);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].icon, MessageIcon::Information);
    EXPECT_EQ(boxes.shown()[0].text, c().repositionText);
    EXPECT_EQ(ds().recordCount(), 2);
    EXPECT_FALSE(ds().locate(c().namingField, QStringLiteral("Bureau")));
}

TEST_P(RecordModule, AHeadlessModuleRepositionsAndEditsWithoutAWord)
{
    open();
    go(QStringLiteral("Bureau"));
    Query::run(other(), QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(c().table, c().keyField), {902});
    ds().edit();
    EXPECT_EQ(ds().state(), DataSetState::Edit);
    EXPECT_NE(name(), QStringLiteral("Bureau"));
    EXPECT_EQ(ds().recordCount(), 2);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_P(RecordModule, LeavingARowSavesItAndAFailedSaveKeepsTheCursor)
{
    open();
    go(QStringLiteral("Atelier"));
    ds().edit();
    type(QStringLiteral("Atelier 1"));
    ds().next();
    EXPECT_EQ(rowsNamed(QStringLiteral("Atelier 1")), 1);
    EXPECT_EQ(name(), QStringLiteral("Bureau"));
    EXPECT_EQ(lookups.size(), 1);

    ds().edit();
    type(QStringLiteral("Chai 2"));
    c().insertRow(other(), 907, QStringLiteral("Chai 2"));
    EXPECT_THROW(ds().next(), Abort);
    EXPECT_EQ(name(), QStringLiteral("Chai 2"));
    EXPECT_EQ(key(), 902);
    EXPECT_EQ(ds().state(), DataSetState::Edit);
    EXPECT_EQ(boxes.shown().size(), 1);
}

TEST_P(RecordModule, ADeletionIsSavedAtOnce)
{
    open();
    go(QStringLiteral("Atelier"));
    ds().deleteRecord();
    EXPECT_EQ(rowsWithKey(901), 0);
    EXPECT_EQ(ds().changeCount(), 0);
    EXPECT_EQ(ds().recordCount(), 2);
    ASSERT_EQ(lookups.size(), 1);
    EXPECT_EQ(lookups[0].code, c().lookupCode);
}

// A caller (a batch) holds a transaction around the module's save: the save
// joins it rather than refusing, and its rows, its merge and the windows'
// news all wait for the caller's end.
TEST_P(RecordModule, ASaveInsideACallersTransactionJoinsItAndWaitsForItsEnd)
{
    // The broadcasts go through the program's queue, held until the commit.
    LookupListener windows(globals());
    broadcastAfterCommit(globals());
    open();
    for (const bool callerCommits : {false, true}) {
        SCOPED_TRACE(callerCommits ? "the caller commits" : "the caller rolls back");
        if (!callerCommits)
            twoChanges(QStringLiteral("Dépôt"), QStringLiteral("Bureau"), QStringLiteral("Bureau annexe"));
        {
            ApplyTransaction batch(globals());
            insertGrouping(globals().SQLConnection(), 950, 2, QStringLiteral("Lot")); // the caller's own work
            EXPECT_TRUE(save()) << "no refusal of the caller's transaction";
            EXPECT_TRUE(globals().InTrans());
            EXPECT_EQ(ds().changeCount(), 2) << "merged only once the caller committed";
            EXPECT_TRUE(windows.heard.isEmpty());
            EXPECT_EQ(rowsNamed(QStringLiteral("Dépôt")), 0) << "another user sees nothing yet";
            if (callerCommits)
                batch.commit();
        }
        EXPECT_FALSE(globals().InTrans());
        EXPECT_EQ(rowsNamed(QStringLiteral("Dépôt")), callerCommits ? 1 : 0);
        EXPECT_EQ(rowsNamed(QStringLiteral("Bureau annexe")), callerCommits ? 1 : 0);
        EXPECT_EQ(rowsNamed(QStringLiteral("Bureau")), callerCommits ? 0 : 1);
        EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM IM_Regroupements WHERE Id_Regroupement = 950")),
                  callerCommits ? 1 : 0);
        // Rolled back: nothing lost, the next save writes everything.
        EXPECT_EQ(ds().changeCount(), callerCommits ? 0 : 2);
        using Heard = QList<std::pair<int, bool>>;
        const Heard expected = callerCommits ? Heard{{c().lookupCode, false}} : Heard{};
        EXPECT_EQ(windows.heard, expected) << "once, after the caller's commit";
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Modules, RecordModule, ::testing::Values(grouping(1), grouping(3)),
                         [](const ::testing::TestParamInfo<ModuleCase> &param) { return param.param.name; });

} // namespace
} // namespace rz::test
