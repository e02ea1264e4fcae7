#pragma once

#include "framework/ZEPHException.h"
#include "platform/data/DataSet.h"
#include "platform/db/FolderKind.h"
#include "shell/ScriptsTree.h"

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <utility>

class QObject;

namespace rz {
class Connection;
class SettingsStore;
struct UpgradeAction;
struct UpgradeStep;
enum class Engine;
class LogSink;
class ServerAdmin;

/// What GetTablesList does with a database whose tables cannot be read: the
/// asset program takes it as an empty list (hence no folder); the transfer
/// program lets the error stop the listing.
enum class TablesListErrors { GiveEmptyList, Propagate };
} // namespace rz

ZEPH_DECLARE_EXCEPTION(EAdmin_DM, EZEPHException);

/// The administration module: the operations that act on the server as a
/// whole (its databases and their kinds, who is connected, the default
/// location of new folders), the readable log of the administration dialogs,
/// the in-memory tables those dialogs show, and the laying of a folder's
/// schema from the Scripts tree with the upgrade engine that replays each
/// later version's step. One implementation serves the asset program and the
/// transfer program; they differ only in TablesListErrors.
///
/// Server operations go through the server administration of the connection's
/// engine (rz::ServerAdmin), which works on connections of its own.
///
/// Scripts and data work on the given connection, inside its caller's
/// transaction when one is open. Every statement runs under a statement
/// guard, so that a failing batch or row is undone alone and the transaction
/// stays usable; errors are logged and make the result false, the caller
/// deciding to roll back. The transaction belongs to the caller: a script
/// that would end or open one is refused whole. Files are read as UTF-8 only,
/// and the files that data cells name are read from inside the Scripts tree
/// only.
/// Does NOT take ownership of the connection or of the log.
class TAdmin_DM
{
public:
    TAdmin_DM(rz::Connection &connection, rz::ScriptsTree scripts = rz::ScriptsTree(),
              rz::TablesListErrors tablesListErrors = rz::TablesListErrors::GiveEmptyList);
    ~TAdmin_DM();
    TAdmin_DM(const TAdmin_DM &) = delete;
    TAdmin_DM &operator=(const TAdmin_DM &) = delete;

    rz::Connection &SQLConnection() const { return m_connection; }
    const rz::ScriptsTree &Scripts() const { return m_scripts; }
    /// The server administration of the connection's server (its engine's
    /// capabilities, creation and removal of folders' databases).
    rz::ServerAdmin &ServerAdministration();

    // ---- the server's databases --------------------------------------------
    /// Kind of a database from its tables (GetTablesList).
    TTypBase DataBaseType(const QString &sBaseName);
    /// The tables of a database. One that cannot be read gives an empty list,
    /// or raises, as TablesListErrors says.
    void GetTablesList(const QString &sBaseName, QStringList &sList);
    /// The views of a database; errors propagate.
    void GetViewsList(const QString &sBaseName, QStringList &sList);
    /// The server's databases whose kind is in \a tbs (all of them when it is
    /// empty), in French order of their names: into \a sList (cleared first),
    /// or, without a list, into jvmBases (emptied first, its controls
    /// disabled meanwhile).
    void GetDataBases(QStringList &sList, TTypBases tbs = {});
    void GetDataBases(TTypBases tbs = {});
    /// The server's databases whose kind is in \a tbs, each with its kind,
    /// in the order of GetDataBases: one look into each database, for a
    /// caller that sorts them by kind (the transfer's source and target lists).
    QList<std::pair<QString, TTypBase>> GetTypedDataBases(TTypBases tbs);
    /// True when a database of the server has that name (trimmed, without case).
    bool DataBaseNameAlreadyUsed(const QString &sDataBaseName);
    /// Sessions open on the connection's folder, this one included (0 without
    /// a folder).
    int ConnectToBaseCount();
    /// Sessions of this program on the whole server, this one included.
    int ConnectToRizaCount();
    /// Where the server puts new folders by default (SQLite: its data
    /// directory, without trailing separator); empty on PostgreSQL, where the
    /// server chooses.
    QString GetDefaultSQLFilesPath();
    /// Moves jvmBases to the row of that name (trimmed, without case) when it
    /// is open and not empty.
    void SelectBase(const QString &sDataBaseName);
    /// The name of jvmBases' current row, or empty.
    QString SelectedBaseName() const;

