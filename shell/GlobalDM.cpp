#include "shell/GlobalDM.h"

#include "framework/ZEPHUtils.h"
#include "platform/core/Format.h"
#include "platform/core/MessageBox.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/DbError.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "platform/db/ServerAdmin.h"
#include "platform/db/Transaction.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/WindowMessage.h"
#include "shell/AdminDM.h"
#include "shell/FolderProcedures.h"
#include "shell/ScriptsTree.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QSysInfo>

#ifndef RIZA_FILE_VERSION
#define RIZA_FILE_VERSION "6.2.0.0"
#endif
#ifndef RIZA_FILE_DESCRIPTION
#define RIZA_FILE_DESCRIPTION "Divavuzoduduviz"
#endif

const QString TGlobalDataModule::QKZ = QStringLiteral("QKZ");
const rz::Setting<QString> TGlobalDataModule::AdminUsersSetting{QStringLiteral("ConnectParams\\AdminUsers"),
                                                                QStringLiteral("sa;QKZ")};
const rz::Setting<QString> TGlobalDataModule::CatalogueDatabaseSetting{
    QStringLiteral("ConnectParams\\CatalogueDatabase"), QStringLiteral("riza_master")};
const rz::Setting<QString> TGlobalDataModule::ClientProgramsSetting{QStringLiteral("ConnectParams\\PostgreSQLPrograms"),
                                                                    QString()};

namespace {
const QString FolderNotUpgraded = QStringLiteral("Le dossier n'a pas été mis à jour, et ne peut être ouvert!");
}

TGlobalDataModule::TGlobalDataModule()
{
    // Before the first connection opens: SQLite takes the folder's scalar
    // functions as a connection opens.
    rz::installFolderProcedures();
    m_connection.addAfterConnect([this](rz::Connection &) { afterConnect(); });
    m_connection.addBeforeDisconnect([this](rz::Connection &connection) {
        if (FbBaseCanWork)
            SaveStylesSheet(connection);
    });
    InitSQLConnectionParams();
    CheckAppVersion();
}

TGlobalDataModule::~TGlobalDataModule()
{
    CloseAtExit();
}

void TGlobalDataModule::CloseAtExit() noexcept
{
    try {
        m_connection.close();
    } catch (...) {
        // Closing at the end of the program: nothing left to tell.
    }
}

void TGlobalDataModule::afterConnect()
{
    FbForceRefreshLookupSources = true;
    // PostgreSQL gives names back folded to lower case: the Scripts tree holds
    // the system's spelling of every table and column.
    if (!m_namesRegistered) {
        rz::ScriptsTree(scriptsRoot()).registerNames(m_connection.names());
        m_namesRegistered = true;
    }
    // An administrator's connection settles what a restore cut short left
    // (a copy of a folder, a folder moved aside): it has the rights to. A
    // failure leaves it for the next one and never stops the connection.
    if (ISAdminUser()) {
        try {
            rz::ServerAdmin::forConnection(m_connection)->settleInterruptedRestores();
        } catch (const std::exception &) {
        }
    }
}

void TGlobalDataModule::BeginTrans()
{
    if (m_connection.inTrans())
        return;
    m_connection.beginTrans();
    if (m_transactionHooks.started)
        m_transactionHooks.started();
}

void TGlobalDataModule::EndTrans()
{
    if (!m_connection.inTrans())
        return;
    try {
        m_connection.endTrans();
    } catch (...) {
        // The layer rolled back a transaction in which a statement had failed.
        if (m_transactionHooks.rolledBack)
            m_transactionHooks.rolledBack();
        throw;
    }
    if (m_transactionHooks.committed)
        m_transactionHooks.committed();
}

void TGlobalDataModule::AbortTrans()
{
    if (!m_connection.inTrans())
        return;
    m_connection.abortTrans();
    if (m_transactionHooks.rolledBack)
        m_transactionHooks.rolledBack();
}

