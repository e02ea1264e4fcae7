#include "shell/BatchStatements.h"

#include "platform/db/Connection.h"

#include <algorithm>

namespace rz {
namespace {

/// How an engine reads the text around the statements.
struct Reading
{
    bool nestedComments = false;   ///< PostgreSQL: "/* /* */ */" is one comment
    bool dollarQuotes = false;     ///< PostgreSQL: $tag$ ... $tag$
    bool escapeStrings = false;    ///< PostgreSQL: E'...' takes backslash escapes
    bool backslashInPlain = false; ///< PostgreSQL with standard_conforming_strings off
    bool bracketNames = false;     ///< SQLite: [name] and `name`
    bool dollarInWords = false;    ///< PostgreSQL: a name may hold "$" after its first letter
    bool triggerBodies = false;    ///< SQLite: CREATE TRIGGER ... BEGIN ...; ...; END
    bool atomicBodies = false;     ///< PostgreSQL: CREATE FUNCTION ... BEGIN ATOMIC ...; END
};

struct Statement
{
    QString text;
    QStringList words; // upper case, outside quotes and comments
};

bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isWordChar(QChar c, const Reading &reading)
{
    return c.isLetterOrNumber() || c == u'_' || (reading.dollarInWords && c == u'$');
}

/// Length of a dollar-quote opening tag ("$$", "$body$") at \a at, or 0.
qsizetype dollarTag(const QString &sql, qsizetype at)
{
    qsizetype j = at + 1;
    if (j < sql.size() && isWordStart(sql[j])) {
        ++j;
        while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == u'_'))
            ++j;
    }
    return j < sql.size() && sql[j] == u'$' ? j - at + 1 : 0;
}

