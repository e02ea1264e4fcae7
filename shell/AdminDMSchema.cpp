// Creation of a folder's schema, the upgrade engine that runs the steps of the
// upgrade plan, and the migration of the user's settings.
#include "shell/AdminDM.h"

#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/core/MessageBox.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/FolderSchema.h"
#include "platform/db/Procedures.h"
#include "platform/db/Transaction.h"
#include "platform/settings/SettingsStore.h"
#include "shell/UpgradePlan.h"

#include <QtCore/QDate>

#include <algorithm>
#include <memory>

namespace {

const QString ImportTitle = QStringLiteral("Importation des données par défaut");

QString tableOfDataFile(const QString &file)
{
    QString stem = file;
    if (stem.endsWith(QStringLiteral(".dat"), Qt::CaseInsensitive))
        stem.chop(4);
    return QStringLiteral("IM_") + stem;
}

} // namespace

bool TAdmin_DM::runScriptFile(const QString &path)
{
    QStringList lines;
    try {
        lines = rz::readTextLines(path);
    } catch (const rz::Exception &e) {
        // A script that cannot be read, or is not UTF-8, sends nothing.
        LogError(e.message());
        return false;
    }
    return ExecuteScript(lines, path);
}

QString TAdmin_DM::serverName() const
{
    // An SQLite "server" named by no host is the default data directory.
    const QString host = m_connection.hostName();
    if (host.isEmpty() && m_connection.engine() == rz::Engine::SQLite)
        return m_connection.sqliteDirectory();
    return host;
}

