#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/settings/SettingsStore.h"
#include "shell/AmountColumns.h"
#include "shell/FolderPreferences.h"
#include "shell/FolderQueries.h"

#include <QtCore/QString>

#include <functional>
#include <optional>

namespace rz {

class DataSet;
class Field;
class SettingsStore;

/// What the administration module does for the global data module when a
/// folder is opened: migrate the user's settings and upgrade an old folder
/// (with its dialog). Implemented by the administration; the global data
/// module only calls it.
class FolderUpgrader
{
public:
    virtual ~FolderUpgrader() = default;
    /// Migrates the current user's settings written by an older program;
    /// raises EAdmin_DM when the user refuses.
    virtual void UpdateLocalRegisterVersion(const QString &ActualVers, const QString &sRoot) = 0;
    /// Runs the upgrade of the open folder with its dialog; true on success.
    virtual bool ShowConvertDataBase() = 0;
    /// The errors of the last upgrade.
    virtual QString ResultError() const = 0;
};

} // namespace rz

/// The object of the connected folder: the program's one connection and its
/// transaction, the identity of the folder (application name, schema
/// version, integrated flag), the version checks, the Scripts tree beside the
/// program and the SQL login names of the users; the folder's preferences
/// (rz::FolderPreferences), its number of decimals and the shared queries
/// (rz::FolderQueries).
///
/// Headless: messages to the windows go through hooks that the window layer
/// connects (the lookup broadcast, the transaction notifications for the
/// broadcasts held until commit).
///
/// A writer brackets its writes in the scoped guard rz::ApplyTransaction
/// built on this module: it begins the transaction here (the hooks hear of
/// it) or joins the one a caller holds, commits only when it is the
/// outermost, rolls back unless committed, and applies the providers of the
/// save so that their changes are merged once the outermost transaction
/// committed and stay pending otherwise.
///
/// Writes that no provider makes (statements of their own: a closing, a
/// transfer of entries, a repair) bracket themselves in rz::Transaction over
/// this module: it begins the transaction here, so that the hooks hear of
/// it, commits on commit() and rolls back in its destructor; inside a
/// caller's transaction it does nothing, the caller's guard ending it.
class TGlobalDataModule : public rz::TransactionOwner
{
public:
    /// The "administrator" login besides "sa".
    static const QString QKZ;
    /// The server settings of the connection profile: the administrators'
    /// login names ("sa;QKZ"), the only names that reach every folder and
    /// initialise a new SQLite server, and the name of the PostgreSQL catalogue
    /// database of ours ("riza_master").
    static const rz::Setting<QString> AdminUsersSetting;
    static const rz::Setting<QString> CatalogueDatabaseSetting;
    /// "ConnectParams\PostgreSQLPrograms": the folder of pg_dump and
    /// pg_restore when they are not found by themselves (empty by default).
    static const rz::Setting<QString> ClientProgramsSetting;

    TGlobalDataModule();
    ~TGlobalDataModule() override;
    TGlobalDataModule(const TGlobalDataModule &) = delete;
    TGlobalDataModule &operator=(const TGlobalDataModule &) = delete;

    rz::Connection &SQLConnection() { return m_connection; }
    /// Closes the folder as the program ends: its last saves run, a failure
    /// among them is not told (there is no one left to tell).
    void CloseAtExit() noexcept;
    const rz::Connection &SQLConnection() const { return m_connection; }

    // ---- transactions: one at a time, outermost writer only ----
    // A BeginTrans while one is active does nothing, and the first EndTrans
    // or AbortTrans ends the whole transaction: writers use the guards above.
    void BeginTrans();
    void EndTrans();
    void AbortTrans();
    bool InTrans() const { return m_connection.inTrans(); }

    /// Notified as the one transaction starts and ends (the window layer holds
    /// its broadcasts until the commit).
    struct TransactionHooks
    {
        std::function<void()> started;
        std::function<void()> committed;
        std::function<void()> rolledBack;
    };
    void SetTransactionHooks(TransactionHooks hooks) { m_transactionHooks = std::move(hooks); }

