/*
 * Tests the two procedures that copy an asset's entry rows from IM_Ecritures into the accounting's
 * ECRITURES table and take them out again. Each test adds assets and entry lines with addAsset,
 * addLine and addAcquisition, then calls IMkv_spUpdateEcritures through update or
 * IMkv_spDeleteEcritures through remove, and checks the Status it returns. Results are read on
 * both sides. rows renders each result row as pipe-joined text, so a whole table compares as a
 * string list. lineOf and transferOf look at one entry row's accounting line and transfer columns.
 * Failure cases compare a snapshot taken before the call with one taken after, which shows that
 * nothing was written.
 */
#include "ShellTestSupport.h"

#include "assets/engine/EcrTrfStatus.h"
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/db/Connection.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "platform/db/SqlValues.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace rz::test {
namespace {

// The stand-in accounting's data: journal 12 ("OD") has January 2024 closed
// and February 2024 open, journal 11 ("ACH") has no period; the year 2023 is
// closed, 2024 open; accounts 2154, 404, 44562, 28154 and 68112 exist.
constexpr int Od = 12;

// Gives a date at midnight, as the expected rows show ("2024-02-10 00:00:00.000");
// BoundDateLimitsThePostedEntries relies on that time when it compares against a bound that
// carries an hour.
DateTime day(int year, int month, int dayOfMonth)
{
    return DateTime::encodeDate(year, month, dayOfMonth);
}

/// One line of an asset's entry as the asset module writes it.
struct Line
{
    // Id_Ecriture of the row; the accounting line written from it carries this value as
    // ECRIDAPPLIC, which is how lineOf and accountingId find it.
    int id;
    int bien;
    // Id_Type; update posts only the lines whose type it is given, so a 402 line waits while 401
    // lines are posted.
    int type;
    // Id_Journal; when it names no accounting journal (99) the whole call fails with
    // EcrTrfJournalNotFound.
    QVariant journal;
    DateTime date;
    QString account;
    const char *debit;  ///< null: no debit
    const char *credit; ///< null: no credit
    // Bound to LocSeq; the posted line's ECRPIECE comes from it (1 for both lines of the first
    // acquisition), and a NULL, zero or negative value fails with EcrTrfNoVoucherNumber.
    QVariant voucher;
};

QVariant amount(const char *text)
{
    // A null text gives a null QVariant, so Débit or Crédit stores NULL rather than zero; the
    // expected rows then show "NULL" on that side.
    return text ? QVariant::fromValue(Currency::parse(QString::fromUtf8(text))) : QVariant();
}

class PostingProceduresTest : public ShellDatabaseTest
{
protected:
    void SetUp() override { SetUpOnLaidFolder(true); }

    /// An asset of the establishment 1; \a generate sets its five "generate"
    /// flags.
    void addAsset(int id, bool generate = true)
    {
        // The five Générer flags share one value; EntriesNotForTheAccountingStayOut shows that
        // with 0 the asset's lines are never posted.
        const int flag = generate ? 1 : 0;
        Query::run(db(),
                   QStringLiteral("INSERT INTO IM_Biens (Id_Bien, Code, Intitulé, Id_Etablissement, GénérerAchat, "
                                  "GénérerDotation, GénérerCession, GénérerRéévaluation, GénérerProvision) "
                                  "VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?)"),
                   {id, QStringLiteral("B%1").arg(id), QStringLiteral("Scie à ruban"), flag, flag, flag, flag, flag});
    }

    /// A line marked to transfer, neither transferred nor reversed.
    void addLine(const Line &line)
    {
        // Every row starts marked (ATransferer 1), not reversed (Annulée 0), with no transfer date
        // and no Id_EcrWS; its label carries the asset id, e.g. "ACQUISITION Scie à ruban(B1)" for
        // asset 1.
        Query::run(db(),
                   QStringLiteral("INSERT INTO IM_Ecritures (Id_Ecriture, Id_Type, Id_Journal, Id_Bien, DateEffet, "
                                  "Compte, Libellé, Débit, Crédit, ATransferer, Annulée, LocSeq, CategEcr) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 0, ?, 0)"),
                   {line.id, line.type, line.journal, line.bien, QVariant::fromValue(line.date), line.account,
                    QStringLiteral("ACQUISITION Scie à ruban(B%1)").arg(line.bien), amount(line.debit),
                    amount(line.credit), line.voucher});
    }

