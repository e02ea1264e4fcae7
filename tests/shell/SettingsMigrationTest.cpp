// The migration of the user's settings written by an older program, on a
// settings file of the test's own.
#include "ShellTestSupport.h"

#include "platform/core/MessageBox.h"
#include "platform/settings/SettingsStore.h"
#include "tests/support/ThrowsWithMessage.h"

#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace rz::test {
namespace {

// Each test owns a temporary directory of settings files. resetStore swaps in a fresh one, and
// migrate runs on whatever store is current, so a loop must reset before it writes its case's
// settings.
class SettingsMigrationTest : public ShellDatabaseTest
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first: it registers the folder procedures and opens the database
        // that migrate's TAdmin_DM is given.
        ShellDatabaseTest::SetUp();
        // Stops the test when the temporary directory could not be made, before any settings path
        // is built inside it.
        ASSERT_TRUE(m_dir.isValid());
        // Every test body starts with a store, so the no-settings test can migrate without writing
        // anything first.
        resetStore();
    }

    /// A new, empty settings file.
    void resetStore()
    {
        // The pre-increment numbers the files Riza1.ini, Riza2.ini and so on, so a reset never
        // reopens a file that an earlier case wrote. Reassigning the unique_ptr destroys the
        // previous store.
        m_store = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("Riza%1.ini").arg(++m_files)));
    }

    SettingsStore &store() { return *m_store; }

    void migrate(const QString &root, const QString &programVersion = QStringLiteral("6.2.0.0"))
    {
        TAdmin_DM admin(db(), deliveredScripts());
        admin.SetSettingsStore(m_store.get());
        admin.UpdateLocalRegisterVersion(programVersion, root);
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_store;
    int m_files = 0;
};

/// Settings as an older program left them under \a root.
void writeOldSettings(SettingsStore &store, const QString &root, const QString &localVersion)
{
    // Every key is joined under root; the empty-root tests later read the same keys by their bare
    // paths, such as "Options/PeerRowListColor".
    const auto at = [&](const QString &path) { return SettingsStore::join(root, path); };
    // An empty version leaves LocalVersion unwritten, which the cases table below says reads as
    // 1.0.0.
    if (!localVersion.isEmpty())
        store.writeString(at(QStringLiteral("LocalVersion")), localVersion);
    // The old names PeerRowListColor, the CreditsBaux_Frm group with its nested Grille key, and
    // HelpListCreditsBaux are the ones the checks expect renamed; ConfirmDeleteRecord keeps its
    // name.
    store.writeInteger(at(QStringLiteral("Options/PeerRowListColor")), 0x00F0F0F0);
    store.writeBool(at(QStringLiteral("Options/ConfirmDeleteRecord")), true);
    store.writeInteger(at(QStringLiteral("CreditsBaux_Frm/Left")), 40);
    store.writeInteger(at(QStringLiteral("CreditsBaux_Frm/Grille/Largeur")), 300);
    store.writeString(at(QStringLiteral("HelpListCreditsBaux/Tri")), QStringLiteral("Code"));
}

