// The leased goods' module: its guard against other users (row lock,
// DateModif within 2.1 ms, a lease gone), the field rules and post checks,
// the VAT, the grouping labels, the help list and the browse list.
#include "accounting/leases/CreditsBailsDM.h"
#include "assets/engine/EVazor_DM.h"
#include "framework/data/ZEPHDbxData.h"
#include "platform/data/DataSet.h"
#include "platform/dataprovider/QueryRowSource.h"
#include "shell/RowGuard.h"
#include "tests/accounting/RecordsTestSupport.h"
#include "tests/support/ThrowsWithMessage.h"
#include "tests/support/db/OtherUser.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace rz::test {
namespace {

// Turns the UTF-8 literals, which carry accented text, into QString for captions, values and SQL.
QString U(const char *text)
{
    return QString::fromUtf8(text);
}

// A label with an apostrophe, which checks that groupings are stored and found again with the
// quote intact.
const QString Apostrophe = U("Bâtiment d'exploitation");

/// An independent folder with a year and the leases L1 ("Photocopieur") and
/// L2 ("Véhicule"), opened by a module belonging to a window.
class Leases : public RecordsTest
{
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        if (HasFatalFailure())
            return;
        // The folder needs a year, as AFolderWithoutYearsCannotOpenTheModule shows.
        run("INSERT INTO IM_Exercices (Id_Exercice, Début, Fin, Clos) VALUES (1, ?, ?, 0)",
            {QVariant::fromValue(DateTime::encodeDate(2025, 1, 1)),
             QVariant::fromValue(DateTime::encodeDate(2025, 12, 31))});
        insertLease(901, "L1", "Photocopieur");
        insertLease(902, "L2", "Véhicule");
    }
    void TearDown() override
    {
        m_module.reset(); // its statements belong to the globals' connection
        RecordsTest::TearDown();
    }

    void run(const char *sql, const QVariantList &values = {}) { Query::run(other(), U(sql), values); }
    void insertLease(int id, const char *code, const char *name)
    {
        // Every lease gets the same nature, start date, amount 1000 and the stamp 2025-03-01
        // 10:00, so a save by savedByOther always changes the stamp.
        run("INSERT INTO IM_CreditsBails (Id_CreditBail, Code, Intitulé, Id_Nature, DébutContrat, ValeurHT, DateModif) "
            "VALUES (?, ?, ?, 1201, ?, 1000, ?)",
            {id, U(code), U(name), QVariant::fromValue(DateTime::encodeDate(2025, 3, 1)),
             QVariant::fromValue(DateTime::encodeDateTime(2025, 3, 1, 10, 0, 0, 0))});
    }
    /// Another user saves the lease: a new name and a new stamp.
    void savedByOther(int id, const QString &name)
    {
        Query::run(other(), U("UPDATE IM_CreditsBails SET Intitulé = ?, DateModif = ? WHERE Id_CreditBail = ?"),
                   {name, QVariant::fromValue(DateTime::encodeDateTime(2025, 6, 1, 9, 30, 0, 0)), id});
    }

    // The module is created on first use, so a test can change the folder first, for example by
    // deleting its years. The hook keeps the name of the last field a rule refused.
    TCreditsBails_DM &module()
    {
        if (!m_module) {
            m_module = std::make_unique<TCreditsBails_DM>(globals(), &m_window);
            m_module->onFieldRefused = [this](const QString &field) { refused = field; };
        }
        return *m_module;
    }
    DataSet &ds() { return module().cldsMain(); }
    Field &field(const char *name) { return ds().fieldByName(U(name)); }
    QVariant stored(const char *column, int id = 901)
    {
        return Query::scalar(
            other(), QStringLiteral("SELECT %1 FROM IM_CreditsBails WHERE Id_CreditBail = ?").arg(U(column)), {id});
    }
    // Counts the rows with this id as the other connection sees them; 0 means the lease is gone.
    int leases(int id) { return countRows(U("SELECT COUNT(*) FROM IM_CreditsBails WHERE Id_CreditBail = ?"), {id}); }
    // Finds a grouping by type and label; the result is invalid when there is none.
    QVariant groupingId(int idType, const QString &label)
    {
        return Query::scalar(other(),
                             U("SELECT Id_Regroupement FROM IM_Regroupements WHERE Id_Type = ? AND Libellé = ?"),
                             {idType, label});
    }
    /// A lease ready to post but for what the case changes.
    void editLease()
    {
        // Fills in the fields a post requires; the end date is cleared, so the start-after-end
        // rule only applies when a case sets an end.
        ds().edit();
        field("ValeurHT").setAsCurrency(Currency::fromUnits(1000));
        field("DébutContrat").setAsDateTime(DateTime::encodeDate(2025, 3, 1));
        field("FinContrat").clear();
    }