    /// A balanced acquisition entry of two lines (ids \a first and \a first + 1).
    void addAcquisition(int first, int bien, DateTime date, const char *value = "1234.56")
    {
        // Same amount as a debit on 2154 and a credit on 404, with one voucher (the first id), so
        // the entry balances.
        addLine({first, bien, 401, Od, date, QStringLiteral("2154"), value, nullptr, first});
        addLine({first + 1, bien, 401, Od, date, QStringLiteral("404"), nullptr, value, first});
    }

    // An empty bound means no date limit, force also rewrites rows that are not marked, and
    // simulate returns the status without writing. Status is seeded with 0 and read back after
    // execProc, so the returned int is whatever the procedure set.
    int update(int bien, int type, const QVariant &bound = {}, bool force = false, bool simulate = false)
    {
        StoredProc proc(db(), QStringLiteral("IMkv_spUpdateEcritures"));
        proc.setParamValue(QStringLiteral("IdBien"), bien);
        proc.setParamValue(QStringLiteral("Type"), type);
        proc.setParamValue(QStringLiteral("UpBoundDate"), bound);
        proc.setParamValue(QStringLiteral("Force"), force);
        proc.setParamValue(QStringLiteral("Simulé"), simulate);
        proc.setParamValue(QStringLiteral("Status"), 0);
        proc.execProc();
        return proc.paramValue(QStringLiteral("Status")).toInt();
    }

    // Status is seeded and read back as in update; only the asset id is passed, so every posted
    // line of the asset is in scope.
    int remove(int bien)
    {
        StoredProc proc(db(), QStringLiteral("IMkv_spDeleteEcritures"));
        proc.setParamValue(QStringLiteral("IdBien"), bien);
        proc.setParamValue(QStringLiteral("Status"), 0);
        proc.execProc();
        return proc.paramValue(QStringLiteral("Status")).toInt();
    }

    /// Rows of a query, each as its columns' texts joined by "|".
    QStringList rows(const QString &sql, const QVariantList &values = {})
    {
        Query query(db(), sql);
        query.bindAll(values);
        query.exec();
        QStringList out;
        while (query.next()) {
            QStringList columns;
            for (int c = 0; c < query.columnCount(); ++c) {
                // NULL, currency and date columns get fixed texts so expected rows do not depend
                // on QVariant formatting: 1300.10 prints as "1300.1", a date as "2024-02-10
                // 00:00:00.000".
                if (query.isNull(c))
                    columns.append(QStringLiteral("NULL"));
                else if (query.columnType(c) == ColumnType::Currency)
                    columns.append(query.currency(c).toString());
                else if (query.columnType(c) == ColumnType::DateTime)
                    columns.append(dateTimeToSqlText(query.dateTime(c)));
                else
                    columns.append(query.value(c).toString());
            }
            // One string per row, e.g. "1|44562|1300.1|NULL" for ECRID, account, debit and credit.
            out.append(columns.join(u'|'));
        }
        return out;
    }

    /// The accounting lines that came from the assets, in id order.
    QStringList accountingLines()
    {
        return rows(
            QStringLiteral("SELECT ECRID, JOUID, ECRDATE, ECRPIECE, CPTNUMERO, ECRLIBELLE, ECRDEBIT, ECRCREDIT, "
                           "ETAID, ECRAPPLIC, ECRORIGINE, ECRIDAPPLIC FROM ECRITURES ORDER BY ECRID"));
    }

    /// Both sides: every accounting line and every entry row with its
    /// transfer columns.
    QStringList snapshot()
    {
        // Accounting lines come first, then entry rows; comparing two snapshots as whole lists
        // catches a change on either side.
        QStringList all = accountingLines();
        all += rows(QStringLiteral("SELECT Id_Ecriture, Id_Journal, DateEffet, Compte, Débit, Crédit, ATransferer, "
                                   "DateTransfert, Annulée, Id_EcrWS FROM IM_Ecritures ORDER BY Id_Ecriture"));
        return all;
    }

