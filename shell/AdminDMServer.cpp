// The operations of the administration module that act on the server as a
// whole, and the in-memory tables that the administration dialogs show.
#include "shell/AdminDM.h"

#include "platform/core/Exception.h"
#include "platform/db/Connection.h"
#include "platform/db/ServerAdmin.h"

namespace {

rz::Field &define(rz::DataSet &table, const QString &name, rz::FieldType type, int size, const QString &caption,
                  bool visible = true)
{
    rz::Field &field = table.addField(name, type, size);
    field.setDisplayLabel(caption);
    field.setVisible(visible);
    return field;
}

const QString DataFileCaption = QStringLiteral("Emplacement du dossier (relativement au serveur)");
const QString LogFileCaption = QStringLiteral("Emplacement du journal des transactions  (relativement au serveur)");

} // namespace

void TAdmin_DM::defineTables()
{
    using rz::FieldType;
    define(m_jvmBases, QStringLiteral("DataBaseName"), FieldType::String, 128, QStringLiteral("Dossier"));
    define(m_jvmBases, QStringLiteral("CreateDate"), FieldType::DateTime, 0, QStringLiteral("Créé le"));
    define(m_jvmBases, QStringLiteral("MdfPath"), FieldType::String, 260, DataFileCaption);
    define(m_jvmBases, QStringLiteral("LogPath"), FieldType::String, 260, LogFileCaption, false);
    define(m_jvmBases, QStringLiteral("BackupFileName"), FieldType::String, 256, QStringLiteral("BackupFileName"),
           false);
    define(m_jvmBases, QStringLiteral("BackupDescription"), FieldType::String, 256, QStringLiteral("BackupDescription"),
           false);

    const struct
    {
        const char *name;
        FieldType type;
        int size;
        const char *caption;
        bool editable;
    } backupFields[] = {
        {"DataBaseName", FieldType::String, 128, "Dossier", true},
        {"BackupDate", FieldType::DateTime, 0, "Sauvé le", false},
        {"Description", FieldType::String, 256, "Description", false},
        {"ServerName", FieldType::String, 128, "Serveur", false},
        {"UserName", FieldType::String, 128, "Utilisateur", false},
        {"MachineName", FieldType::String, 128, "Ordinateur", false},
        {"CreateDate", FieldType::DateTime, 0, "Créé le", false},
        {"MdfLogicalName", FieldType::String, 128, "Nom logique du fichier dossier", false},
        {"MdfPhysicalPath", FieldType::String, 260, "Emplacement du dossier (relativement au serveur)", true},
        {"LogLogicalName", FieldType::String, 128, "Nom logique du journal des transactions", false},
        {"LogPhysicalPath", FieldType::String, 260,
         "Emplacement du journal des transactions  (relativement au serveur)", true},
        {"Position", FieldType::Integer, 0, "Position", false},
    };
    for (const auto &f : backupFields) {
        rz::Field &field =
            define(m_jvmBackupFile, QString::fromUtf8(f.name), f.type, f.size, QString::fromUtf8(f.caption));
        field.setTag(f.editable ? 1 : 0);
        field.setReadOnly(!f.editable);
    }
    // A restore under another name goes where a folder of that name goes,
    // unless the user chose a place of his own: the place of the folder
    // saved is taken, and would be refused.
    m_jvmBackupFile.fieldByName(QStringLiteral("DataBaseName")).onValidate = [this](rz::Field &name,
                                                                                    const QVariant &newName) {
        if (FbGettingBackupInfo)
            return;
        rz::Field &path = m_jvmBackupFile.fieldByName(QStringLiteral("MdfPhysicalPath"));
        rz::ServerAdmin &server = ServerAdministration();
        if (path.asString().trimmed() == server.restoreLocation(name.asString()))
            path.setValue(server.restoreLocation(newName.toString()));
    };
    // The sets come from the backup file only: a row the user would add is
    // cancelled without a word.
    m_jvmBackupFile.beforeInsert = [this](rz::DataSet &) {
        if (!FbGettingBackupInfo)
            throw rz::Abort();
    };
    m_jvmBases.open();
    m_jvmBackupFile.open();
}

void TAdmin_DM::SetBackupInfoReadOnly(bool value)
{
    FbBackupInfoReadOnly = value;
    for (int i = 0; i < m_jvmBackupFile.fieldCount(); ++i) {
        rz::Field &field = m_jvmBackupFile.field(i);
        if (field.tag() == 1)
            field.setReadOnly(value);
    }
}

