#include "platform/db/BackupFile.h"

#include "platform/core/AtomicFile.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/HeldFile.h"
#include "platform/db/Query.h"
#include "platform/db/SqliteExtensions.h"
#include "platform/db/Transaction.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <openssl/evp.h>
#include <sqlite3.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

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
/// time than all the reading and writing of the image. The chunks are
/// digested in the order given, on a thread of its own that runs as far
/// ahead as they come, while the caller goes on writing or reading them:
/// the digest, which takes longer than the writing, never waits for it.
class ImageDigest
{
public:
    ImageDigest() : m_context(EVP_MD_CTX_new())
    {
        if (!m_context || EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr) != 1) {
            EVP_MD_CTX_free(m_context);
            throw DbError(QStringLiteral("Le calcul de l'empreinte SHA-256 n'est pas disponible"));
        }
        m_worker = std::thread([this] { digestAll(); });
    }
    ~ImageDigest()
    {
        {
            // Given up: what is left is not digested.
            const std::lock_guard lock(m_mutex);
            m_queue.clear();
        }
        finish();
        EVP_MD_CTX_free(m_context);
    }
    ImageDigest(const ImageDigest &) = delete;
    ImageDigest &operator=(const ImageDigest &) = delete;

    /// Digests the \a size bytes at \a data after those given before; they
    /// are not copied and must not change until digested() counts them.
    void addData(const char *data, qint64 size)
    {
        const std::lock_guard lock(m_mutex);
        m_queue.emplace_back(data, size);
        m_changed.notify_all();
    }
    /// Waits until the first \a chunks given are digested (their bytes may
    /// then change).
    void waitDigested(qint64 chunks)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_digested >= chunks || m_failed; });
    }
    /// The digest in lower-case hexadecimal, as the sets keep it.
    QString hex()
    {
        finish();
        if (m_failed)
            throw failure();
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        if (EVP_DigestFinal_ex(m_context, digest, &size) != 1)
            throw failure();
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(size)).toHex());
    }

private:
    static DbError failure() { return DbError(QStringLiteral("Le calcul de l'empreinte SHA-256 a échoué")); }
    void digestAll()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return !m_queue.empty() || m_closed; });
            if (m_queue.empty())
                return;
            const auto [data, size] = m_queue.front();
            m_queue.pop_front();
            lock.unlock();
            const bool done = m_failed || EVP_DigestUpdate(m_context, data, size_t(size)) == 1;
            lock.lock();
            m_failed = !done;
            ++m_digested;
            m_changed.notify_all();
        }
    }
    /// Digests what was given and stops the thread.
    void finish()
    {
        if (!m_worker.joinable())
            return;
        {
            const std::lock_guard lock(m_mutex);
            m_closed = true;
            m_changed.notify_all();
        }
        m_worker.join();
    }

    EVP_MD_CTX *m_context;
    std::thread m_worker;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::pair<const char *, qint64>> m_queue;
    qint64 m_digested = 0;
    bool m_closed = false;
    bool m_failed = false;
};

/// The buffers of the chunks read, taken in turn: one is filled while the
/// digest still reads the others.
class ChunkBuffers
{
public:
    static constexpr int Count = 3;

    /// The buffer of the chunk \a index, once \a digest is done with the
    /// chunk that had it before.
    char *of(int index, qint64 size, ImageDigest &digest)
    {
        digest.waitDigested(index - Count + 1);
        std::vector<char> &buffer = m_buffers[index % Count];
        if (qint64(buffer.size()) < size)
            buffer.resize(size_t(size));
        return buffer.data();
    }

private:
    std::vector<char> m_buffers[Count];
};

/// One chunk's bytes in the backup file, read or written in place through
/// SQLite's incremental blob I/O: the bytes go between the file and the
/// caller's buffer without the copies that binding a value or reading a
/// column makes.
class ChunkBlob
{
public:
    ChunkBlob(sqlite3 *handle, qint64 rowId, bool write) : m_handle(handle)
    {
        check(sqlite3_blob_open(handle, "main", "backup_chunks", "data", rowId, write ? 1 : 0, &m_blob));
    }
    ~ChunkBlob() { sqlite3_blob_close(m_blob); }
    ChunkBlob(const ChunkBlob &) = delete;
    ChunkBlob &operator=(const ChunkBlob &) = delete;

    qint64 size() const { return sqlite3_blob_bytes(m_blob); }
    void read(char *data, qint64 size) { check(sqlite3_blob_read(m_blob, data, int(size), 0)); }
    void write(const char *data, qint64 size) { check(sqlite3_blob_write(m_blob, data, int(size), 0)); }

private:
    void check(int rc) const
    {
        if (rc != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(m_handle)), QString::number(rc));
    }

    sqlite3 *m_handle;
    sqlite3_blob *m_blob = nullptr;
};

