#include "framework/BatchRun.h"

#include "framework/ZEPHUtils.h"
#include "platform/core/DateTime.h"
#include "platform/core/DateTimeFormat.h"
#include "platform/core/Exception.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QScopedValueRollback>

namespace rz {

const QString BatchRun::StoppedText = QStringLiteral("Traitement interrompu par l'utilisateur!");
const QString BatchRun::BrokenText = QStringLiteral("Le traitement n'est pas arrivé à terme!");
const QString BatchRun::RemainingText = QStringLiteral("Temps restant estimé:");

MonotonicClock steadyClock()
{
    return [] {
        static QElapsedTimer timer = [] {
            QElapsedTimer started;
            started.start();
            return started;
        }();
        return timer.elapsed();
    };
}

namespace {

/// The first \a width characters of \a text (a character outside the basic
/// plane is not cut in two), padded with blanks to \a width.
QString column(const QString &text, int width)
{
    int end = 0;
    int taken = 0;
    for (; end < text.size() && taken < width; ++taken)
        end += (text.at(end).isHighSurrogate() && end + 1 < text.size()) ? 2 : 1;
    return text.left(end) + QString(width - taken, u' ');
}

} // namespace

BatchRun::BatchRun(LogSink &log, BatchProgress *progress, MonotonicClock clock)
    : m_log(log), m_progress(progress), m_clock(clock ? std::move(clock) : steadyClock())
{
}

void BatchRun::writeOpening(const QString &title, const QString &userName, const QDate &today)
{
    int pos = 0;
    QString line;
    do {
        fnWrapText(title, TitleWidth, pos, line);
        addLog(line, true);
    } while (pos > 0);
    addLog(QStringLiteral("Opération réalisée le %1 par %2").arg(DateToStr(DateTime::fromDate(today)), userName), true);
    addLog(QString());
}

QString BatchRun::recordLine(const QString &code, const QString &label)
{
    QString line = code.leftJustified(20, u' ');
    line += u' ';
    line += column(label, 40);
    return line;
}

void BatchRun::writeRecord(const QString &code, const QString &label, const QString &status, const QStringList &errors)
{
    addLog(recordLine(code, label) + status);
    for (const QString &error : errors)
        addLog(QStringLiteral("  -") + error);
}

bool BatchRun::forEach(int maximum, int count, const std::function<void(int index)> &process)
{
    struct Hide
    {
        BatchProgress *progress;
        ~Hide()
        {
            if (progress)
                progress->end();
        }
    } hide{m_progress};
    if (m_progress)
        m_progress->begin(maximum);
    const qint64 start = m_clock();
    for (int index = 0; index < count; ++index) {
        const int n = index + 1;
        if (m_progress) {
            m_progress->setPosition(n);
            if (m_estimates && n % 10 == 1)
                m_progress->setRemainingTime(
                    fnElapsedTime(RemainingText, start, m_clock(), double(maximum - n) / double(n)));
            // A click served here may ask for the stop; a second run cannot
            // start from inside the first (the wizard refuses it).
            if (!m_inEvents) {
                const QScopedValueRollback<bool> serving(m_inEvents, true);
                m_progress->processEvents();
            }
        }
        if (m_stopRequested)
            return false;
        process(index);
    }
    return true;
}

QString BatchRun::endIncomplete(std::exception_ptr cause)
{
    const QString ending = m_stopRequested ? StoppedText : BrokenText;
    if (cause) {
        const QString message = messageOf(cause);
        if (!message.isEmpty())
            addLog(message);
    }
    addLog(QString());
    addLog(ending.toUpper());
    return ending;
}

QString BatchRun::messageOf(std::exception_ptr error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Erreur inconnue");
    }
}

} // namespace rz
