// The journals: what keeps one from being deleted, and the accounting's
// journals of an integrated folder, which no change reaches.
#include "accounting/references/JournauxDM.h"
#include "accounting/references/JournauxFrm.h"
#include "framework/data/ZEPHDbxData.h"
#include "tests/accounting/RecordsTestSupport.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace rz::test {
namespace {

// Tests the journals module through its main dataset and its window, writing journals straight
// into the tables through other() and opening a module on globals() after the data is laid. The
// first fixture checks deletion. A journal named in the journal parameters or used by an entry
// stays stored, with a box and a recorded error, while an unused one goes and leaves one lookup.
// The derived fixture reports the folder as integrated. Inserts, edits and deletions must then be
// refused with the same error and leave both journal tables unchanged. The window must show its
// notice with its actions disabled.
class Journals : public RecordsTest
{
protected:
    // Each call builds a new module, so it reads whatever the test has written through other()
    // before the call.
    std::unique_ptr<TJournaux_DM> open() { return std::make_unique<TJournaux_DM>(globals()); }
    void journal(int id, const QString &code, const QString &label)
    {
        // Goes through other() and not the module, so none of the module's checks apply to these
        // rows.
        Query::run(other(), QStringLiteral("INSERT INTO IM_Journaux (Id_Journal, Code, Intitulé) VALUES (?, ?, ?)"),
                   {id, code, label});
    }
    int stored(int id)
    {
        // The tests expect 1 while the journal is kept and 0 once its deletion went through.
        return countRows(QStringLiteral("SELECT COUNT(*) FROM IMV_Journaux WHERE Id_Journal = ?"), {id});
    }
};

TEST_F(Journals, AJournalInUseCannotBeDeleted)
{
    journal(911, QStringLiteral("ACQ"), QStringLiteral("Acquisitions"));
    journal(912, QStringLiteral("ECR"), QStringLiteral("Ecritures"));
    journal(913, QStringLiteral("INT"), QStringLiteral("Intermédiaires"));
    journal(914, QStringLiteral("LIB"), QStringLiteral("Libre"));
    // With no WHERE, every parameters row gets 911 as acquisition journal and 913 as intermediate
    // depreciation journal.
    Query::run(other(), QStringLiteral("UPDATE IM_ParamsJournaux SET Id_JournAcquisition = ?, Id_JournDotInterm = ?"),
               {911, 913});
    // 912 is used only by this entry of type 401, which leaves 914 as the one journal that nothing
    // refers to.
    Query::run(other(),
               QStringLiteral("INSERT INTO IM_Ecritures (Id_Ecriture, Id_Type, Id_Journal) VALUES (1, 401, ?)"), {912});
    // Each row gives a journal id, its "label (code)" naming as the refusal must print it, and
    // whether a use must keep it.
    const struct
    {
        const char *what;
        int id;
        QString naming;
        bool inUse;
    } cases[] = {
        {"the acquisition journal of the parameters", 911, QStringLiteral("Acquisitions (ACQ)"), true},
        {"the journal of an entry", 912, QStringLiteral("Ecritures (ECR)"), true},
        {"the intermediate depreciation journal only", 913, QStringLiteral("Intermédiaires (INT)"), true},
        {"a journal nothing uses", 914, QStringLiteral("Libre (LIB)"), false},
    };
    // One module serves all four rows, so a refused deletion must leave the row back in the
    // dataset for the next locate to find.
    auto module = open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh boxes and an emptied lookups list for each row, so the checks below see only this
        // deletion.
        ScriptedMessageBoxes seen;
        lookups.clear();
        ASSERT_TRUE(module->cldsMain().locate(QStringLiteral("Id_Journal"), c.id));
        // The deletion is saved without any ApplyUpdates call, and stored() reads the database
        // directly, not the dataset.
        module->cldsMain().deleteRecord();
        EXPECT_EQ(stored(c.id), c.inUse ? 1 : 0);
        if (c.inUse) {
            // For 911 the expected text is "Impossible de supprimer le journal Acquisitions
            // (ACQ).": the fixed prefix, the naming, then a period.
            EXPECT_EQ(seen.texts(),
                      QStringList{QStringLiteral("Impossible de supprimer le journal ") + c.naming + u'.'});
            EXPECT_EQ(module->DbxErrors().getError(0)->LongDescript(), QStringLiteral("Le journal est utilisé"));
            EXPECT_TRUE(module->cldsMain().locate(QStringLiteral("Id_Journal"), c.id)) << "the row comes back";
            // A refused deletion records no lookup, while the free journal's deletion records
            // exactly one, with code 9.
            EXPECT_TRUE(lookups.isEmpty());
        } else {
            EXPECT_TRUE(seen.shown().isEmpty());
            ASSERT_EQ(lookups.size(), 1);
            EXPECT_EQ(lookups[0].code, 9);
        }
    }
}

