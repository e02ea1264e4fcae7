#include "platform/db/SqliteExtensions.h"

#include "platform/db/BackupFile.h"

#include "platform/core/FrenchCollation.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Procedures.h"
#include "platform/db/SqliteCallReader.h"
#include "platform/db/WaitingWriters.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QIODevice>
#include <QtCore/QStringDecoder>
#include <QtCore/QVarLengthArray>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlDriver>

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace rz {

namespace {

QStringView textOf(sqlite3_value *value)
{
    const void *text = sqlite3_value_text16(value);
    const int bytes = sqlite3_value_bytes16(value);
    return QStringView(static_cast<const char16_t *>(text), bytes / 2);
}

int compareFrench(void *, int length1, const void *text1, int length2, const void *text2)
{
    return FrenchCollation::compare(QStringView(static_cast<const char16_t *>(text1), length1 / 2),
                                    QStringView(static_cast<const char16_t *>(text2), length2 / 2));
}

// The same order on the UTF-8 texts of a folder, decoded on the stack: with
// the UTF-16 form alone, SQLite converts both texts into buffers it allocates
// at every comparison of a sort. The decoding keeps what SQLite's keeps (a
// leading byte order mark included), so both forms order alike.
int compareFrenchUtf8(void *, int length1, const void *text1, int length2, const void *text2)
{
    const auto decode = [](const void *text, int length, QVarLengthArray<char16_t, 128> &out) {
        // UTF-16 never takes more units than UTF-8 takes bytes.
        out.resize(length);
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        QChar *end = decoder.appendToBuffer(reinterpret_cast<QChar *>(out.data()),
                                            QByteArrayView(static_cast<const char *>(text), length));
        return QStringView(out.data(), end - reinterpret_cast<QChar *>(out.data()));
    };
    QVarLengthArray<char16_t, 128> a, b;
    return FrenchCollation::compare(decode(text1, length1, a), decode(text2, length2, b));
}

void resultText(sqlite3_context *context, const QString &text)
{
    sqlite3_result_text16(context, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
}

void unicodeUpper(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        sqlite3_result_null(context);
    else
        resultText(context, textOf(argv[0]).toString().toUpper());
}

void unicodeLower(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        sqlite3_result_null(context);
    else
        resultText(context, textOf(argv[0]).toString().toLower());
}

using SharedFunction = std::shared_ptr<const ScalarFunction>;

QVariant argumentOf(sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_value_int64(value)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(value));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_value_blob(value)), sqlite3_value_bytes(value)));
    case SQLITE_NULL:
        return QVariant();
    default:
        return QVariant(textOf(value).toString());
    }
}

void setResult(sqlite3_context *context, const QVariant &result)
{
    const QVariant value = toDriverValue(result, Engine::SQLite);
    if (!value.isValid() || value.isNull()) {
        sqlite3_result_null(context);
        return;
    }
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        sqlite3_result_int64(context, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_result_double(context, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_result_blob(context, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    default:
        resultText(context, value.toString());
    }
}

void callScalar(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    const auto *function = static_cast<const SharedFunction *>(sqlite3_user_data(context));
    QVariantList args;
    args.reserve(argc);
    for (int i = 0; i < argc; ++i)
        args.append(argumentOf(argv[i]));
    try {
        const SqliteCallReader tables(sqlite3_context_db_handle(context));
        setResult(context, (*function)->evaluate(args, tables));
    } catch (const Exception &e) {
        const QString message = e.message();
        sqlite3_result_error16(context, message.utf16(), int(message.size() * 2));
    } catch (const std::exception &e) {
        sqlite3_result_error(context, e.what(), -1);
    }
}

void destroyFunction(void *data) { delete static_cast<SharedFunction *>(data); }

void check(int rc, sqlite3 *db, const QString &what)
{
    if (rc != SQLITE_OK)
        throw DbError(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(db))), QString::number(rc));
}

} // namespace

int closeSqliteLoopholes(sqlite3 *db)
{
    int rc = sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    return rc;
}

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(handle.constData());
    return nullptr;
}

