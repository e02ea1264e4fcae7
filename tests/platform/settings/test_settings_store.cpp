#include "platform/settings/SettingsStore.h"
#include "tests/support/QtPrinters.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SettingsStoreTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString file() const { return dir.filePath(QStringLiteral("Riza.ini")); }
};

// Points the user's settings of both formats at \a folder while it lives,
// then back where they were, so that no later test of the program writes
// into a removed temporary directory (or into the user's own settings).
class UserSettingsFolder
{
public:
    explicit UserSettingsFolder(const QString &folder)
    {
        for (const QSettings::Format format : Formats) {
            m_previous << current(format);
            QSettings::setPath(format, QSettings::UserScope, folder);
        }
    }
    ~UserSettingsFolder()
    {
        for (qsizetype i = 0; i < m_previous.size(); ++i)
            QSettings::setPath(Formats[i], QSettings::UserScope, m_previous.at(i));
    }
    UserSettingsFolder(const UserSettingsFolder &) = delete;
    UserSettingsFolder &operator=(const UserSettingsFolder &) = delete;

    /// The folder of a format's user settings: Qt has no getter, but a
    /// settings object names its file there ("folder/organisation/application.ext").
    static QString current(QSettings::Format format)
    {
        const QSettings probe(format, QSettings::UserScope, QStringLiteral("Organisation"),
                              QStringLiteral("Programme"));
        return QFileInfo(QFileInfo(probe.fileName()).path()).path();
    }

private:
    static constexpr QSettings::Format Formats[] = {QSettings::NativeFormat, QSettings::IniFormat};
    QStringList m_previous;
};

} // namespace

