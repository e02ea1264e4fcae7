// The copy of a table between two databases of one server, the read-only
// connection and the read snapshot.
#include "platform/core/Currency.h"
#include "platform/db/DbError.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/Query.h"
#include "platform/db/TableCopy.h"
#include "tests/support/ThrowsWithMessage.h"
#include "tests/support/db/ServerDatabasesTest.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace rz;

namespace {

const char *const FullTable = "CREATE TABLE T (Id INTEGER NOT NULL PRIMARY KEY, Code VARCHAR(10), Montant "
                              "NUMERIC(13,2), Id_Journal INTEGER, Jour TIMESTAMP(3), Note TEXT)";

class TableCopyTest : public test::ServerDatabasesTest
{
protected:
    TableCopyTest() : ServerDatabasesTest("tcopy") {}

    void SetUp() override
    {
        ServerDatabasesTest::SetUp();
        if (HasFatalFailure())
            return;
        // The system's spelling of the names, as the schema scripts give it.
        db().names().add(
            QStringList{QStringLiteral("T"), QStringLiteral("Code"), QStringLiteral("Note"), QStringLiteral("Extra")});
        db().execute(QString::fromUtf8(FullTable));
        const QString name = owned("dst");
        admin().createDatabase(name);
        m_target = db().clone(name);
        m_target->open();
    }
    void TearDown() override
    {
        m_target.reset();
        ServerDatabasesTest::TearDown();
    }