rz::ServerAdmin &TAdmin_DM::ServerAdministration()
{
    // The connection may be pointed at a server of the other engine between
    // two calls.
    if (!m_server || m_serverEngine != m_connection.engine()) {
        m_server = rz::ServerAdmin::forConnection(m_connection);
        m_serverEngine = m_connection.engine();
    }
    return *m_server;
}

void TAdmin_DM::GetTablesList(const QString &sBaseName, QStringList &sList)
{
    sList.clear();
    try {
        sList = ServerAdministration().tables(sBaseName);
    } catch (const std::exception &) {
        if (m_tablesListErrors == rz::TablesListErrors::Propagate)
            throw;
        sList.clear();
    }
}

void TAdmin_DM::GetViewsList(const QString &sBaseName, QStringList &sList)
{
    sList.clear();
    sList = ServerAdministration().views(sBaseName);
}

TTypBase TAdmin_DM::DataBaseType(const QString &sBaseName)
{
    QStringList tables;
    GetTablesList(sBaseName, tables);
    return rz::folderKindOfTables(tables);
}

void TAdmin_DM::GetDataBases(QStringList &sList, TTypBases tbs)
{
    sList.clear();
    if (!tbs.isEmpty()) {
        for (const auto &[name, kind] : GetTypedDataBases(tbs))
            sList.append(name);
        return;
    }
    for (const rz::ServerDatabase &database : ServerAdministration().databases())
        if (database.connectable)
            sList.append(database.name);
}

QList<std::pair<QString, TTypBase>> TAdmin_DM::GetTypedDataBases(TTypBases tbs)
{
    QList<std::pair<QString, TTypBase>> typed;
    for (const rz::ServerDatabase &database : ServerAdministration().databases()) {
        // A database the login may not open is none of its folders: looking
        // into it would only fail, and stop the listing.
        if (!database.connectable)
            continue;
        const TTypBase kind = DataBaseType(database.name);
        if (tbs.contains(kind))
            typed.append({database.name, kind});
    }
    return typed;
}

void TAdmin_DM::GetDataBases(TTypBases tbs)
{
    const QList<rz::ServerDatabase> databases = ServerAdministration().databases();
    QList<rz::ServerDatabase> kept;
    for (const rz::ServerDatabase &database : databases) {
        if (!database.connectable)
            continue;
        if (tbs.isEmpty() || tbs.contains(DataBaseType(database.name)))
            kept.append(database);
    }
    // A server that places its folders itself has no location to show.
    m_jvmBases.fieldByName(QStringLiteral("MdfPath"))
        .setVisible(ServerAdministration().offers(rz::ServerAdmin::Operation::ChooseLocation));
    // The table is refilled only once the server has answered: a listing that
    // fails leaves it as it was.
    const rz::ControlsDisabler disabled(m_jvmBases);
    m_jvmBases.open();
    m_jvmBases.emptyDataSet();
    for (const rz::ServerDatabase &database : std::as_const(kept)) {
        rz::RowValues row(size_t(m_jvmBases.fieldCount()));
        row[0] = database.name;
        if (!database.createDate.isNull())
            row[1] = QVariant::fromValue(database.createDate);
        if (!database.path.isEmpty())
            row[2] = database.path;
        m_jvmBases.appendLoadedRow(std::move(row));
    }
    m_jvmBases.first();
}

bool TAdmin_DM::DataBaseNameAlreadyUsed(const QString &sDataBaseName)
{
    return ServerAdministration().nameInUse(sDataBaseName);
}

int TAdmin_DM::ConnectToBaseCount()
{
    if (!m_connection.isConnected() || m_connection.isMaster())
        return 0;
    return ServerAdministration().sessionsOnDatabase(m_connection.databaseName().trimmed());
}

int TAdmin_DM::ConnectToRizaCount()
{
    return ServerAdministration().sessionsOfProgram(rz::Connection::programName());
}

QString TAdmin_DM::GetDefaultSQLFilesPath()
{
    return ServerAdministration().defaultLocation();
}

void TAdmin_DM::SelectBase(const QString &sDataBaseName)
{
    if (!m_jvmBases.isActive() || m_jvmBases.isEmpty())
        return;
    m_jvmBases.locate(QStringLiteral("DataBaseName"), sDataBaseName.trimmed(), rz::CaseInsensitive);
}

QString TAdmin_DM::SelectedBaseName() const
{
    if (!m_jvmBases.isActive() || m_jvmBases.isEmpty())
        return {};
    return m_jvmBases.fieldByName(QStringLiteral("DataBaseName")).value().toString();
}