TEST_F(SettingsMigrationTest, OlderSettingsAreMigratedAfterTheQuestion)
{
    // The cases are the top-level store with its version written, the same store with the version
    // absent, and a nested root whose 4.0.9 is old enough to migrate.
    const struct
    {
        const char *root;
        const char *localVersion; // empty: the value is absent and reads as 1.0.0
    } cases[] = {{"", "1.0.0"}, {"", ""}, {"Software/ZEPH/Riza", "4.0.9"}};
    for (const auto &c : cases) {
        resetStore();
        const QString root = QString::fromUtf8(c.root);
        const auto at = [&](const QString &path) { return SettingsStore::join(root, path); };
        writeOldSettings(store(), root, QString::fromUtf8(c.localVersion));

        // One scripted Yes answers the single confirmation question the migration asks.
        ScriptedMessageBoxes boxes({MessageButton::Yes});
        migrate(root);
        // The streamed root and version name the failing case. This ASSERT ends the whole test,
        // not only the current case.
        ASSERT_EQ(boxes.texts(),
                  QStringList{QStringLiteral("Les données de configuration en base de registre sont antérieures "
                                             "celles de l'application version '6.2.0.0'. Une mise à jour est "
                                             "nécessaire. Confirmez-vous la mise à jour?")})
            << c.root << " " << c.localVersion;
        // After the Yes answer, the color is readable under its new name with the old value.
        EXPECT_EQ(store().readInteger(at(QStringLiteral("Options/EvenRowListColor")), 0), 0x00F0F0F0);
        EXPECT_FALSE(store().exists(at(QStringLiteral("Options/PeerRowListColor"))));
        EXPECT_TRUE(store().readBool(at(QStringLiteral("Options/ConfirmDeleteRecord")), false));
        EXPECT_EQ(store().readInteger(at(QStringLiteral("CreditsBails_Frm/Left")), 0), 40);
        EXPECT_EQ(store().readInteger(at(QStringLiteral("CreditsBails_Frm/Grille/Largeur")), 0), 300);
        // The whole old group is gone, nested keys included, not only the keys it moved.
        EXPECT_FALSE(store().exists(at(QStringLiteral("CreditsBaux_Frm"))));
        EXPECT_EQ(store().readString(at(QStringLiteral("HelpListCreditsBails/Tri"))), QStringLiteral("Code"));
        EXPECT_FALSE(store().exists(at(QStringLiteral("HelpListCreditsBaux"))));
        EXPECT_EQ(store().readString(at(QStringLiteral("LocalVersion"))), QStringLiteral("6.2.0.0"));
        // Accepting leaves the connection open, unlike the refusal test below.
        EXPECT_TRUE(db().isConnected());
    }
}

TEST_F(SettingsMigrationTest, CurrentSettingsOnlyGetTheProgramVersion)
{
    // Both 4.1.0 and the program's own version count as current: no question is asked, renames are
    // skipped, and only LocalVersion is rewritten to 6.2.0.0.
    for (const char *version : {"4.1.0", "6.2.0.0"}) {
        resetStore();
        writeOldSettings(store(), QString(), QString::fromUtf8(version));
        // No scripted answers are given, so any box the migration shows is recorded and fails the
        // emptiness check.
        ScriptedMessageBoxes boxes;
        migrate(QString());
        EXPECT_TRUE(boxes.shown().isEmpty()) << version;
        // Names that only look old are left as they are.
        EXPECT_TRUE(store().exists(QStringLiteral("Options/PeerRowListColor")));
        EXPECT_TRUE(store().exists(QStringLiteral("CreditsBaux_Frm/Left")));
        EXPECT_EQ(store().readString(QStringLiteral("LocalVersion")), QStringLiteral("6.2.0.0"));
    }
}

