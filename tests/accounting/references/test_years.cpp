// The financial years: the rules of a year, the chain of years kept at each
// save, the mending of a chain that arrives broken, the deletion of a year
// and its annuities, and the window driven as a user does.
#include "accounting/references/ExercicesDM.h"
#include "accounting/references/ExercicesFrm.h"
#include "assets/engine/EVazor_DM.h"
#include "assets/module/VazorDM.h"
#include "framework/data/ZEPHDbxData.h"
#include "platform/core/DateTimeFormat.h"
#include "platform/databind/DBLineEdits.h"
#include "platform/db/Transaction.h"
#include "tests/accounting/RecordsTestSupport.h"
#include "tests/support/ThrowsWithMessage.h"

#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <functional>

namespace rz::test {
namespace {

// Tests the financial years module and its window. Years are written straight into IM_Exercices
// through other(), and a module opened on globals() types new years or changes existing ones. The
// stored years are read back in start order as "début-fin" strings built with the same span helper
// as the expected values. addYear appends a year, saves it, and turns the result into an empty
// string or the refusal text. Scripted message boxes give the answers to questions and record
// every box shown, and the fixture's transaction and lookup counters show what a save did. A
// derived fixture drives the window over a closed 2023 and an open 2025.
DateTime D(int y, int m, int d)
{
    return DateTime::encodeDate(y, m, d);
}

// Wraps a DateTime so it can be passed as a bound parameter of Query::run.
QVariant V(DateTime d)
{
    return QVariant::fromValue(d);
}

QString span(DateTime debut, DateTime fin)
{
    // Both dates go through DateToStr. stored() uses this helper too, so expected and stored
    // strings share one format.
    return DateToStr(debut) + u'-' + DateToStr(fin);
}

QString calendar(int y)
{
    // calendar(2024) is the span from 01/01/2024 to 31/12/2024.
    return span(D(y, 1, 1), D(y, 12, 31));
}

class Years : public RecordsTest
{
protected:
    std::unique_ptr<TExercices_DM> open() { return std::make_unique<TExercices_DM>(globals()); }

    /// A year as another user (or an older program) wrote it.
    void year(int id, DateTime debut, DateTime fin, bool closed = false)
    {
        // Bypasses the module's rules, so tests can lay gaps, overlaps and closed years that the
        // module itself would refuse. Clos is stored as 1 or 0.
        Query::run(other(),
                   QStringLiteral("INSERT INTO IM_Exercices (Id_Exercice, Début, Fin, Clos) VALUES (?, ?, ?, ?)"),
                   {id, V(debut), V(fin), closed ? 1 : 0});
    }
    // The year number doubles as its id, which lets tests locate a calendar year with Id_Exercice
    // = y.
    void calendarYear(int y, bool closed = false) { year(y, D(y, 1, 1), D(y, 12, 31), closed); }

    /// The stored years in start order, "début-fin".
    QStringList stored()
    {
        QStringList years;
        // Ordered by Début, so the list reads as the chain of years from the earliest.
        Query query(other(), QStringLiteral("SELECT Début, Fin FROM IM_Exercices ORDER BY Début"));
        query.exec();
        while (query.next())
            years << span(query.dateTime(0), query.dateTime(1));
        return years;
    }

    /// Types a new year and saves it: empty when it was saved, else the
    /// message of the refusal (the exception's, or the last box's).
    QString addYear(TExercices_DM &module, DateTime debut, DateTime fin) { return addYear(module, debut, fin, boxes); }
    QString addYear(TExercices_DM &module, DateTime debut, DateTime fin, const ScriptedMessageBoxes &seen)
    {
        // Works on the module's main dataset, so after a refusal the typed year is still there for
        // the test to inspect.
        DataSet &ds = module.cldsMain();
        ds.setReadOnly(false); // as "Ajouter" does on a closed year
        ds.append();
        ds.fieldByName(QStringLiteral("Début")).setAsDateTime(debut);
        ds.fieldByName(QStringLiteral("Fin")).setAsDateTime(fin);
        // Counts the boxes already shown, so only a box shown during this save can be taken as its
        // refusal.
        const qsizetype shown = seen.shown().size();
        try {
            // Three outcomes. ApplyUpdates returning true gives an empty string, and an exception
            // gives its message. False gives the last box shown by this save, or a fixed text when
            // the refusal showed none.
            if (module.ApplyUpdates())
                return {};
        } catch (const Exception &e) {
            return e.message();
        }
        return seen.shown().size() > shown ? seen.shown().last().text : QStringLiteral("refusé sans message");
    }

