#include "platform/db/BackupFile.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <openssl/evp.h>

#include <future>

namespace rz {

namespace {

/// "RzBk": what tells a backup file of ours from any other SQLite file.
constexpr qint64 ApplicationId = 0x527a426b;
constexpr int FormatVersion = 1;

const QStringList &schema()
{
    static const QStringList statements{
        QStringLiteral("CREATE TABLE IF NOT EXISTS backup_sets (position INT NOT NULL PRIMARY KEY, "
                       "database_name VARCHAR(128) NOT NULL, database_create_date TIMESTAMP(3), "
                       "backup_date TIMESTAMP(3) NOT NULL, server_name VARCHAR(1024), machine_name VARCHAR(255), "
                       "user_name VARCHAR(128), description VARCHAR(256), engine VARCHAR(16) NOT NULL, "
                       "schema_version VARCHAR(16), image_size BIGINT NOT NULL, image_sha256 VARCHAR(64) NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS backup_chunks (position INT NOT NULL, chunk INT NOT NULL, "
                       "data BLOB NOT NULL, PRIMARY KEY (position, chunk))"),
    };
    return statements;
}

/// The SHA-256 digest of an image, by the crypto library: it uses the
/// processor's SHA instructions, where the digest would otherwise take more
/// time than all the reading and writing of the image. Each chunk is digested
/// on a thread of its own while the caller goes on writing or reading it, in
/// the order the chunks were given.
class ImageDigest
{
public:
    ImageDigest() : m_context(EVP_MD_CTX_new())
    {
        if (!m_context || EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr) != 1)
            throw DbError(QStringLiteral("Le calcul de l'empreinte SHA-256 n'est pas disponible"));
    }
    ~ImageDigest()
    {
        if (m_pending.valid())
            m_pending.wait();
        EVP_MD_CTX_free(m_context);
    }
    ImageDigest(const ImageDigest &) = delete;
    ImageDigest &operator=(const ImageDigest &) = delete;

    /// Starts digesting \a data once the chunk before it is done; \a data is
    /// shared, not copied, and must not change meanwhile.
    void addData(const QByteArray &data)
    {
        finishPending();
        m_pending = std::async(std::launch::async, [this, data] {
            return EVP_DigestUpdate(m_context, data.constData(), size_t(data.size())) == 1;
        });
    }
    /// The digest in lower-case hexadecimal, as the sets keep it.
    QString hex()
    {
        finishPending();
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        if (EVP_DigestFinal_ex(m_context, digest, &size) != 1)
            throw failure();
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(size)).toHex());
    }

private:
    static DbError failure() { return DbError(QStringLiteral("Le calcul de l'empreinte SHA-256 a échoué")); }
    void finishPending()
    {
        if (m_pending.valid() && !m_pending.get())
            throw failure();
    }

    EVP_MD_CTX *m_context;
    std::future<bool> m_pending;
};

DbError notABackupFile(const QString &path)
{
    return DbError(QStringLiteral("Le fichier '%1' n'est pas un fichier de sauvegarde").arg(path));
}

/// An open connection to an existing backup file, checked to be one.
std::unique_ptr<Connection> openExisting(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw DbError(QStringLiteral("Le fichier de sauvegarde '%1' est introuvable").arg(path));
    auto file = Connection::sqliteFile(path);
    try {
        file->open();
        if (Query::scalar(*file, QStringLiteral("PRAGMA application_id")).toLongLong() != ApplicationId)
            throw notABackupFile(path);
    } catch (const DbError &) {
        // Any SQLite file of another kind, or no database at all.
        throw notABackupFile(path);
    }
    return file;
}

Engine engineOfName(const QString &name)
{
    return name == BackupFile::engineName(Engine::PostgreSQL) ? Engine::PostgreSQL : Engine::SQLite;
}

const QString SetColumns =
    QStringLiteral("position, database_name, database_create_date, backup_date, server_name, machine_name, "
                   "user_name, description, engine, schema_version, image_size");

BackupSet readSet(const Query &query)
{
    BackupSet set;
    set.position = int(query.integer(0));
    set.databaseName = query.text(1);
    set.databaseCreateDate = query.dateTime(2);
    set.backupDate = query.dateTime(3);
    set.serverName = query.text(4);
    set.machineName = query.text(5);
    set.userName = query.text(6);
    set.description = query.text(7);
    set.engine = engineOfName(query.text(8));
    set.schemaVersion = query.text(9);
    set.imageSize = query.integer(10);
    return set;
}

QVariant dateOrNull(const DateTime &date)
{
    return date.isNull() ? QVariant() : QVariant::fromValue(date);
}

} // namespace

QString BackupFile::engineName(Engine engine)
{
    return engine == Engine::PostgreSQL ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
}

QList<BackupSet> BackupFile::sets(const QString &path)
{
    auto file = openExisting(path);
    Query query(*file, QStringLiteral("SELECT %1 FROM backup_sets ORDER BY position").arg(SetColumns));
    query.exec();
    QList<BackupSet> result;
    while (query.next())
        result.append(readSet(query));
    return result;
}

BackupSet BackupFile::set(const QString &path, int position)
{
    auto file = openExisting(path);
    Query query(*file, QStringLiteral("SELECT %1 FROM backup_sets WHERE position = ?").arg(SetColumns));
    query.bind(0, position);
    query.exec();
    if (!query.next())
        throw DbError(
            QStringLiteral("Le fichier '%1' ne contient pas de sauvegarde en position %2").arg(path).arg(position));
    return readSet(query);
}

