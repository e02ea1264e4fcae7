#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace rz {

/// Where a long operation writes its readable log: the log panel of an
/// administration dialog or of a batch wizard, or lines kept in memory (tests,
/// runs without a window). Every writer shapes its lines the same way, here:
/// a title line as it is, any other line after three blanks, detail entries
/// after six blanks and a dash.
class LogSink
{
public:
    /// What precedes a line that is no title.
    static const QString Indent; ///< "   "
    /// What precedes each entry of a detail list.
    static const QString DetailStart; ///< "      -"

    virtual ~LogSink() = default;

    /// One log line: a title as it is, any other text after three blanks (so
    /// an empty non-title line is a line of three blanks, a separator).
    void addLog(const QString &text, bool title = false);
    /// The same, followed by one line per entry of \a details.
    void addLog(const QString &text, bool title, const QStringList &details);
    /// Empties the log.
    virtual void clearLog() = 0;

    /// Lines written together: a sink that shows them (the log panel)
    /// appends them at once when the outermost block ends, instead of
    /// repainting after each. Blocks nest.
    class Block
    {
    public:
        explicit Block(LogSink &sink) : m_sink(sink) { m_sink.blockStarted(); }
        ~Block() { m_sink.blockEnded(); }
        Block(const Block &) = delete;
        Block &operator=(const Block &) = delete;

    private:
        LogSink &m_sink;
    };

protected:
    /// Receives each line already shaped.
    virtual void writeLine(const QString &line, bool title) = 0;
    /// A block begins and ends (nothing for a sink that keeps lines).
    virtual void blockStarted() {}
    virtual void blockEnded() {}
};

/// Keeps the lines in memory.
class LogLines : public LogSink
{
public:
    const QStringList &lines() const { return m_lines; }
    /// The title lines only.
    const QStringList &titles() const { return m_titles; }
    QString text() const { return m_lines.join(u'\n'); }
    void clearLog() override;

protected:
    void writeLine(const QString &line, bool title) override;

private:
    QStringList m_lines;
    QStringList m_titles;
};

} // namespace rz
