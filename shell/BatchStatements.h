#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace rz {

enum class Engine;

/// The statements of one script batch, as the engine would read them: the
/// batch cut at each ";" that stands outside quoted texts, quoted names,
/// PostgreSQL dollar-quoted bodies and comments (nested on PostgreSQL, flat
/// on SQLite, as each engine reads them), and outside the bodies of triggers
/// and of "BEGIN ATOMIC" functions, whose inner statements belong to their
/// definition.
///
/// The script runner uses it to refuse a batch that would end or open a
/// transaction: scripts run inside their caller's transaction, and a COMMIT
/// there would keep part of the work after the caller rolled back.
class BatchStatements
{
public:
    BatchStatements(const QString &batch, Engine engine);

    /// Each statement, trimmed; empty ones left out.
    const QStringList &statements() const { return m_statements; }

    /// False when the batch holds comments alone (a note for the script's
    /// reader): there is nothing to send.
    bool holdsStatement() const;

    /// The first transaction-control statement of the batch (BEGIN, START
    /// TRANSACTION, COMMIT, END, ROLLBACK, ABORT, SAVEPOINT, RELEASE, PREPARE
    /// TRANSACTION, SET TRANSACTION ...), given by its leading words in upper
    /// case ("COMMIT", "START TRANSACTION"); empty when there is none.
    QString transactionControl() const;

private:
    QStringList m_statements;
    QList<QStringList> m_leadingWords; // upper case, up to three per statement
};

} // namespace rz
