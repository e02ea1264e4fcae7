// The backup, restore, attachment, detachment and removal of folders, and the
// backup files the dialogs propose and show.
#include "platform/core/Exception.h"
#include "platform/db/BackupFile.h"
#include "platform/db/Connection.h"
#include "platform/db/Procedures.h"
#include "platform/db/ServerAdmin.h"
#include "platform/db/Transaction.h"
#include "shell/AdminDM.h"
#include "shell/BackupFileNames.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QSysInfo>

namespace {

bool folderExists(const QString &folder)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

} // namespace

void TAdmin_DM::logged(const QString &title, const std::function<void()> &operation)
{
    AddLog(title, true);
    try {
        operation();
    } catch (const std::exception &error) {
        LogError(error);
        throw;
    }
    AddLog(QStringLiteral("Terminé."));
    AddLog(QString());
}

QString TAdmin_DM::folderVersion(const QString &sBaseName)
{
    // What the folder says of itself, for the set's header; a folder that
    // cannot say is still backed up.
    try {
        auto folder = m_connection.clone(sBaseName.trimmed());
        folder->open();
        rz::StoredProc proc(*folder, QStringLiteral("IM_spAppInfo"));
        proc.execProc();
        return proc.param(2).value.toString();
    } catch (const std::exception &) {
        return {};
    }
}

void TAdmin_DM::BackupDataBase(const QString &sBaseName, const QString &sFileName, const QString &sDescription)
{
    logged(QStringLiteral("Sauvegarde du dossier '%1'").arg(sBaseName.trimmed()), [&] {
        AddLog(QStringLiteral("Fichier: %1").arg(sFileName.trimmed()));
        rz::BackupSet header;
        header.description = sDescription.trimmed();
        header.userName = m_connection.userName().trimmed();
        header.machineName = QSysInfo::machineHostName();
        header.schemaVersion = folderVersion(sBaseName);
        const int position = ServerAdministration().backupDatabase(sBaseName, sFileName, header);
        AddLog(QStringLiteral("Sauvegarde écrite en position %1").arg(position));
    });
}

void TAdmin_DM::RestoreDataBase(const QString &sBaseName, const QString &sFileName, const QString &sDataPath,
                                int iPosition)
{
    logged(QStringLiteral("Restauration sur le dossier '%1'").arg(sBaseName.trimmed()), [&] {
        AddLog(QStringLiteral("Fichier: %1, position %2").arg(sFileName.trimmed()).arg(iPosition));
        if (!sDataPath.trimmed().isEmpty())
            AddLog(QStringLiteral("Emplacement: %1").arg(sDataPath.trimmed()));
        ServerAdministration().restoreDatabase(sFileName, iPosition, sBaseName, sDataPath);
    });
}

void TAdmin_DM::AttachBaseName(const QString &sBaseName, const QString &sFileName)
{
    logged(QStringLiteral("Attachement du dossier '%1'").arg(sBaseName.trimmed()), [&] {
        AddLog(QStringLiteral("Fichier: %1").arg(sFileName.trimmed()));
        ServerAdministration().attachDatabase(sBaseName, sFileName);
    });
}

void TAdmin_DM::DetachBaseName(const QString &sBaseName)
{
    logged(QStringLiteral("Détachement du dossier '%1'").arg(sBaseName.trimmed()),
           [&] { ServerAdministration().detachDatabase(sBaseName); });
}

void TAdmin_DM::DropBaseName(const QString &sBaseName)
{
    logged(QStringLiteral("Suppression du dossier '%1'").arg(sBaseName.trimmed()),
           [&] { ServerAdministration().dropDatabase(sBaseName); });
}

void TAdmin_DM::GetBackupInfo(const QString &sFileName)
{
    FbGettingBackupInfo = true;
    SetBackupInfoReadOnly(false);
    try {
        const rz::ControlsDisabler disabled(m_jvmBackupFile);
        m_jvmBackupFile.open();
        m_jvmBackupFile.emptyDataSet();
        const QString file = sFileName.trimmed();
        if (!file.isEmpty() && QFileInfo(file).isFile()) {
            for (const rz::BackupSet &set : rz::BackupFile::sets(file)) {
                rz::RowValues row(size_t(m_jvmBackupFile.fieldCount()));
                const auto put = [&](const char *field, const QVariant &value) {
                    row[size_t(m_jvmBackupFile.fieldByName(QString::fromLatin1(field)).index())] = value;
                };
                put("DataBaseName", set.databaseName);
                put("BackupDate", QVariant::fromValue(set.backupDate));
                put("Description", set.description);
                put("ServerName", set.serverName);
                put("UserName", set.userName);
                put("MachineName", set.machineName);
                if (!set.databaseCreateDate.isNull())
                    put("CreateDate", QVariant::fromValue(set.databaseCreateDate));
                put("MdfLogicalName", set.databaseName);
                put("MdfPhysicalPath", ServerAdministration().restoreLocation(set.databaseName));
                put("Position", set.position);
                m_jvmBackupFile.appendLoadedRow(std::move(row));
            }
            m_jvmBackupFile.first();
        }
    } catch (...) {
        FbGettingBackupInfo = false;
        SetBackupInfoReadOnly(FbBackupInfoReadOnly);
        throw;
    }
    FbGettingBackupInfo = false;
    SetBackupInfoReadOnly(FbBackupInfoReadOnly);
}