void TGlobalDataModule::ReadServerSettings(const rz::SettingsStore &store)
{
    QStringList administrators = rz::Connection::parseAdministratorNames(AdminUsersSetting.read(store));
    if (administrators.isEmpty())
        administrators = rz::Connection::parseAdministratorNames(AdminUsersSetting.defaultValue());
    m_connection.setAdministratorNames(administrators);
    const QString catalogue = CatalogueDatabaseSetting.read(store).trimmed();
    m_connection.setCatalogueDatabase(catalogue.isEmpty() ? CatalogueDatabaseSetting.defaultValue() : catalogue);
    m_connection.setClientProgramsFolder(ClientProgramsSetting.read(store).trimmed());
}

void TGlobalDataModule::InstallLoginCheck(ConfirmFirstAdministrator confirm)
{
    rz::ServerAdmin::installLoginCheck(m_connection, [this, confirm = std::move(confirm)](const QString &question) {
        return confirm && confirm(question, m_connection.password());
    });
}

void TGlobalDataModule::InitSQLConnectionParams()
{
    m_connection.close();
    m_connection.setParam(rz::Connection::DatabaseParam, {});
    m_connection.setParam(rz::Connection::UserNameParam, {});
    m_connection.setParam(rz::Connection::PasswordParam, {});
}

void TGlobalDataModule::CheckAppVersion()
{
    FsAppVersion = QStringLiteral(RIZA_FILE_VERSION);
    FsAppDescription = QStringLiteral(RIZA_FILE_DESCRIPTION);
}

void TGlobalDataModule::CheckBaseVersion()
{
    FsBaseAppName.clear();
    FsBaseVersion.clear();
    FbKVIntegrated = false;
    if (!m_connection.isConnected())
        return;
    try {
        // Under a savepoint: a database that is no folder must not spoil an
        // open transaction.
        rz::StatementGuard guard(m_connection);
        rz::StoredProc proc(m_connection, QStringLiteral("IM_spAppInfo"));
        proc.execProc();
        if (!guard.release())
            return;
        FsBaseAppName = proc.param(1).value.toString();
        FsBaseVersion = proc.param(2).value.toString();
        FbKVIntegrated = proc.param(3).value.toBool();
    } catch (const rz::DbError &e) {
        // A folder the login may not read, or a connection lost, is no proof
        // that the database is no folder: the user reads the real reason.
        if (e.code() == u"42501" || e.code().startsWith(u"08") || e.code().startsWith(u"57P0"))
            throw;
        FsBaseAppName.clear();
        FsBaseVersion.clear();
        FbKVIntegrated = false;
    } catch (const std::exception &) {
        // No identity: the connection handler refuses the database.
        FsBaseAppName.clear();
        FsBaseVersion.clear();
        FbKVIntegrated = false;
    }
}

int TGlobalDataModule::CompareVersions(const QString &appVersion, const QString &baseVersion)
{
    const int app = rz::versionRank(appVersion);
    const int base = rz::versionRank(baseVersion);
    return base < app ? -1 : (base > app ? 1 : 0);
}

void TGlobalDataModule::closeAndRaise(const QString &message)
{
    m_connection.close();
    throw EAdmin_DM(message, 1);
}

void TGlobalDataModule::CheckUpgradeBaseNeeded()
{
    FbBaseCanWork = false;
    if (m_upgrader)
        m_upgrader->UpdateLocalRegisterVersion(FsAppVersion, m_registryRoot);
    const int comparison = CompareVersions(FsAppVersion, FsBaseVersion);
    const rz::FormatArgs args{BaseName(), FsBaseVersion, FsAppVersion};
    if (comparison > 0)
        closeAndRaise(rz::Format(
            QStringLiteral("La version du dossier '%s' (%s) est postérieure à la version de l'application (%s)"),
            args));
    if (comparison < 0) {
        const QString question = rz::Format(
            QStringLiteral("La version du dossier '%s' (%s) est antérieure à la version de l'application (%s). Une "
                           "mise à jour est nécessaire. Confirmez-vous la mise à jour?"),
            args);
        if (rz::showMessage(rz::MessageIcon::Question, question, rz::MessageButton::Yes | rz::MessageButton::No,
                            rz::MessageButton::Yes) != rz::MessageButton::Yes)
            closeAndRaise(FolderNotUpgraded);
        if (!m_upgrader || !m_upgrader->ShowConvertDataBase()) {
            const QString errors = m_upgrader ? m_upgrader->ResultError() : QString();
            closeAndRaise(errors.isEmpty() ? FolderNotUpgraded : errors + QStringLiteral("\n\n") + FolderNotUpgraded);
        }
        rz::StoredProc checkIds(m_connection, QStringLiteral("IM_spCheckIDs"));
        checkIds.execProc();
        FbBaseCanWork = true;
        CheckBaseVersion();
    }
    FbBaseCanWork = true;
}