void TAdmin_DM::logOperationTitles(const QString &title)
{
    AddLog(title, true);
    AddLog(rz::Format(QStringLiteral("Opération réalisée le %s par %s"),
                      {QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")), m_connection.userName()}),
           true);
    AddLog(QString());
}

bool TAdmin_DM::runCreateScript(const QString &version, const QString &name)
{
    return runScriptFile(CreateScriptFileName(version, name));
}

bool TAdmin_DM::runDropScript(const QString &version, const QString &name)
{
    return runScriptFile(DropScriptFileName(version, name));
}

bool TAdmin_DM::importData(const QString &version, const QString &file, const QString &table, const QString &folder1,
                           const QString &folder2)
{
    return ImportDataFile(table.isEmpty() ? tableOfDataFile(file) : table, DataFileName(version, file), folder1,
                          folder2);
}

void TAdmin_DM::installFunctions()
{
    // PostgreSQL keeps the folder's scalar functions in the database; SQLite
    // gets them with each connection.
    m_connection.procedures().createFunctions(m_connection);
}

bool TAdmin_DM::CreateFolderSchema(bool bKVIntegrated)
{
    const QString first = rz::SchemaVersions::all().constFirst();
    FsResultError.clear();
    rz::Transaction transaction(m_connection);
    const auto script = [&](const QString &name) { return runCreateScript(first, name); };
    const auto data = [&](const QString &file, const QString &folder = {}) {
        return importData(first, file, {}, folder);
    };

    bool ok = script(QStringLiteral("defaults.sql")) && script(QStringLiteral("rules.sql")) &&
              script(QStringLiteral("UserTypes.sql")) && script(QStringLiteral("UserFunctions.sql"));
    if (ok)
        installFunctions();
    ok = ok && script(QStringLiteral("CreateTables.sql")) && script(QStringLiteral("CreateViews.sql")) &&
         script(QStringLiteral("CreateAnnuityViews.sql")) && script(QStringLiteral("CreateProcedures.sql"));
    // The integrated folder's views: those both engines define alike, then the
    // accounting's journals, which each engine redefines in its own way.
    if (bKVIntegrated)
        ok = ok && script(QStringLiteral("CreateKVViews.sql")) && script(QStringLiteral("CreateKVJournaux.sql")) &&
             script(QStringLiteral("CreateKVProcedures.sql"));
    ok = ok && script(bKVIntegrated ? QStringLiteral("spAppInfoKV.sql") : QStringLiteral("spAppInfo.sql"));
    if (ok) {
        AddLog(QString(), true);
        AddLog(ImportTitle, true);
        ok = data(QStringLiteral("Enums.dat")) && data(QStringLiteral("Coefficients.dat")) &&
             data(QStringLiteral("Plafonds.dat")) && data(QStringLiteral("Params.dat")) &&
             data(QStringLiteral("ParamsComptes.dat")) && data(QStringLiteral("Journaux.dat")) &&
             (bKVIntegrated || data(QStringLiteral("ParamsJournaux.dat"))) &&
             data(QStringLiteral("RèglesCalcul.dat"), m_scripts.subFolder(first, QStringLiteral("Formules")));
    }
    if (bKVIntegrated)
        ok = ok && script(QStringLiteral("ImportKVExercices.sql"));
    ok = ok && script(QStringLiteral("ValidId.sql"));
    if (ok) {
        AddLog(QString());
        AddLog(QString());
        ok = ConvertDataBase(first, bKVIntegrated, true);
    }
    if (ok)
        transaction.commit();
    return ok;
}

bool TAdmin_DM::ConvertDataBase(const QString &actualVers, bool bKVIntegrated, bool bCreation)
{
    // A creation keeps the errors gathered before the upgrade in front of its own.
    if (!bCreation)
        FsResultError.clear();
    const QList<rz::UpgradeStep> plan = rz::upgradePlan(actualVers, bKVIntegrated, bCreation);
    if (plan.isEmpty())
        return true;

    const QString baseName = m_connection.databaseName();
    logOperationTitles(
        rz::Format(QStringLiteral("Conversion du dossier '%s' sur le serveur '%s'"), {baseName, serverName()}));

    // The transaction is the caller's when one is open: the caller tells
    // how its operation ended.
    const bool owner = !m_connection.inTrans();
    const auto failed = [&] {
        if (owner) {
            AddLog(QString());
            AddLog(rz::Format(QStringLiteral("Le dossier '%s' n'a pas pu être converti "), {baseName}), true);
        }
    };

    QStringList notes;
    bool ok = false;
    try {
        ok = runUpgradePlan(plan, bKVIntegrated, notes);
    } catch (...) {
        failed();
        throw;
    }
    if (!ok) {
        failed();
        return false;
    }
    if (owner) {
        AddLog(QString());
        AddLog(rz::Format(QStringLiteral("Le dossier '%s' a été converti de la version '%s' à la version '%s' "),
                          {baseName, actualVers, rz::SchemaVersions::current()}),
               true);
        for (const QString &note : std::as_const(notes))
            AddLog(note, true);
    }
    return true;
}

bool TAdmin_DM::runUpgradePlan(const QList<rz::UpgradeStep> &plan, bool integrated, QStringList &notes)
{
    // Undone on every way out but the commit, before the failure is logged.
    rz::Transaction transaction(m_connection);
    bool ok = true;
    for (qsizetype i = 0; ok && i < plan.size(); ++i) {
        ok = runActions(plan.at(i).version, plan.at(i).actions, integrated);
        if (ok)
            notes += plan.at(i).notes;
    }
    if (ok) {
        rz::StatementGuard guard(m_connection);
        installFunctions();
        rz::completeFolderSchema(m_connection);
        ok = guard.release();
    }
    if (ok)
        transaction.commit();
    return ok;
}

bool TAdmin_DM::checkAccountingForOrigin()
{
    if (m_connection.dialect().columnExists(m_connection, QStringLiteral("ECRITURES"), QStringLiteral("ECRORIGINE")))
        return true;
    AddLog(QString(), true);
    AddLog(QStringLiteral("Les versions 6.2 de kvRiza et plus nécessitent une version V22 ou plus de zuZuzevu "), true);
    return false;
}

bool TAdmin_DM::RefreshReportsDefinitions()
{
    return runActions(rz::SchemaVersions::current(), rz::reportsDefinitionsPlan(), false);
}

bool TAdmin_DM::runActions(const QString &version, const QList<rz::UpgradeAction> &actions, bool integrated)
{
    using Kind = rz::UpgradeAction::Kind;
    const auto folder = [&](const QString &sub) {
        return sub.isEmpty() ? QString() : m_scripts.subFolder(version, sub);
    };
    for (const rz::UpgradeAction &action : actions) {
        bool ok = true;
        switch (action.kind) {
        case Kind::Title:
            AddLog(action.text, true);
            break;
        case Kind::CreateScript:
            ok = runCreateScript(version, action.text);
            break;
        case Kind::DropScript:
            ok = runDropScript(version, action.text);
            break;
        case Kind::DataFile:
            ok = importData(version, action.text, action.table, folder(action.fileFolder1), folder(action.fileFolder2));
            break;
        case Kind::Statement:
            ok = ExecuteScript({action.text});
            break;
        case Kind::AccountingCheck:
            ok = !integrated || checkAccountingForOrigin();
            break;
        case Kind::RefreshReports:
            ok = RefreshReportsDefinitions();
            break;
        }
        // A step stops at its first failing script or file.
        if (!ok)
            return false;
    }
    return true;
}

bool TAdmin_DM::UpdateDataBaseVersion(const QString &ActualVers, bool bKVIntegrated)
{
    ClearLog();
    return ConvertDataBase(ActualVers, bKVIntegrated, false);
}

namespace {

/// Rank of a settings version "a.b.c": a × 65025 + b × 255 + c; a missing or
/// non-numeric part counts as 0.
int settingsRank(const QString &version)
{
    const QStringList parts = version.trimmed().split(u'.');
    int rank = 0;
    const int weights[] = {65025, 255, 1};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int value = i < parts.size() ? parts.at(i).trimmed().toInt(&ok) : 0;
        rank += (ok ? value : 0) * weights[i];
    }
    return rank;
}

} // namespace

bool TAdmin_DM::StampNewSettings(const QString &ActualVers, const QString &sRoot)
{
    using rz::SettingsStore;
    std::unique_ptr<SettingsStore> own;
    SettingsStore *store = settingsStore(own);
    if (store->exists(SettingsStore::join(sRoot, QStringLiteral("Options"))))
        return false;
    // Whatever is written from now on is this program's: a later connection
    // must not take the options it writes for an older program's.
    store->writeString(SettingsStore::join(sRoot, QStringLiteral("LocalVersion")), ActualVers);
    store->sync();
    return true;
}

rz::SettingsStore *TAdmin_DM::settingsStore(std::unique_ptr<rz::SettingsStore> &own) const
{
    if (m_settings)
        return m_settings;
    own = std::make_unique<rz::SettingsStore>();
    return own.get();
}

void TAdmin_DM::UpdateLocalRegisterVersion(const QString &ActualVers, const QString &sRoot)
{
    using rz::SettingsStore;
    // Settings never written have nothing to migrate.
    if (StampNewSettings(ActualVers, sRoot))
        return;
    std::unique_ptr<SettingsStore> own;
    SettingsStore *store = settingsStore(own);
    const QString versionPath = SettingsStore::join(sRoot, QStringLiteral("LocalVersion"));
    const QString options = SettingsStore::join(sRoot, QStringLiteral("Options"));

    const QString local = store->readString(versionPath, QStringLiteral("1.0.0"));
    if (settingsRank(local) < settingsRank(QStringLiteral("4.1.0"))) {
        const QString question = rz::Format(
            QStringLiteral("Les données de configuration en base de registre sont antérieures celles de "
                           "l'application version '%s'. Une mise à jour est nécessaire. Confirmez-vous la mise à "
                           "jour?"),
            {ActualVers});
        if (rz::showMessage(rz::MessageIcon::Question, question, rz::MessageButton::Yes | rz::MessageButton::No,
                            rz::MessageButton::Yes) != rz::MessageButton::Yes) {
            m_connection.close();
            throw EAdmin_DM(QStringLiteral("Les données de configuration en base de registre n'ont pas été mises à "
                                           "jour. Le dossier ne peut être pas ouvert!"),
                            1);
        }
        // The names of 4.1.0; a name already taken keeps its value and the
        // old one stays where it was, so nothing is lost.
        store->renameValue(options, QStringLiteral("PeerRowListColor"), QStringLiteral("EvenRowListColor"));
        store->moveKey(SettingsStore::join(sRoot, QStringLiteral("CreditsBaux_Frm")),
                       SettingsStore::join(sRoot, QStringLiteral("CreditsBails_Frm")));
        store->moveKey(SettingsStore::join(sRoot, QStringLiteral("HelpListCreditsBaux")),
                       SettingsStore::join(sRoot, QStringLiteral("HelpListCreditsBails")));
    }
    store->writeString(versionPath, ActualVers);
    store->sync();
}