    /// Applies the server settings to the connection (before connecting).
    void ReadServerSettings(const rz::SettingsStore &store);
    /// Makes the server administration check every login of the connection
    /// (see rz::ServerAdmin::checkLogin). The first administrator of a new
    /// SQLite server is created only once \a confirm agreed, given the
    /// question and the password typed: that password cannot be recovered,
    /// the program asks for it a second time.
    using ConfirmFirstAdministrator = std::function<bool(const QString &question, const QString &password)>;
    void InstallLoginCheck(ConfirmFirstAdministrator confirm);

    // ---- identity and versions ----
    void InitSQLConnectionParams();
    void CheckAppVersion();
    /// Tests and tools may stand for another program version.
    void SetAppVersion(const QString &version) { FsAppVersion = version; }
    void CheckBaseVersion();
    void CheckUpgradeBaseNeeded();
    void SetUpgrader(rz::FolderUpgrader *upgrader) { m_upgrader = upgrader; }
    /// The root of the main window's settings, handed to the settings migration.
    void SetRegistryRoot(const QString &root) { m_registryRoot = root; }
    /// Major × 65025 + minor × 255 of each: negative when the folder is older
    /// than the program, 0 when they match, positive when it is newer.
    static int CompareVersions(const QString &appVersion, const QString &baseVersion);

    const QString &AppVersion() const { return FsAppVersion; }
    const QString &AppDescription() const { return FsAppDescription; }
    const QString &BaseAppName() const { return FsBaseAppName; }
    const QString &BaseVersion() const { return FsBaseVersion; }
    bool KVIntegrated() const { return FbKVIntegrated; }
    bool BaseCanWork() const { return FbBaseCanWork; }
    void SetBaseCanWork(bool value) { FbBaseCanWork = value; }
    bool ForceRefreshLookupSources() const { return FbForceRefreshLookupSources; }

    // ---- lookups ----
    using MessageHook = std::function<void(quint16 msg, qint32 wParam, qint32 lParam)>;
    /// Receives the broadcasts (the window layer delivers them to the windows).
    void SetMessageHook(MessageHook hook) { m_messageHook = std::move(hook); }
    /// Tells the windows that the rows of a reference table changed (0: all),
    /// once the first connection was made.
    void RefreshLookupSources(int idTable);
    /// Sends a window message to every window (UM_LIST_REFRESH after a data
    /// module's save), through the message hook.
    void BroadcastMessage(quint16 msg, qint32 wParam, qint32 lParam);

    /// The reports manager's default style sheet, which the folder keeps in
    /// IM_Params: given to it as the preferences load, stored before each
    /// disconnect while the folder may be worked on.
    struct StyleSheetHooks
    {
        std::function<QString()> defaultName;
        std::function<void(const QString &)> setDefaultName;
    };
    void SetStyleSheetHooks(StyleSheetHooks hooks) { m_styleSheetHooks = std::move(hooks); }

    /// The user's settings, where four display preferences live (does NOT take
    /// ownership; null: defaults, nothing written).
    void SetSettingsStore(rz::SettingsStore *store) { m_settings = store; }

    // ---- preferences ----
    /// Reads the display settings, then, when connected, the folder's
    /// preferences (inserting the row of IM_Params and repairing the grouping
    /// rows when needed). Database errors reach the caller; the preferences in
    /// memory then stay as they were.
    void LoadPreferences();
    /// Stores the preferences in memory on the folder's connection and in the
    /// settings. On failure the folder's stored preferences are read back, so
    /// that memory and folder agree, and the error reaches the caller.
    void SavePreferences();
    /// Stores \a edited, then makes it the preferences in memory; a failure
    /// changes nothing, in the folder or in memory.
    void SavePreferences(const rz::FolderPreferences &edited);
    /// Stores the preferences in memory on \a connection (and in the settings).
    void WritePreferences(rz::Connection &connection);
    /// Stores the reports manager's default style sheet name on \a connection.
    void SaveStylesSheet(rz::Connection &connection);
    const rz::FolderPreferences &Preferences() const { return m_preferences; }

