#pragma once

#include "platform/core/DateTime.h"

#include <QtCore/QList>
#include <QtCore/QString>

class QIODevice;
struct sqlite3;

namespace rz {

class Connection;
enum class Engine;

/// The header of one backup set: what the backup dialogs show of it, and
/// what a restore checks (the engine that made it).
struct BackupSet
{
    int position = 0; ///< 1 for the first set of the file
    QString databaseName;
    DateTime databaseCreateDate; ///< null when the server did not know it
    DateTime backupDate;
    QString serverName;  ///< the server as the connection names it
    QString machineName; ///< the workstation that made the backup
    QString userName;
    QString description;
    Engine engine{};
    QString schemaVersion; ///< the folder's schema version ("6.2"), empty when unknown
    qint64 imageSize = 0;  ///< bytes of the folder's image
};

/// An image that lends its bytes where they lie (a file mapped in memory):
/// a backup reads a QIODevice that also is one through it, digesting and
/// writing the bytes without copying them into a buffer first.
class LentImage
{
public:
    virtual ~LentImage() = default;
    /// Up to \a maxSize bytes from the device's position, which then passes
    /// them, their number in \a size; they stay valid while the device
    /// lives. Null when they cannot be lent (nothing passed): they are read.
    virtual const char *lend(qint64 maxSize, qint64 &size) = 0;
};

/// A backup file of ours: one or more sets, each a header and the image of a
/// folder (SQLite: a copy of the folder's database file; PostgreSQL: an
/// archive of pg_dump's custom format), kept in chunks with its size and
/// SHA-256 digest. The file itself is an SQLite database with an application
/// identifier of its own, so that another file is recognised and refused,
/// and so that appending a set is one transaction: a failed backup appends
/// nothing, and a file created for it is removed.
///
/// Nothing of the sets ever reaches SQL text: every value is bound.
class BackupFile
{
public:
    /// Bytes of one chunk of an image.
    static constexpr qint64 ChunkBytes = qint64(4) << 20;

    /// The sets of the file, in the order of their positions. Raises DbError
    /// when the file is missing or is not a backup file of ours.
    static QList<BackupSet> sets(const QString &path);
    /// The set at \a position; DbError when there is none.
    static BackupSet set(const QString &path, int position);

    /// Appends a set made of \a header (its position and image size are set
    /// here) and the image that \a image reads from its position to its end;
    /// creates the backup file when it does not exist. Returns the new set's
    /// position. On failure nothing is appended and a file created for it is
    /// removed.
    static int append(const QString &path, BackupSet header, QIODevice &image);
    /// The same with the image in the file \a imagePath.
    static int append(const QString &path, BackupSet header, const QString &imagePath);

    /// Writes the image of the set at \a position into \a targetPath (created
    /// or replaced). An image whose size or digest differs from its header (a
    /// damaged or cut file) raises DbError and leaves no target behind.
    static void extract(const QString &path, int position, const QString &targetPath);

    /// The engine's name as a set keeps it ("SQLite", "PostgreSQL").
    static QString engineName(Engine engine);

private:
    /// The SQLite connection under the connection to a backup file.
    static sqlite3 *handleOf(const Connection &file);
};

} // namespace rz