    /// The accounting line written from the entry row \a idEcriture: id,
    /// account, debit, credit ("" when there is none).
    QString lineOf(int idEcriture)
    {
        // Filters on ECRAPPLIC 'I' so lines of another origin are never matched; the result is
        // empty when the row was never posted or its line was removed.
        return rows(QStringLiteral("SELECT ECRID, CPTNUMERO, ECRDEBIT, ECRCREDIT FROM ECRITURES "
                                   "WHERE ECRAPPLIC = 'I' AND ECRIDAPPLIC = ?"),
                    {idEcriture})
            .join(u';');
    }

    /// ATransferer, whether DateTransfert is set, and Id_EcrWS of an entry row.
    QString transferOf(int idEcriture)
    {
        // "0|1|1" reads: mark cleared, transfer date set, linked to ECRID 1; "1|0|NULL" is a row
        // still waiting.
        return rows(QStringLiteral("SELECT ATransferer, CASE WHEN DateTransfert IS NULL THEN 0 ELSE 1 END, Id_EcrWS "
                                   "FROM IM_Ecritures WHERE Id_Ecriture = ?"),
                    {idEcriture})
            .join(u';');
    }

    int accountingId(int idEcriture)
    {
        // Matches on ECRIDAPPLIC alone, without the ECRAPPLIC filter that lineOf uses.
        return Query::scalar(db(), QStringLiteral("SELECT ECRID FROM ECRITURES WHERE ECRIDAPPLIC = ?"), {idEcriture})
            .toInt();
    }

