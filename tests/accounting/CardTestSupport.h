#pragma once

#include "platform/core/DateTime.h"
#include "platform/db/Query.h"
#include "tests/accounting/RecordsTestSupport.h"
#include "tests/support/MainWindowStage.h"

#include <QtCore/QSize>

namespace rz::test {

/// The ground of a card's tests (the asset, lease and template cards, the
/// asset's dialogs): the folder of RecordsTest, its years written by the
/// other user, then the program's main window opened over it
/// (MainWindowStage), closed after the test with the windows still open.
/// A fixture gives the window's size and the years in its constructor, and
/// writes its own rows and opens its card in its SetUp after this one's.
class CardTest : public RecordsTest
{
protected:
    /// The calendar years \a first to \a last, open, each keyed by its year;
    /// they replace the years the folder was laid with (an integrated
    /// folder's). NoYears leaves the folder's years as they are.
    struct Years
    {
        int first;
        int last;
    };
    static constexpr Years NoYears{0, -1};

    explicit CardTest(QSize window = QSize(1200, 900), Years years = {2023, 2026}) : m_window(window), m_years(years) {}

    void SetUp() override
    {
        RecordsTest::SetUp();
        if (HasFatalFailure())
            return;
        if (m_years.first <= m_years.last) {
            Query::run(other(), QStringLiteral("DELETE FROM IM_Exercices"));
            for (int year = m_years.first; year <= m_years.last; ++year)
                Query::run(
                    other(),
                    QStringLiteral("INSERT INTO IM_Exercices (Id_Exercice, Début, Fin, Clos) VALUES (?, ?, ?, 0)"),
                    {year, QVariant::fromValue(DateTime::encodeDate(year, 1, 1)),
                     QVariant::fromValue(DateTime::encodeDate(year, 12, 31))});
        }
        stage.open(globals(), m_window);
    }

    void TearDown() override
    {
        stage.close();
        RecordsTest::TearDown();
    }

    MainWindowStage stage;

private:
    QSize m_window;
    Years m_years;
};

} // namespace rz::test