void TGlobalDataModule::RefreshLookupSources(int idTable)
{
    if (FbForceRefreshLookupSources && m_messageHook)
        m_messageHook(rz::UM_LOOKUP_CHANGED, idTable, 0);
}

rz::Currency TGlobalDataModule::DefaultTVAOf(rz::Currency amount) const
{
    const long double vat = amount.toLongDouble() * DefaultTauxTVA().toLongDouble() / 100;
    return rz::Currency::fromLongDouble(fnArrondi(vat, nbDecDossier()));
}

int TGlobalDataModule::GroupingLabelId(int i, const QString &label)
{
    bool created = false;
    const int id = queries().GroupingLabelId(i, label, created);
    if (created)
        RefreshLookupSources(16);
    return id;
}

void TGlobalDataModule::BroadcastMessage(quint16 msg, qint32 wParam, qint32 lParam)
{
    if (m_messageHook)
        m_messageHook(msg, wParam, lParam);
}

QString TGlobalDataModule::ProgramDir() const
{
    return m_programDir.isEmpty() ? QCoreApplication::applicationDirPath() : m_programDir;
}

QString TGlobalDataModule::scriptsRoot() const
{
    return m_programDir.isEmpty() ? rz::ScriptsTree::defaultRoot()
                                  : QDir::cleanPath(m_programDir + QStringLiteral("/Scripts"));
}

QString TGlobalDataModule::ScriptsFolder(const QString &sVer) const
{
    const QString root = scriptsRoot();
    const QString version = sVer.isEmpty() ? FsBaseVersion.trimmed() : sVer;
    return version.isEmpty() ? root : root + u'/' + version;
}

QString TGlobalDataModule::subFolder(const QString &sVer, const char *name) const
{
    return ScriptsFolder(sVer) + u'/' + QString::fromUtf8(name);
}

QString TGlobalDataModule::CreateScriptsFolder(const QString &sVer) const
{
    return subFolder(sVer, "Create");
}
QString TGlobalDataModule::DropScriptsFolder(const QString &sVer) const
{
    return subFolder(sVer, "Drop");
}
QString TGlobalDataModule::DataScriptsFolder(const QString &sVer) const
{
    return subFolder(sVer, "Data");
}
QString TGlobalDataModule::FormulaFolder(const QString &sVer) const
{
    return subFolder(sVer, "Formules");
}
QString TGlobalDataModule::StdReportsFolder(const QString &sVer) const
{
    return subFolder(sVer, "Reports");
}
QString TGlobalDataModule::IconsFolder(const QString &sVer) const
{
    return subFolder(sVer, "Icons");
}
QString TGlobalDataModule::DefFullListsFolder(const QString &sVer) const
{
    return subFolder(sVer, "FullLists");
}

QString TGlobalDataModule::BaseName() const
{
    if (!m_connection.isConnected())
        return {};
    const QString name = m_connection.databaseName();
    return name.toUpper() == rz::Connection::MasterDatabase.toUpper() ? QString() : name;
}

QString TGlobalDataModule::ServerName() const
{
    return m_connection.isConnected() ? m_connection.hostName() : QString();
}

QString TGlobalDataModule::UserName() const
{
    // The connection carries the SQL login; the user is that login without
    // its folder suffix.
    return m_connection.isConnected() ? DropBaseNameFromUser(m_connection.userName()) : QString();
}

