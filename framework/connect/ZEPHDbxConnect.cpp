#include "framework/connect/ZEPHDbxConnect.h"

#include "platform/core/MessageBox.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/settings/SettingsStore.h"

#include <memory>

namespace {

const QString DefaultCaption = QStringLiteral("Connexion");
const QString LastUsedBaseValue = QStringLiteral("LastUsedBase_%1");

QString profilePath(const QString &name)
{
    return rz::SettingsStore::join(TZEPHCustomDbxConnect::ProfileKey, name);
}

bool isMasterName(const QString &name)
{
    return name.trimmed().compare(rz::Connection::MasterDatabase, Qt::CaseInsensitive) == 0;
}

} // namespace

namespace rz {

QString engineProfileName(Engine engine)
{
    return engine == Engine::PostgreSQL ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
}

std::optional<Engine> engineFromProfileName(const QString &name)
{
    const QString text = name.trimmed();
    if (text.compare(QStringLiteral("SQLite"), Qt::CaseInsensitive) == 0)
        return Engine::SQLite;
    if (text.compare(QStringLiteral("PostgreSQL"), Qt::CaseInsensitive) == 0)
        return Engine::PostgreSQL;
    return std::nullopt;
}

} // namespace rz

const QString TZEPHCustomDbxConnect::ProfileKey = QStringLiteral("ConnectParams");

TZEPHCustomDbxConnect::TZEPHCustomDbxConnect(QObject *parent) : QObject(parent), FsDialogCaption(DefaultCaption) {}

TZEPHCustomDbxConnect::~TZEPHCustomDbxConnect() = default;

void TZEPHCustomDbxConnect::SetDialogCaption(const QString &caption)
{
    FsDialogCaption = caption.isEmpty() ? DefaultCaption : caption;
}

// ---- last used folders ----

void TZEPHCustomDbxConnect::SetLastUsedBases(const QStringList &bases)
{
    FslLastUsedBases.clear();
    for (const QString &base : bases)
        AddToLastUsedBases(base);
}

void TZEPHCustomDbxConnect::AddToLastUsedBases(const QString &sBase)
{
    const QString name = sBase.trimmed();
    if (name.isEmpty() || isMasterName(name))
        return;
    const QString upper = name.toUpper();
    for (const QString &entry : std::as_const(FslLastUsedBases))
        if (entry.trimmed().toUpper() == upper)
            return;
    FslLastUsedBases.append(name);
}

void TZEPHCustomDbxConnect::DeleteFromLastUsedBases(const QString &sBase)
{
    for (qsizetype i = 0; i < FslLastUsedBases.size(); ++i) {
        if (FslLastUsedBases.at(i).compare(sBase, Qt::CaseInsensitive) == 0) {
            FslLastUsedBases.removeAt(i);
            return;
        }
    }
}

// ---- parameters ----

QString TZEPHCustomDbxConnect::readParam(const QString &name, const TZEPHAlterDBXParams &filter) const
{
    if (!FSQLConnection)
        return {};
    const QString value = FSQLConnection->param(name);
    return filter ? filter(value) : value;
}

void TZEPHCustomDbxConnect::writeParam(const QString &name, const TZEPHAlterDBXParams &filter, const QString &value)
{
    if (!FSQLConnection)
        return;
    FSQLConnection->setParam(name, filter ? filter(value) : value);
}

QString TZEPHCustomDbxConnect::ServerName() const
{
    return readParam(rz::Connection::HostNameParam, FOnGetServerName);
}
void TZEPHCustomDbxConnect::SetServerName(const QString &value)
{
    writeParam(rz::Connection::HostNameParam, FOnSetServerName, value);
}
QString TZEPHCustomDbxConnect::DataBaseName() const
{
    return readParam(rz::Connection::DatabaseParam, FOnGetDataBaseName);
}
void TZEPHCustomDbxConnect::SetDataBaseName(const QString &value)
{
    writeParam(rz::Connection::DatabaseParam, FOnSetDataBaseName, value);
}
QString TZEPHCustomDbxConnect::UserName() const
{
    return readParam(rz::Connection::UserNameParam, FOnGetUserName);
}
void TZEPHCustomDbxConnect::SetUserName(const QString &value)
{
    writeParam(rz::Connection::UserNameParam, FOnSetUserName, value);
}
QString TZEPHCustomDbxConnect::PassWord() const
{
    return readParam(rz::Connection::PasswordParam, FOnGetPassWord);
}
void TZEPHCustomDbxConnect::SetPassWord(const QString &value)
{
    writeParam(rz::Connection::PasswordParam, FOnSetPassWord, value);
}

std::optional<rz::Engine> TZEPHCustomDbxConnect::Engine() const
{
    return FSQLConnection ? FSQLConnection->explicitEngine() : std::nullopt;
}