    qint32 ForcedDotEditColor() const { return m_preferences.ForcedDotEditColor; }
    void SetForcedDotEditColor(qint32 value) { m_preferences.ForcedDotEditColor = value; }
    qint32 ForcedDotBackColor() const { return m_preferences.ForcedDotBackColor; }
    void SetForcedDotBackColor(qint32 value) { m_preferences.ForcedDotBackColor = value; }
    qint32 ClosedAnTextColor() const { return m_preferences.ClosedAnTextColor; }
    void SetClosedAnTextColor(qint32 value) { m_preferences.ClosedAnTextColor = value; }
    bool TabImageVisible() const { return m_preferences.TabImageVisible; }
    void SetTabImageVisible(bool value) { m_preferences.TabImageVisible = value; }
    rz::Currency DefaultTauxTVA() const { return m_preferences.DefaultTauxTVA; }
    void SetDefaultTauxTVA(rz::Currency value) { m_preferences.DefaultTauxTVA = value; }
    /// The VAT of \a amount at the default rate, brought to the folder's
    /// decimals (fnArrondi): "Appliquer la TVA" of the cards.
    rz::Currency DefaultTVAOf(rz::Currency amount) const;
    bool AskTemplateOnCreate() const { return m_preferences.AskTemplateOnCreate; }
    void SetAskTemplateOnCreate(bool value) { m_preferences.AskTemplateOnCreate = value; }
    bool EditTTC() const { return m_preferences.EditTTC; }
    void SetEditTTC(bool value) { m_preferences.EditTTC = value; }
    int TypeImpot() const { return m_preferences.TypeImpot; }
    void SetTypeImpot(int value) { m_preferences.TypeImpot = value; }
    bool EclRetrospectif() const { return m_preferences.EclRetrospectif; }
    void SetEclRetrospectif(bool value) { m_preferences.EclRetrospectif = value; }
    const QString &DeviseCode() const { return m_preferences.DeviseCode; }
    void SetDeviseCode(const QString &value) { m_preferences.DeviseCode = value; }
    const QString &DeviseLibelle() const { return m_preferences.DeviseLibelle; }
    void SetDeviseLibelle(const QString &value) { m_preferences.DeviseLibelle = value; }
    bool AnalytAllowed() const { return m_preferences.AnalytAllowed; }
    bool AnalytLimited() const { return m_preferences.AnalytLimited; }
    bool AnalytForced() const { return m_preferences.AnalytForced; }

    /// The captions of grouping \a i (1 to 3): label, menu caption and forms
    /// caption. Another index raises a programming error.
    const QString &RgLabels(int i) const;
    void SetRgLabels(int i, const QString &value);
    const QString &RgMenus(int i) const;
    void SetRgMenus(int i, const QString &value);
    const QString &RgForms(int i) const;
    void SetRgForms(int i, const QString &value);

    // ---- decimals and amounts ----
    /// The number of decimals of every amount of the folder (0..3).
    int nbDecDossier() const { return m_preferences.nbDecDossier; }
    /// Clamps to 0..3.
    void SetnbDecDossier(int value) { m_preferences.nbDecDossier = rz::FolderPreferences::ClampDecimals(value); }
    /// The number asked for, in force after a full recalculation (0..3).
    int nbDecDossierRequired() const { return m_preferences.nbDecDossierRequired; }
    /// Clamps to 0..3.
    void SetnbDecDossierRequired(int value)
    {
        m_preferences.nbDecDossierRequired = rz::FolderPreferences::ClampDecimals(value);
    }
    int partDecDossier() const { return m_preferences.partDecDossier(); }
    QString MtMaskFormat() const { return m_preferences.MtMaskFormat(); }
    /// Gives the amount fields of \a dataSet (decimal columns of precision 13,
    /// see rz::AmountColumns) MtMaskFormat as display and edit format; other
    /// fields keep theirs.
    void SetFieldsMtMaskFormat(rz::DataSet &dataSet);
    /// The accounting's number of decimals (2 when it has no preferences row);
    /// raises EAdmin_DM "Ce dossier n'est pas intégré" in an independent folder.
    int KVnbDecDossierRequired();