QString TGlobalDataModule::SQLServerMachineName() const
{
    if (!m_connection.isConnected())
        return {};
    // An SQLite "server" is a data directory of this machine, and so is a
    // PostgreSQL server reached through a socket directory.
    const QString server = ServerName().trimmed();
    if (m_connection.engine() == rz::Engine::SQLite || server.isEmpty() || server.startsWith(u'/'))
        return QSysInfo::machineHostName().toUpper();
    QString name = server.toUpper();
    const qsizetype cut = name.indexOf(QRegularExpression(QStringLiteral("[\\\\:]")));
    if (cut >= 0)
        name.truncate(cut);
    if (name.isEmpty() || name == u"LOCALHOST" || name == u"127.0.0.1")
        return QSysInfo::machineHostName().toUpper();
    return name;
}

bool TGlobalDataModule::ISSQLServerDistant() const
{
    return SQLServerMachineName() != QSysInfo::machineHostName().toUpper();
}

QString TGlobalDataModule::folderNameForLogins() const
{
    const QString folder = m_connection.databaseName().trimmed().toUpper();
    return folder == u"MASTER" ? QString() : folder;
}

QString TGlobalDataModule::AddBaseNameToUser(const QString &sUser) const
{
    // An administrator logs in under the settings' spelling of its name, on
    // every folder.
    const QString administrator = m_connection.administratorName(sUser);
    if (!administrator.isEmpty())
        return administrator;
    const QString user = sUser.toUpper();
    const QString folder = folderNameForLogins();
    return folder.isEmpty() ? user : user + u'_' + folder;
}

QString TGlobalDataModule::DropBaseNameFromUser(const QString &sUser) const
{
    // Only the suffix is removed: the user "A_COMPTA" of the folder COMPTA logs
    // in as "A_COMPTA_COMPTA" and must come back whole.
    const QString user = sUser.toUpper();
    const QString folder = folderNameForLogins();
    if (folder.isEmpty())
        return user;
    const QString suffix = u'_' + folder;
    if (user.size() > suffix.size() && user.endsWith(suffix))
        return user.left(user.size() - suffix.size());
    return user;
}

QString TGlobalDataModule::ProfileUserName(const QString &sLogin) const
{
    const QString administrator = m_connection.administratorName(sLogin);
    return administrator.isEmpty() ? DropBaseNameFromUser(sLogin) : administrator;
}

bool TGlobalDataModule::ISAdminUser(const QString &sUser) const
{
    return m_connection.isAdministratorName(sUser);
}

// ---- preferences ------------------------------------------------------------

std::optional<QString> TGlobalDataModule::readPreferences(rz::FolderPreferences &prefs)
{
    if (m_settings)
        prefs.ReadSettings(*m_settings);
    prefs.DefaultTauxTVA = rz::Currency();
    prefs.AskTemplateOnCreate = true;
    prefs.EditTTC = true;
    prefs.ResetCaptions();
    if (!m_connection.isConnected())
        return std::nullopt;
    return prefs.Load(m_connection, FbKVIntegrated);
}

void TGlobalDataModule::LoadPreferences()
{
    rz::FolderPreferences prefs = m_preferences;
    const std::optional<QString> styleSheet = readPreferences(prefs);
    m_preferences = prefs;
    if (styleSheet && m_styleSheetHooks.setDefaultName)
        m_styleSheetHooks.setDefaultName(*styleSheet);
}

void TGlobalDataModule::writePreferences(rz::Connection &connection, const rz::FolderPreferences &prefs)
{
    // The folder first: the settings are written only with a stored folder.
    if (connection.isConnected())
        prefs.Write(connection);
    if (m_settings)
        prefs.WriteSettings(*m_settings);
}

void TGlobalDataModule::WritePreferences(rz::Connection &connection)
{
    writePreferences(connection, m_preferences);
}

void TGlobalDataModule::SavePreferences()
{
    try {
        writePreferences(m_connection, m_preferences);
    } catch (...) {
        // What memory holds was not stored: take back what the folder holds.
        try {
            rz::FolderPreferences stored = m_preferences;
            readPreferences(stored);
            m_preferences = stored;
        } catch (...) {
            // The folder cannot be read either; its first error is the one to tell.
        }
        throw;
    }
}