    void run(const QString &sql, const QVariantList &values = {}) { Query::run(db(), sql, values); }
};

// Rows 1 and 2 are type 401; row 3 is type 402, so the first call must leave it marked.
TEST_F(PostingProceduresTest, MarkedEntriesOfTheTypeArePostedOnce)
{
    addAsset(1);
    addAcquisition(1, 1, day(2024, 2, 10));
    // A depreciation entry of the same asset waits for its own call.
    addLine({3, 1, 402, Od, day(2024, 2, 29), QStringLiteral("68112"), "100.01", nullptr, 3});

    EXPECT_EQ(update(1, 401), EcrTrfInserted);
    const QStringList lines = accountingLines();
    ASSERT_EQ(lines.size(), 2);
    const QString label = QStringLiteral("ACQUISITION Scie à ruban(B1)");
    // Columns follow accountingLines: ECRID 1, journal 12, the date, voucher 1, account 2154,
    // label, debit, no credit, ETAID 1 from the asset's establishment, ECRAPPLIC and ECRORIGINE
    // 'I', ECRIDAPPLIC 1.
    EXPECT_EQ(lines[0], QStringLiteral("1|12|2024-02-10 00:00:00.000|1|2154|%1|1234.56|NULL|1|I|I|1").arg(label));
    EXPECT_EQ(lines[1], QStringLiteral("2|12|2024-02-10 00:00:00.000|1|404|%1|NULL|1234.56|1|I|I|2").arg(label));
    // Posted rows are no longer marked, carry their transfer time and the
    // accounting line's id.
    EXPECT_EQ(transferOf(1), QStringLiteral("0|1|1"));
    EXPECT_EQ(transferOf(2), QStringLiteral("0|1|2"));
    EXPECT_EQ(transferOf(3), QStringLiteral("1|0|NULL"));

    // Nothing left to post: the same call writes nothing.
    const QStringList before = snapshot();
    // Both 401 rows are now unmarked, so the call finds nothing and answers EcrTrfAlreadyDone
    // instead of EcrTrfInserted.
    EXPECT_EQ(update(1, 401), EcrTrfAlreadyDone);
    EXPECT_EQ(snapshot(), before);

    // The next id follows the accounting's own lines.
    run(QStringLiteral("INSERT INTO ECRITURES (ECRID, JOUID, ECRDATE, ECRAPPLIC) VALUES (900, 12, ?, 'C')"),
        {QVariant::fromValue(day(2024, 2, 1))});
    // ECRID 900 now exists, so row 3 gets 901, one past the highest id, and not 3, one past the
    // lines already posted.
    EXPECT_EQ(update(1, 402), EcrTrfInserted);
    EXPECT_EQ(lineOf(3), QStringLiteral("901|68112|100.01|NULL"));
}

TEST_F(PostingProceduresTest, ChangedEntryIsRewrittenInItsAccountingLine)
{
    // Re-marking a posted row makes the next call rewrite the line it already has.
    addAsset(1);
    addAcquisition(1, 1, day(2024, 2, 10));
    ASSERT_EQ(update(1, 401), EcrTrfInserted);

    run(QStringLiteral("UPDATE IM_Ecritures SET Débit = ?, Compte = ?, ATransferer = 1 WHERE Id_Ecriture = 1"),
        {amount("1300.10"), QStringLiteral("44562")});
    EXPECT_EQ(update(1, 401), EcrTrfInserted);
    // Same ECRID 1, new account and debit: the line is updated in place, and the unchanged row 2's
    // line keeps its values.
    EXPECT_EQ(lineOf(1), QStringLiteral("1|44562|1300.1|NULL"));
    EXPECT_EQ(lineOf(2), QStringLiteral("2|404|NULL|1234.56"));
    // Still two lines: the rewrite adds no line.
    EXPECT_EQ(accountingLines().size(), 2);
    EXPECT_EQ(transferOf(1), QStringLiteral("0|1|1"));
}

TEST_F(PostingProceduresTest, ReversedEntryLeavesTheAccounting)
{
    addAsset(1);
    addAcquisition(1, 1, day(2024, 2, 10));
    ASSERT_EQ(update(1, 401), EcrTrfInserted);

    // The value changed after the transfer: the old entry is reversed in
    // place and a new one written with the same voucher.
    run(QStringLiteral("UPDATE IM_Ecritures SET Débit = Crédit, Crédit = Débit, Annulée = 1, ATransferer = 1 "
                       "WHERE Id_Ecriture IN (1, 2)"));
    // Rows 3 and 4 reuse voucher 1 of the reversed entry; one call both removes the reversed lines
    // and posts the new ones.
    addLine({3, 1, 401, Od, day(2024, 2, 10), QStringLiteral("2154"), "1500.00", nullptr, 1});
    addLine({4, 1, 401, Od, day(2024, 2, 10), QStringLiteral("404"), nullptr, "1500.00", 1});
    EXPECT_EQ(update(1, 401), EcrTrfInserted);
    EXPECT_EQ(lineOf(1), QString());
    EXPECT_EQ(lineOf(2), QString());
    EXPECT_EQ(lineOf(3), QStringLiteral("3|2154|1500|NULL"));
    EXPECT_EQ(lineOf(4), QStringLiteral("4|404|NULL|1500"));
    // The reversed rows keep their transfer date, lose their mark and link.
    EXPECT_EQ(transferOf(1), QStringLiteral("0|1|NULL"));

    // A reversal alone: the answer says the entry was removed.
    run(QStringLiteral("UPDATE IM_Ecritures SET Annulée = 1, ATransferer = 1 WHERE Id_Ecriture IN (3, 4)"));
    // With only reversed rows to handle, the status is EcrTrfDeleted rather than EcrTrfInserted.
    EXPECT_EQ(update(1, 401), EcrTrfDeleted);
    EXPECT_TRUE(accountingLines().isEmpty());

    // A reversed row never posted only loses its mark.
    addLine({5, 1, 401, Od, day(2024, 2, 12), QStringLiteral("2154"), "1.00", nullptr, 5});
    run(QStringLiteral("UPDATE IM_Ecritures SET Annulée = 1 WHERE Id_Ecriture = 5"));
    // Row 5 was reversed before any posting, so there is no line to remove: the status is
    // EcrTrfAlreadyDone and its transfer date stays unset.
    EXPECT_EQ(update(1, 401), EcrTrfAlreadyDone);
    EXPECT_EQ(transferOf(5), QStringLiteral("0|0|NULL"));
    EXPECT_TRUE(accountingLines().isEmpty());
}

TEST_F(PostingProceduresTest, AFailureWritesNothingOnEitherSide)
{
    struct Case
    {
        const char *what;
        std::function<void()> arrange;
        int status;
    };
    // Each case posts an acquisition of 2024-02-10 (ids 1, 2) first when it
    // needs a line already in the accounting, then changes what it tests.
    const auto posted = [this] {
        addAcquisition(1, 1, day(2024, 2, 10));
        ASSERT_EQ(update(1, 401), EcrTrfInserted);
    };
    const auto fresh = [this](DateTime date) { addAcquisition(1, 1, date); };
    const std::vector<Case> cases = {
        {"journal absent de la comptabilité",
         [&] {
             fresh(day(2024, 2, 10));
             // Only row 2 names an unknown journal; that alone fails the entry, and row 1 is not
             // written either.
             run(QStringLiteral("UPDATE IM_Ecritures SET Id_Journal = 99 WHERE Id_Ecriture = 2"));
         },
         EcrTrfJournalNotFound},
        {"sans journal",
         [&] {
             fresh(day(2024, 2, 10));
             run(QStringLiteral("UPDATE IM_Ecritures SET Id_Journal = NULL"));
         },
         EcrTrfJournalNotFound},
        {"période du journal absente", [&] { fresh(day(2024, 3, 15)); }, EcrTrfPeriodNotOpen},
        {"exercice absent", [&] { fresh(day(2025, 2, 10)); }, EcrTrfPeriodNotOpen},
        {"journal sans période",
         [&] {
             fresh(day(2024, 2, 10));
             // Journal 11 has no period at all, which answers EcrTrfPeriodNotOpen, as for a date
             // outside every period.
             run(QStringLiteral("UPDATE IM_Ecritures SET Id_Journal = 11"));
         },
         EcrTrfPeriodNotOpen},
        {"période du journal close", [&] { fresh(day(2024, 1, 15)); }, EcrTrfPeriodClosed},
        {"exercice clos", [&] { fresh(day(2023, 6, 30)); }, EcrTrfPeriodClosed},
        {"compte absent du plan",
         [&] {
             fresh(day(2024, 2, 10));
             // An account missing from the plan and a NULL account (next case) give the same
             // status.
             run(QStringLiteral("UPDATE IM_Ecritures SET Compte = '999999' WHERE Id_Ecriture = 2"));
         },
         EcrTrfAccountMissing},
        {"compte vide",
         [&] {
             fresh(day(2024, 2, 10));
             run(QStringLiteral("UPDATE IM_Ecritures SET Compte = NULL WHERE Id_Ecriture = 1"));
         },
         EcrTrfAccountMissing},
        {"sans numéro de pièce",
         [&] {
             fresh(day(2024, 2, 10));
             run(QStringLiteral("UPDATE IM_Ecritures SET LocSeq = NULL"));
         },
         EcrTrfNoVoucherNumber},
        {"numéro de pièce provisoire",
         [&] {
             fresh(day(2024, 2, 10));
             run(QStringLiteral("UPDATE IM_Ecritures SET LocSeq = -3"));
         },
         EcrTrfNoVoucherNumber},
        {"numéro de pièce nul",
         [&] {
             fresh(day(2024, 2, 10));
             // A zero voucher on one row is enough; the other row's voucher 1 does not save the
             // entry.
             run(QStringLiteral("UPDATE IM_Ecritures SET LocSeq = 0 WHERE Id_Ecriture = 2"));
         },
         EcrTrfNoVoucherNumber},
        {"modification d'une écriture validée",
         [&] {
             posted();
             // Validating the accounting line of row 2 is enough to refuse the rewrite of the
             // whole entry.
             run(QStringLiteral("UPDATE ECRITURES SET ECRISVALIDEE = 1 WHERE ECRIDAPPLIC = 2"));
             run(QStringLiteral("UPDATE IM_Ecritures SET Libellé = 'X', ATransferer = 1"));
         },
         EcrTrfEntryValidated},
        {"annulation d'une écriture validée",
         [&] {
             posted();
             run(QStringLiteral("UPDATE ECRITURES SET ECRISVALIDEE = 1"));
             run(QStringLiteral("UPDATE IM_Ecritures SET Annulée = 1, ATransferer = 1"));
         },
         EcrTrfEntryValidated},
        {"annulation d'une écriture marquée",
         [&] {
             posted();
             // A marked line blocks a reversal with its own status, EcrTrfEntryMarked, distinct
             // from a validated one.
             run(QStringLiteral("UPDATE ECRITURES SET ECRISMARQUEE = 1 WHERE ECRIDAPPLIC = 1"));
             run(QStringLiteral("UPDATE IM_Ecritures SET Annulée = 1, ATransferer = 1"));
         },
         EcrTrfEntryMarked},
        {"écriture comptabilisée dans une période close depuis",
         [&] {
             posted();
             // Closing period row 2 after the posting, then moving the rows to another day of the
             // same month, makes the rewrite fail on the now closed period.
             run(QStringLiteral("UPDATE JOURNAUXPERIODES SET JPEETAT = 'CL' WHERE JPEID = 2"));
             run(QStringLiteral("UPDATE IM_Ecritures SET DateEffet = ?, ATransferer = 1"),
                 {QVariant::fromValue(day(2024, 2, 12))});
         },
         EcrTrfPeriodClosed},
        // The first entry is sound, the second is not: neither is written.
        {"seconde écriture fautive",
         [&] {
             fresh(day(2024, 2, 10));
             // Row 3 sits on an unknown journal after a sound entry, so the whole call fails and
             // rows 1 and 2 are not posted.
             addLine({3, 1, 401, 99, day(2024, 2, 11), QStringLiteral("2154"), "5.00", nullptr, 3});
         },
         EcrTrfJournalNotFound},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from empty tables and a reopened period row 2, because cases close it;
        // without this the cases would depend on their order.
        run(QStringLiteral("DELETE FROM ECRITURES"));
        run(QStringLiteral("DELETE FROM IM_Ecritures"));
        run(QStringLiteral("DELETE FROM IM_Biens"));
        run(QStringLiteral("UPDATE JOURNAUXPERIODES SET JPEETAT = 'OU' WHERE JPEID = 2"));
        addAsset(1);
        c.arrange();
        if (HasFatalFailure())
            return;
        const QStringList before = snapshot();
        // The snapshot is taken once, before both calls: the simulated call and the real call must
        // give the same status, and neither may write.
        EXPECT_EQ(update(1, 401, {}, false, true), c.status) << "simulé";
        EXPECT_EQ(update(1, 401), c.status);
        EXPECT_EQ(snapshot(), before);
        // Checks the table itself: every expected failure status here is above zero.
        EXPECT_GT(c.status, 0);
    }
}

TEST_F(PostingProceduresTest, SimulationAnswersWithoutWriting)
{
    addAsset(1);
    addAcquisition(1, 1, day(2024, 2, 10));
    const QStringList before = snapshot();
    // Simulation still reports EcrTrfInserted, although the snapshot shows nothing was written.
    EXPECT_EQ(update(1, 401, {}, false, true), EcrTrfInserted);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(update(1, 401), EcrTrfInserted);
    EXPECT_EQ(accountingLines().size(), 2);
}

TEST_F(PostingProceduresTest, BoundDateLimitsThePostedEntries)
{
    addAsset(1);
    addLine({1, 1, 402, Od, day(2024, 2, 10), QStringLiteral("68112"), "10.00", nullptr, 1});
    addLine({2, 1, 402, Od, day(2024, 2, 20), QStringLiteral("68112"), "20.00", nullptr, 2});
    addLine({3, 1, 402, Od, day(2024, 2, 29), QStringLiteral("68112"), "30.00", nullptr, 3});

    // The bound is a day: an entry of that day is within it whatever the time.
    EXPECT_EQ(update(1, 402, QVariant::fromValue(day(2024, 2, 15))), EcrTrfInserted);
    // Bound 15 February: the line of the 10th is posted, the line of the 20th is not.
    EXPECT_NE(lineOf(1), QString());
    EXPECT_EQ(lineOf(2), QString());
    // A bound of 20 February at 08:30 posts the line of the 20th at midnight and still leaves the
    // line of the 29th.
    EXPECT_EQ(update(1, 402, QVariant::fromValue(DateTime::encodeDateTime(2024, 2, 20, 8, 30, 0))), EcrTrfInserted);
    EXPECT_NE(lineOf(2), QString());
    EXPECT_EQ(lineOf(3), QString());
    // No bound: every entry.
    EXPECT_EQ(update(1, 402, QVariant()), EcrTrfInserted);
    // Without a bound, the last line joins the two posted before.
    EXPECT_EQ(accountingLines().size(), 3);
}

TEST_F(PostingProceduresTest, ForceRewritesEntriesNotMarked)
{
    addAsset(1);
    addAcquisition(1, 1, day(2024, 2, 10));
    ASSERT_EQ(update(1, 401), EcrTrfInserted);
    // The label changes without the row being marked again.
    run(QStringLiteral("UPDATE IM_Ecritures SET Libellé = 'ACQUISITION Scie(B1)'"));

    // Unmarked rows are skipped, so the accounting keeps the old label.
    EXPECT_EQ(update(1, 401), EcrTrfAlreadyDone);
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT ECRLIBELLE FROM ECRITURES WHERE ECRID = 1")).toString(),
              QStringLiteral("ACQUISITION Scie à ruban(B1)"));
    // Force rewrites both lines with the new label and adds none, so there are still two lines.
    EXPECT_EQ(update(1, 401, {}, true), EcrTrfInserted);
    EXPECT_EQ(rows(QStringLiteral("SELECT DISTINCT ECRLIBELLE FROM ECRITURES")),
              QStringList{QStringLiteral("ACQUISITION Scie(B1)")});
    EXPECT_EQ(accountingLines().size(), 2);
}