/// End (one past) of a quoted text or name opened at \a at by \a close's
/// counterpart; a doubled closing character stays inside, and so does an
/// escaped one when \a backslash holds.
qsizetype quotedEnd(const QString &sql, qsizetype at, QChar close, bool backslash)
{
    qsizetype i = at + 1;
    while (i < sql.size()) {
        const QChar c = sql[i];
        if (backslash && c == u'\\') {
            i += 2;
            continue;
        }
        if (c == close) {
            if (i + 1 < sql.size() && sql[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return sql.size();
}

qsizetype blockCommentEnd(const QString &sql, qsizetype at, bool nested)
{
    int depth = 0;
    qsizetype i = at;
    while (i < sql.size()) {
        if (sql[i] == u'/' && i + 1 < sql.size() && sql[i + 1] == u'*') {
            if (depth == 0 || nested)
                ++depth;
            i += 2;
        } else if (sql[i] == u'*' && i + 1 < sql.size() && sql[i + 1] == u'/') {
            i += 2;
            if (--depth == 0)
                return i;
        } else {
            ++i;
        }
    }
    return sql.size();
}

/// CREATE [TEMP|TEMPORARY] TRIGGER ...
bool definesTrigger(const QStringList &words)
{
    if (words.size() < 2 || words.at(0) != u"CREATE")
        return false;
    const qsizetype at = (words.at(1) == u"TEMP" || words.at(1) == u"TEMPORARY") ? 2 : 1;
    return words.size() > at && words.at(at) == u"TRIGGER";
}

/// CREATE [OR REPLACE] FUNCTION|PROCEDURE ...
bool definesRoutine(const QStringList &words)
{
    if (words.size() < 2 || words.at(0) != u"CREATE")
        return false;
    const qsizetype at = (words.size() > 3 && words.at(1) == u"OR" && words.at(2) == u"REPLACE") ? 3 : 1;
    return words.size() > at && (words.at(at) == u"FUNCTION" || words.at(at) == u"PROCEDURE");
}

QList<Statement> split(const QString &sql, const Reading &reading)
{
    QList<Statement> out;
    Statement current;
    qsizetype start = 0;
    // Inside a trigger body or a "BEGIN ATOMIC" body, the ";" of the inner
    // statements do not end the definition; CASE ... END pairs nest there.
    int bodyDepth = 0;
    const auto finish = [&](qsizetype end) {
        current.text = sql.mid(start, end - start).trimmed();
        if (!current.text.isEmpty())
            out.append(current);
        current = Statement();
        bodyDepth = 0;
    };
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'') {
            bool backslash = reading.backslashInPlain;
            if (reading.escapeStrings && i > 0 && (sql[i - 1] == u'E' || sql[i - 1] == u'e') &&
                (i < 2 || !isWordChar(sql[i - 2], reading)))
                backslash = true;
            i = quotedEnd(sql, i, u'\'', backslash);
        } else if (c == u'"') {
            i = quotedEnd(sql, i, u'"', false);
        } else if (reading.bracketNames && c == u'`') {
            i = quotedEnd(sql, i, u'`', false);
        } else if (reading.bracketNames && c == u'[') {
            const qsizetype close = sql.indexOf(u']', i + 1);
            i = close < 0 ? n : close + 1;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            const qsizetype lineEnd = sql.indexOf(u'\n', i);
            i = lineEnd < 0 ? n : lineEnd + 1;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            i = blockCommentEnd(sql, i, reading.nestedComments);
        } else if (reading.dollarQuotes && c == u'$' && (i == 0 || !isWordChar(sql[i - 1], reading)) &&
                   dollarTag(sql, i) > 0) {
            const qsizetype tagLength = dollarTag(sql, i);
            const qsizetype close = sql.indexOf(QStringView(sql).mid(i, tagLength), i + tagLength);
            i = close < 0 ? n : close + tagLength;
        } else if (isWordChar(c, reading) && c != u'$') {
            qsizetype j = i + 1;
            while (j < n && isWordChar(sql[j], reading))
                ++j;
            const QString word = sql.mid(i, j - i).toUpper();
            const QString previous = current.words.isEmpty() ? QString() : current.words.constLast();
            current.words.append(word);
            if (bodyDepth > 0) {
                if (word == u"CASE")
                    ++bodyDepth;
                else if (word == u"END")
                    --bodyDepth;
            } else if ((word == u"BEGIN" && reading.triggerBodies && definesTrigger(current.words)) ||
                       (word == u"ATOMIC" && previous == u"BEGIN" && reading.atomicBodies &&
                        definesRoutine(current.words))) {
                bodyDepth = 1;
            }
            i = j;
        } else if (c == u';' && bodyDepth == 0) {
            finish(i);
            start = ++i;
        } else {
            ++i;
        }
    }
    finish(n);
    return out;
}

QList<Reading> readingsOf(Engine engine)
{
    if (engine == Engine::SQLite) {
        Reading sqlite;
        sqlite.bracketNames = true;
        sqlite.triggerBodies = true;
        return {sqlite};
    }
    Reading pg;
    pg.nestedComments = true;
    pg.dollarQuotes = true;
    pg.escapeStrings = true;
    pg.dollarInWords = true;
    pg.atomicBodies = true;
    // A server whose plain texts take backslash escapes reads the same batch
    // otherwise: both readings are checked.
    Reading oldStrings = pg;
    oldStrings.backslashInPlain = true;
    return {pg, oldStrings};
}

/// The leading words that make a statement a transaction control, or empty.
QString controlOf(const QStringList &words)
{
    if (words.isEmpty())
        return {};
    const QString &first = words.constFirst();
    const QString second = words.size() > 1 ? words.at(1) : QString();
    static const QStringList alone{QStringLiteral("BEGIN"),    QStringLiteral("COMMIT"), QStringLiteral("END"),
                                   QStringLiteral("ROLLBACK"), QStringLiteral("ABORT"),  QStringLiteral("SAVEPOINT"),
                                   QStringLiteral("RELEASE")};
    if (alone.contains(first))
        return first;
    if ((first == u"START" || first == u"PREPARE" || first == u"SET") && second == u"TRANSACTION")
        return first + u' ' + second;
    if (first == u"SET" && second == u"SESSION" && words.size() > 2 && words.at(2) == u"CHARACTERISTICS")
        return QStringLiteral("SET SESSION CHARACTERISTICS");
    return {};
}

} // namespace

BatchStatements::BatchStatements(const QString &batch, Engine engine)
{
    const QList<Reading> readings = readingsOf(engine);
    for (qsizetype r = 0; r < readings.size(); ++r) {
        for (const Statement &statement : split(batch, readings.at(r))) {
            if (r == 0)
                m_statements.append(statement.text);
            m_leadingWords.append(statement.words.mid(0, 3));
        }
    }
}

bool BatchStatements::holdsStatement() const
{
    return std::any_of(m_leadingWords.cbegin(), m_leadingWords.cend(),
                       [](const QStringList &words) { return !words.isEmpty(); });
}

QString BatchStatements::transactionControl() const
{
    for (const QStringList &words : m_leadingWords) {
        const QString control = controlOf(words);
        if (!control.isEmpty())
            return control;
    }
    return {};
}

} // namespace rz