class IntegratedJournals : public Journals
{
protected:
    // Reports the folder as integrated to the shared fixture, and everything else is inherited
    // from Journals.
    bool integrated() const override { return true; }
};

TEST_F(IntegratedJournals, NoChangeReachesTheAccountingsJournals)
{
    const QString refusal = QStringLiteral(
        "Le dossier est intégré, la modification du fichier journal doit se faire depuis la comptabilité");
    // Each row makes one change on the dataset and gives the single box text its refusal must
    // show.
    const struct
    {
        const char *what;
        std::function<void(DataSet &)> change;
        QString error;
    } cases[] = {
        {"insert",
         [](DataSet &ds) {
             ds.append();
             ds.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("IMM"));
             ds.fieldByName(QStringLiteral("Intitulé")).setAsString(QStringLiteral("Immobilisations"));
         },
         QStringLiteral("Impossible d'insérer le journal Immobilisations (IMM).")},
        {"edit",
         [](DataSet &ds) {
             ds.locate(QStringLiteral("Code"), QStringLiteral("OD"));
             ds.edit();
             ds.fieldByName(QStringLiteral("Intitulé")).setAsString(QStringLiteral("Divers"));
         },
         QStringLiteral("Impossible de modifier le journal Opérations diverses (OD).")},
        {"delete",
         [](DataSet &ds) {
             ds.locate(QStringLiteral("Code"), QStringLiteral("BQ"));
             ds.deleteRecord();
         },
         QStringLiteral("Impossible de supprimer le journal Banque (BQ).")},
    };
    // A journal of the accounting that nothing of the assets uses.
    Query::run(other(),
               QStringLiteral("INSERT INTO JOURNAUX (JOUID, JOUCODE, JOUINTITULE) VALUES (14, 'BQ', 'Banque')"));
    // Both tables of journals, as they stand.
    const auto journals = [this] {
        QStringList rows;
        // JOURNAUX rows come first, then IM_Journaux rows, each as "code label", so a change to
        // either table alters the list.
        for (const char *sql : {"SELECT JOUCODE, JOUINTITULE FROM JOURNAUX ORDER BY JOUID",
                                "SELECT Code, Intitulé FROM IM_Journaux ORDER BY Id_Journal"}) {
            Query query(other(), QString::fromUtf8(sql));
            query.exec();
            while (query.next())
                rows << query.text(0) + u' ' + query.text(1);
        }
        return rows;
    };
    // Taken once, before any row runs, so every case is compared with the same untouched tables.
    const QStringList before = journals();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new module for each row, so the read-only flag and the record count are checked on a
        // fresh read.
        auto module = open();
        DataSet &ds = module->cldsMain();
        EXPECT_TRUE(ds.isReadOnly());
        EXPECT_EQ(ds.recordCount(), 4);
        ScriptedMessageBoxes seen;
        ds.setReadOnly(false); // a change that reaches the save all the same
        c.change(ds);
        // A deletion is attempted at once and leaves the dataset in Browse. An insert or an edit
        // stays pending and must be refused by ApplyUpdates.
        if (ds.state() != DataSetState::Browse) {
            EXPECT_FALSE(module->ApplyUpdates());
        }
        // Each of the three changes shows exactly its own box, and all three record the same long
        // description.
        EXPECT_EQ(seen.texts(), QStringList{c.error});
        ASSERT_NE(module->DbxErrors().getError(0), nullptr);
        EXPECT_EQ(module->DbxErrors().getError(0)->LongDescript(), refusal);
        EXPECT_EQ(journals(), before);
    }
}

TEST_F(IntegratedJournals, TheWindowIsReadOnlyWithItsNotice)
{
    QPointer<TJournaux_Frm> form = new TJournaux_Frm(globals());
    form->show();
    // The label is found by object name, and findChild gives nullptr if that name changes.
    EXPECT_TRUE(form->findChild<QLabel *>(QStringLiteral("lbIntegre"))->isVisible());
    EXPECT_FALSE(form->newButton()->isEnabled());
    EXPECT_FALSE(form->deleteButton()->isEnabled());
    EXPECT_FALSE(form->editAction()->isEnabled());
    // If the form was already destroyed, the QPointer is null and this delete does nothing.
    delete form.data();
}

TEST_F(Journals, TheNoticeIsForIntegratedFoldersOnly)
{
    QPointer<TJournaux_Frm> form = new TJournaux_Frm(globals());
    form->show();
    // Without integration the same label exists but stays hidden, and new journals may be added.
    EXPECT_FALSE(form->findChild<QLabel *>(QStringLiteral("lbIntegre"))->isVisible());
    EXPECT_TRUE(form->newButton()->isEnabled());
    delete form.data();
}

} // namespace
} // namespace rz::test