TEST_F(PostingProceduresTest, EntriesNotForTheAccountingStayOut)
{
    // An asset that does not generate its entries automatically: its lines
    // (perhaps without account) stay marked and out of the accounting.
    addAsset(1, false);
    addAcquisition(1, 1, day(2024, 2, 10));
    // Row 1 has no account and the asset generates nothing; the call still answers
    // EcrTrfAlreadyDone, not EcrTrfAccountMissing.
    run(QStringLiteral("UPDATE IM_Ecritures SET Compte = NULL WHERE Id_Ecriture = 1"));
    EXPECT_EQ(update(1, 401), EcrTrfAlreadyDone);
    EXPECT_EQ(transferOf(1), QStringLiteral("1|0|NULL"));

    // A line the accounting marked not accountable.
    addAsset(2);
    addAcquisition(3, 2, day(2024, 2, 10));
    // Id_EcrWS -3 keeps these rows out even when force is set.
    run(QStringLiteral("UPDATE IM_Ecritures SET Id_EcrWS = -3 WHERE Id_Bien = 2"));
    EXPECT_EQ(update(2, 401, {}, true), EcrTrfAlreadyDone);

    // An unknown asset.
    EXPECT_EQ(update(77, 401), EcrTrfAlreadyDone);
    EXPECT_TRUE(accountingLines().isEmpty());
}