    // ---- groupings ----
    bool IsRgVisible(int i) const { return m_preferences.IsRgVisible(i); }
    static QString CleanRgLabel(const QString &text, QChar replacement)
    {
        return rz::FolderPreferences::CleanRgLabel(text, replacement);
    }
    QString TranslateFieldName(const QString &fieldName) const { return m_preferences.TranslateFieldName(fieldName); }
    /// The row of grouping \a i whose label is \a label, typed on an asset, a
    /// template or a lease: its identifier, 0 for an empty label. A new label
    /// is inserted in the caller's transaction, even when another user types
    /// it at the same time (rz::FolderQueries::GroupingLabelId), and the
    /// windows hear of it (lookup code 16) once that transaction committed.
    int GroupingLabelId(int i, const QString &label);
    void checkDisplayLabelForRegrp(rz::Field &field) const { m_preferences.checkDisplayLabelForRegrp(field); }

    // ---- shared queries (rz::FolderQueries on the folder's connection) ----
    int RecordsCount(const QString &sTableName, const QString &sIdFieldName, int iID)
    {
        return queries().RecordsCount(sTableName, sIdFieldName, iID);
    }
    int RecordsCount(const QString &sTableName, const QString &sWhere, const QVariantList &values = {})
    {
        return queries().RecordsCount(sTableName, sWhere, values);
    }
    int VazorCount() { return queries().VazorCount(); }
    int CreditsBailsCount() { return queries().CreditsBailsCount(); }
    int ClosedExercicesCount() { return queries().ClosedExercicesCount(); }
    int FirstNotClosedExerciceBounds(rz::DateTime &dBegin, rz::DateTime &dEnd)
    {
        return queries().FirstNotClosedExerciceBounds(dBegin, dEnd);
    }
    int ExerciceBounds(rz::DateTime dSearch, rz::DateTime &dBegin, rz::DateTime &dEnd)
    {
        return queries().ExerciceBounds(dSearch, dBegin, dEnd);
    }
    int IsExerciceFound(rz::DateTime DateRef, TExeState &ExEtat, rz::DateTime &DebutEx, rz::DateTime &FinEx,
                        rz::DateTime &NextExNotClos)
    {
        return queries().IsExerciceFound(DateRef, ExEtat, DebutEx, FinEx, NextExNotClos);
    }
    void CheckTypeJourn(int idType, rz::DateTime DateEffet, bool &bJnFound, TExeState &ExEtat, TExeState &JnPerEtat,
                        rz::DateTime &ExDebut, rz::DateTime &ExFin, rz::DateTime &ExPremNonClos,
                        rz::DateTime &JnPerDebut, rz::DateTime &JnPerFin, rz::DateTime &JnPerPremNonClos);
    bool IsKVCptFound(const QString &Cpt) { return queries().IsKVCptFound(Cpt); }
    bool IsEcrEcrValidated(int idType, int idBien, int idRefExt)
    {
        return queries().IsEcrEcrValidated(idType, idBien, idRefExt);
    }
    QString EnumLib(int iID) { return queries().EnumLib(iID); }
    void EnumLibs(int iRacID, QStringList &sList) { queries().EnumLibs(iRacID, sList); }
    /// The company's identity, read again at every call.
    QString SocNom() { return queries().ReadSociete().Nom; }
    QString SocCodePostal() { return queries().ReadSociete().CodePostal; }
    QString SocVille() { return queries().ReadSociete().Ville; }