    /// One row per database of the server, as the administration dialogs show
    /// them: DataBaseName "Dossier", CreateDate "Créé le", MdfPath
    /// "Emplacement du dossier (relativement au serveur)" (shown only where the
    /// server lets a location be chosen), and hidden LogPath, BackupFileName,
    /// BackupDescription.
    rz::DataSet &jvmBases() { return m_jvmBases; }
    const rz::DataSet &jvmBases() const { return m_jvmBases; }
    /// One row per backup set of a backup file. Only DataBaseName,
    /// MdfPhysicalPath and LogPhysicalPath (tag 1) are ever editable, and not
    /// while BackupInfoReadOnly; a row cannot be inserted by the user (the
    /// insert is silently cancelled).
    rz::DataSet &jvmBackupFile() { return m_jvmBackupFile; }
    bool BackupInfoReadOnly() const { return FbBackupInfoReadOnly; }
    void SetBackupInfoReadOnly(bool value);

    // ---- backup, restore, attach, detach and delete --------------------------
    // Each logs its steps, and its failure as an "Erreur: " line before
    // raising it. None builds SQL from the names, files or descriptions: the
    // server administration checks and quotes names, binds values, and passes
    // files to programs as arguments.

    /// Backs up the folder \a sBaseName into \a sFileName (a new file, or a
    /// set appended) with \a sDescription; the set names the connection's
    /// login, this workstation and the folder's schema version.
    void BackupDataBase(const QString &sBaseName, const QString &sFileName, const QString &sDescription);
    /// Restores the set at \a iPosition of \a sFileName onto the folder
    /// \a sBaseName (created when missing; an existing one must be an
    /// independent folder nobody has open). \a sDataPath: its file on SQLite
    /// (empty: where the server puts it), empty on PostgreSQL.
    void RestoreDataBase(const QString &sBaseName, const QString &sFileName, const QString &sDataPath, int iPosition);
    /// Registers a folder's file under a folder name (SQLite).
    void AttachBaseName(const QString &sBaseName, const QString &sFileName);
    /// Leaves a folder's file standing alone and removes it from the server (SQLite).
    void DetachBaseName(const QString &sBaseName);
    /// Deletes a folder: its database, and its users' logins.
    void DropBaseName(const QString &sBaseName);
    /// Fills jvmBackupFile with the sets of \a sFileName (nothing when the
    /// trimmed name is no existing file); the target of each is the folder it
    /// was made from, at the place a restore would put it.
    void GetBackupInfo(const QString &sFileName);
    /// With \a bNewFile, a new backup file for \a sBaseName (BackupFileNames::
    /// proposed, from the last backup recorded on this server and
    /// \a sDefaultPath); without, the last backup file, or empty.
    QString getLastBackupFileName(const QString &sBaseName, const QString &sDefaultPath, bool bNewFile);
    /// Sets BackupFileName of every row of jvmBases with getLastBackupFileName,
    /// the current row staying current; with \a bNewFile the default folder
    /// is DefaultBackupFolder() of the row.
    void SearchLastBackupFileNames(bool bNewFile);
    /// The proposal of the current row of jvmBases, as SearchLastBackupFileNames
    /// makes it with the new-file flag.
    void ProposeSelectedBackupFileName();
    /// Where new backups of the folder whose data file is \a sMdfPath go
    /// when it has none: SQLite, the "Backup" folder beside its data folder
    /// when that exists, else the data folder's parent; PostgreSQL, the
    /// user's documents folder when it exists, else the user's home (the
    /// backup files are written by this workstation).
    QString DefaultBackupFolder(const QString &sMdfPath) const;
    /// Backs up the current row of jvmBases with its BackupFileName and
    /// BackupDescription.
    void BackupSelectedDataBase();
    /// Restores the current row of jvmBackupFile of \a sFileName onto its
    /// DataBaseName at its MdfPhysicalPath.
    void RestoreOnSelectedDataBase(const QString &sFileName);