TEST_F(PostingProceduresTest, DeleteRemovesEveryAccountingLineOfTheAsset)
{
    addAsset(1);
    addAsset(2);
    addAcquisition(1, 1, day(2024, 2, 10));
    addLine({3, 1, 402, Od, day(2024, 2, 29), QStringLiteral("68112"), "100.00", nullptr, 3});
    addAcquisition(4, 2, day(2024, 2, 11));
    ASSERT_EQ(update(1, 401), EcrTrfInserted);
    ASSERT_EQ(update(1, 402), EcrTrfInserted);
    ASSERT_EQ(update(2, 401), EcrTrfInserted);
    // A line of origin 'C' that shares ECRIDAPPLIC 1 with asset 1's row 1 must survive the
    // removal.
    run(QStringLiteral("INSERT INTO ECRITURES (ECRID, JOUID, ECRDATE, ECRAPPLIC, ECRIDAPPLIC) VALUES (900, 12, ?, "
                       "'C', 1)"),
        {QVariant::fromValue(day(2024, 2, 1))});

    EXPECT_EQ(remove(1), EcrTrfDeleted);
    EXPECT_EQ(rows(QStringLiteral("SELECT ECRID FROM ECRITURES ORDER BY ECRID")),
              (QStringList{QString::number(accountingId(4)), QString::number(accountingId(5)), QStringLiteral("900")}));
    // The asset's entries wait to be transferred again.
    for (const int id : {1, 2, 3})
        EXPECT_EQ(transferOf(id), QStringLiteral("1|0|NULL")) << id;
    // A second removal finds nothing, and neither does an unknown asset.
    EXPECT_EQ(remove(1), EcrTrfAlreadyDone);
    EXPECT_EQ(remove(77), EcrTrfAlreadyDone);
}