/// Reads into \a data up to \a size bytes of \a image, as many as it holds;
/// -1 when it cannot be read.
qint64 readFull(QIODevice &image, char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 got = image.read(data + done, size - done);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

/// The bytes of an image lent where they lie: by the device itself, or by
/// a file mapped from its position on; none otherwise (they are read). A
/// mapping is undone when the source goes.
class ImageSource
{
public:
    explicit ImageSource(QIODevice &image) : m_image(image), m_lent(dynamic_cast<LentImage *>(&image))
    {
        auto *file = qobject_cast<QFile *>(&image);
        if (m_lent || !file)
            return;
        m_file = file;
        m_size = file->size() - file->pos();
        if (m_size > 0)
            m_map = file->map(file->pos(), m_size);
    }
    ~ImageSource()
    {
        if (m_map)
            m_file->unmap(m_map);
    }
    ImageSource(const ImageSource &) = delete;
    ImageSource &operator=(const ImageSource &) = delete;

    const char *lend(qint64 maxSize, qint64 &size)
    {
        size = 0;
        if (m_lent)
            return m_lent->lend(maxSize, size);
        if (!m_map || m_offset >= m_size)
            return nullptr;
        size = std::min(maxSize, m_size - m_offset);
        const char *bytes = reinterpret_cast<const char *>(m_map) + m_offset;
        m_offset += size;
        // The device passes them as a read would.
        m_image.skip(size);
        return bytes;
    }

private:
    QIODevice &m_image;
    LentImage *m_lent;
    QFile *m_file = nullptr;
    uchar *m_map = nullptr;
    qint64 m_size = 0;
    qint64 m_offset = 0;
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

sqlite3 *BackupFile::handleOf(const Connection &file)
{
    sqlite3 *handle = sqliteHandle(file.sqlDatabase());
    if (!handle)
        throw DbError(QStringLiteral("Le pilote SQLite ne donne pas accès à sa connexion"));
    return handle;
}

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
    // A hold through which the pages written are sent to the disk as they
    // come, while the rest is digested; it goes after the connection,
    // whichever way this ends.
    std::optional<HeldFile> writeback;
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
        writeback.emplace(path);
        // The whole set, or nothing of it.
        Transaction transaction(*file);
        header.position =
            int(Query::scalar(*file, QStringLiteral("SELECT COALESCE(MAX(position), 0) + 1 FROM backup_sets"))
                    .toLongLong());
        // Each chunk's row is laid with its size in zeros, then its bytes are
        // written into it in place. The cache holds two chunks' pages, so
        // that a chunk's pages are still there when its bytes come: each
        // page reaches the file once.
        file->execute(QStringLiteral("PRAGMA cache_size = -%1").arg(2 * ChunkBytes / 1024));
        sqlite3 *handle = handleOf(*file);
        // What the digest reads lives longer than the digest.
        ChunkBuffers buffers;
        ImageSource source(image);
        ImageDigest digest;
        Query chunk(*file,
                    QStringLiteral("INSERT INTO backup_chunks (position, chunk, data) VALUES (?, ?, zeroblob(?))"));
        qint64 size = 0;
        for (int index = 0;; ++index) {
            qint64 read = 0;
            const char *data = source.lend(ChunkBytes, read);
            if (!data) {
                char *buffer = buffers.of(index, ChunkBytes, digest);
                read = readFull(image, buffer, ChunkBytes);
                data = buffer;
            }
            if (read < 0 || (read == 0 && !image.atEnd()))
                throw DbError(QStringLiteral("L'image du dossier '%1' ne peut pas être lue : %2")
                                  .arg(header.databaseName, image.errorString()));
            if (read == 0)
                break;
            digest.addData(data, read);
            size += read;
            chunk.bindAll({header.position, index, read});
            chunk.exec();
            ChunkBlob(handle, sqlite3_last_insert_rowid(handle), true).write(data, read);
            HeldFile::startWriteback(writeback->descriptor());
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
    const auto failed = writeFileAtomically(targetPath, [&](QFileDevice &target) {
        // The chunks' bytes are read in place, each into a buffer of its own
        // while the digest reads the one before.
        sqlite3 *handle = handleOf(*file);
        ChunkBuffers buffers;
        ImageDigest digest;
        qint64 size = 0;
        int expectedChunk = 0;
        bool gap = false;
        Query chunks(*file, QStringLiteral("SELECT chunk, rowid FROM backup_chunks WHERE position = ? ORDER BY chunk"));
        chunks.bind(0, position);
        chunks.exec();
        for (int index = 0; chunks.next(); ++index) {
            if (chunks.integer(0) != expectedChunk++) {
                gap = true;
                break;
            }
            ChunkBlob blob(handle, chunks.integer(1), false);
            const qint64 length = blob.size();
            char *data = buffers.of(index, length, digest);
            blob.read(data, length);
            digest.addData(data, length);
            size += length;
            if (target.write(data, length) != length || !target.flush())
                return false;
            HeldFile::startWriteback(target.handle());
        }
        chunks.finish();
        if (gap || size != expectedSize || digest.hex() != expectedDigest) {
            throw DbError(
                QStringLiteral("La sauvegarde du dossier '%1' (position %2 du fichier '%3') est incomplète ou "
                               "endommagée : elle ne peut pas être restaurée")
                    .arg(database)
                    .arg(position)
                    .arg(path));
        }
        return true;
    });
    if (failed)
        throw DbError(QStringLiteral("Le fichier '%1' ne peut pas être écrit : %2").arg(targetPath, failed->reason));
}

} // namespace rz