    void addSource(int id, const char *code, qint64 cents, QVariant journal)
    {
        Query::run(
            db(), QStringLiteral("INSERT INTO T (Id, Code, Montant, Id_Journal, Jour, Note) VALUES (?, ?, ?, ?, ?, ?)"),
            {id, QString::fromUtf8(code), QVariant::fromValue(Currency::fromTicks(cents * (Currency::Scale / 100))),
             journal, QVariant::fromValue(DateTime::encodeDateTime(2024, 3, (id - 1) % 28 + 1, 10, 30, 0)),
             QStringLiteral("note\t%1\\\r\n").arg(id)});
    }
    /// The target's rows in key order, their fields joined by "|".
    QStringList targetRows()
    {
        QStringList rows;
        Query q(*m_target, QStringLiteral("SELECT Id, Code, Montant, Id_Journal, Jour, Note FROM T ORDER BY Id"));
        q.exec();
        while (q.next())
            rows.append(QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(q.integer(0))
                            .arg(q.text(1), q.currency(2).toString(), q.isNull(3) ? QStringLiteral("-") : q.text(3),
                                 q.dateTime(4).toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm")), q.text(5)));
        return rows;
    }
    int targetCount() { return Query::scalar(*m_target, QStringLiteral("SELECT COUNT(*) FROM T")).toInt(); }

    std::unique_ptr<Connection> m_target;
};

TEST_F(TableCopyTest, CopiesTheFilteredRowsWithTheirColumnsMapped)
{
    m_target->execute(QString::fromUtf8(FullTable));
    addSource(1, "A", 1005, 5);
    addSource(2, "B", -310, 7);
    addSource(3, "C'D", 1, 7);
    addSource(4, "E", 9999, 3);
    addSource(5, "F", 100, QVariant());

    TableCopy copy(db(), *m_target, QStringLiteral("t"));
    copy.setFilter(QStringLiteral("Id_Journal IS NULL OR Id_Journal <> ?"), {3});
    // Crossing maps: each row is mapped from its source value, never twice.
    copy.replace(QStringLiteral("Id_Journal"), {{QStringLiteral("5"), 7}, {QStringLiteral("7"), 9}});
    copy.replace(QStringLiteral("CODE"), {{QStringLiteral("A"), QStringLiteral("Z")}});
    copy.setBatchSize(2); // several batches
    m_target->beginTrans();
    EXPECT_EQ(copy.run(), 4);
    m_target->endTrans();

    EXPECT_EQ(targetRows(), (QStringList{QStringLiteral("1|Z|10.05|7|2024-03-01 10:30|note\t1\\\r\n"),
                                         QStringLiteral("2|B|-3.1|9|2024-03-02 10:30|note\t2\\\r\n"),
                                         QStringLiteral("3|C'D|0.01|9|2024-03-03 10:30|note\t3\\\r\n"),
                                         QStringLiteral("5|F|1|-|2024-03-05 10:30|note\t5\\\r\n")}));
}

TEST_F(TableCopyTest, ManyRowsCopiedWholeInSeveralStatementsEach)
{
    // More rows than one statement takes, and a rest: every row once, its
    // values in its own row.
    m_target->execute(QString::fromUtf8(FullTable));
    db().beginTrans();
    for (int id = 1; id <= 123; ++id)
        addSource(id, "X", id, id % 7);
    db().endTrans();
    TableCopy copy(db(), *m_target, QStringLiteral("T"));
    EXPECT_EQ(copy.run(), 123);
    EXPECT_EQ(
        Query::scalar(*m_target, QStringLiteral("SELECT COUNT(*) FROM T WHERE ROUND(Montant * 100) = Id AND Id_Journal "
                                                "= Id % 7 AND Note = 'note\t' || CAST(Id AS VARCHAR(5)) || "
                                                "'\\\r\n'"))
            .toInt(),
        123);
}

TEST_F(TableCopyTest, CopiesFromAFileOfTheOtherEngineThroughTheProgramsValues)
{
    // A SQLite file as the source: on a PostgreSQL run the values cross
    // engines, converted to the program's types and back.
    QTemporaryDir dir;
    auto file = Connection::sqliteFile(dir.filePath(QStringLiteral("source.sqlite")), true);
    file->setNames(db().sharedNames());
    file->open();
    file->execute(QString::fromUtf8(FullTable));
    Query::run(*file,
               QStringLiteral("INSERT INTO T (Id, Code, Montant, Id_Journal, Jour, Note) VALUES (?, ?, ?, ?, ?, ?)"),
               {1, QStringLiteral("Été"), QVariant::fromValue(Currency::fromTicks(-12345600)), 5,
                QVariant::fromValue(DateTime::encodeDateTime(2024, 2, 29, 23, 59, 0)), QStringLiteral("é\nà")});
    m_target->execute(QString::fromUtf8(FullTable));
    TableCopy copy(*file, *m_target, QStringLiteral("T"));
    EXPECT_EQ(copy.run(), 1);
    EXPECT_EQ(targetRows(), QStringList{QStringLiteral("1|Été|-1234.56|5|2024-02-29 23:59|é\nà")});
}

TEST_F(TableCopyTest, AValueWithoutMappingGoesToTheCallerWhichMayRefuseTheCopy)
{
    m_target->execute(QString::fromUtf8(FullTable));
    addSource(1, "A", 100, 5);
    addSource(2, "B", 200, 8);
    TableCopy copy(db(), *m_target, QStringLiteral("T"));
    copy.replace(QStringLiteral("Id_Journal"), {{QStringLiteral("5"), 7}}, [](const QVariant &value) -> QVariant {
        throw DbError(QStringLiteral("pas de journal pour %1").arg(value.toString()));
    });
    m_target->beginTrans();
    EXPECT_TRUE(test::throwsWithMessage<DbError>([&] { copy.run(); }, QStringLiteral("pas de journal pour 8")));
    m_target->abortTrans();
    EXPECT_EQ(targetCount(), 0);
}

TEST_F(TableCopyTest, AColumnMissingOnEitherSideRefusesTheCopyBeforeAnythingIsWritten)
{
    struct Case
    {
        const char *targetTable;
        const char *message;
    };
    const Case cases[] = {
        {"CREATE TABLE T (Id INTEGER NOT NULL PRIMARY KEY, Code VARCHAR(10), Montant NUMERIC(13,2), Id_Journal "
         "INTEGER, Jour TIMESTAMP(3))",
         "Copie de la table 'T' impossible : la colonne 'Note' n'existe pas dans la base cible"},
        {"CREATE TABLE T (Id INTEGER NOT NULL PRIMARY KEY, Code VARCHAR(10), Montant NUMERIC(13,2), Id_Journal "
         "INTEGER, Jour TIMESTAMP(3), Note TEXT, Extra INTEGER)",
         "Copie de la table 'T' impossible : la colonne 'Extra' n'existe pas dans la base source"},
    };
    addSource(1, "A", 100, 5);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        m_target->execute(QStringLiteral("DROP TABLE IF EXISTS T"));
        m_target->execute(QString::fromUtf8(c.targetTable));
        TableCopy copy(db(), *m_target, QStringLiteral("T"));
        m_target->beginTrans();
        EXPECT_TRUE(test::throwsWithMessage<DbError>([&] { copy.run(); }, QString::fromUtf8(c.message)));
        // Nothing was sent: the transaction goes on and commits.
        EXPECT_NO_THROW(m_target->endTrans());
        EXPECT_EQ(targetCount(), 0);
    }
}

TEST_F(TableCopyTest, ARowTheTargetRefusesFailsItsTransaction)
{
    m_target->execute(QString::fromUtf8(FullTable));
    Query::run(*m_target, QStringLiteral("INSERT INTO T (Id, Code) VALUES (2, 'X')"));
    addSource(1, "A", 100, 5);
    addSource(2, "B", 200, 5);
    TableCopy copy(db(), *m_target, QStringLiteral("T"));
    m_target->beginTrans();
    EXPECT_THROW(copy.run(), DbError);
    EXPECT_THROW(m_target->endTrans(), DbError); // rolled back, not half kept
    EXPECT_EQ(targetCount(), 1);
    EXPECT_EQ(Query::scalar(*m_target, QStringLiteral("SELECT Code FROM T")).toString(), QStringLiteral("X"));
}

TEST_F(TableCopyTest, AReadOnlyConnectionReadsAndRefusesEveryWrite)
{
    addSource(1, "A", 100, 5);
    auto reader = db().clone(db().databaseName());
    reader->setReadOnly(true);
    reader->open();
    EXPECT_EQ(Query::scalar(*reader, QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 1);
    EXPECT_THROW(Query::run(*reader, QStringLiteral("INSERT INTO T (Id) VALUES (2)")), DbError);
    EXPECT_THROW(Query::run(*reader, QStringLiteral("UPDATE T SET Code = 'Z'")), DbError);
    EXPECT_THROW(reader->execute(QStringLiteral("DELETE FROM T")), DbError);
    // Nor inside a transaction it opens.
    reader->beginTrans(Connection::Isolation::Snapshot);
    EXPECT_THROW(Query::run(*reader, QStringLiteral("DELETE FROM T")), DbError);
    reader->abortTrans();
    reader->close();
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM T WHERE Code = 'A'")).toInt(), 1);
}

TEST_F(TableCopyTest, ASnapshotDoesNotSeeWhatOthersCommitAfterItBegan)
{
    addSource(1, "A", 100, 5);
    auto reader = db().clone(db().databaseName());
    reader->setReadOnly(true);
    reader->open();
    reader->beginTrans(Connection::Isolation::Snapshot);
    addSource(2, "B", 200, 5); // saved by another session, committed
    Query::run(db(), QStringLiteral("UPDATE T SET Code = 'Z' WHERE Id = 1"));
    EXPECT_EQ(Query::scalar(*reader, QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 1);
    EXPECT_EQ(Query::scalar(*reader, QStringLiteral("SELECT Code FROM T WHERE Id = 1")).toString(),
              QStringLiteral("A"));

    // A copy read through the snapshot takes the rows of its instant.
    m_target->execute(QString::fromUtf8(FullTable));
    TableCopy copy(*reader, *m_target, QStringLiteral("T"));
    EXPECT_EQ(copy.run(), 1);
    reader->endTrans();
    EXPECT_EQ(Query::scalar(*reader, QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 2);
    EXPECT_EQ(targetCount(), 1);
}

} // namespace