QString TAdmin_DM::getLastBackupFileName(const QString &sBaseName, const QString &sDefaultPath, bool bNewFile)
{
    const QString last = ServerAdministration().lastBackupFile(sBaseName);
    if (!bNewFile)
        return last;
    return rz::BackupFileNames::proposed(sBaseName, last, sDefaultPath, rz::DateTime::now(), folderExists);
}

QString TAdmin_DM::DefaultBackupFolder(const QString &sMdfPath) const
{
    if (m_connection.engine() == rz::Engine::PostgreSQL) {
        // A new account may have no documents folder yet: its home then,
        // which exists, so that the proposal can be used as it is.
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return folderExists(documents) ? documents : QDir::homePath();
    }
    return rz::BackupFileNames::defaultFolderBeside(sMdfPath, folderExists);
}

void TAdmin_DM::SearchLastBackupFileNames(bool bNewFile)
{
    if (!m_jvmBases.isActive() || m_jvmBases.isEmpty())
        return;
    FbIsInSearchLastBackupFileNames = true;
    const QString current = SelectedBaseName();
    try {
        const rz::ControlsDisabler disabled(m_jvmBases);
        for (m_jvmBases.first(); !m_jvmBases.eof(); m_jvmBases.next()) {
            const QString name = m_jvmBases.fieldByName(QStringLiteral("DataBaseName")).value().toString();
            const QString folder =
                bNewFile ? DefaultBackupFolder(m_jvmBases.fieldByName(QStringLiteral("MdfPath")).value().toString())
                         : QString();
            const QString file = getLastBackupFileName(name, folder, bNewFile);
            m_jvmBases.edit();
            m_jvmBases.fieldByName(QStringLiteral("BackupFileName")).setValue(file);
            m_jvmBases.post();
        }
    } catch (...) {
        FbIsInSearchLastBackupFileNames = false;
        SelectBase(current);
        throw;
    }
    FbIsInSearchLastBackupFileNames = false;
    SelectBase(current);
}

void TAdmin_DM::ProposeSelectedBackupFileName()
{
    const QString name = SelectedBaseName();
    if (name.isEmpty())
        return;
    const QString folder = DefaultBackupFolder(m_jvmBases.fieldByName(QStringLiteral("MdfPath")).value().toString());
    const QString file = getLastBackupFileName(name, folder, true);
    if (m_jvmBases.state() == rz::DataSetState::Browse)
        m_jvmBases.edit();
    m_jvmBases.fieldByName(QStringLiteral("BackupFileName")).setValue(file);
}

void TAdmin_DM::BackupSelectedDataBase()
{
    if (m_jvmBases.state() != rz::DataSetState::Browse)
        m_jvmBases.post();
    BackupDataBase(SelectedBaseName(), m_jvmBases.fieldByName(QStringLiteral("BackupFileName")).value().toString(),
                   m_jvmBases.fieldByName(QStringLiteral("BackupDescription")).value().toString());
}

void TAdmin_DM::RestoreOnSelectedDataBase(const QString &sFileName)
{
    if (!m_jvmBackupFile.isActive() || m_jvmBackupFile.isEmpty())
        throw EAdmin_DM(QStringLiteral("Le fichier '%1' ne contient aucune sauvegarde").arg(sFileName.trimmed()), 1);
    if (m_jvmBackupFile.state() != rz::DataSetState::Browse)
        m_jvmBackupFile.post();
    RestoreDataBase(m_jvmBackupFile.fieldByName(QStringLiteral("DataBaseName")).value().toString(), sFileName,
                    m_jvmBackupFile.fieldByName(QStringLiteral("MdfPhysicalPath")).value().toString(),
                    m_jvmBackupFile.fieldByName(QStringLiteral("Position")).value().toInt());
}