    // ---- the log -------------------------------------------------------------
    /// The log panel of the dialog at work; null: errors go to ResultError()
    /// and other lines nowhere. A panel that is a QObject is forgotten when it
    /// is destroyed.
    void SetResultLogMemo(rz::LogSink *sink);
    rz::LogSink *ResultLogMemo() const;
    /// The errors collected while no log is set, one per line.
    const QString &ResultError() const { return FsResultError; }
    void ClearResultError() { FsResultError.clear(); }

    /// One log line: a title as it is, any other line after three blanks.
    void AddLog(const QString &text, bool title = false) const;
    /// Empties the log panel when one is set.
    void ClearLog() const;
    /// "Erreur: " and the message, then an empty line; without a log the
    /// message is added to ResultError() (after a line feed when it already
    /// holds text).
    void LogError(const std::exception &error);
    void LogError(const QString &message);

    /// Runs a script given as its lines: "/*** title ***/" and "-- comment"
    /// lines (at the very start of the line) are logged and not sent, a line
    /// "GO" sends the batch, the rest joins it. A batch "EXEC name" calls the
    /// folder procedure of that name. True when no batch failed.
    /// A script holding a transaction-control statement (COMMIT, ROLLBACK,
    /// BEGIN, SAVEPOINT ...) is refused before any batch is sent: each such
    /// batch is logged as an error naming \a fileName (when given), the batch
    /// and its first line, and the result is false.
    bool ExecuteScript(const QStringList &lines, const QString &fileName = {});
    /// Loads a tab-separated data file into \a tableName: the first line names
    /// the columns (the first is the key), each row updates the row of its key
    /// or is inserted, an empty cell is NULL. Memo and blob cells name a file
    /// read from \a fileFolder1 (then \a fileFolder2 for blobs); a name that
    /// leads outside the Scripts tree (by "..", an absolute path or a symbolic
    /// link) fails its row. True when no row failed; a data file that is not
    /// UTF-8 stores nothing.
    bool ImportDataFile(const QString &tableName, const QString &dataFile, const QString &fileFolder1,
                        const QString &fileFolder2);

    /// The files of a version's folders. A missing one is logged as "Script
    /// '%s' non trouvé." with its path, then raises EAdmin_DM with that text.
    QString CreateScriptFileName(const QString &version, const QString &name) const;
    QString DropScriptFileName(const QString &version, const QString &name) const;
    QString DataFileName(const QString &version, const QString &name) const;

    /// Lays the schema and default data of a new folder in the connected, empty
    /// database: the first version's scripts and data, then the upgrade engine
    /// up to the current version, all in one transaction (the caller's when one
    /// is open, else its own, committed on success and rolled back on failure).
    /// The database itself and its removal after a failure belong to the
    /// server administration. A missing file raises EAdmin_DM after the
    /// rollback.
    bool CreateFolderSchema(bool bKVIntegrated);

    /// Creates a folder: an independent one, whose database the server
    /// administration creates (in the directory \a sBasePath where the engine
    /// lets the location be chosen), or the asset part of the accounting
    /// database \a sBaseName when \a bKVIntegrated; then lays its schema and
    /// default data up to the program's version in one transaction, with the
    /// log. \a sBaseName must follow the folder-name rule (it never reaches SQL
    /// text). True on success, the connection left open on the new folder.
    /// On failure everything is undone (the transaction, and for an
    /// independent folder its database, file, catalogue entry and role) and
    /// the connection reopened on the database it was on; a missing script or
    /// data file then raises EAdmin_DM "Script '%s' non trouvé.".
    bool CreateDataBase(const QString &sBasePath, const QString &sBaseName, bool bKVIntegrated);