TEST_F(PostingProceduresTest, DeleteRefusesWhenALineIsLocked)
{
    const struct
    {
        const char *what;
        const char *change;
        int status;
    } cases[] = {
        {"validée", "UPDATE ECRITURES SET ECRISVALIDEE = 1 WHERE ECRIDAPPLIC = 2", EcrTrfEntryValidated},
        {"marquée", "UPDATE ECRITURES SET ECRISMARQUEE = 1 WHERE ECRIDAPPLIC = 1", EcrTrfEntryMarked},
        {"période close", "UPDATE JOURNAUXPERIODES SET JPEETAT = 'CL' WHERE JPEID = 2", EcrTrfPeriodClosed},
        {"exercice clos", "UPDATE EXERCICES SET EXEETAT = 'CL' WHERE EXEID = 2", EcrTrfPeriodClosed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        run(QStringLiteral("DELETE FROM ECRITURES"));
        run(QStringLiteral("DELETE FROM IM_Ecritures"));
        run(QStringLiteral("DELETE FROM IM_Biens"));
        run(QStringLiteral("UPDATE JOURNAUXPERIODES SET JPEETAT = 'OU' WHERE JPEID = 2"));
        // Both the period and the fiscal-year rows are reopened for each case, because each case
        // closes one of them.
        run(QStringLiteral("UPDATE EXERCICES SET EXEETAT = 'OU' WHERE EXEID = 2"));
        addAsset(1);
        addAcquisition(1, 1, day(2024, 2, 10));
        ASSERT_EQ(update(1, 401), EcrTrfInserted);
        run(QString::fromUtf8(c.change));
        const QStringList before = snapshot();
        // Each lock refuses the whole removal with its status, and the snapshot shows no line
        // removed and no row re-marked.
        EXPECT_EQ(remove(1), c.status);
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(PostingProceduresTest, CallersRollbackUndoesThePosting)
{
    addAsset(1);
    addAcquisition(1, 1, day(2024, 2, 10));
    addAcquisition(3, 1, day(2024, 2, 12));
    // The bound keeps only the first acquisition (rows 1 and 2); rows 3 and 4 stay marked for the
    // calls below.
    ASSERT_EQ(update(1, 401, QVariant::fromValue(day(2024, 2, 10))), EcrTrfInserted);
    const QStringList before = snapshot();

    // The save posts, then fails on something else and rolls back: the
    // accounting and the entry rows are as they were.
    db().beginTrans();
    EXPECT_EQ(update(1, 401), EcrTrfInserted);
    // Four lines: two from before the transaction, two posted inside it.
    EXPECT_EQ(accountingLines().size(), 4);
    // Rolling back the caller's transaction also undoes the posting, since the procedure wrote
    // inside it.
    db().abortTrans();
    EXPECT_EQ(snapshot(), before);

    db().beginTrans();
    EXPECT_EQ(remove(1), EcrTrfDeleted);
    EXPECT_TRUE(accountingLines().isEmpty());
    db().abortTrans();
    EXPECT_EQ(snapshot(), before);

    // The procedures leave the transaction to their caller.
    db().beginTrans();
    EXPECT_EQ(update(1, 401), EcrTrfInserted);
    // The procedure neither commits nor rolls back; the transaction is still open, and endTrans
    // keeps what it wrote.
    EXPECT_TRUE(db().inTrans());
    db().endTrans();
    EXPECT_EQ(accountingLines().size(), 4);
}

} // namespace
} // namespace rz::test