void installSqliteExtensions(const QSqlDatabase &db, const ProcedureRegistry &registry)
{
    sqlite3 *handle = sqliteHandle(db);
    if (!handle)
        throw DbError(QStringLiteral("Le pilote SQLite ne donne pas accès à sa connexion"));

    check(closeSqliteLoopholes(handle), handle, QStringLiteral("Configuration de la connexion"));
    check(sqlite3_create_collation_v2(handle, "FRENCH", SQLITE_UTF16_ALIGNED, nullptr, compareFrench, nullptr),
          handle, QStringLiteral("Collation FRENCH"));
    check(sqlite3_create_collation_v2(handle, "FRENCH", SQLITE_UTF8, nullptr, compareFrenchUtf8, nullptr), handle,
          QStringLiteral("Collation FRENCH"));

    const int flags = SQLITE_UTF16 | SQLITE_DETERMINISTIC;
    check(sqlite3_create_function_v2(handle, "upper", 1, flags, nullptr, unicodeUpper, nullptr, nullptr, nullptr),
          handle, QStringLiteral("Fonction upper"));
    check(sqlite3_create_function_v2(handle, "lower", 1, flags, nullptr, unicodeLower, nullptr, nullptr, nullptr),
          handle, QStringLiteral("Fonction lower"));

    for (const SharedFunction &function : registry.functions()) {
        auto data = std::make_unique<SharedFunction>(function);
        const QByteArray name = function->name.toUtf8();
        // On failure SQLite calls destroyFunction itself.
        check(sqlite3_create_function_v2(handle, name.constData(), function->argCount, SQLITE_UTF16, data.release(),
                                         callScalar, nullptr, nullptr, destroyFunction),
              handle, QStringLiteral("Fonction %1").arg(function->name));
    }
}

void SqliteLockWait::settled()
{
    if (m_writers)
        m_writers->withdraw();
}

int SqliteLockWait::busyHandler(void *self, int attempts)
{
    auto *wait = static_cast<SqliteLockWait *>(self);
    const auto now = std::chrono::steady_clock::now();
    if (attempts == 0) {
        wait->m_start = now;
        // The session holding the lock lets go of it sooner when it knows.
        if (wait->m_writers)
            wait->m_writers->announce();
    }
    ++wait->m_waits;
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - wait->m_start).count();
    const int timeout = wait->m_timeoutMs.load();
    if (waited >= timeout)
        return 0;
    // Short sleeps first: most locks last a few milliseconds.
    static constexpr int Delays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, Connection::LockRetryMilliseconds};
    const int delay = Delays[std::min<std::size_t>(std::size_t(attempts), std::size(Delays) - 1)];
    sqlite3_sleep(int(std::min<long long>(delay, timeout - waited)));
    return 1;
}

void installSqliteLockWait(const QSqlDatabase &db, SqliteLockWait &wait)
{
    sqlite3 *handle = sqliteHandle(db);
    if (!handle)
        throw DbError(QStringLiteral("Le pilote SQLite ne donne pas accès à sa connexion"));
    check(sqlite3_busy_handler(handle, &SqliteLockWait::busyHandler, &wait), handle,
          QStringLiteral("Attente des verrous"));
}

bool sqliteInTransaction(const QSqlDatabase &db)
{
    sqlite3 *handle = sqliteHandle(db);
    return handle && sqlite3_get_autocommit(handle) == 0;
}

void sqliteCreateDatabaseFile(const QString &path)
{
    sqlite3 *db = nullptr;
    const QByteArray file = path.toUtf8();
    int rc = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString error;
    if (rc == SQLITE_OK)
        rc = closeSqliteLoopholes(db);
    if (rc == SQLITE_OK) {
        // The journal mode is written into the file's header: a new file gets
        // its first page here.
        rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, "PRAGMA user_version = 0", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK)
        error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("sqlite3_open_v2");
    sqlite3_close(db);
    if (!error.isEmpty()) {
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(path + QString::fromLatin1(suffix));
        throw DbError(QStringLiteral("Le fichier du dossier '%1' n'a pas pu être créé : %2").arg(path, error),
                      QString::number(rc));
    }
}