int BackupFile::append(const QString &path, BackupSet header, const QString &imagePath)
{
    QFile image(imagePath);
    if (!image.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("L'image du dossier '%1' ne peut pas être lue : %2")
                          .arg(header.databaseName, image.errorString()));
    return append(path, std::move(header), image);
}

int BackupFile::append(const QString &path, BackupSet header, QIODevice &image)
{
    const bool created = !QFileInfo::exists(path);
    std::unique_ptr<Connection> file;
    try {
        if (created) {
            file = Connection::sqliteFile(path, true);
            file->open();
            // Large pages suit large blobs; set before the first table.
            file->execute(QStringLiteral("PRAGMA page_size = 65536"));
            // A new file holds nothing to roll back to (a failure removes it):
            // its pages are written once, without a journal, and synced once
            // at the commit. An existing file keeps the default journal and
            // syncs, which protect the sets it already holds.
            file->execute(QStringLiteral("PRAGMA journal_mode = OFF"));
            file->execute(QStringLiteral("PRAGMA synchronous = NORMAL"));
            file->execute(QStringLiteral("PRAGMA application_id = %1").arg(ApplicationId));
            file->execute(QStringLiteral("PRAGMA user_version = %1").arg(FormatVersion));
            for (const QString &statement : schema())
                file->execute(statement);
        } else {
            file = openExisting(path);
        }
        // The whole set, or nothing of it.
        Transaction transaction(*file);
        header.position =
            int(Query::scalar(*file, QStringLiteral("SELECT COALESCE(MAX(position), 0) + 1 FROM backup_sets"))
                    .toLongLong());
        ImageDigest digest;
        Query chunk(*file, QStringLiteral("INSERT INTO backup_chunks (position, chunk, data) VALUES (?, ?, ?)"));
        qint64 size = 0;
        for (int index = 0;; ++index) {
            const QByteArray data = image.read(ChunkBytes);
            if (data.isEmpty()) {
                if (!image.atEnd())
                    throw DbError(QStringLiteral("L'image du dossier '%1' ne peut pas être lue : %2")
                                      .arg(header.databaseName, image.errorString()));
                break;
            }
            digest.addData(data);
            size += data.size();
            chunk.bindAll({header.position, index, data});
            chunk.exec();
        }
        header.imageSize = size;
        Query::run(*file,
                   QStringLiteral("INSERT INTO backup_sets (%1, image_sha256) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                  "?, ?)")
                       .arg(SetColumns),
                   {header.position, header.databaseName, dateOrNull(header.databaseCreateDate),
                    QVariant::fromValue(header.backupDate), header.serverName, header.machineName, header.userName,
                    header.description, engineName(header.engine), header.schemaVersion, header.imageSize,
                    digest.hex()});
        transaction.commit();
        file->close();
        return header.position;
    } catch (...) {
        if (file)
            file->close();
        if (created) {
            for (const char *suffix : {"", "-journal", "-wal", "-shm"})
                QFile::remove(path + QString::fromLatin1(suffix));
        }
        throw;
    }
}

void BackupFile::extract(const QString &path, int position, const QString &targetPath)
{
    auto file = openExisting(path);
    Query header(*file, QStringLiteral("SELECT image_size, image_sha256, database_name FROM backup_sets "
                                       "WHERE position = ?"));
    header.bind(0, position);
    header.exec();
    if (!header.next())
        throw DbError(
            QStringLiteral("Le fichier '%1' ne contient pas de sauvegarde en position %2").arg(path).arg(position));
    const qint64 expectedSize = header.integer(0);
    const QString expectedDigest = header.text(1);
    const QString database = header.text(2);
    header.finish();

    // Written whole or not at all: a cut image leaves no target.
    QSaveFile target(targetPath);
    if (!target.open(QIODevice::WriteOnly))
        throw DbError(
            QStringLiteral("Le fichier '%1' ne peut pas être écrit : %2").arg(targetPath, target.errorString()));
    ImageDigest digest;
    qint64 size = 0;
    int expectedChunk = 0;
    bool gap = false;
    Query chunks(*file, QStringLiteral("SELECT chunk, data FROM backup_chunks WHERE position = ? ORDER BY chunk"));
    chunks.bind(0, position);
    chunks.exec();
    while (chunks.next()) {
        if (chunks.integer(0) != expectedChunk++) {
            gap = true;
            break;
        }
        const QByteArray data = chunks.blob(1);
        digest.addData(data);
        size += data.size();
        if (target.write(data) != data.size())
            throw DbError(
                QStringLiteral("Le fichier '%1' ne peut pas être écrit : %2").arg(targetPath, target.errorString()));
    }
    chunks.finish();
    if (gap || size != expectedSize || digest.hex() != expectedDigest) {
        target.cancelWriting();
        throw DbError(QStringLiteral("La sauvegarde du dossier '%1' (position %2 du fichier '%3') est incomplète ou "
                                     "endommagée : elle ne peut pas être restaurée")
                          .arg(database)
                          .arg(position)
                          .arg(path));
    }
    if (!target.commit())
        throw DbError(
            QStringLiteral("Le fichier '%1' ne peut pas être écrit : %2").arg(targetPath, target.errorString()));
}

} // namespace rz