    // Name of the last refused field, set by onFieldRefused and cleared by tests before each case.
    QString refused;
    // Parent window passed to the module.
    QWidget m_window;

private:
    std::unique_ptr<TCreditsBails_DM> m_module;
};

TEST_F(Leases, TheBrowseListLoadsTheFirstLeaseAndSkipsALeaseDeletedElsewhere)
{
    // Opening the module loads the first lease by code.
    EXPECT_EQ(field("Code").asString(), U("L1"));
    EXPECT_EQ(module().cldsCreditBailBrowse().recordCount(), 2);
    run("DELETE FROM IM_CreditsBails WHERE Id_CreditBail = 901");
    module().RefreshAll();
    // Refreshed, the list no longer has it; a list read before skips it too.
    EXPECT_EQ(field("Code").asString(), U("L2"));

    insertLease(903, "L3", "Serveur");
    module().RefreshAll();
    // Puts the browse list on L2 and then deletes L3 under it; moving next drops the vanished row,
    // so the count falls from 2 to 1 and the card stays on L2.
    ASSERT_TRUE(module().cldsCreditBailBrowse().locate(U("Code"), U("L2")));
    run("DELETE FROM IM_CreditsBails WHERE Id_CreditBail = 903");
    module().cldsCreditBailBrowse().next();
    EXPECT_EQ(module().cldsCreditBailBrowse().recordCount(), 1) << "the lease gone left the list";
    EXPECT_EQ(field("Code").asString(), U("L2"));
}

TEST_F(Leases, AFolderWithoutYearsCannotOpenTheModule)
{
    run("DELETE FROM IM_Exercices");
    // Creating the module needs a year and throws EVazor_DM when the folder has none.
    EXPECT_TRUE(throwsWithMessage<EVazor_DM>([&] { module(); }, U("Aucun exercice n'est défini")));
}

TEST_F(Leases, TheSecondOfTwoSavesOfTheSameLeaseFailsAndShowsTheOther)
{
    ds().edit();
    field("Intitulé").setAsString(U("Photocopieur couleur"));
    // post() only changes the data set; ApplyPost is what writes, so the other user's save lands
    // in between.
    ds().post();
    savedByOther(901, U("Photocopieur loué"));

    // ApplyPost sees a stamp that differs from the one read. It leaves no transaction open, shows
    // one box, records one Dbx error, and reads the lease again without the local edit.
    EXPECT_FALSE(module().ApplyPost());
    EXPECT_FALSE(globals().InTrans());
    ASSERT_EQ(boxes.texts(), QStringList{U("Impossible de modifier Photocopieur (L1).")});
    ASSERT_EQ(module().DbxErrors().Count(), 1);
    EXPECT_TRUE(module().DbxErrors().getError(0)->LongDescript().contains(
        U("Le bien vient d'être modifié par un autre utilisateur")));
    EXPECT_EQ(field("Intitulé").asString(), U("Photocopieur loué")) << "the lease read again";
    EXPECT_FALSE(module().DataModified());
    EXPECT_EQ(stored("Intitulé").toString(), U("Photocopieur loué")) << "nothing of it written";
}

