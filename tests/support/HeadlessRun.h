#pragma once

#include "framework/BatchRun.h"
#include "platform/core/LogSink.h"

#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace rz::test {

/// A run without window: its lines kept in memory, and \a onRecord called
/// where the window would serve its events before record n (from 1).
class HeadlessRun
{
public:
    HeadlessRun() : run(log, &m_progress) {}

    LogLines log;
    BatchRun run;
    std::function<void(int n)> onRecord;

    /// The log lines that start with \a start (detail lines after their three blanks).
    QStringList linesStartingWith(const QString &start) const
    {
        QStringList found;
        for (const QString &line : log.lines())
            if (line.startsWith(start) || line.startsWith(LogSink::Indent + start))
                found << line.trimmed();
        return found;
    }
    bool has(const QString &line) const
    {
        return log.lines().contains(line) || log.lines().contains(LogSink::Indent + line);
    }
    /// The run's clock moves \a step milliseconds at each reading: 0 keeps
    /// every record's save in one block, BatchSaves::BlockMilliseconds
    /// commits each on its own (another user's write then gets through
    /// between two records).
    void setClockStep(qint64 step)
    {
        auto now = std::make_shared<qint64>(0);
        run.setClock([now, step] { return *now += step; });
    }

private:
    class Progress : public BatchProgress
    {
    public:
        explicit Progress(HeadlessRun &owner) : m_owner(owner) {}
        void begin(int) override {}
        void setPosition(int position) override { m_position = position; }
        void setRemainingTime(const QString &) override {}
        void end() override {}
        void processEvents() override
        {
            if (m_owner.onRecord)
                m_owner.onRecord(m_position);
        }

    private:
        HeadlessRun &m_owner;
        int m_position = 0;
    };
    Progress m_progress{*this};
};

} // namespace rz::test
