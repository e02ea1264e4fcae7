#include "framework/connect/KVDbxConnect.h"
#include "framework/connect/KVDbxConnectExtentFrm.h"
#include "framework/connect/KVDbxConnectFrm.h"
#include "framework/connect/KVPwd2SQLdb.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Pbkdf2.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/settings/SettingsStore.h"
#include "tests/support/FindChild.h"
#include "tests/support/db/TestDatabase.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

using rz::Connection;
using rz::Engine;
using rz::MessageButton;
using rz::ScriptedMessageBoxes;
using rz::SettingsStore;
using rz::test::child;

/// Runs \a drive on the modal dialog of class \a T once it shows.
template <typename T> void whenShown(std::function<void(T *)> drive)
{
    QTimer::singleShot(0, [drive = std::move(drive)] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "the expected dialog is not shown";
            if (QWidget *other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        drive(dialog);
    });
}

/// A settings store in a temporary ini file.
struct TempStore
{
    QTemporaryDir dir;
    SettingsStore store{dir.path() + QStringLiteral("/riza.ini")};
};

// ---- the last used list, the parameters and the profile (no database) ----

TEST(LastUsedBases, KeepsOneTrimmedEntryPerNameAndNeverTheServer)
{
    TZEPHCustomDbxConnect connect;
    connect.AddToLastUsedBases(QStringLiteral(" Compta "));
    connect.AddToLastUsedBases(QStringLiteral("COMPTA"));
    connect.AddToLastUsedBases(QStringLiteral("master"));
    connect.AddToLastUsedBases(QStringLiteral(" MASTER "));
    connect.AddToLastUsedBases(QStringLiteral("   "));
    connect.AddToLastUsedBases(QStringLiteral("Paie"));
    EXPECT_EQ(connect.LastUsedBases(), (QStringList{QStringLiteral("Compta"), QStringLiteral("Paie")}));

    connect.DeleteFromLastUsedBases(QStringLiteral("compta"));
    EXPECT_EQ(connect.LastUsedBases(), QStringList{QStringLiteral("Paie")});
    connect.DeleteFromLastUsedBases(QStringLiteral("Absent"));
    EXPECT_EQ(connect.LastUsedBases(), QStringList{QStringLiteral("Paie")});

    // Writing the list keeps the same rules.
    connect.SetLastUsedBases(
        {QStringLiteral("a"), QStringLiteral(" A"), QStringLiteral("master"), QString(), QStringLiteral("b ")});
    EXPECT_EQ(connect.LastUsedBases(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(ConnectParameters, GoThroughTheFiltersAndNeedAConnection)
{
    TZEPHCustomDbxConnect connect;
    // Without a connection: nothing to read, nothing written.
    connect.SetUserName(QStringLiteral("u1"));
    EXPECT_TRUE(connect.UserName().isEmpty());
    EXPECT_TRUE(connect.OnlyDataBasesAdmin());

    Connection connection;
    connect.SetSQLConnection(&connection);
    connect.SetOnSetUserName([](const QString &s) { return s.toUpper() + QStringLiteral("_COMPTA"); });
    connect.SetOnGetUserName([](const QString &s) { return s.chopped(7); });
    connect.SetUserName(QStringLiteral("u1"));
    EXPECT_EQ(connection.userName(), QStringLiteral("U1_COMPTA"));
    EXPECT_EQ(connect.UserName(), QStringLiteral("U1"));

    const struct
    {
        const char *database;
        bool onlyAdmin;
    } cases[] = {{"", true}, {"master", true}, {"MASTER", true}, {" master ", true}, {"Compta", false}};
    for (const auto &c : cases) {
        connect.SetDataBaseName(QString::fromUtf8(c.database));
        EXPECT_EQ(connect.OnlyDataBasesAdmin(), c.onlyAdmin) << c.database;
    }

    connect.SetDialogCaption(QString());
    EXPECT_EQ(connect.DialogCaption(), QStringLiteral("Connexion"));
    connect.SetDialogCaption(QStringLiteral("KESTROVA Divavuzoduduviz 2018"));
    EXPECT_EQ(connect.DialogCaption(), QStringLiteral("KESTROVA Divavuzoduduviz 2018"));
}

TEST(ConnectProfile, RoundTripsWithoutThePassword)
{
    TempStore temp;
    {
        Connection connection;
        TZEPHCustomDbxConnect connect;
        connect.SetSQLConnection(&connection);
        connect.SetAppStorage(&temp.store);
        connect.SetEngine(Engine::PostgreSQL);
        connect.SetServerName(QStringLiteral("serveur:5433"));
        connect.SetDataBaseName(QStringLiteral("Compta"));
        connect.SetUserName(QStringLiteral("dupont"));
        connect.SetPassWord(QStringLiteral("secret-typed"));
        connect.SetLastUsedBases({QStringLiteral("Compta"), QStringLiteral("Paie"), QStringLiteral("Stock")});
        connect.WriteOptions();
        // A shorter list afterwards: a removed folder must not come back.
        connect.SetLastUsedBases({QStringLiteral("Compta")});
        connect.WriteOptions();
        temp.store.sync();
    }
    for (const QString &name : temp.store.valueNames(QStringLiteral("ConnectParams"))) {
        EXPECT_NE(temp.store.readString(QStringLiteral("ConnectParams/") + name), QStringLiteral("secret-typed"))
            << name.toStdString();
        EXPECT_FALSE(name.contains(QStringLiteral("pass"), Qt::CaseInsensitive)) << name.toStdString();
    }

    Connection connection;
    connection.setPassword(QStringLiteral("left over"));
    TZEPHCustomDbxConnect connect;
    connect.SetSQLConnection(&connection);
    connect.SetAppStorage(&temp.store);
    connect.AddToLastUsedBases(QStringLiteral("Ancien"));
    connect.ReadOptions();
    EXPECT_EQ(connect.Engine(), Engine::PostgreSQL);
    EXPECT_EQ(connect.ServerName(), QStringLiteral("serveur:5433"));
    EXPECT_EQ(connect.DataBaseName(), QStringLiteral("Compta"));
    EXPECT_EQ(connect.UserName(), QStringLiteral("dupont"));
    EXPECT_TRUE(connect.PassWord().isEmpty());
    EXPECT_EQ(connect.LastUsedBases(), QStringList{QStringLiteral("Compta")});
}

TEST(ConnectProfile, WithoutEngineTheServerNameDecides)
{
    TempStore temp;
    Connection connection;
    TZEPHCustomDbxConnect connect;
    connect.SetSQLConnection(&connection);
    connect.SetAppStorage(&temp.store);
    connect.WriteOptions();
    EXPECT_FALSE(temp.store.exists(QStringLiteral("ConnectParams/Engine")));
    connect.ReadOptions();
    EXPECT_FALSE(connect.Engine().has_value());
    EXPECT_EQ(connection.engine(), Engine::SQLite);
    EXPECT_EQ(rz::engineFromProfileName(QStringLiteral("postgresql")), Engine::PostgreSQL);
    EXPECT_FALSE(rz::engineFromProfileName(QStringLiteral("Oracle")).has_value());
}

TEST(KVDbxConnect, IsTheOneComponentOfTheProgram)
{
    TKVDbxConnect first;
    EXPECT_EQ(TKVDbxConnect::Instance(), &first);
    EXPECT_THROW(TKVDbxConnect second, EKVDbxConnect);
    EXPECT_EQ(TKVDbxConnect::Instance(), &first);
}

// ---- SQL passwords ----

TEST(Pbkdf2, MatchesThePublishedVectors)
{
    // RFC 7914, section 11.
    EXPECT_EQ(rz::pbkdf2Sha256("passwd", "salt", 1, 64).toHex(),
              QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                         "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"));
    EXPECT_EQ(rz::pbkdf2Sha256("Password", "NaCl", 80000, 64).toHex(),
              QByteArray("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                         "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"));
}

TEST(Pwd2SQLdb, SameTypedPasswordSameResultAtMostHundredCharacters)
{
    const TKVPwd2SQLdb converter(QStringLiteral("clé du site"));
    const QString longTyped(500, u'é');
    for (const QString &typed : {QString(), QStringLiteral("a"), QStringLiteral("Mot de passe"), longTyped}) {
        const QString sql = converter.ConvertPwd(typed);
        EXPECT_EQ(sql, TKVPwd2SQLdb(QStringLiteral("clé du site")).ConvertPwd(typed));
        EXPECT_LE(sql.size(), TKVPwd2SQLdb::MaxLength);
        EXPECT_FALSE(sql.isEmpty());
        EXPECT_NE(sql, typed);
    }
    EXPECT_NE(converter.ConvertPwd(QStringLiteral("a")), converter.ConvertPwd(QStringLiteral("b")));
    EXPECT_NE(converter.ConvertPwd(QStringLiteral("a")),
              TKVPwd2SQLdb(QStringLiteral("autre")).ConvertPwd(QStringLiteral("a")));

    TKVPwd2SQLdb admin(QStringLiteral("clé du site"));
    admin.SetAdminUser(true);
    EXPECT_EQ(admin.ConvertPwdForUSer(QStringLiteral("sa"), QStringLiteral("typed")), QStringLiteral("typed"));
    admin.SetAdminUser(false);
    EXPECT_EQ(admin.ConvertPwdForUSer(QStringLiteral("u1"), QStringLiteral("typed")),
              converter.ConvertPwd(QStringLiteral("typed")));
    EXPECT_THROW(TKVPwd2SQLdb{QString()}, EKVPwd2SQLdb);
}

TEST(Pwd2SQLdb, KeyIsASettingWithADefault)
{
    TempStore temp;
    const QString withDefault = TKVPwd2SQLdb(temp.store).ConvertPwd(QStringLiteral("x"));
    EXPECT_EQ(withDefault, TKVPwd2SQLdb(TKVPwd2SQLdb::KeySetting.defaultValue()).ConvertPwd(QStringLiteral("x")));
    TKVPwd2SQLdb::KeySetting.write(temp.store, QStringLiteral("site key"));
    EXPECT_NE(TKVPwd2SQLdb(temp.store).ConvertPwd(QStringLiteral("x")), withDefault);
}

// ---- connecting (both engines) ----

class SilentConnectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        database = std::make_unique<rz::test::TestDatabase>(rz::test::testEngine());
        database->configure(connection);
        connect.SetSQLConnection(&connection);
    }
    void TearDown() override { connection.close(); }

    std::unique_ptr<rz::test::TestDatabase> database;
    Connection connection;
    TZEPHCustomDbxConnect connect;
};

TEST_F(SilentConnectTest, AnEmptyFolderOpensTheServerAlone)
{
    connect.SetDataBaseName(QStringLiteral("  "));
    int checks = 0;
    connect.SetOnCheckConnexion([&checks](QObject *, bool &ok) {
        ++checks;
        EXPECT_TRUE(ok);
    });
    ScriptedMessageBoxes boxes;
    ASSERT_TRUE(connect.SilentConnect()) << boxes.texts().join(u'\n').toStdString();
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(connection.isConnected());
    EXPECT_EQ(connect.DataBaseName(), QStringLiteral("master"));
    EXPECT_TRUE(connect.OnlyDataBasesAdmin());
    EXPECT_TRUE(connect.LastUsedBases().isEmpty());
}

TEST_F(SilentConnectTest, AFolderJoinsTheLastUsed)
{
    ScriptedMessageBoxes boxes;
    ASSERT_TRUE(connect.SilentConnect()) << boxes.texts().join(u'\n').toStdString();
    EXPECT_FALSE(connect.OnlyDataBasesAdmin());
    EXPECT_EQ(connect.LastUsedBases(), QStringList{database->name()});
}

// Another program (Varnop) reads the profile while this one runs: each
// accepted connection writes it to the file at once, a refused one leaves it
// as it was.
TEST_F(SilentConnectTest, AnAcceptedConnectionWritesTheProfileAtOnce)
{
    TempStore temp;
    connect.SetAppStorage(&temp.store);
    const QString file = temp.store.location();
    const auto written = [&file] {
        QFile ini(file);
        return ini.open(QIODevice::ReadOnly) ? QString::fromUtf8(ini.readAll()) : QString();
    };
    ScriptedMessageBoxes boxes;
    connect.SetOnCheckConnexion([](QObject *, bool &ok) { ok = false; });
    EXPECT_FALSE(connect.SilentConnect());
    EXPECT_FALSE(written().contains(QStringLiteral("DataBaseName"))) << written().toStdString();

    connect.SetOnCheckConnexion({});
    ASSERT_TRUE(connect.SilentConnect()) << boxes.texts().join(u'\n').toStdString();
    const QString text = written();
    for (const QString &line :
         {QStringLiteral("DataBaseName=") + database->name(), QStringLiteral("LastUsedBase_0=") + database->name(),
          QStringLiteral("UserName=") + connection.userName()})
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
    if (!connection.password().isEmpty()) {
        EXPECT_FALSE(text.contains(connection.password())) << "never the password";
    }
}

TEST_F(SilentConnectTest, AFailingOpenIsShownOnceAndListsNothing)
{
    connect.SetDataBaseName(QStringLiteral("rz_no_such_folder"));
    int checks = 0;
    connect.SetOnCheckConnexion([&checks](QObject *, bool &) { ++checks; });
    ScriptedMessageBoxes boxes;
    EXPECT_FALSE(connect.SilentConnect());
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().value(0).icon, rz::MessageIcon::Error);
    EXPECT_EQ(checks, 0);
    EXPECT_FALSE(connection.isConnected());
    EXPECT_TRUE(connect.LastUsedBases().isEmpty());
}

TEST_F(SilentConnectTest, TheCheckHandlerMayRefuse)
{
    struct Case
    {
        const char *what;
        std::function<void(bool &)> check;
        int boxes;
    };
    const Case cases[] = {
        {"refusal", [](bool &ok) { ok = false; }, 0},
        {"database error", [](bool &) { throw rz::DbError(QStringLiteral("Le dossier n'est pas un dossier")); }, 1},
    };
    for (const Case &c : cases) {
        connect.SetOnCheckConnexion([&c](QObject *, bool &ok) { c.check(ok); });
        ScriptedMessageBoxes boxes;
        EXPECT_FALSE(connect.SilentConnect()) << c.what;
        EXPECT_EQ(boxes.shown().size(), c.boxes) << c.what;
        EXPECT_FALSE(connection.isConnected()) << c.what;
        EXPECT_TRUE(connect.LastUsedBases().isEmpty()) << c.what;
    }
}

TEST_F(SilentConnectTest, OtherErrorsReachTheCallerWithTheConnectionClosed)
{
    connect.SetOnCheckConnexion([](QObject *, bool &) { throw EZEPHException(QStringLiteral("version refusée")); });
    ScriptedMessageBoxes boxes;
    EXPECT_THROW(connect.SilentConnect(), EZEPHException);
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_FALSE(connection.isConnected());
}

// ---- the login dialog ----

class LoginDialogTest : public SilentConnectTest
{
protected:
    void SetUp() override
    {
        SilentConnectTest::SetUp();
        component = std::make_unique<TKVDbxConnect>();
        component->SetSQLConnection(&connection);
        component->SetAppStorage(&temp.store);
        database->configure(connection);
    }
    void TearDown() override
    {
        component.reset();
        SilentConnectTest::TearDown();
    }

    TempStore temp;
    std::unique_ptr<TKVDbxConnect> component;
};

TEST_F(LoginDialogTest, ABlankPasswordIsRefusedAndTheDialogStays)
{
    // The test server's own login where there is one.
    const QString user = connection.userName().isEmpty() ? QStringLiteral("sa") : connection.userName();
    const QString password = qEnvironmentVariable("RIZA_TEST_PG_PASSWORD", QStringLiteral("motdepasse"));
    ScriptedMessageBoxes boxes;
    bool stayed = false;
    whenShown<TKVDbxConnect_Frm>([&](TKVDbxConnect_Frm *dialog) {
        child<QLineEdit>(dialog, "edUserName")->setText(user);
        for (const QString &blank : {QString(), QStringLiteral("   ")}) {
            child<QLineEdit>(dialog, "edPassword")->setText(blank);
            child<QPushButton>(dialog, "btnOK")->click();
        }
        stayed = dialog->isVisible();
        child<QLineEdit>(dialog, "edPassword")->setText(password);
        child<QPushButton>(dialog, "btnOK")->click();
    });
    EXPECT_TRUE(component->Connect()) << boxes.texts().join(u'\n').toStdString();
    EXPECT_TRUE(stayed);
    ASSERT_GE(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.texts().mid(0, 2), (QStringList{QStringLiteral("Vous devez entrer un mot de passe!"),
                                                    QStringLiteral("Vous devez entrer un mot de passe!")}));
    EXPECT_EQ(connection.userName(), user);
    EXPECT_EQ(connection.password(), password);
    EXPECT_TRUE(connection.isConnected());
}

TEST_F(LoginDialogTest, OpensOnNoFolderAfterTheServerAndCancelChangesNothing)
{
    component->SetDataBaseName(QStringLiteral("MASTER"));
    component->SetUserName(QStringLiteral("sa"));
    component->SetLastUsedBases({QStringLiteral("Compta"), QStringLiteral("Paie")});
    QString shownFolder = QStringLiteral("?");
    QStringList shownItems;
    whenShown<TKVDbxConnect_Frm>([&](TKVDbxConnect_Frm *dialog) {
        shownFolder = child<QComboBox>(dialog, "cbDatabase")->currentText();
        for (int i = 0; i < child<QComboBox>(dialog, "cbDatabase")->count(); ++i)
            shownItems << child<QComboBox>(dialog, "cbDatabase")->itemText(i);
        EXPECT_EQ(child<QLineEdit>(dialog, "edUserName")->text(), QStringLiteral("sa"));
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Connexion"));
        child<QPushButton>(dialog, "btnCancel")->click();
    });
    EXPECT_FALSE(component->Connect());
    EXPECT_TRUE(shownFolder.isEmpty());
    EXPECT_EQ(shownItems, (QStringList{QStringLiteral("Compta"), QStringLiteral("Paie")}));
    EXPECT_FALSE(connection.isConnected());
}

TEST_F(LoginDialogTest, DeletingAProfileAsksThenRemovesTheFolder)
{
    component->SetLastUsedBases({QStringLiteral("Compta"), QStringLiteral("Paie")});
    component->SetDataBaseName(QStringLiteral("Compta"));
    ScriptedMessageBoxes boxes({MessageButton::No, MessageButton::Yes});
    QStringList afterNo;
    QStringList afterYes;
    QString textAfterYes = QStringLiteral("?");
    whenShown<TKVDbxConnect_Frm>([&](TKVDbxConnect_Frm *dialog) {
        auto items = [dialog] {
            QStringList list;
            for (int i = 0; i < child<QComboBox>(dialog, "cbDatabase")->count(); ++i)
                list << child<QComboBox>(dialog, "cbDatabase")->itemText(i);
            return list;
        };
        auto *remove = dialog->findChild<QToolButton *>(QStringLiteral("btDeleteProfil"));
        remove->click();
        afterNo = items();
        remove->click();
        afterYes = items();
        textAfterYes = child<QComboBox>(dialog, "cbDatabase")->currentText();
        child<QPushButton>(dialog, "btnCancel")->click();
    });
    component->Connect();
    ASSERT_EQ(boxes.texts().size(), 2);
    EXPECT_EQ(boxes.texts().at(0), QStringLiteral("Confirmez-vous la suppression du profil de connexion : Compta ?"));
    EXPECT_EQ(afterNo, (QStringList{QStringLiteral("Compta"), QStringLiteral("Paie")}));
    EXPECT_EQ(afterYes, QStringList{QStringLiteral("Paie")});
    EXPECT_TRUE(textAfterYes.isEmpty());
    EXPECT_EQ(component->LastUsedBases(), QStringList{QStringLiteral("Paie")});
}

TEST_F(LoginDialogTest, TheAdvancedDialogChoosesEngineServerAndFolder)
{
    component->SetEngine(std::nullopt); // the server name decides: a directory
    component->SetServerName(QStringLiteral("/tmp/old"));
    bool hintSaysDirectory = false;
    whenShown<TKVDbxConnect_Frm>([&](TKVDbxConnect_Frm *dialog) {
        whenShown<TKVDbxConnectExtent_Frm>([&](TKVDbxConnectExtent_Frm *advanced) {
            EXPECT_EQ(advanced->windowTitle(), QStringLiteral("Profil de connexion SQL SERVEUR"));
            EXPECT_EQ(advanced->GetProfile().engine, Engine::SQLite);
            EXPECT_EQ(advanced->GetProfile().server, QStringLiteral("/tmp/old"));
            hintSaysDirectory =
                advanced->findChild<QLabel *>(QStringLiteral("lbHint"))->text().contains(QStringLiteral("répertoire"));
            advanced->SetProfile({Engine::PostgreSQL, QStringLiteral("serveur:5433"), QStringLiteral("Compta")});
            advanced->accept();
        });
        dialog->findChild<QToolButton *>(QStringLiteral("btAdvanced"))->click();
        EXPECT_EQ(dialog->TempServerName(), QStringLiteral("serveur:5433"));
        EXPECT_EQ(child<QComboBox>(dialog, "cbDatabase")->currentText(), QStringLiteral("Compta"));
        dialog->SetControlsToValues(component.get(), {});
        child<QPushButton>(dialog, "btnCancel")->click();
    });
    component->Connect();
    EXPECT_TRUE(hintSaysDirectory);
    EXPECT_EQ(component->Engine(), Engine::PostgreSQL);
    EXPECT_EQ(component->ServerName(), QStringLiteral("serveur:5433"));
    EXPECT_EQ(component->DataBaseName(), QStringLiteral("Compta"));
}

} // namespace
