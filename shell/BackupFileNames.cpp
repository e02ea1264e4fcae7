#include "shell/BackupFileNames.h"

#include "framework/ZEPHUtils.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace rz {

QString BackupFileNames::proposed(const QString &database, const QString &lastBackup, const QString &defaultFolder,
                                  DateTime now, const FolderExists &folderExists)
{
    const QString name =
        database.trimmed() + u'_' + fnDateToStrMask(QStringLiteral("AAAAMMJJhhmm"), now) + QStringLiteral(".bak");
    QString folder;
    if (!lastBackup.trimmed().isEmpty()) {
        const QString last = QFileInfo(lastBackup.trimmed()).path();
        if (folderExists(last))
            folder = last;
    }
    if (folder.isEmpty())
        folder = defaultFolder.trimmed();
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

QString BackupFileNames::defaultFolderBeside(const QString &dataFile, const FolderExists &folderExists)
{
    if (dataFile.trimmed().isEmpty())
        return {};
    // The folder of the data file, then its parent.
    const QString parent = QFileInfo(QFileInfo(dataFile.trimmed()).path()).path();
    const QString backup = QDir(parent).filePath(QStringLiteral("Backup"));
    return folderExists(backup) ? backup : parent;
}

} // namespace rz