// The other user's save holds the lease when this one starts: this one waits
// for it, then sees its stamp and refuses to write over it.
TEST_F(Leases, ASaveWaitsForAnotherUsersSaveOfTheLeaseThenRefusesIt)
{
    ds().edit();
    field("Intitulé").setAsString(U("Photocopieur couleur"));
    ds().post();
    // Set by the other thread once its update is inside an open transaction; the 400 ms sleep
    // keeps the row locked while ApplyPost starts.
    std::atomic<bool> holding{false};
    OtherUser user(database(), [&](Connection &connection) {
        connection.beginTrans();
        Query::run(connection, U("UPDATE IM_CreditsBails SET Intitulé = ?, DateModif = ? WHERE Id_CreditBail = 901"),
                   {U("Photocopieur loué"), QVariant::fromValue(DateTime::encodeDateTime(2025, 6, 1, 9, 30, 0, 0))});
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        connection.endTrans();
    });
    // Waits up to 2000 × 5 ms, about 10 s, for the other thread to take the lock.
    for (int i = 0; i < 2000 && !holding; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(holding);

    // The update waits on the lock until the other transaction commits, then finds the new stamp
    // and refuses.
    EXPECT_FALSE(module().ApplyPost());
    // join returns the other thread's failure text, which must be empty.
    const QString failure = user.join();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(stored("Intitulé").toString(), U("Photocopieur loué")) << "the other user's save stands";
    EXPECT_EQ(field("Intitulé").asString(), U("Photocopieur loué"));
}

TEST_F(Leases, ADeletionStopsOnALeaseAnotherUserDeletedOrChanged)
{
    // A deleted lease moves the card to L2; a changed lease keeps it on L1 with the other user's
    // data read again.
    const struct
    {
        const char *name;
        bool deleted;
        const char *message;
        const char *shownAfter;
    } cases[] = {
        {"deleted", true, "Le bien vient d'être supprimé - La fiche courante va être repositionnée", "L2"},
        {"changed", false, "Le bien vient d'être modifié - La fiche va être réactualisée avec les nouvelles données",
         "L1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh list positioned on L1.
        module().RefreshAll();
        ASSERT_TRUE(module().SelectCode(U("L1")));
        if (c.deleted)
            run("DELETE FROM IM_CreditsBails WHERE Id_CreditBail = 901");
        else
            savedByOther(901, U("Photocopieur loué"));
        module().ApplyDelete();
        ASSERT_FALSE(boxes.shown().isEmpty());
        EXPECT_EQ(boxes.texts().constLast(), U(c.message));
        EXPECT_EQ(field("Code").asString(), U(c.shownAfter));
        EXPECT_EQ(leases(902), 1) << "nothing else deleted";
        if (!c.deleted) {
            EXPECT_EQ(field("Intitulé").asString(), U("Photocopieur loué"));
            EXPECT_EQ(leases(901), 1) << "the deletion stopped";
        } else {
            // Puts L1 back so the next case has a lease to change.
            insertLease(901, "L1", "Photocopieur");
        }
    }
}

TEST_F(Leases, ALeaseSavedOrStampedAHairApartIsDeletedWithoutAMessage)
{
    ds().edit();
    field("Intitulé").setAsString(U("Photocopieur couleur"));
    // The stamp read back after this save is the module's own, so the deletion right after finds
    // no difference.
    ASSERT_TRUE(module().ApplyPost());
    ASSERT_EQ(field("Code").asString(), U("L1"));
    module().ApplyDelete();
    EXPECT_EQ(leases(901), 0);
    EXPECT_EQ(field("Code").asString(), U("L2"));

    // A stamp stored 1 ms from the one read is the same save.
    const DateTime read = field("DateModif").asDateTime();
    run("UPDATE IM_CreditsBails SET DateModif = ? WHERE Id_CreditBail = 902",
        {QVariant::fromValue(DateTime::fromSerial(read.serial() + 1.0 / 86400000))});
    module().ApplyDelete();
    EXPECT_EQ(leases(902), 0);
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join(u'\n').toStdString();
}

TEST(DateModifTolerance, StampsApartByLessThanTwoPointOneMillisecondsAreTheSameSave)
{
    // Offsets of 0, 1 and 2 ms count as the same save, while 2.2 ms later or 3 ms earlier differ.
    // A null against a stamp differs, and two nulls do not.
    const DateTime at = DateTime::encodeDateTime(2025, 6, 1, 9, 30, 0, 0);
    const auto later = [&](double ms) {
        return QVariant::fromValue(DateTime::fromSerial(at.serial() + ms / 86400000));
    };
    const struct
    {
        QVariant read;
        bool differs;
    } cases[] = {{later(0), false},  {later(1), false}, {later(2), false},
                 {later(2.2), true}, {later(-3), true}, {QVariant(), true}};
    for (const auto &c : cases)
        EXPECT_EQ(dateModifDiffers(QVariant::fromValue(at), c.read), c.differs) << c.read.toString().toStdString();
    EXPECT_FALSE(dateModifDiffers(QVariant(), QVariant()));
}

TEST_F(Leases, APostNeedsAnAmountAStartAndAStartNotAfterTheEnd)
{
    const struct
    {
        const char *name;
        bool ttc;
        const char *amount;
        std::optional<DateTime> start;
        std::optional<DateTime> end;
        // A null message means the post is accepted; field is the name onFieldRefused must report.
        const char *message; // null: accepted
        const char *field;
    } cases[] = {
        {"no amount, HT",
         false,
         "0",
         DateTime::encodeDate(2025, 3, 1),
         {},
         "Veuillez renseigner le montant HT",
         "ValeurHT"},
        {"no amount, TTC",
         true,
         "0",
         DateTime::encodeDate(2025, 3, 1),
         {},
         "Veuillez renseigner le montant TTC",
         "ValeurHT"},
        {"no start", false, "500", {}, {}, "Veuillez renseigner la date de début de contrat", "DébutContrat"},
        {"start after end", false, "500", DateTime::encodeDate(2025, 3, 1), DateTime::encodeDate(2025, 2, 28),
         "La date de début de contrat ne peut être postérieure à la date de fin de contrat - Veuillez composer une "
         "autre date!",
         "FinContrat"},
        {"no end", false, "500", DateTime::encodeDate(2025, 3, 1), {}, nullptr, nullptr},
        {"start on the end", false, "500", DateTime::encodeDate(2025, 3, 1), DateTime::encodeDate(2025, 3, 1), nullptr,
         nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Amount "0" counts as missing. With TTC entry, the message names the TTC amount, but the
        // refused field is still ValeurHT.
        globals().SetEditTTC(c.ttc);
        refused.clear();
        editLease();
        field("ValeurHT").setAsCurrency(Currency::parse(U(c.amount)));
        c.start ? field("DébutContrat").setAsDateTime(*c.start) : field("DébutContrat").clear();
        // An end on the same day as the start is accepted.
        if (c.end)
            field("FinContrat").setAsDateTime(*c.end);
        if (c.message) {
            // The failed post throws ECreditsBails_DM, reports the field and keeps the edit;
            // cancel clears it for the next case.
            EXPECT_TRUE(throwsWithMessage<ECreditsBails_DM>([&] { ds().post(); }, U(c.message)));
            EXPECT_EQ(refused, U(c.field));
            EXPECT_EQ(ds().state(), DataSetState::Edit) << "the edit stays";
            ds().cancel();
        } else {
            ASSERT_TRUE(module().ApplyPost()) << boxes.texts().join(u'\n').toStdString();
            EXPECT_TRUE(refused.isEmpty());
        }
    }
}

TEST_F(Leases, TheBusinessTaxSwitchDrivesTheBase)
{
    // BaseTaxeProf stays read-only until SoumisTaxeProf is 1. From then on it copies ValeurHT and
    // follows its changes, and going back to 0 empties it and locks it again.
    ds().edit();
    field("ValeurHT").setAsCurrency(Currency::fromUnits(1200));
    EXPECT_TRUE(field("BaseTaxeProf").isReadOnly());
    field("SoumisTaxeProf").setAsInteger(1);
    EXPECT_EQ(field("BaseTaxeProf").asCurrency(), Currency::fromUnits(1200));
    EXPECT_FALSE(field("BaseTaxeProf").isReadOnly());
    field("ValeurHT").setAsCurrency(Currency::fromUnits(1500));
    EXPECT_EQ(field("BaseTaxeProf").asCurrency(), Currency::fromUnits(1500)) << "the base follows the amount";
    field("SoumisTaxeProf").setAsInteger(0);
    EXPECT_TRUE(field("BaseTaxeProf").isNull());
    EXPECT_TRUE(field("BaseTaxeProf").isReadOnly());
}

TEST_F(Leases, TheVatIsTheDefaultRateBroughtToTheFolderDecimals)
{
    // 10 % of 123.45 is 12.345, which rounds to 12.35 at the folder's two decimals.
    globals().SetDefaultTauxTVA(Currency::fromUnits(10));
    globals().SetnbDecDossier(2);
    ds().edit();
    field("ValeurHT").setAsCurrency(Currency::parse(U("123.45")));
    EXPECT_EQ(module().DefaultTVA(), Currency::parse(U("12.35")));
}

TEST_F(Leases, ATypedGroupingIsStoredAndReusedAndAFailedSaveLeavesNone)
{
    // Records what the module broadcasts to lookup windows; the broadcasts are expected only after
    // commit.
    LookupListener windows(globals());
    broadcastAfterCommit(globals());
    ds().edit();
    field("LibRegr_1").setAsString(Apostrophe);
    ASSERT_TRUE(module().ApplyPost()) << boxes.texts().join(u'\n').toStdString();
    const QVariant created = groupingId(1, Apostrophe);
    ASSERT_TRUE(created.isValid());
    EXPECT_EQ(stored("Id_Regroupement_1").toInt(), created.toInt());
    EXPECT_EQ(field("LibRegr_1").asString(), Apostrophe);
    using Heard = QList<std::pair<int, bool>>;
    EXPECT_EQ(windows.heard, (Heard{{16, false}, {TCreditsBails_DM::LookupCode, false}}));

    // The lowercase "l2" still selects L2.
    ASSERT_TRUE(module().SelectCode(U("l2")));
    ds().edit();
    field("LibRegr_1").setAsString(Apostrophe);
    ASSERT_TRUE(module().ApplyPost());
    EXPECT_EQ(stored("Id_Regroupement_1", 902).toInt(), created.toInt()) << "reused";

    // A new lease whose code another user takes meanwhile.
    windows.heard.clear();
    // Another user takes code L9 before the post, so the post fails. The grouping created in the
    // same transaction is rolled back and nothing is broadcast.
    module().SetDefaultCode(U("L9"));
    module().NewCreditBail();
    field("Intitulé").setAsString(U("Chariot"));
    field("ValeurHT").setAsCurrency(Currency::fromUnits(300));
    field("DébutContrat").setAsDateTime(DateTime::encodeDate(2025, 4, 1));
    field("LibRegr_2").setAsString(Apostrophe);
    insertLease(950, "L9", "Autre");
    EXPECT_FALSE(module().ApplyPost());
    EXPECT_FALSE(groupingId(2, Apostrophe).isValid()) << "the grouping went with the rollback";
    EXPECT_TRUE(windows.heard.isEmpty());
}

TEST_F(Leases, TheHelpListRunsWithTheShownGroupingsUnderTheirCaptions)
{
    FolderPreferences edited = globals().Preferences();
    // An empty second label hides grouping 2. The first label's quote and apostrophe check that
    // captions survive as column names in the SQL.
    edited.RgLabels = {U("Site \"Nord\" d'Arles"), QString(), U("Lieu")};
    edited.RgMenus = edited.RgLabels;
    edited.RgForms = edited.RgLabels;
    globals().SavePreferences(edited);
    ASSERT_TRUE(globals().IsRgVisible(1) && !globals().IsRgVisible(2) && globals().IsRgVisible(3));
    insertGrouping(other(), 7, 1, U("Usine"));
    run("UPDATE IM_CreditsBails SET Id_Regroupement_1 = 7 WHERE Id_CreditBail = 901");

    // Runs the help list SQL on the globals' connection. The hidden grouping has no column, so
    // column 3 is the first grouping, which is linked to L1 above.
    QueryRowSource source(globals().SQLConnection(), module().HelpListSql());
    DataSet list;
    list.setRowSource(&source);
    list.open();
    QStringList columns;
    for (int i = 0; i < list.fieldCount(); ++i)
        columns << list.field(i).fieldName();
    EXPECT_EQ(columns,
              (QStringList{U("Code"), U("Intitulé"), U("Type"), U("Site \"Nord\" d'Arles"), U("Lieu"), U("ValeurHT")}));
    ASSERT_TRUE(list.locate(U("Code"), U("L1")));
    EXPECT_EQ(list.field(3).asString(), U("Usine"));
}

} // namespace
} // namespace rz::test
