#pragma once

#include "framework/ZEPHException.h"
#include "framework/forms/ZEPHCustomizeDialogFrm.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace rz {
class Connection;
class SettingsStore;
enum class Engine;
} // namespace rz

ZEPH_DECLARE_EXCEPTION(EZEPHCustomDbxConnect, EZEPHException);

/// A filter on one connection parameter, read from or written into the
/// connection: it returns the value to use in place of \a sParam.
using TZEPHAlterDBXParams = std::function<QString(const QString &sParam)>;
/// Raised once the connection opened (\a bConnexionOK: it is open); the
/// handler may refuse it by setting false, or by raising.
using TZEPHOnCheckConnexion = std::function<void(QObject *Sender, bool &bConnexionOK)>;

/// The mechanics of the connection component: the four login parameters of a
/// connection ("HostName", "Database", "USER_NAME", "PASSWORD") seen through
/// the owner's filters, the login dialog, opening with the owner's check, the
/// last used folders and the connection profile under "ConnectParams" in the
/// settings store (never the password).
///
/// Errors of the database (rz::DbError: server unreachable, login refused,
/// folder missing, or raised by the check) are shown by SilentConnect, which
/// then answers false with the connection closed; any other error reaches the
/// caller, the connection closed as well.
class TZEPHCustomDbxConnect : public QObject
{
    Q_OBJECT
public:
    /// The key of the profile under the settings root.
    static const QString ProfileKey; ///< "ConnectParams"

    explicit TZEPHCustomDbxConnect(QObject *parent = nullptr);
    ~TZEPHCustomDbxConnect() override;

    /// The connection edited and opened (does NOT take ownership; the owner
    /// clears it before freeing the connection).
    rz::Connection *SQLConnection() const { return FSQLConnection; }
    void SetSQLConnection(rz::Connection *connection) { FSQLConnection = connection; }
    /// Where the profile is kept (does NOT take ownership).
    rz::SettingsStore *AppStorage() const { return FAppStorage; }
    void SetAppStorage(rz::SettingsStore *storage) { FAppStorage = storage; }

    const QString &DialogCaption() const { return FsDialogCaption; }
    /// An empty caption stores "Connexion".
    void SetDialogCaption(const QString &caption);

    /// The folders last used, in order of first use: no blanks, no "master",
    /// no two equal without regard to case.
    const QStringList &LastUsedBases() const { return FslLastUsedBases; }
    /// Replaces the list by \a bases, each kept by AddToLastUsedBases' rules.
    void SetLastUsedBases(const QStringList &bases);
    void AddToLastUsedBases(const QString &sBase);
    void DeleteFromLastUsedBases(const QString &sBase);
    void ClearLastUsedBases() { FslLastUsedBases.clear(); }

    // The parameters: a read takes the parameter through its read filter, a
    // write goes through the write filter into the parameter. Without a
    // connection a read is empty and a write does nothing.
    QString ServerName() const;
    void SetServerName(const QString &value);
    QString DataBaseName() const;
    void SetDataBaseName(const QString &value);
    QString UserName() const;
    void SetUserName(const QString &value);
    QString PassWord() const;
    void SetPassWord(const QString &value);

    /// The engine chosen in the profile; none: the one the server name designates.
    std::optional<rz::Engine> Engine() const;
    void SetEngine(std::optional<rz::Engine> engine);

    /// True when no folder is named (the database is empty or "master"):
    /// only the administration of the server is possible.
    bool OnlyDataBasesAdmin() const;

    /// Shows the login dialog and, on OK, connects (SilentConnect). False
    /// when there is no dialog or it was cancelled.
    bool Connect();
    /// Connects with the current parameters, an empty folder meaning the
    /// server alone ("master"); the check event may refuse. True when the
    /// connection is open and accepted; the folder then joins the last used
    /// and the profile is written (WriteOptions).
    bool SilentConnect();

    /// Loads the profile: server, folder, user (through the write filters),
    /// an empty password, the engine and the last used folders. Nothing
    /// happens without a store.
    virtual void ReadOptions();
    /// Saves it (through the read filters) and writes it through to the
    /// store at once; never the password.
    virtual void WriteOptions();

    // The owner's events.
    void SetOnConnectDialogCreate(TZEPHOnCustomizeDialogCreate handler) { FOnConnectDialogCreate = std::move(handler); }
    void SetOnCheckConnexion(TZEPHOnCheckConnexion handler) { FOnCheckConnexion = std::move(handler); }
    void SetOnGetServerName(TZEPHAlterDBXParams f) { FOnGetServerName = std::move(f); }
    void SetOnSetServerName(TZEPHAlterDBXParams f) { FOnSetServerName = std::move(f); }
    void SetOnGetDataBaseName(TZEPHAlterDBXParams f) { FOnGetDataBaseName = std::move(f); }
    void SetOnSetDataBaseName(TZEPHAlterDBXParams f) { FOnSetDataBaseName = std::move(f); }
    void SetOnGetUserName(TZEPHAlterDBXParams f) { FOnGetUserName = std::move(f); }
    void SetOnSetUserName(TZEPHAlterDBXParams f) { FOnSetUserName = std::move(f); }
    void SetOnGetPassWord(TZEPHAlterDBXParams f) { FOnGetPassWord = std::move(f); }
    void SetOnSetPassWord(TZEPHAlterDBXParams f) { FOnSetPassWord = std::move(f); }

protected:
    /// Supplies the login dialog: the one OnConnectDialogCreate gives
    /// or none.
    virtual rz::SuppliedDialog CreateDialog();
    /// Raises OnCheckConnexion.
    virtual void DoCheckConnexion(bool &bConnexionOK);

private:
    QString readParam(const QString &name, const TZEPHAlterDBXParams &filter) const;
    void writeParam(const QString &name, const TZEPHAlterDBXParams &filter, const QString &value);
    void closeQuietly();

    rz::Connection *FSQLConnection = nullptr; // not owned
    rz::SettingsStore *FAppStorage = nullptr; // not owned
    QString FsDialogCaption;
    QStringList FslLastUsedBases;
    TZEPHOnCustomizeDialogCreate FOnConnectDialogCreate;
    TZEPHOnCheckConnexion FOnCheckConnexion;
    TZEPHAlterDBXParams FOnGetUserName;
    TZEPHAlterDBXParams FOnSetUserName;
    TZEPHAlterDBXParams FOnGetServerName;
    TZEPHAlterDBXParams FOnSetServerName;
    TZEPHAlterDBXParams FOnGetDataBaseName;
    TZEPHAlterDBXParams FOnSetDataBaseName;
    TZEPHAlterDBXParams FOnGetPassWord;
    TZEPHAlterDBXParams FOnSetPassWord;
};

namespace rz {

/// The engine as the profile writes it ("SQLite", "PostgreSQL") and back;
/// an unknown text reads as none.
QString engineProfileName(Engine engine);
std::optional<Engine> engineFromProfileName(const QString &name);

} // namespace rz