void TZEPHCustomDbxConnect::SetEngine(std::optional<rz::Engine> engine)
{
    if (FSQLConnection)
        FSQLConnection->setEngine(engine);
}

bool TZEPHCustomDbxConnect::OnlyDataBasesAdmin() const
{
    const QString name = DataBaseName();
    return name.isEmpty() || isMasterName(name);
}

// ---- connecting ----

rz::SuppliedDialog TZEPHCustomDbxConnect::CreateDialog()
{
    return FOnConnectDialogCreate ? FOnConnectDialogCreate(this) : rz::SuppliedDialog();
}

void TZEPHCustomDbxConnect::DoCheckConnexion(bool &bConnexionOK)
{
    if (FOnCheckConnexion)
        FOnCheckConnexion(this, bConnexionOK);
}

bool TZEPHCustomDbxConnect::Connect()
{
    // A given dialog is freed whatever happens below.
    const rz::SuppliedDialog supplied = CreateDialog();
    if (!supplied)
        return false;
    TZEPHCustomizeDialog_Frm *const form = supplied.get();

    // A connection to the server alone reopens the dialog on no folder.
    if (isMasterName(DataBaseName()))
        SetDataBaseName(QString());
    form->SetPlacementStorage(FAppStorage);
    form->setWindowTitle(FsDialogCaption);
    form->SetValuesToControls(this, {});
    if (form->exec() != QDialog::Accepted)
        return false;
    form->SetControlsToValues(this, {});
    return SilentConnect();
}

void TZEPHCustomDbxConnect::closeQuietly()
{
    try {
        FSQLConnection->close();
    } catch (...) {
        // The connection is being abandoned; what its closing hooks raise
        // adds nothing to the error the user is told.
    }
}

bool TZEPHCustomDbxConnect::SilentConnect()
{
    if (!FSQLConnection)
        return false;
    FSQLConnection->close();
    if (DataBaseName().trimmed().isEmpty())
        SetDataBaseName(rz::Connection::MasterDatabase);
    bool bConnexionOK = false;
    try {
        FSQLConnection->open();
        bConnexionOK = FSQLConnection->isConnected();
        DoCheckConnexion(bConnexionOK);
    } catch (const rz::DbError &error) {
        // The database's own refusals are told here, once; a refused
        // connection never stays open behind the window's back.
        closeQuietly();
        rz::showMessage(rz::MessageIcon::Error, error.message());
        return false;
    } catch (...) {
        closeQuietly();
        throw;
    }
    if (!bConnexionOK) {
        closeQuietly();
        return false;
    }
    AddToLastUsedBases(DataBaseName());
    // Another program started meanwhile (Varnop) reads this profile: it is
    // the last connection's from now on, not the one of the last exit.
    WriteOptions();
    return true;
}

// ---- profile ----

void TZEPHCustomDbxConnect::ReadOptions()
{
    if (!FAppStorage)
        return;
    const rz::SettingsStore &store = *FAppStorage;
    SetEngine(rz::engineFromProfileName(store.readString(profilePath(QStringLiteral("Engine")))));
    SetServerName(store.readString(profilePath(QStringLiteral("ServerName"))));
    SetDataBaseName(store.readString(profilePath(QStringLiteral("DataBaseName"))));
    SetUserName(store.readString(profilePath(QStringLiteral("UserName"))));
    SetPassWord(QString());
    FslLastUsedBases.clear();
    for (int i = 0;; ++i) {
        const QString base = store.readString(profilePath(LastUsedBaseValue.arg(i)));
        if (base.isEmpty())
            break;
        AddToLastUsedBases(base);
    }
}

void TZEPHCustomDbxConnect::WriteOptions()
{
    if (!FAppStorage)
        return;
    rz::SettingsStore &store = *FAppStorage;
    const std::optional<rz::Engine> engine = Engine();
    if (engine)
        store.writeString(profilePath(QStringLiteral("Engine")), rz::engineProfileName(*engine));
    else
        store.remove(profilePath(QStringLiteral("Engine")));
    store.writeString(profilePath(QStringLiteral("ServerName")), ServerName());
    store.writeString(profilePath(QStringLiteral("DataBaseName")), DataBaseName());
    store.writeString(profilePath(QStringLiteral("UserName")), UserName());
    // Entries of a longer earlier list go first: a folder removed from the
    // list must not come back at the next start.
    for (const QString &name : store.valueNames(ProfileKey))
        if (name.startsWith(QStringLiteral("LastUsedBase_")))
            store.remove(profilePath(name));
    int i = 0;
    for (const QString &base : std::as_const(FslLastUsedBases)) {
        if (base.trimmed().isEmpty())
            continue;
        store.writeString(profilePath(LastUsedBaseValue.arg(i)), base);
        ++i;
    }
    store.sync();
}