void sqliteCopyDatabaseFile(const QString &source, const QString &target, int lockTimeoutMs)
{
    if (QFile::exists(target))
        throw DbError(QStringLiteral("Le fichier '%1' existe déjà").arg(target));
    sqlite3 *from = nullptr;
    sqlite3 *to = nullptr;
    QString error;
    int rc = sqlite3_open_v2(source.toUtf8().constData(), &from, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = closeSqliteLoopholes(from);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(from, lockTimeoutMs);
        rc = sqlite3_open_v2(target.toUtf8().constData(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc == SQLITE_OK)
            rc = closeSqliteLoopholes(to);
        if (rc != SQLITE_OK)
            error = to ? QString::fromUtf8(sqlite3_errmsg(to)) : QStringLiteral("sqlite3_open_v2");
    } else {
        error = from ? QString::fromUtf8(sqlite3_errmsg(from)) : QStringLiteral("sqlite3_open_v2");
    }
    if (rc == SQLITE_OK) {
        // The copy is new: nothing to journal, and its durability is the
        // caller's (a temporary image, or a file renamed once complete).
        rc = sqlite3_exec(to, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
            if (backup) {
                // All pages in one step: one read transaction on the source.
                rc = sqlite3_backup_step(backup, -1);
                const int finished = sqlite3_backup_finish(backup);
                if (rc == SQLITE_DONE)
                    rc = finished;
            } else {
                rc = sqlite3_errcode(to);
            }
        }
        if (rc != SQLITE_OK)
            error = QString::fromUtf8(sqlite3_errstr(rc)) + QStringLiteral(" ") + QString::fromUtf8(sqlite3_errmsg(to));
    }
    if (rc == SQLITE_OK) {
        // A copy of a folder in write-ahead-log mode says so in its header:
        // it goes back to a plain journal, so that it opens on its own.
        rc = sqlite3_exec(to, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            error = QString::fromUtf8(sqlite3_errmsg(to));
    }
    sqlite3_close(to);
    sqlite3_close(from);
    if (!error.isEmpty()) {
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(target + QString::fromLatin1(suffix));
        throw DbError(QStringLiteral("La copie du fichier '%1' a échoué : %2").arg(source, error.trimmed()),
                      QString::number(rc));
    }
}

namespace {

/// The bytes of a database file read through SQLite's handle on it, from the
/// start (sequential, read-only); lent where SQLite maps the file.
class SqliteFileReader : public QIODevice, public LentImage
{
public:
    SqliteFileReader(sqlite3_file *file, qint64 size) : m_file(file), m_size(size)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    ~SqliteFileReader() override
    {
        for (const auto &[offset, bytes] : m_lent)
            m_file->pMethods->xUnfetch(m_file, offset, bytes);
    }
    SqliteFileReader(const SqliteFileReader &) = delete;
    SqliteFileReader &operator=(const SqliteFileReader &) = delete;

    bool isSequential() const override { return true; }
    const char *lend(qint64 maxSize, qint64 &size) override
    {
        size = 0;
        const int amount = int(std::min<qint64>({maxSize, m_size - m_offset, qint64(1) << 30}));
        void *bytes = nullptr;
        if (amount <= 0 || m_file->pMethods->iVersion < 3 ||
            m_file->pMethods->xFetch(m_file, m_offset, amount, &bytes) != SQLITE_OK || !bytes)
            return nullptr;
        m_lent.emplace_back(m_offset, bytes);
        m_offset += amount;
        size = amount;
        return static_cast<const char *>(bytes);
    }
    bool atEnd() const override { return m_offset >= m_size; }
    qint64 bytesAvailable() const override { return m_size - m_offset; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const int amount = int(std::min<qint64>({maxSize, m_size - m_offset, qint64(1) << 30}));
        if (amount <= 0)
            return 0;
        const int rc = m_file->pMethods->xRead(m_file, data, amount, m_offset);
        if (rc != SQLITE_OK) {
            setErrorString(QString::fromUtf8(sqlite3_errstr(rc)));
            return -1;
        }
        m_offset += amount;
        return amount;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    sqlite3_file *m_file;
    qint64 m_size;
    qint64 m_offset = 0;
    std::vector<std::pair<qint64, void *>> m_lent; // given back to SQLite at the end
};

/// A connection of SQLite's own, closed (its transaction rolled back) when it goes.
struct SqliteHandle
{
    sqlite3 *db = nullptr;
    ~SqliteHandle()
    {
        if (db && sqlite3_get_autocommit(db) == 0)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    QString error() const { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("sqlite3_open_v2"); }
};

} // namespace

void sqliteReadDatabaseImage(const QString &source, const QString &fallback, int lockTimeoutMs,
                             const std::function<void(QIODevice &image)> &read)
{
    const auto failed = [&source](const QString &error, int rc) {
        return DbError(QStringLiteral("La copie du fichier '%1' a échoué : %2").arg(source, error.trimmed()),
                       QString::number(rc));
    };
    {
        SqliteHandle from;
        int rc = sqlite3_open_v2(source.toUtf8().constData(), &from.db, SQLITE_OPEN_READWRITE, nullptr);
        if (rc == SQLITE_OK)
            rc = closeSqliteLoopholes(from.db);
        if (rc != SQLITE_OK)
            throw failed(from.error(), rc);
        // The merge waits a little for readers of an older state; those that
        // stay keep part of the log, which is seen below.
        sqlite3_busy_timeout(from.db, std::min(lockTimeoutMs, 1000));
        sqlite3_exec(from.db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        sqlite3_busy_timeout(from.db, lockTimeoutMs);
        // The file mapped (as far as SQLite maps one), so that its bytes are
        // lent rather than read.
        sqlite3_exec(from.db, "PRAGMA mmap_size = 2147483647", nullptr, nullptr, nullptr);
        rc = sqlite3_exec(from.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw failed(from.error(), rc);
        // Under the write lock an empty log stays empty, and the file alone
        // holds every committed change: no session can write to it now.
        const QFileInfo log(source + QStringLiteral("-wal"));
        if (!log.exists() || log.size() == 0) {
            sqlite3_file *file = nullptr;
            sqlite3_int64 size = 0;
            rc = sqlite3_file_control(from.db, "main", SQLITE_FCNTL_FILE_POINTER, &file);
            if (rc == SQLITE_OK && (!file || !file->pMethods))
                rc = SQLITE_ERROR;
            if (rc == SQLITE_OK)
                rc = file->pMethods->xFileSize(file, &size);
            if (rc != SQLITE_OK)
                throw failed(QString::fromUtf8(sqlite3_errstr(rc)), rc);
            SqliteFileReader image(file, size);
            read(image);
            return;
        }
    }
    sqliteCopyDatabaseFile(source, fallback, lockTimeoutMs);
    QFile image(fallback);
    if (!image.open(QIODevice::ReadOnly))
        throw failed(image.errorString(), SQLITE_CANTOPEN);
    read(image);
}

QString sqliteRegisteredFolderPath(const QString &catalogueFile, const QString &folder)
{
    sqlite3 *db = nullptr;
    QString path;
    if (sqlite3_open_v2(catalogueFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        closeSqliteLoopholes(db) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt *statement = nullptr;
        // Names compare without case, Unicode-aware: done here rather than
        // with SQLite's ASCII-only upper().
        if (sqlite3_prepare_v2(db, "SELECT name, path FROM sys_databases", -1, &statement, nullptr) == SQLITE_OK) {
            const QString key = folder.toCaseFolded();
            while (path.isEmpty() && sqlite3_step(statement) == SQLITE_ROW) {
                const auto *name = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
                if (name && QString::fromUtf8(name).toCaseFolded() == key)
                    path = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 1)));
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return path;
}

} // namespace rz