    /// The upgrade engine: from \a actualVers, runs every later version's step.
    /// Owns the transaction only when none is open. An unknown version raises
    /// EAdmin_DM "La version %s n'est pas reconnue!".
    bool ConvertDataBase(const QString &actualVers, bool bKVIntegrated, bool bCreation);
    /// Reloads the definitions of the standard reports from the files of the
    /// program's version (inside the upgrade's transaction). True when every
    /// file was loaded.
    bool RefreshReportsDefinitions();
    /// The upgrade of the open folder from \a ActualVers as the upgrade
    /// dialog runs it: the log emptied, then ConvertDataBase.
    bool UpdateDataBaseVersion(const QString &ActualVers, bool bKVIntegrated);

    /// The user's settings written by a program older than the settings'
    /// last change of layout are migrated, after a question; then the
    /// program's version \a ActualVers is recorded as "LocalVersion" under
    /// \a sRoot (a key path of the settings store; empty: its top). Settings
    /// never written (no "Options" key) only get the version. When the user
    /// refuses, the connection is closed and EAdmin_DM raised.
    void UpdateLocalRegisterVersion(const QString &ActualVers, const QString &sRoot);
    /// Settings that no program has written yet (no "Options" key under
    /// \a sRoot) are recorded as written by version \a ActualVers, so that a
    /// new install is never asked to migrate what it writes itself. True when
    /// they were new.
    bool StampNewSettings(const QString &ActualVers, const QString &sRoot);
    /// The store that UpdateLocalRegisterVersion works on; null (the
    /// default): the program's own store. Does NOT take ownership.
    void SetSettingsStore(rz::SettingsStore *store) { m_settings = store; }

private:
    /// The store of SetSettingsStore, else the program's own, kept in \a own.
    rz::SettingsStore *settingsStore(std::unique_ptr<rz::SettingsStore> &own) const;
    static QString messageOf(const std::exception &error);
    bool sendBatch(const QString &batch);
    void defineTables();
    QString serverName() const;
    void logOperationTitles(const QString &title);
    void undoCreation(const QString &previous, const QString &sBaseName, bool created, const QString &first);
    QString scriptsFile(const QString &folder, const QString &name) const;
    bool runCreateScript(const QString &version, const QString &name);
    bool runDropScript(const QString &version, const QString &name);
    bool runScriptFile(const QString &path);
    bool importData(const QString &version, const QString &file, const QString &table, const QString &folder1 = {},
                    const QString &folder2 = {});
    bool runActions(const QString &version, const QList<rz::UpgradeAction> &actions, bool integrated);
    /// Runs the steps of \a plan and completes the schema in one transaction
    /// (the caller's when one is open), adding the steps' notes to \a notes;
    /// true when it committed (or kept its work in the caller's).
    bool runUpgradePlan(const QList<rz::UpgradeStep> &plan, bool integrated, QStringList &notes);
    bool checkAccountingForOrigin();
    void installFunctions();
    QString requireFile(const QString &path, const QString &shown) const;
    QString folderVersion(const QString &sBaseName);
    /// Runs an administration operation with its log: \a title, then the
    /// operation; a failure is logged and raised again.
    void logged(const QString &title, const std::function<void()> &operation);

    rz::Connection &m_connection;
    rz::ScriptsTree m_scripts;
    rz::TablesListErrors m_tablesListErrors;
    std::unique_ptr<rz::ServerAdmin> m_server;
    rz::Engine m_serverEngine{}; // of m_server
    rz::DataSet m_jvmBases;
    rz::DataSet m_jvmBackupFile;

    rz::LogSink *FResultLogMemo = nullptr;   // not owned
    rz::SettingsStore *m_settings = nullptr; // not owned
    QPointer<QObject> m_logObject;           // FResultLogMemo as a QObject, when it is one
    bool m_logIsObject = false;
    QString FsResultError;
    bool FbBackupInfoReadOnly = false;
    bool FbGettingBackupInfo = false;
    bool FbIsInSearchLastBackupFileNames = false;
};