    static int questions(const ScriptedMessageBoxes &seen)
    {
        // Only boxes with the question icon count, so errors or warnings shown in the same save
        // are not counted.
        return int(std::count_if(seen.shown().begin(), seen.shown().end(),
                                 [](const MessageRequest &r) { return r.icon == MessageIcon::Question; }));
    }

    static QString gap(DateTime first, DateTime last)
    {
        // Names the first and last missing days. A 2023 followed by a 2025 gives 01/01/2024 and
        // 31/12/2024.
        return QStringLiteral("Les exercices doivent se suivre sans interruption : il manque la période du %1 au %2.")
            .arg(DateToStr(first), DateToStr(last));
    }
    static const QString ContinuityQuestion;
};

const QString Years::ContinuityQuestion =
    QStringLiteral("Erreur de continuité dans les exercices.Voulez-vous créer les exercices intermédiaires?");

TEST_F(Years, TheRulesOfAYearAsItIsSaved)
{
    // 01/01/2024 to 31/12/2025 is 24 months and is refused, while 01/01/2024 to 30/11/2025 is 23
    // months and is saved.
    const QString tooLong = QStringLiteral("La durée de l'exercice ne doit pas dépasser 23 mois!");
    const QString reversed = QStringLiteral("Date de début supérieure à date de fin!");
    const QString beforeClosed =
        QStringLiteral("Il n'est pas possible de créer un exercice antérieur à un exercice clos");
    // Expected for 01/07/2021–30/06/2022 laid over the closed 2022, which that span runs into for
    // six months.
    const QString overlap =
        QStringLiteral("L'exercice du 01/07/2021 au 30/06/2022 chevauche l'exercice du 01/01/2022 au 31/12/2022.");
    const QList<MessageButton> yes{MessageButton::Yes};
    const QList<MessageButton> no{MessageButton::No};
    // The closed years used by the rows that test the rule on closed years.
    const QList<int> closed{2022, 2023};
    // Each row starts from only its closed years, types one year and answers any questions in
    // turn. A refusal must store nothing, and a success must add "saved". Examples:
    // 15/03/2024–30/06/2025 answered No is stored from 01/03/2024, and 01/01/2024–20/12/2024
    // answered No is stored as the whole of 2024.
    const struct
    {
        const char *what;
        QList<int> closedYears;
        DateTime debut, fin;
        QList<MessageButton> answers;
        QString refusal; // empty: saved
        QString saved;   // the year as stored
        // The number of question boxes the row must show, counted whether the year is saved or
        // refused.
        int questions;
    } cases[] = {
        {"24 months", {}, D(2024, 1, 1), D(2025, 12, 31), {}, tooLong, {}, 0},
        {"23 months", {}, D(2024, 1, 1), D(2025, 11, 30), {}, {}, span(D(2024, 1, 1), D(2025, 11, 30)), 0},
        {"start kept", {}, D(2024, 3, 15), D(2025, 2, 28), yes, {}, span(D(2024, 3, 15), D(2025, 2, 28)), 1},
        {"start moved", {}, D(2024, 3, 15), D(2025, 6, 30), no, {}, span(D(2024, 3, 1), D(2025, 6, 30)), 1},
        {"end moved", {}, D(2024, 1, 1), D(2024, 12, 20), no, {}, calendar(2024), 1},
        {"an end before the start", {}, D(2024, 1, 1), D(2023, 12, 31), {}, reversed, {}, 0},
        {"before the closed years", closed, D(2021, 1, 1), D(2021, 12, 31), {}, beforeClosed, {}, 0},
        // Its end is the first closed year's first day: still before it.
        {"ending on the first closed day", closed, D(2021, 1, 1), D(2022, 1, 1), yes, beforeClosed, {}, 1},
        {"across a closed year", closed, D(2021, 7, 1), D(2022, 6, 30), {}, overlap, {}, 0},
        {"after the closed years", closed, D(2024, 1, 1), D(2024, 12, 31), {}, {}, calendar(2024), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each row, so a row sees only its own closed years and none saved by the row
        // before.
        Query::run(other(), QStringLiteral("DELETE FROM IM_Exercices"));
        for (int y : c.closedYears)
            calendarYear(y, true);
        const QStringList before = stored();
        // The answers are used in order by the boxes shown during this one save.
        ScriptedMessageBoxes answers(c.answers);
        auto module = open();
        EXPECT_EQ(addYear(*module, c.debut, c.fin, answers), c.refusal);
        EXPECT_EQ(questions(answers), c.questions);
        if (c.refusal.isEmpty()) {
            // A copy of the earlier list with the saved year appended, since a year that passed
            // the rules lands after the closed ones here.
            EXPECT_EQ(stored(), QStringList(before) << c.saved);
        } else {
            EXPECT_EQ(stored(), before) << "nothing written";
            EXPECT_NE(module->cldsMain().state(), DataSetState::Browse) << "the year stays on screen, to be corrected";
        }
    }
}

TEST_F(Years, AYearAfterAGapAsksForTheYearsBetween)
{
    // The same gap is run twice, once for each answer to the continuity question.
    for (const MessageButton answer : {MessageButton::Yes, MessageButton::No}) {
        SCOPED_TRACE(answer == MessageButton::Yes ? "Oui" : "Non");
        Query::run(other(), QStringLiteral("DELETE FROM IM_Exercices"));
        calendarYear(2023);
        ScriptedMessageBoxes answers({answer});
        lookups.clear();
        auto module = open();
        // Read before the save, so the difference counts only transactions that this save begins.
        const int begun = transactionsBegun;
        const QString outcome = addYear(*module, D(2025, 1, 1), D(2025, 12, 31), answers);
        ASSERT_FALSE(answers.shown().isEmpty());
        EXPECT_EQ(answers.shown()[0].text, ContinuityQuestion);
        if (answer == MessageButton::Yes) {
            EXPECT_EQ(outcome, QString());
            // Yes creates the missing 2024 as a whole calendar year, together with the typed 2025.
            EXPECT_EQ(stored(), (QStringList{calendar(2023), calendar(2024), calendar(2025)}));
            EXPECT_EQ(transactionsBegun - begun, 1) << "the years between go with the year typed";
            EXPECT_EQ(module->cldsMain().changeCount(), 0);
            EXPECT_EQ(module->cldsMain().fieldByName(QStringLiteral("Début")).asDateTime(), D(2025, 1, 1))
                << "the cursor stays on the year typed";
            ASSERT_EQ(lookups.size(), 1);
            // The successful save records exactly one lookup, with code 8.
            EXPECT_EQ(lookups[0].code, 8);
        } else {
            // No refuses with the missing period, 01/01/2024 to 31/12/2024, before any transaction
            // is begun.
            EXPECT_EQ(outcome, gap(D(2024, 1, 1), D(2024, 12, 31)));
            EXPECT_EQ(stored(), QStringList{calendar(2023)});
            EXPECT_EQ(transactionsBegun, begun) << "refused before the transaction";
            EXPECT_EQ(module->cldsMain().changeCount(), 1) << "the year typed stays pending";
            EXPECT_EQ(module->cldsMain().state(), DataSetState::Edit) << "to be corrected";
            EXPECT_TRUE(lookups.isEmpty());
        }
    }
}

// A gap shorter than twelve months is filled, as the year typed is saved, by
// one year ending the day before the year typed.
TEST_F(Years, AGapOfLessThanAYearIsFilledByOneShortYear)
{
    // 2023 ends on 31/12/2023 and the typed year starts on 01/07/2024, a six-month gap.
    calendarYear(2023);
    ScriptedMessageBoxes answers({MessageButton::Yes});
    auto module = open();
    EXPECT_EQ(addYear(*module, D(2024, 7, 1), D(2025, 6, 30), answers), QString());
    ASSERT_FALSE(answers.shown().isEmpty());
    EXPECT_EQ(answers.shown()[0].text, ContinuityQuestion);
    // The filler runs from the day after 2023 ends to the day before the typed start: 01/01/2024
    // to 30/06/2024.
    EXPECT_EQ(stored(),
              (QStringList{calendar(2023), span(D(2024, 1, 1), D(2024, 6, 30)), span(D(2024, 7, 1), D(2025, 6, 30))}));
}

TEST_F(Years, ADeletionMayNotOpenAGap)
{
    for (int y : {2023, 2024, 2025})
        calendarYear(y);
    auto module = open();
    DataSet &ds = module->cldsMain();
    const QStringList all{calendar(2023), calendar(2024), calendar(2025)};

    ASSERT_TRUE(ds.locate(QStringLiteral("Id_Exercice"), 2024));
    // Deleting the middle year would leave 2023 and 2025 apart. The refusal restores the row,
    // leaves the cursor on it and leaves no pending change.
    ds.deleteRecord();
    EXPECT_EQ(boxes.texts(), QStringList{gap(D(2024, 1, 1), D(2024, 12, 31))});
    EXPECT_EQ(stored(), all);
    EXPECT_EQ(ds.recordCount(), 3) << "the year comes back";
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Id_Exercice")).asInteger(), 2024);

    // The last and the first year may go.
    for (int y : {2025, 2023}) {
        ASSERT_TRUE(ds.locate(QStringLiteral("Id_Exercice"), y));
        ds.deleteRecord();
    }
    EXPECT_EQ(stored(), QStringList{calendar(2024)});
    EXPECT_EQ(boxes.shown().size(), 1);
}

TEST_F(Years, AChangedEndThatOverlapsTheNextYearIsRefused)
{
    for (int y : {2023, 2024})
        calendarYear(y);
    auto module = open();
    DataSet &ds = module->cldsMain();
    ASSERT_TRUE(ds.locate(QStringLiteral("Id_Exercice"), 2023));
    ds.edit();
    // Moving 2023's end to 31/03/2024 covers the first quarter of 2024, so the save is refused
    // with both spans named and the edit stays open.
    ds.fieldByName(QStringLiteral("Fin")).setAsDateTime(D(2024, 3, 31));
    EXPECT_FALSE(module->ApplyUpdates());
    EXPECT_EQ(boxes.texts(),
              QStringList{QStringLiteral(
                  "L'exercice du 01/01/2023 au 31/03/2024 chevauche l'exercice du 01/01/2024 au 31/12/2024.")});
    EXPECT_EQ(stored(), (QStringList{calendar(2023), calendar(2024)}));
    EXPECT_EQ(ds.state(), DataSetState::Edit);
}

TEST_F(Years, JoiningABrokenChain)
{
    // Row 1: 2021, 2022 and 01/01–28/02/2023 fill the gap before the year starting 01/03/2023. Row
    // 2: the overlapping calendar 2023 moves to start on 01/03/2023 and keeps its twelve months,
    // ending 29/02/2024. Row 3: 2019 fills the gap, but moving the mid-2020 year would land on
    // 2021's start. The run stops with that error and keeps what it did.
    const struct
    {
        const char *what;
        QList<std::pair<DateTime, DateTime>> laid;
        QStringList joined;
        QString failure;
    } cases[] = {
        {"a gap of 26 months",
         {{D(2020, 1, 1), D(2020, 12, 31)}, {D(2023, 3, 1), D(2023, 12, 31)}},
         {calendar(2020), calendar(2021), calendar(2022), span(D(2023, 1, 1), D(2023, 2, 28)),
          span(D(2023, 3, 1), D(2023, 12, 31))},
         {}},
        {"an overlap after a year ending on 28 February",
         {{D(2022, 3, 1), D(2023, 2, 28)}, {D(2023, 1, 1), D(2023, 12, 31)}},
         {span(D(2022, 3, 1), D(2023, 2, 28)), span(D(2023, 3, 1), D(2024, 2, 29))},
         {}},
        {"a move onto the start of another year stops the run",
         {{D(2018, 1, 1), D(2018, 12, 31)},
          {D(2020, 1, 1), D(2020, 12, 31)},
          {D(2020, 6, 1), D(2021, 5, 31)},
          {D(2021, 1, 1), D(2021, 12, 31)}},
         {calendar(2018), calendar(2019), calendar(2020), span(D(2020, 6, 1), D(2021, 5, 31)), calendar(2021)},
         QStringLiteral("Date dupliquée (Error N° : 9729)")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Query::run(other(), QStringLiteral("DELETE FROM IM_Exercices"));
        // Ids from 901 upward, away from the calendar-year ids that other tests use.
        int id = 900;
        for (const auto &[debut, fin] : c.laid)
            year(++id, debut, fin);
        auto module = open();
        // Each laid chain has a gap or an overlap, so it must first be reported as not joined.
        EXPECT_FALSE(module->CheckIfExercicesJoined());
        QString failure;
        try {
            module->JoinExercices();
        } catch (const Exception &e) {
            failure = e.message();
        }
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(stored(), c.joined);
        // Only a run that finished must leave the chain reported joined. The third row still holds
        // its overlap.
        if (c.failure.isEmpty()) {
            EXPECT_TRUE(module->CheckIfExercicesJoined());
        }
    }
}

TEST_F(Years, AClosedYearIsNotTestedAgainstTheOneBefore)
{
    calendarYear(2020, true);
    year(901, D(2022, 1, 1), D(2022, 12, 31), true);
    calendarYear(2023);
    // The gap of 2021 sits before the closed 2022 and is not counted. 2023 follows 2022 directly,
    // so the chain is reported joined.
    EXPECT_TRUE(open()->CheckIfExercicesJoined());
}

TEST_F(Years, DeletingAYearAndItsAnnuities)
{
    const struct
    {
        int entryType;
        bool deleted;
    } cases[] = {{401, false}, {402, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entryType);
        // All three tables are emptied for each row, so the second row does not see the first
        // row's entry or annuities.
        for (const char *table : {"IM_Exercices", "IM_Ecritures", "IM_Annuités"})
            Query::run(other(), QStringLiteral("DELETE FROM ") + QString::fromUtf8(table));
        calendarYear(2023);
        calendarYear(2024);
        // An entry on the year's last day, and two annuities of the year.
        Query::run(other(),
                   QStringLiteral("INSERT INTO IM_Ecritures (Id_Ecriture, Id_Type, DateEffet) VALUES (?, ?, ?)"),
                   {1, c.entryType, V(D(2024, 12, 31))});
        for (int id : {1, 2})
            Query::run(other(),
                       QStringLiteral("INSERT INTO IM_Annuités (Id_Annuité, Id_Bien, Id_Exercice, DébutEx, FinEx) "
                                      "VALUES (?, ?, ?, ?, ?)"),
                       {id, id, 2024, V(D(2024, 1, 1)), V(D(2024, 12, 31))});
        ScriptedMessageBoxes seen;
        auto module = open();
        DataSet &ds = module->cldsMain();
        ASSERT_TRUE(ds.locate(QStringLiteral("Id_Exercice"), 2024));
        ds.deleteRecord();
        // Counted right after the deletion, before the year is typed again below.
        const int attached =
            countRows(QStringLiteral("SELECT COUNT(*) FROM IM_Annuités WHERE Id_Exercice = ?"), {2024});
        if (!c.deleted) {
            EXPECT_EQ(stored(), (QStringList{calendar(2023), calendar(2024)}));
            EXPECT_EQ(seen.texts(),
                      QStringList{QStringLiteral("Impossible de supprimer l'exercice débutant le 01/01/2024 .")});
            ASSERT_NE(module->DbxErrors().getError(0), nullptr);
            EXPECT_EQ(module->DbxErrors().getError(0)->LongDescript(), QStringLiteral("L'exercice est utilisé"));
            EXPECT_EQ(attached, 2);
            // The year was kept, so the re-creation checks below do not apply.
            continue;
        }
        EXPECT_EQ(stored(), QStringList{calendar(2023)});
        EXPECT_EQ(attached, 0);
        // The two annuities are not deleted with their year. They stay with a null Id_Exercice.
        EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM IM_Annuités WHERE Id_Exercice IS NULL")), 2);

        // The year typed again takes its annuities back as the window closes.
        EXPECT_EQ(addYear(*module, D(2024, 1, 1), D(2024, 12, 31), seen), QString());
        const int newId = int(ds.fieldByName(QStringLiteral("Id_Exercice")).asInteger());
        // The new year has another id, so the two annuities only reach it through
        // CheckAnnuiteIdEx.
        EXPECT_NE(newId, 2024);
        module->CheckAnnuiteIdEx();
        EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM IM_Annuités WHERE Id_Exercice = ?"), {newId}), 2);
    }
}

// Attaching the annuities again inside a caller's transaction (a closing's)
// leaves that transaction to the caller: it is neither committed nor ended.
TEST_F(Years, AnnuitiesAreAttachedAgainInsideTheCallersTransaction)
{
    calendarYear(2023);
    // One annuity covering 2024 with no year attached, as a deletion leaves it.
    Query::run(other(),
               QStringLiteral("INSERT INTO IM_Annuités (Id_Annuité, Id_Bien, Id_Exercice, DébutEx, FinEx) "
                              "VALUES (1, 1, NULL, ?, ?)"),
               {V(D(2024, 1, 1)), V(D(2024, 12, 31))});
    auto module = open();
    ASSERT_EQ(addYear(*module, D(2024, 1, 1), D(2024, 12, 31)), QString());
    const auto unattached = [this] {
        return countRows(QStringLiteral("SELECT COUNT(*) FROM IM_Annuités WHERE Id_Exercice IS NULL"));
    };
    // Read once the year has been saved, so the count reflects only the caller's transaction and
    // what happens inside it.
    const int begun = transactionsBegun;
    {
        Transaction caller(globals());
        // Runs inside the caller's open transaction. The count rises by one, the caller's own, and
        // the transaction is still open after the call.
        module->CheckAnnuiteIdEx();
        EXPECT_TRUE(globals().InTrans());
        EXPECT_EQ(transactionsBegun, begun + 1);
    }
    EXPECT_EQ(unattached(), 1) << "undone with the caller's transaction";

    // Outside any transaction the call keeps its work and leaves no transaction open.
    module->CheckAnnuiteIdEx();
    EXPECT_FALSE(globals().InTrans());
    EXPECT_EQ(unattached(), 0);
}

TEST_F(Years, ChangedDatesUnderAnnuitiesAreTold)
{
    calendarYear(2024);
    Query::run(other(),
               QStringLiteral("INSERT INTO IM_Annuités (Id_Annuité, Id_Bien, Id_Exercice, DébutEx, FinEx) "
                              "VALUES (1, 1, 2024, ?, ?)"),
               {V(D(2024, 1, 1)), V(D(2024, 12, 31))});
    auto module = open();
    // Nothing has changed yet, so the check must show no box.
    module->CheckExercBoundModified();
    EXPECT_TRUE(boxes.shown().isEmpty());

    DataSet &ds = module->cldsMain();
    ds.edit();
    // Shortening 2024 to 30/06/2024 moves a date that annuity 1 still covers, so the check after
    // the save shows the recalculation warning.
    ds.fieldByName(QStringLiteral("Fin")).setAsDateTime(D(2024, 6, 30));
    ASSERT_TRUE(module->ApplyUpdates());
    module->CheckExercBoundModified();
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral(
                                 "Une(des) date(s) d'exercice a(ont) été modifiée(s) et des annuités sont concernées "
                                 "par ce(s) exercice(s) - Un recalcul des plans est nécessaire!")});
}

// 2023 read open, then closed by another user's closing: the change or the
// deletion typed on it since is refused, and the closed year and its
// annuities stay as the closing left them.
TEST_F(Years, AYearClosedSinceItWasReadIsNeitherChangedNorDeleted)
{
    const struct
    {
        const char *name;
        // Each road ends by posting or deleting, so the refusal comes either from ApplyUpdates or
        // from the deletion itself.
        std::function<void(DataSet &)> road;
    } cases[] = {
        {"its end moved",
         [](DataSet &ds) {
             ds.edit();
             ds.fieldByName(QStringLiteral("Fin")).setAsDateTime(D(2023, 11, 30));
             ds.post();
         }},
        {"its note typed",
         [](DataSet &ds) {
             ds.edit();
             ds.fieldByName(QStringLiteral("Note")).setAsString(QStringLiteral("Exercice raccourci"));
             ds.post();
         }},
        {"deleted", [](DataSet &ds) { ds.deleteRecord(); }},
    };
    const auto closedYear = [this] {
        // 2023's row and its annuity ids, taken before and after the refused change so that any
        // write to either would show.
        return Query::texts(other(), QStringLiteral("SELECT Début, Fin, Clos, COALESCE(Note, '') FROM IM_Exercices "
                                                    "WHERE Id_Exercice = 2023")) +
               Query::texts(other(), QStringLiteral("SELECT Id_Annuité FROM IM_Annuités WHERE Id_Exercice = 2023"));
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *table : {"IM_Exercices", "IM_Annuités"})
            Query::run(other(), QStringLiteral("DELETE FROM ") + QString::fromUtf8(table));
        calendarYear(2023);
        calendarYear(2024);
        Query::run(other(),
                   QStringLiteral("INSERT INTO IM_Annuités (Id_Annuité, Id_Bien, Id_Exercice, DébutEx, FinEx) "
                                  "VALUES (1, 1, 2023, ?, ?)"),
                   {V(D(2023, 1, 1)), V(D(2023, 12, 31))});
        ScriptedMessageBoxes seen;
        // Yes answers any question the change raises, so only the closing can stop it.
        seen.answer(MessageButton::Yes);
        auto module = open();
        DataSet &ds = module->cldsMain();
        ASSERT_TRUE(ds.locate(QStringLiteral("Id_Exercice"), 2023));
        // The module has already read 2023 as open. The closing is written behind it through
        // other().
        Query::run(other(), QStringLiteral("UPDATE IM_Exercices SET Clos = 1 WHERE Id_Exercice = 2023"));
        const QStringList closed = closedYear();

        c.road(ds); // a deletion is saved at once
        // An edit is still pending after post and must fail in ApplyUpdates. A deletion has
        // already been refused and leaves nothing pending.
        if (ds.changeCount() != 0) {
            EXPECT_FALSE(module->ApplyUpdates());
        }
        ASSERT_NE(module->DbxErrors().getError(0), nullptr);
        EXPECT_EQ(module->DbxErrors().getError(0)->LongDescript(),
                  QStringLiteral("L'exercice du 01/01/2023 au 31/12/2023 a été clôturé depuis sa lecture : il ne "
                                 "peut plus être modifié ni supprimé"));
        EXPECT_EQ(closedYear(), closed);
        // The dataset holds the year read again, now with Clos at 1.
        ASSERT_TRUE(ds.locate(QStringLiteral("Id_Exercice"), 2023)) << "the year read again";
        EXPECT_EQ(ds.fieldByName(QStringLiteral("Clos")).asInteger(), 1);
    }
}

TEST_F(Years, TheAssetModuleOpensOnceANewFolderHasAYear)
{
    ASSERT_TRUE(stored().isEmpty()) << "a new folder has no year";
    {
        // A first asset module in its own scope, opened while the folder has no year at all.
        TVazor_DM assets(globals());
        EXPECT_TRUE(throwsWithMessage<EVazor_DM>([&] { assets.OpenDataSets(true); },
                                                 QStringLiteral("Aucun exercice n'est défini")));
    }
    auto module = open();
    EXPECT_EQ(addYear(*module, D(2024, 1, 1), D(2024, 12, 31)), QString());
    TVazor_DM assets(globals());
    EXPECT_NO_THROW(assets.OpenDataSets(true));
    // 2024 is the only year and it is open, so it is the first not-closed year.
    EXPECT_EQ(assets.FirstNotClosedEx(), D(2024, 1, 1));
}

// ---- the window -------------------------------------------------------------

class YearsWindow : public Years
{
protected:
    // Each window test starts from a closed 2023 and an open 2025, with 2024 missing between them.
    void SetUp() override
    {
        Years::SetUp();
        // After a fatal failure in the base setup, no years are laid.
        if (HasFatalFailure())
            return;
        calendarYear(2023, true);
        calendarYear(2025);
    }
    void TearDown() override
    {
        // Deleted before the base teardown. A form already destroyed by its close leaves the
        // QPointer null, and this delete then does nothing.
        delete form.data();
        Years::TearDown();
    }
    void show()
    {
        form = new TExercices_Frm(globals());
        form->show();
        // Makes the form the active window, so the widget focus checked below belongs to it.
        QApplication::setActiveWindow(form);
    }
    DataSet &ds() { return form->Exercices_DM().cldsMain(); }