    /// An information box with an OK button, titled with the application title.
    static void ShowInfoMessage(const QString &Text);

    // ---- Scripts tree ----
    /// The program's directory; defaults to the executable's.
    void SetProgramDir(const QString &dir) { m_programDir = dir; }
    /// The program's directory (the executable's unless set): where the
    /// import and export profiles are kept.
    QString ProgramDir() const;
    QString ScriptsFolder(const QString &sVer = {}) const;
    QString CreateScriptsFolder(const QString &sVer = {}) const;
    QString DropScriptsFolder(const QString &sVer = {}) const;
    QString DataScriptsFolder(const QString &sVer = {}) const;
    QString FormulaFolder(const QString &sVer = {}) const;
    QString StdReportsFolder(const QString &sVer = {}) const;
    QString IconsFolder(const QString &sVer = {}) const;
    QString DefFullListsFolder(const QString &sVer = {}) const;

    // ---- server, folder and users ----
    QString BaseName() const;
    QString ServerName() const;
    QString UserName() const;
    QString SQLServerMachineName() const;
    bool ISSQLServerDistant() const;
    QString AddBaseNameToUser(const QString &sUser) const;
    QString DropBaseNameFromUser(const QString &sUser) const;
    /// The user name the login dialog shows and the connection profile keeps
    /// for the SQL login \a sLogin: an administrator under the spelling the
    /// server knows (a PostgreSQL role's name keeps its case, and Varnop
    /// logs in with the profile's name as it is), any other user as
    /// DropBaseNameFromUser gives it.
    QString ProfileUserName(const QString &sLogin) const;
    /// True when the user is one of the administrators of the server
    /// settings (the current user without argument), compared upper-case.
    bool ISAdminUser() const { return ISAdminUser(UserName()); }
    bool ISAdminUser(const QString &sUser) const;

private:
    // The guards' way to the transaction: through BeginTrans, EndTrans and
    // AbortTrans, so that the hooks hear of it.
    rz::Connection &transactionConnection() override { return m_connection; }
    void beginTransaction() override { BeginTrans(); }
    void commitTransaction() override { EndTrans(); }
    void rollbackTransaction() override { AbortTrans(); }

    rz::FolderQueries queries() { return rz::FolderQueries(m_connection, FbKVIntegrated); }
    /// The settings' part and the folder's part of the preferences, read into
    /// \a prefs; returns the stored style sheet name when the folder was read.
    std::optional<QString> readPreferences(rz::FolderPreferences &prefs);
    void writePreferences(rz::Connection &connection, const rz::FolderPreferences &prefs);
    static size_t groupingIndex(int i);
    QString folderNameForLogins() const;
    QString scriptsRoot() const;
    QString subFolder(const QString &sVer, const char *name) const;
    void afterConnect();
    void closeAndRaise(const QString &message);

    // The folder's identity and state, as the module's fields are named.
    QString FsAppVersion;
    QString FsAppDescription;
    QString FsBaseAppName;
    QString FsBaseVersion;
    bool FbKVIntegrated = false;
    bool FbBaseCanWork = false;
    bool FbForceRefreshLookupSources = false;

    // The connection component and what stands in for the window layer here.
    rz::Connection m_connection;
    bool m_namesRegistered = false;
    QString m_programDir;
    QString m_registryRoot;
    rz::FolderUpgrader *m_upgrader = nullptr; // not owned
    TransactionHooks m_transactionHooks;
    MessageHook m_messageHook;
    StyleSheetHooks m_styleSheetHooks;
    rz::SettingsStore *m_settings = nullptr; // not owned

    // The preferences, and the amount columns of the open session's folder.
    rz::FolderPreferences m_preferences;
    std::optional<rz::AmountColumns> m_amountColumns;
    quint64 m_amountColumnsSession = 0;
};