// A store without an Options group is stamped with the program version and never questioned,
// whether it is empty or holds other keys.
TEST_F(SettingsMigrationTest, SettingsWithoutOptionsAreNeverQuestioned)
{
    ScriptedMessageBoxes boxes;
    // Nothing written yet: the settings are this version's from the start.
    migrate(QStringLiteral("Software/ZEPH/Riza"));
    EXPECT_EQ(store().readString(QStringLiteral("Software/ZEPH/Riza/LocalVersion")), QStringLiteral("6.2.0.0"));
    // A fresh store, so the second half does not start from the LocalVersion just stamped.
    resetStore();

    // Other settings, but no options: the version is recorded, nothing else.
    store().writeInteger(QStringLiteral("Software/ZEPH/Riza/Main_Frm/Left"), 10);
    migrate(QStringLiteral("Software/ZEPH/Riza"));
    EXPECT_EQ(store().readString(QStringLiteral("Software/ZEPH/Riza/LocalVersion")), QStringLiteral("6.2.0.0"));
    // The same boxes object watched both migrations, so neither one showed a box.
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// A new install writes its options once it has run; the next connection
// does not take them for an older program's, whether the settings were
// stamped as the program started or at its first connection.
TEST_F(SettingsMigrationTest, ANewInstallIsNeverAskedToMigrateWhatItWrote)
{
    // The store is stamped either by StampNewSettings or by a first migrate on an empty store;
    // both stampings must keep later runs silent.
    for (const bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "stamped at start" : "stamped at the first connection");
        resetStore();
        ScriptedMessageBoxes boxes;
        TAdmin_DM admin(db(), deliveredScripts());
        admin.SetSettingsStore(&store());
        // On an empty store StampNewSettings is expected to return true.
        if (atStart)
            EXPECT_TRUE(admin.StampNewSettings(QStringLiteral("6.2.0.0"), QString()));
        else
            migrate(QString());
        // Stands in for the new install writing its own options once it has run.
        store().writeInteger(QStringLiteral("Options/EvenRowListColor"), 0x00F0F0F0);
        // Once options exist, stamping is expected to return false.
        EXPECT_FALSE(admin.StampNewSettings(QStringLiteral("6.2.0.0"), QString())) << "the options are there now";
        // Two further connections must pass silently, because the stamped version keeps the new
        // options from reading as an older program's.
        migrate(QString());
        migrate(QString());
        EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(store().readString(QStringLiteral("LocalVersion")), QStringLiteral("6.2.0.0"));
        EXPECT_TRUE(db().isConnected());
    }
}

// A No answer makes migrate throw EAdmin_DM with the refusal text; the test then checks that the
// database is disconnected and the old store untouched.
TEST_F(SettingsMigrationTest, RefusalClosesTheFolderAndChangesNothing)
{
    writeOldSettings(store(), QString(), QStringLiteral("1.0.0"));
    ScriptedMessageBoxes boxes({MessageButton::No});
    ASSERT_TRUE(throwsWithMessage<EAdmin_DM>(
        [&] { migrate(QString()); }, QStringLiteral("Les données de configuration en base de registre n'ont "
                                                    "pas été mises à jour. Le dossier ne peut être pas ouvert!")))
        << "refused migration accepted";
    EXPECT_FALSE(db().isConnected());
    // The old version and the old names stay, so a later run asks the question again.
    EXPECT_EQ(store().readString(QStringLiteral("LocalVersion")), QStringLiteral("1.0.0"));
    EXPECT_TRUE(store().exists(QStringLiteral("Options/PeerRowListColor")));
    EXPECT_TRUE(store().exists(QStringLiteral("CreditsBaux_Frm/Left")));
}

// When a new name already holds a value, that value wins and the old key is kept beside it, yet
// the version is still stamped.
TEST_F(SettingsMigrationTest, NameAlreadyTakenKeepsBothValues)
{
    writeOldSettings(store(), QString(), QStringLiteral("1.0.0"));
    store().writeInteger(QStringLiteral("Options/EvenRowListColor"), 0x00FFFFFF);
    store().writeInteger(QStringLiteral("CreditsBails_Frm/Left"), 99);
    ScriptedMessageBoxes boxes({MessageButton::Yes});
    migrate(QString());
    EXPECT_EQ(store().readInteger(QStringLiteral("Options/EvenRowListColor"), 0), 0x00FFFFFF);
    EXPECT_EQ(store().readInteger(QStringLiteral("Options/PeerRowListColor"), 0), 0x00F0F0F0);
    EXPECT_EQ(store().readInteger(QStringLiteral("CreditsBails_Frm/Left"), 0), 99);
    EXPECT_EQ(store().readInteger(QStringLiteral("CreditsBaux_Frm/Left"), 0), 40);
    EXPECT_EQ(store().readString(QStringLiteral("LocalVersion")), QStringLiteral("6.2.0.0"));
}

} // namespace
} // namespace rz::test
