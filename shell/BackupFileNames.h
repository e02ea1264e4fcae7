#pragma once

#include "platform/core/DateTime.h"

#include <QtCore/QString>

#include <functional>

namespace rz {

/// The names the backup dialogs propose, as pure functions: whether a folder
/// exists on this workstation is asked of \a folderExists, so that the rules
/// are tested without a disk.
struct BackupFileNames
{
    using FolderExists = std::function<bool(const QString &folder)>;

    /// A new backup file of \a database made at \a now: "<database>_AAAAMMJJhhmm.bak",
    /// in the folder of \a lastBackup (its last backup file) when there is one
    /// and that folder exists here, else in \a defaultFolder when given,
    /// else without a folder.
    static QString proposed(const QString &database, const QString &lastBackup, const QString &defaultFolder,
                            DateTime now, const FolderExists &folderExists);

    /// Where the backups of a folder whose data file is \a dataFile go by
    /// default (SQLite): the "Backup" folder beside the folder of the data
    /// file when it exists, else the parent of that folder.
    static QString defaultFolderBeside(const QString &dataFile, const FolderExists &folderExists);
};

} // namespace rz
