/*
 * Checks BatchRun's two jobs: laying out the operation log, and driving a progress window through
 * a loop of records. The log gets the title wrapped into header lines, an operation line with the
 * date and user, one padded line per record with its detail lines, and a closing line chosen by
 * endIncomplete. forEach reports each position, estimates the remaining time from an injected
 * clock, serves events where a stop can be asked, and ends the bar however the loop stops.
 */
#include "framework/BatchRun.h"
#include "platform/core/Exception.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using rz::BatchRun;

// Turns the UTF-8 source literals into QStrings, so accented text and the emoji compare exactly.
QString U(const char *text)
{
    return QString::fromUtf8(text);
}

/// Notes what the run shows; \a onEvents runs where the window would serve
/// its events (a test presses Stop there).
class RecordingProgress : public rz::BatchProgress
{
public:
    void begin(int barMaximum) override
    {
        maximum = barMaximum;
        shown = true;
    }
    void setPosition(int position) override { positions.push_back(position); }
    // Pairs each estimate with the last position set, so it needs setPosition to come first; the
    // expected sequences show BatchRun reports the position before the estimate.
    void setRemainingTime(const QString &text) override { estimates.push_back({positions.back(), text}); }
    void end() override { shown = false; }
    void processEvents() override
    {
        if (onEvents)
            onEvents(positions.back());
    }

    int maximum = 0;
    bool shown = false;
    std::vector<int> positions;
    std::vector<std::pair<int, QString>> estimates;
    std::function<void(int position)> onEvents;
};

TEST(BatchRunLog, OpeningRecordAndEndingLines)
{
    rz::LogLines log;
    BatchRun run(log);
    const QString title = U("Recalcul des plans pour les immobilisations concernées par la règle de calcul "
                            "'Linéaire' - Saisies manuelles NON recalculées");
    run.writeOpening(title, U("sa"), QDate(2026, 12, 14));
    run.writeRecord(U("MAT01"), U("Machine à café très élaborée avec broyeur intégré et buse à lait"),
                    U(" - Erreur de mise à jour"), {U("Exercice clos")});
    run.writeRecord(U("B"), U("Étau"), U(" - Plans recalculés"));
    // Without a cause the run closes as broken: a blank line, then the broken text, after the
    // records.
    EXPECT_EQ(run.endIncomplete(), BatchRun::BrokenText);

    // writeRecord prefixes three spaces, pads the code to 21 columns ('B' plus 20 spaces), cuts
    // the label to 40 characters ('...avec broyeu') and pads it to 40, then appends the outcome; a
    // detail line gets five spaces and a dash.
    const QStringList expected = {
        U("Recalcul des plans pour les immobilisations concernées par la règle de calcul"),
        U("'Linéaire' - Saisies manuelles NON recalculées"),
        U("Opération réalisée le 14/12/2026 par sa"),
        U("   "),
        U("   MAT01                Machine à café très élaborée avec broyeu - Erreur de mise à jour"),
        U("     -Exercice clos"),
        U("   B                    Étau                                     - Plans recalculés"),
        U("   "),
        U("   LE TRAITEMENT N'EST PAS ARRIVÉ À TERME!"),
    };
    EXPECT_EQ(log.lines(), expected);
    // The title and the operation line are headers, the rest details.
    EXPECT_EQ(log.titles(), expected.mid(0, 3));
}

TEST(BatchRunLog, ALabelIsCutAtFortyCharactersNotInsideOne)
{
    // A character outside the basic plane counts as one and is never split.
    const QString label = QString(39, u'e') + U("😀") + U("zz");
    const QString line = BatchRun::recordLine(U("C"), label);
    EXPECT_EQ(line, QString(U("C")).leftJustified(21, u' ') + QString(39, u'e') + U("😀"));
    // A code longer than 21 columns is kept whole: 25 characters, one space, then the label padded
    // to 40.
    EXPECT_EQ(BatchRun::recordLine(QString(25, u'X'), U("L")).size(), 25 + 1 + 40);
}

TEST(BatchRunProgress, EstimatesAtTheFirstRecordAndEveryTenth)
{
    rz::LogLines log;
    RecordingProgress progress;
    qint64 now = 1000;
    // The clock reads the captured time by reference, so each record body that adds 3000 advances
    // what the run measures.
    BatchRun run(log, &progress, [&now] { return now; });
    std::vector<int> processed;
    EXPECT_TRUE(run.forEach(25, 25, [&](int index) {
        processed.push_back(index);
        now += 3000;
    }));
    EXPECT_EQ(progress.maximum, 25);
    EXPECT_EQ(processed.size(), 25u);
    EXPECT_EQ(progress.positions.front(), 1);
    EXPECT_EQ(progress.positions.back(), 25);
    // Record 1: nothing elapsed yet; record 11: 30 s for 10 records, 14 to go;
    // record 21: 60 s for 20, 4 to go.
    const std::vector<std::pair<int, QString>> estimates = {{1, QString()},
                                                            {11, U("Temps restant estimé: 38s")},
                                                            {21, U("Temps restant estimé: 11s")}};
    // The texts match elapsed time divided by the position, times the records left, with seconds
    // truncated: 30000×14/11 ≈ 38.2 s gives 38s; 60000×4/21 ≈ 11.4 s gives 11s.
    EXPECT_EQ(progress.estimates, estimates);
    EXPECT_FALSE(progress.shown);
}

TEST(BatchRunProgress, AStopBeforeTheFirstRecordProcessesNothing)
{
    rz::LogLines log;
    RecordingProgress progress;
    BatchRun run(log, &progress);
    run.requestStop(); // a stop from an earlier idle click does not count...
    run.clearStop();   // ...each run starts without one
    progress.onEvents = [&run](int) { run.requestStop(); };
    int processed = 0;
    EXPECT_FALSE(run.forEach(3, 3, [&](int) { ++processed; }));
    EXPECT_EQ(processed, 0);
    // Only position 1 is reported: the stop arrives while events are served for it, before the
    // record body is called.
    EXPECT_EQ(progress.positions, std::vector<int>{1});
    EXPECT_FALSE(progress.shown);
    EXPECT_EQ(run.endIncomplete(), BatchRun::StoppedText);
    EXPECT_EQ(log.lines(), (QStringList{U("   "), U("   TRAITEMENT INTERROMPU PAR L'UTILISATEUR!")}));
}

TEST(BatchRunProgress, ARecordThatThrowsEndsTheRunWithItsCauseLogged)
{
    rz::LogLines log;
    RecordingProgress progress;
    BatchRun run(log, &progress);
    std::exception_ptr cause;
    int processed = 0;
    try {
        run.forEach(5, 5, [&](int index) {
            if (index == 1)
                throw rz::Exception(U("Le disque est plein"));
            ++processed;
        });
    } catch (...) {
        cause = std::current_exception();
    }
    ASSERT_TRUE(cause);
    // Index 0 ran before index 1 threw; the exception leaves forEach, yet the bar is still ended.
    EXPECT_EQ(processed, 1);
    EXPECT_FALSE(progress.shown);
    // With a cause, its message goes in the log ahead of the blank and broken lines.
    EXPECT_EQ(run.endIncomplete(cause), BatchRun::BrokenText);
    EXPECT_EQ(log.lines(),
              (QStringList{U("   Le disque est plein"), U("   "), U("   LE TRAITEMENT N'EST PAS ARRIVÉ À TERME!")}));
}

} // namespace