    QPointer<TExercices_Frm> form;
};

TEST_F(YearsWindow, ClosingOverABrokenChainAsksAndStaysOpen)
{
    show();
    // No keeps the window open and creates nothing, with 2024 still missing.
    boxes.answer(MessageButton::No);
    EXPECT_FALSE(form->close());
    EXPECT_EQ(boxes.texts(), QStringList{ContinuityQuestion});
    EXPECT_EQ(stored(), (QStringList{calendar(2023), calendar(2025)}));

    boxes.answer(MessageButton::Yes);
    EXPECT_FALSE(form->close()) << "the user sees the years created";
    ASSERT_FALSE(form.isNull());
    EXPECT_EQ(stored(), (QStringList{calendar(2023), calendar(2024), calendar(2025)}));
    EXPECT_EQ(ds().recordCount(), 3);

    EXPECT_TRUE(form->close());
    // Runs pending deferred deletions now. The QPointer turning null shows that the accepted close
    // scheduled the form's deletion.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    // Two boxes in all, one for each refused close. The third close, over a joined chain, asks
    // nothing.
    EXPECT_EQ(boxes.shown().size(), 2);
}

TEST_F(YearsWindow, AClosedYearCannotBeEdited)
{
    show();
    auto *debut = form->findChild<DBDateEdit *>(QStringLiteral("edDebut"));
    ASSERT_NE(debut, nullptr);
    ASSERT_TRUE(ds().locate(QStringLiteral("Id_Exercice"), 2023));
    // Lets the window react to the newly located record before its actions and editors are
    // checked.
    QApplication::processEvents();
    EXPECT_TRUE(ds().isReadOnly());
    EXPECT_FALSE(form->editAction()->isEnabled());
    EXPECT_FALSE(form->deleteAction()->isEnabled());
    EXPECT_TRUE(debut->isReadOnly());
    EXPECT_TRUE(form->newButton()->isEnabled()) << "a year may be added from a closed one";

    ASSERT_TRUE(ds().locate(QStringLiteral("Id_Exercice"), 2025));
    QApplication::processEvents();
    EXPECT_TRUE(form->editAction()->isEnabled());
    EXPECT_FALSE(debut->isReadOnly());

    ASSERT_TRUE(ds().locate(QStringLiteral("Id_Exercice"), 2023));
    // Adding from the closed 2023 leaves read-only, enters insert and puts the focus on the start
    // date.
    form->newButton()->click();
    EXPECT_EQ(ds().state(), DataSetState::Insert);
    EXPECT_FALSE(ds().isReadOnly());
    EXPECT_EQ(QApplication::focusWidget(), debut);
}

} // namespace
} // namespace rz::test