void TGlobalDataModule::SavePreferences(const rz::FolderPreferences &edited)
{
    writePreferences(m_connection, edited);
    m_preferences = edited;
}

void TGlobalDataModule::SaveStylesSheet(rz::Connection &connection)
{
    if (!connection.isConnected() || !m_styleSheetHooks.defaultName)
        return;
    rz::Query::run(connection, QStringLiteral("UPDATE IM_Params SET FeuilleStyles = ? WHERE Id_Param = 1"),
                   {m_styleSheetHooks.defaultName()});
}

size_t TGlobalDataModule::groupingIndex(int i)
{
    if (i < 1 || i > rz::FolderPreferences::GroupingCount)
        throw EAdmin_DM::CreateErrorProg(QStringLiteral("Type de regroupement hors limite: %d"), {i});
    return size_t(i - 1);
}

const QString &TGlobalDataModule::RgLabels(int i) const
{
    return m_preferences.RgLabels[groupingIndex(i)];
}

void TGlobalDataModule::SetRgLabels(int i, const QString &value)
{
    m_preferences.RgLabels[groupingIndex(i)] = value;
}

const QString &TGlobalDataModule::RgMenus(int i) const
{
    return m_preferences.RgMenus[groupingIndex(i)];
}

void TGlobalDataModule::SetRgMenus(int i, const QString &value)
{
    m_preferences.RgMenus[groupingIndex(i)] = value;
}

const QString &TGlobalDataModule::RgForms(int i) const
{
    return m_preferences.RgForms[groupingIndex(i)];
}

void TGlobalDataModule::SetRgForms(int i, const QString &value)
{
    m_preferences.RgForms[groupingIndex(i)] = value;
}

// ---- decimals and amounts ---------------------------------------------------

void TGlobalDataModule::SetFieldsMtMaskFormat(rz::DataSet &dataSet)
{
    if (!m_amountColumns || m_amountColumnsSession != m_connection.session()) {
        m_amountColumns = m_connection.isConnected() ? rz::AmountColumns::read(m_connection) : rz::AmountColumns();
        m_amountColumnsSession = m_connection.session();
    }
    const QString mask = MtMaskFormat();
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        rz::Field &field = dataSet.field(i);
        if (field.dataType() == rz::FieldType::Currency && m_amountColumns->contains(field.fieldName())) {
            field.setDisplayFormat(mask);
            field.setEditFormat(mask);
        }
    }
}

int TGlobalDataModule::KVnbDecDossierRequired()
{
    if (!FbKVIntegrated)
        throw EAdmin_DM(QStringLiteral("Ce dossier n'est pas intégré"), 1);
    const QVariant decimals =
        rz::Query::scalar(m_connection, QStringLiteral("SELECT PRFNBDEC FROM PREFERENCES LIMIT 1"));
    return decimals.isNull() ? 2 : decimals.toInt();
}

// ---- shared queries ---------------------------------------------------------

void TGlobalDataModule::CheckTypeJourn(int idType, rz::DateTime DateEffet, bool &bJnFound, TExeState &ExEtat,
                                       TExeState &JnPerEtat, rz::DateTime &ExDebut, rz::DateTime &ExFin,
                                       rz::DateTime &ExPremNonClos, rz::DateTime &JnPerDebut, rz::DateTime &JnPerFin,
                                       rz::DateTime &JnPerPremNonClos)
{
    const rz::JournalCheck check = queries().CheckTypeJourn(idType, DateEffet);
    bJnFound = check.JnFound;
    ExEtat = check.ExEtat;
    JnPerEtat = check.JnPerEtat;
    ExDebut = check.ExDebut;
    ExFin = check.ExFin;
    ExPremNonClos = check.ExPremNonClos;
    JnPerDebut = check.JnPerDebut;
    JnPerFin = check.JnPerFin;
    JnPerPremNonClos = check.JnPerPremNonClos;
}

void TGlobalDataModule::ShowInfoMessage(const QString &Text)
{
    rz::showMessage(rz::MessageIcon::Information, Text, int(rz::MessageButton::Ok));
}