TEST(SettingsStoreKeys, SystemPathsBecomeQtPaths)
{
    const struct
    {
        const char *system;
        const char *qt;
    } cases[] = {
        {"Options\\ConfirmDeleteRecord", "Options/ConfirmDeleteRecord"},
        {"\\Plafonds_Frm\\Props\\", "Plafonds_Frm/Props"},
        {"A/B\\\\C", "A/B/C"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rz::SettingsStore::keyPath(QString::fromUtf8(c.system)), QString::fromUtf8(c.qt)) << c.system;
    EXPECT_EQ(rz::SettingsStore::join(QStringLiteral("Plafonds_Frm\\"), QStringLiteral("Left")),
              QStringLiteral("Plafonds_Frm/Left"));
}

TEST_F(SettingsStoreTest, BooleansAreWrittenAsTrueFalseText)
{
    {
        rz::SettingsStore store(file());
        store.writeBool(QStringLiteral("Options\\ConfirmDeleteRecord"), true);
        store.writeBool(QStringLiteral("Options\\ConfirmInsertRecord"), false);
        store.sync();
    }
    QSettings raw(file(), QSettings::IniFormat);
    EXPECT_EQ(raw.value(QStringLiteral("Options/ConfirmDeleteRecord")).toString(), QStringLiteral("TRUE"));
    EXPECT_EQ(raw.value(QStringLiteral("Options/ConfirmInsertRecord")).toString(), QStringLiteral("FALSE"));

    // Values written by other tools: any case, digits; anything else is the default.
    raw.setValue(QStringLiteral("B/lower"), QStringLiteral("true"));
    raw.setValue(QStringLiteral("B/one"), 1);
    raw.setValue(QStringLiteral("B/zero"), QStringLiteral("0"));
    raw.setValue(QStringLiteral("B/junk"), QStringLiteral("peut-être"));
    raw.sync();
    const rz::SettingsStore store(file());
    EXPECT_TRUE(store.readBool(QStringLiteral("Options\\ConfirmDeleteRecord"), false));
    EXPECT_FALSE(store.readBool(QStringLiteral("Options\\ConfirmInsertRecord"), true));
    EXPECT_TRUE(store.readBool(QStringLiteral("B\\lower"), false));
    EXPECT_TRUE(store.readBool(QStringLiteral("B\\one"), false));
    EXPECT_FALSE(store.readBool(QStringLiteral("B\\zero"), true));
    EXPECT_TRUE(store.readBool(QStringLiteral("B\\junk"), true));
    EXPECT_FALSE(store.readBool(QStringLiteral("B\\missing"), false));
}

TEST_F(SettingsStoreTest, IntegersKeepSystemColours)
{
    rz::SettingsStore store(file());
    const int clInfoBk = int(0x80000018u);
    store.writeInteger(QStringLiteral("Options\\RequiredFieldsColor"), clInfoBk);
    store.writeInteger(QStringLiteral("Options\\AscSortColor"), 255);
    EXPECT_EQ(store.readInteger(QStringLiteral("Options\\RequiredFieldsColor"), 0), clInfoBk);
    EXPECT_EQ(store.readInteger(QStringLiteral("Options\\AscSortColor"), 0), 255);
    // The same colour written unsigned by another tool reads back the same.
    store.writeString(QStringLiteral("Options\\Unsigned"), QStringLiteral("2147483672"));
    EXPECT_EQ(store.readInteger(QStringLiteral("Options\\Unsigned"), 0), clInfoBk);
    store.writeString(QStringLiteral("Options\\Text"), QStringLiteral("rouge"));
    EXPECT_EQ(store.readInteger(QStringLiteral("Options\\Text"), 7), 7);
    EXPECT_EQ(store.readInteger(QStringLiteral("Options\\Missing"), 113), 113);
}

TEST_F(SettingsStoreTest, StringListsRoundTripWithoutStaleItems)
{
    rz::SettingsStore store(file());
    const QString path = QStringLiteral("Lists\\Vazor_FrmSort");
    store.writeStringList(path, {QStringLiteral("Code,1"), QStringLiteral("Libellé,0"), QStringLiteral("Date,1")});
    EXPECT_EQ(store.readStringList(path),
              QStringList({QStringLiteral("Code,1"), QStringLiteral("Libellé,0"), QStringLiteral("Date,1")}));
    store.writeStringList(path, {QStringLiteral("Code,0")});
    EXPECT_EQ(store.readStringList(path), QStringList{QStringLiteral("Code,0")});
    EXPECT_FALSE(store.exists(path + QStringLiteral("\\Item1")));
    EXPECT_TRUE(store.readStringList(QStringLiteral("Lists\\None")).isEmpty());
}

TEST_F(SettingsStoreTest, ExistsRemoveRenameAndMove)
{
    rz::SettingsStore store(file());
    store.writeInteger(QStringLiteral("Old\\Win\\Left"), 10);
    store.writeInteger(QStringLiteral("Old\\Win\\Props\\Split"), 120);
    store.writeString(QStringLiteral("Old\\Name"), QStringLiteral("x"));

    EXPECT_TRUE(store.exists(QStringLiteral("Old")));
    EXPECT_TRUE(store.exists(QStringLiteral("Old\\Win\\Left")));
    EXPECT_FALSE(store.exists(QStringLiteral("Old\\Win\\Top")));

    EXPECT_TRUE(store.renameValue(QStringLiteral("Old"), QStringLiteral("Name"), QStringLiteral("Label")));
    EXPECT_EQ(store.readString(QStringLiteral("Old\\Label")), QStringLiteral("x"));
    EXPECT_FALSE(store.exists(QStringLiteral("Old\\Name")));
    EXPECT_FALSE(store.renameValue(QStringLiteral("Old"), QStringLiteral("Name"), QStringLiteral("Other")));
    store.writeString(QStringLiteral("Old\\Taken"), QStringLiteral("y"));
    EXPECT_FALSE(store.renameValue(QStringLiteral("Old"), QStringLiteral("Label"), QStringLiteral("Taken")));
    EXPECT_EQ(store.readString(QStringLiteral("Old\\Taken")), QStringLiteral("y")); // untouched

    EXPECT_TRUE(store.moveKey(QStringLiteral("Old\\Win"), QStringLiteral("New\\Win")));
    EXPECT_EQ(store.readInteger(QStringLiteral("New\\Win\\Left"), 0), 10);
    EXPECT_EQ(store.readInteger(QStringLiteral("New\\Win\\Props\\Split"), 0), 120);
    EXPECT_FALSE(store.exists(QStringLiteral("Old\\Win")));
    EXPECT_FALSE(store.moveKey(QStringLiteral("Old\\Win"), QStringLiteral("Elsewhere")));  // gone
    EXPECT_FALSE(store.moveKey(QStringLiteral("Old"), QStringLiteral("New")));             // target exists
    EXPECT_FALSE(store.moveKey(QStringLiteral("New"), QStringLiteral("New\\Inner")));      // into itself
    EXPECT_TRUE(store.exists(QStringLiteral("Old\\Label")));

    store.remove(QStringLiteral("New"));
    EXPECT_FALSE(store.exists(QStringLiteral("New\\Win\\Left")));
    EXPECT_TRUE(store.exists(QStringLiteral("Old")));
}

TEST_F(SettingsStoreTest, TypedSettingsGiveTheirDefaults)
{
    static const rz::Setting<bool> confirm{QStringLiteral("Options\\ConfirmDeleteRecord"), true};
    static const rz::Setting<int> shortcut{QStringLiteral("Options\\HelpDataEntryShortCut"), 113};
    static const rz::Setting<QString> image{QStringLiteral("Options\\DeskBackGroundImage")};
    rz::SettingsStore store(file());
    EXPECT_TRUE(confirm.read(store));
    EXPECT_EQ(shortcut.read(store), 113);
    EXPECT_TRUE(image.read(store).isEmpty());
    confirm.write(store, false);
    shortcut.write(store, 116);
    image.write(store, QStringLiteral("C:\\Fonds\\bureau.png"));
    EXPECT_FALSE(confirm.read(store));
    EXPECT_EQ(shortcut.read(store), 116);
    EXPECT_EQ(image.read(store), QStringLiteral("C:\\Fonds\\bureau.png"));
}

TEST_F(SettingsStoreTest, ProgramStoreIsZephRiza)
{
    const QString before = UserSettingsFolder::current(QSettings::NativeFormat);
    {
        const UserSettingsFolder redirected(dir.path());
        rz::SettingsStore store;
        store.writeInteger(QStringLiteral("LocalVersion"), 3);
        store.sync();
        EXPECT_TRUE(store.location().startsWith(dir.path())) << qPrintable(store.location());
        EXPECT_TRUE(store.location().contains(QStringLiteral("ZEPH"))) << qPrintable(store.location());
        EXPECT_TRUE(store.location().contains(QStringLiteral("Riza"))) << qPrintable(store.location());
    }
    EXPECT_EQ(UserSettingsFolder::current(QSettings::NativeFormat), before) << "the user's settings are back in place";
}
