/*
 * Checks the sample folder twice, as an independent folder and as one integrated with the
 * accounting, through a bool test parameter. SetUp lays and fills the shared copy through a
 * builder lambda, then opens a TGlobalDataModule as a login does; every query in the tests runs on
 * that module's connection. The tests count what the sample holds, read one asset's plan back,
 * reconcile entries with plans and composites with their components, and push every year through
 * the export or the transfer. ledgerFaults and splitRecord turn written files and posted lines
 * into ledger lines and list what a general ledger refuses.
 */
#include "accounting/export/ExportEcrDM.h"
#include "assets/batch/TrfDotDM.h"
#include "assets/module/VazorDM.h"
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/core/DateTimeFormat.h"
#include "platform/core/Exception.h"
#include "platform/core/TextFile.h"
#include "platform/db/Query.h"
#include "shell/GlobalDM.h"
#include "tests/assets/TestSupport.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/HeadlessRun.h"
#include "tools/SampleFolder.h"

#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <map>
#include <memory>
#include <set>
#include <tuple>

namespace rz::test {
namespace {

// Turns UTF-8 literals, which carry the accented table and column names, into QString.
QString U(const char *text)
{
    return QString::fromUtf8(text);
}

/// A folder laid and filled with the sample once per kind, each test on a
/// copy of it opened as a login opens it.
class SampleFolderTest : public ShellDatabaseTest, public ::testing::WithParamInterface<bool>
{
protected:
    // True on the integrated run and false on the independent one; the suite's name generator maps
    // them to Integrated and Independent.
    bool integrated() const { return GetParam(); }

    // The folder name differs by kind, so each kind gets its own laid folder. The lambda runs only
    // while that folder is built.
    void SetUp() override
    {
        installFolderProcedures();
        const bool kind = integrated();
        SetUpOnCopy(kind ? QStringLiteral("exemple intégré") : QStringLiteral("exemple"),
                    [kind](const TestDatabase &database, Connection &connection) {
                        LogLines log;
                        // A failed schema lay becomes an exception whose message is the collected
                        // log.
                        if (!layFolderSchema(connection, kind, log))
                            throw Exception(log.text());
                        // The filling uses its own module, opened on the database being built,
                        // which lives only for this statement.
                        fillSampleFolder(*openGlobal(database));
                    });
        // After a fatal failure there is no database to open, and GoogleTest skips the body.
        if (HasFatalFailure())
            return;
        m_global = openGlobal(database());
    }
    void TearDown() override
    {
        // Released before the base teardown runs, so its connection is no longer in use then.
        m_global.reset();
        ShellDatabaseTest::TearDown();
    }

    // absolutePath gives the directory that contains the scripts path, not the path itself:
    // "/x/scripts" yields "/x". The steps run in order: configure, open, version check,
    // preferences. Any exception they throw propagates to the caller.
    static std::unique_ptr<TGlobalDataModule> openGlobal(const TestDatabase &database)
    {
        auto global = std::make_unique<TGlobalDataModule>();
        global->SetProgramDir(QFileInfo(QStringLiteral(RIZA_TEST_SCRIPTS_DIR)).absolutePath());
        database.configure(global->SQLConnection());
        global->SQLConnection().open();
        global->CheckBaseVersion();
        global->LoadPreferences();
        return global;
    }

    // Reads the first value of the query as a 64-bit number. It also reads ids, as the vehicle
    // test does. A null or invalid result converts to 0, which looks like a counted zero.
    qint64 count(const char *sql, const QVariantList &values = {})
    {
        return Query::scalar(m_global->SQLConnection(), U(sql), values).toLongLong();
    }

    std::unique_ptr<TGlobalDataModule> m_global;
};

TEST_P(SampleFolderTest, HoldsItsYearsAssetsOfEveryKindAndLeases)
{
    EXPECT_EQ(m_global->KVIntegrated(), integrated());
    EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Exercices"), SampleFolderCounts::Years);
    // Only years both closed and ending before 2024 count here.
    EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Exercices WHERE Clos = 1 AND Fin < ?",
                    {QVariant::fromValue(DateTime::encodeDate(2024, 1, 1))}),
              SampleFolderCounts::ClosedYears);
    EXPECT_EQ(count("SELECT COUNT(*) FROM IM_CreditsBails"), SampleFolderCounts::Leases);
    if (!integrated()) {
        // The independent folder holds exactly one company row; the integrated one is not checked
        // for it.
        EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Sociétés"), 1);
    }

    // Each kind is checked on its own and tagged with its label, so one failing count names itself
    // without stopping the others.
    const struct
    {
        const char *what, *sql;
        qint64 expected;
    } kinds[] = {
        {"assets", "SELECT COUNT(*) FROM IM_Biens", 32},
        {"composites", "SELECT COUNT(*) FROM IM_Biens WHERE Id_TypeRiza = 1002", 2},
        {"attached components", "SELECT COUNT(*) FROM IM_Biens WHERE Id_TypeRiza = 1003", 2},
        {"split components", "SELECT COUNT(*) FROM IM_Biens WHERE Id_TypeRiza = 1004", 3},
        {"disposals", "SELECT COUNT(*) FROM IM_Biens WHERE Id_TypeCession IS NOT NULL", 2},
        {"both gains", "SELECT COUNT(*) FROM IM_Biens WHERE PlusOuMoinsValueCT > 0 AND PlusOuMoinsValueLT > 0", 1},
        {"passenger cars", "SELECT COUNT(*) FROM IM_Biens WHERE Id_Plafond IS NOT NULL", 2},
        {"declining plans", "SELECT COUNT(*) FROM IM_Biens WHERE Id_RègleCalculFiscale = 4", 3},
        {"carried in", "SELECT COUNT(*) FROM IM_Biens WHERE ExClosStockDotCpt > 0", 10},
        {"revaluations", "SELECT COUNT(*) FROM IM_Revalorisations", 1},
        {"groupings, named by their labels and found again", "SELECT COUNT(*) FROM IM_Regroupements", 8},
        {"assets without their three groupings",
         "SELECT COUNT(*) FROM IM_Biens WHERE Id_Regroupement_1 IS NULL OR Id_Regroupement_2 IS NULL "
         "OR Id_Regroupement_3 IS NULL",
         0},
        {"provisions", "SELECT COUNT(*) FROM IM_Provisions", 1},
    };
    for (const auto &kind : kinds)
        EXPECT_EQ(count(kind.sql), kind.expected) << kind.what;
    // Each asset has its plan and the entries of its purchase, written by the module.
    EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Biens WHERE Id_TypeRiza <> 1004 AND NOT EXISTS "
                    "(SELECT 1 FROM IM_Annuités WHERE IM_Annuités.Id_Bien = IM_Biens.Id_Bien)"),
              0);
    // Each of these entry types must appear at least once; the failure message carries the type.
    for (const int type : {401, 402, 403, 404, 405})
        EXPECT_GT(count("SELECT COUNT(*) FROM IM_Ecritures WHERE Id_Type = ?", {type}), 0) << type;
    // Every entry holds its real voucher number, that of its asset's entry
    // alone, the split building's components' included, and the accounting
    // received the same numbers.
    EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Ecritures WHERE COALESCE(LocSeq, 0) <= 0"), 0);
    // Counts voucher numbers shared by entries of more than one asset. For example, two assets
    // sharing LocSeq 12 make one group and a count of 1.
    EXPECT_EQ(count("SELECT COUNT(*) FROM (SELECT LocSeq FROM IM_Ecritures GROUP BY LocSeq "
                    "HAVING COUNT(DISTINCT Id_Bien) > 1) S"),
              0);
    if (integrated()) {
        EXPECT_GT(count("SELECT COUNT(*) FROM ECRITURES WHERE ECRAPPLIC = 'I'"), 0);
        // A NULL ECRPIECE is tested explicitly, because comparing NULL with <> is unknown in SQL
        // and would let the row pass.
        EXPECT_EQ(count("SELECT COUNT(*) FROM ECRITURES K JOIN IM_Ecritures E ON E.Id_Ecriture = K.ECRIDAPPLIC "
                        "WHERE K.ECRAPPLIC = 'I' AND (K.ECRPIECE IS NULL OR K.ECRPIECE <> CAST(E.LocSeq AS "
                        "VARCHAR(20)))"),
                  0);
    }
}

// The utility vehicle: 30,000 bought on 1 January 2024, five years linear on
// both plans, 6,000 a year; the module reads it back as it stored it.
TEST_P(SampleFolderTest, TheUtilityVehicleDepreciatesAFifthAYear)
{
    const int id = int(count("SELECT Id_Bien FROM IM_Biens WHERE Code = 'VEH001'"));
    TVazor_DM dm(*m_global);
    // The data sets must be open before LoadCldsMain fills cldsAnnuite; the ASSERT stops the test
    // if loading fails.
    dm.OpenDataSets(true);
    ASSERT_TRUE(dm.LoadCldsMain(id, 0));
    // Keyed by the year the annuity starts; a second annuity starting in the same year would
    // replace the first.
    std::map<int, std::pair<Currency, Currency>> plan;
    for (dm.cldsAnnuite.first(); !dm.cldsAnnuite.eof(); dm.cldsAnnuite.next())
        plan[dm.cldsAnnuite.fieldByName(U("DébutEx")).asDateTime().year()] = {
            dm.cldsAnnuite.fieldByName(U("DotationComptable")).asCurrency(),
            dm.cldsAnnuite.fieldByName(U("DotationFiscale")).asCurrency()};
    // 30,000 over five years gives 6,000 on both plans. Expected covers 2024 to 2028, so an extra
    // or missing year makes the maps differ.
    const Currency fifth = Currency::parse(QStringLiteral("6000"));
    std::map<int, std::pair<Currency, Currency>> expected;
    for (int year = 2024; year <= 2028; ++year)
        expected[year] = {fifth, fifth};
    EXPECT_EQ(plan, expected);
}

// The ledger and the plans tell one story: each year, the depreciation the
// entries charge is what the plans of the assets that carry their own plan
// (composites aggregate their components') depreciate.
TEST_P(SampleFolderTest, TheEntriesChargeThePlansDepreciationEachYear)
{
    Connection &db = m_global->SQLConnection();
    std::map<int, Currency> planned, booked;
    // Composites (type 1002) are left out, since their components carry the plans; the year is
    // that of FinEx.
    Query plans(db, U("SELECT A.FinEx, A.DotationComptable FROM IMV_Annuités A JOIN IM_Biens B "
                      "ON B.Id_Bien = A.Id_Bien WHERE B.Id_TypeRiza <> 1002 AND A.DotationComptable IS NOT NULL"));
    plans.exec();
    while (plans.next())
        planned[plans.dateTime(0).year()] += plans.currency(1);
    // Only type 402 entries with an external reference, on the asset's own depreciation account
    // and not cancelled, count as booked.
    Query entries(db, U("SELECT E.DateEffet, E.Débit, E.Crédit FROM IM_Ecritures E JOIN IM_Biens B ON "
                        "B.Id_Bien = E.Id_Bien WHERE E.Id_Type = 402 AND E.Id_RefExt IS NOT NULL "
                        "AND E.Compte = B.CompteDotation AND E.Annulée = 0"));
    entries.exec();
    while (entries.next())
        booked[entries.dateTime(0).year()] += entries.currency(1) - entries.currency(2);
    // Without this check, two empty maps would compare equal and the test would pass on nothing.
    EXPECT_FALSE(planned.empty());
    EXPECT_EQ(booked, planned);
}

// A composite's amounts are its components' totals: the production line
// typed before its two machines were attached shows what they hold, as the
// reports, which read the components, print it.
TEST_P(SampleFolderTest, EachCompositeHoldsItsComponentsTotals)
{
    Connection &db = m_global->SQLConnection();
    for (const char *column : {"ValeurHT", "MontantTVA", "BaseComptable", "BaseFiscale"}) {
        // QString::arg replaces every %1, so the same column name goes into both the composite's
        // value and its children's sum.
        Query composites(db, U("SELECT C.Code, C.%1, (SELECT SUM(P.%1) FROM IM_Biens P WHERE P.Id_Parent = C.Id_Bien) "
                               "FROM IM_Biens C WHERE C.Id_TypeRiza = 1002 ORDER BY C.Code")
                                 .arg(U(column)));
        composites.exec();
        // This local hides the fixture's count() inside the loop.
        int count = 0;
        while (composites.next()) {
            ++count;
            EXPECT_EQ(composites.currency(1), composites.currency(2)) << composites.text(0).toStdString() << column;
        }
        // Two composites per column, matching the two counted in the first test.
        EXPECT_EQ(count, 2) << column;
    }
    // Read through the IMV_Biens view, which is what the reports print, rather than the table.
    EXPECT_EQ(Query::scalar(db, U("SELECT ValeurHT FROM IMV_Biens WHERE Code = 'LPB000'")).value<Currency>(),
              Currency::parse(QStringLiteral("50000")));

    // The acquisitions book the register's gross value once: a composite
    // books its own part only, not what its components book themselves.
    const Currency booked =
        Query::scalar(db, U("SELECT SUM(COALESCE(E.Débit, 0) - COALESCE(E.Crédit, 0)) FROM IM_Ecritures E JOIN "
                            "IM_Biens B ON B.Id_Bien = E.Id_Bien WHERE E.Id_Type = 401 AND E.Annulée = 0 "
                            "AND E.Compte = B.CompteRiza"))
            .value<Currency>();
    // Composites are excluded from the gross value because their components carry it. COALESCE
    // lets one-sided lines add in as zero.
    const Currency gross =
        Query::scalar(db, U("SELECT SUM(ValeurHT) FROM IM_Biens WHERE Id_TypeRiza <> 1002")).value<Currency>();
    EXPECT_EQ(booked, gross);
}

/// One line as a general ledger receives it.
struct LedgerLine
{
    // The journal as text: the export's code column, or the accounting's JOUID.
    QString journal;
    // Text as received; ledgerFaults requires it to parse as an integer of at least 1.
    QString voucher;
    // Day only; compared inclusively with the year's first and last days.
    DateTime date;
    QString account;
    Currency debit;
    Currency credit;
    QString where; ///< the line as a person finds it in a failure
};

/// What a general ledger refuses in \a lines: a line without an account, with
/// no amount or an amount on both sides, a negative amount or one finer than
/// the cent, a date outside \a first to \a last; a voucher numbered below 1,
/// one that does not balance, or whose number another voucher of its journal
/// takes on another date; totals that do not balance.
QStringList ledgerFaults(const QList<LedgerLine> &lines, DateTime first, DateTime last)
{
    QStringList faults;
    // One sum per journal, voucher and date, so a voucher split over two dates is balanced per
    // date and also reported through dates.
    std::map<std::tuple<QString, QString, DateTime>, Currency> balance;
    std::map<std::pair<QString, QString>, std::set<DateTime>> dates;
    Currency debit, credit;
    for (const LedgerLine &line : lines) {
        // Each message is the fault, a colon, then where, so the failure shows the offending line.
        const auto fault = [&](const char *what) { faults << U(what) + U(": ") + line.where; };
        if (line.account.trimmed().isEmpty())
            fault("sans compte");
        // Equality catches both cases: both zero, or both non-zero.
        if (line.debit.isZero() == line.credit.isZero())
            fault("ni débit ni crédit, ou les deux");
        if (line.debit < Currency() || line.credit < Currency())
            fault("montant négatif");
        // For example, 12345 ticks leave 45 and are reported, while 12300 passes.
        if (line.debit.ticks() % 100 != 0 || line.credit.ticks() % 100 != 0)
            fault("montant au-delà du centime");
        // A null date is reported without being compared; both bounds are inclusive.
        if (line.date.isNull() || line.date < first || last < line.date)
            fault("date hors de l'exercice");
        bool numbered = false;
        // "12a" fails to parse, and "0" or "" parse below 1; both fall under one message.
        if (line.voucher.toLongLong(&numbered) < 1 || !numbered)
            fault("numéro de pièce");
        balance[{line.journal, line.voucher, line.date}] += line.debit - line.credit;
        dates[{line.journal, line.voucher}].insert(line.date);
        debit += line.debit;
        credit += line.credit;
    }
    // The remainder is shown: debit 100 against credit 80 leaves 20.
    for (const auto &[voucher, rest] : balance)
        if (!rest.isZero())
            faults << U("pièce %1 du journal %2 au %3 déséquilibrée de %4")
                          .arg(std::get<1>(voucher), std::get<0>(voucher), DateToStr(std::get<2>(voucher)),
                               rest.toString());
    for (const auto &[voucher, days] : dates)
        if (days.size() > 1)
            faults << U("pièce %1 du journal %2 sur %3 dates").arg(voucher.second, voucher.first).arg(days.size());
    // Whole-file totals, checked beside each voucher's balance.
    if (debit != credit)
        faults << U("total débit %1, crédit %2").arg(debit.toString(), credit.toString());
    return faults;
}

/// The fields of one line of a delimited file, quoted fields unquoted.
QStringList splitRecord(const QString &line, QChar separator, QChar quote)
{
    // Starts with one empty field, so an empty line gives one empty field, and "a;;b" gives "a",
    // "" and "b".
    QStringList fields{QString()};
    bool inQuotes = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // A null quote turns quoting off, as in the tab layout; separators inside quotes are kept
        // as text.
        if (!quote.isNull() && c == quote) {
            // Inside quotes, a doubled quote is one literal quote. The quote characters that open
            // and close a field are never copied.
            if (inQuotes && i + 1 < line.size() && line.at(i + 1) == quote)
                fields.last() += line.at(++i);
            else
                inQuotes = !inQuotes;
        } else if (c == separator && !inQuotes) {
            fields << QString();
        } else {
            fields.last() += c;
        }
    }
    return fields;
}

// What a general ledger enforces holds on every year of the sample folder:
// the files the export writes in each layout (each line one record), and
// the lines the posting books into the integrated accounting (on accounts
// of its chart, never in a closed year, each entry once). An entry exported
// or posted once is not handed again.
TEST_P(SampleFolderTest, EveryYearReachesTheLedgerAsItAcceptsIt)
{
    Connection &db = m_global->SQLConnection();
    // Positions matter below: 2 is the date, 3 the account, 5 and 6 the amounts; the label at 4 is
    // not checked.
    const QStringList columns{U("CodeJournal"), U("Pièce"), U("DateEffet"), U("Compte"),
                              U("Libellé"),     U("Débit"), U("Crédit")};
    if (!integrated()) {
        // Holds the output file; the directory goes away when this block ends.
        QTemporaryDir dir;
        const QString path = dir.filePath(U("écritures.txt"));
        TExportEcr_DM::FileFormat tabs;
        TExportEcr_DM::FileFormat quoted;
        quoted.fieldSep = u';';
        quoted.quote = u'"';
        quoted.colsOnFirstRow = true;
        quoted.decSep = u',';
        quoted.dateSeq = U("JJ/MM/AAAA");
        // The first layout exports only entries not yet transferred. The second exports all of
        // them, including those the first just exported.
        const struct
        {
            const char *name;
            TExportEcr_DM::FileFormat format;
            TExportEcr_DM::TransferState state;
        } layouts[] = {
            {"tabulations, non transférées", tabs, TExportEcr_DM::TransferState::NotTransferred},
            {"encadrées, en-tête, virgule, toutes", quoted, TExportEcr_DM::TransferState::All},
        };
        // For each year the tab layout runs first, so the quoted run that follows finds nothing
        // waiting.
        for (int year = 2021; year <= 2026; ++year) {
            for (const auto &layout : layouts) {
                SCOPED_TRACE(QStringLiteral("%1 %2").arg(year).arg(U(layout.name)).toStdString());
                TExportEcr_DM dm(*m_global);
                for (const QString &column : columns)
                    ASSERT_TRUE(dm.SetMatchedCol(column, {}, {}));
                TExportEcr_DM::Selection selection;
                for (const auto &journal : dm.FillJourList())
                    selection.journals << journal.first;
                selection.dateDeb = DateTime::encodeDate(year, 1, 1);
                selection.dateFin = DateTime::encodeDate(year, 12, 31);
                selection.transfered = layout.state;
                dm.SetSelection(selection);
                // Counted before the export, which clears ATransferer, as checked after it.
                const qint64 waiting =
                    count("SELECT COUNT(*) FROM IM_Ecritures WHERE DateEffet BETWEEN ? AND ? "
                          "AND ATransferer = 1",
                          {QVariant::fromValue(selection.dateDeb), QVariant::fromValue(selection.dateFin)});
                HeadlessRun headless;
                dm.Export(path, headless.run, layout.format);
                ASSERT_TRUE(dm.exportDone()) << headless.log.text().toStdString();
                if (layout.state == TExportEcr_DM::TransferState::NotTransferred) {
                    // Only the not-transferred run must match; the All run also rewrites entries
                    // already exported.
                    EXPECT_EQ(dm.exportedCount(), waiting);
                }

                QStringList records;
                ASSERT_TRUE(readTextFileLines(path, records, WrittenIn::Windows1252));
                if (layout.format.colsOnFirstRow) {
                    // takeFirst removes the header before the records are counted against
                    // exportedCount.
                    EXPECT_EQ(splitRecord(records.takeFirst(), layout.format.fieldSep, layout.format.quote), columns);
                }
                EXPECT_EQ(records.size(), dm.exportedCount());
                QList<LedgerLine> lines;
                for (const QString &record : std::as_const(records)) {
                    const QStringList f = splitRecord(record, layout.format.fieldSep, layout.format.quote);
                    // A stray separator or an unbalanced quote changes the field count and stops
                    // this layout.
                    ASSERT_EQ(f.size(), columns.size()) << record.toStdString();
                    // Day first with slashes for JJ/MM/AAAA; any other order is read as eight
                    // digits with no separators.
                    const QDate day = QDate::fromString(
                        f.at(2), layout.format.dateSeq == U("JJ/MM/AAAA") ? U("dd/MM/yyyy") : U("ddMMyyyy"));
                    // The separator is escaped into the pattern, so "1234,50" passes with a comma,
                    // while "-12,00" or "1 234,50" fail.
                    const auto amount = [&](const QString &text) {
                        // Two decimals, the separator chosen, nothing else.
                        EXPECT_TRUE(
                            QRegularExpression(U("^\\d+\\%1\\d\\d$").arg(layout.format.decSep)).match(text).hasMatch())
                            << record.toStdString();
                        return Currency::parse(text);
                    };
                    lines.append(
                        {f.at(0), f.at(1), DateTime::fromDate(day), f.at(3), amount(f.at(5)), amount(f.at(6)), record});
                }
                EXPECT_EQ(ledgerFaults(lines, selection.dateDeb, selection.dateFin), QStringList());
                // The file's amounts are the entries' own.
                Currency debit, credit;
                for (const LedgerLine &line : std::as_const(lines)) {
                    debit += line.debit;
                    credit += line.credit;
                }
                // The file's totals must equal the totals the module reports for the same export.
                EXPECT_EQ(debit, dm.debitTotal());
                EXPECT_EQ(credit, dm.creditTotal());

                // Exported once, an entry is not handed again.
                EXPECT_EQ(count("SELECT COUNT(*) FROM IM_Ecritures WHERE DateEffet BETWEEN ? AND ? AND "
                                "ATransferer = 1",
                                {QVariant::fromValue(selection.dateDeb), QVariant::fromValue(selection.dateFin)}),
                          0);
                // A second not-transferred export over the same year must write nothing and log
                // NothingLine.
                selection.transfered = TExportEcr_DM::TransferState::NotTransferred;
                dm.SetSelection(selection);
                HeadlessRun again;
                dm.Export(path, again.run, layout.format);
                EXPECT_EQ(dm.exportedCount(), 0);
                EXPECT_TRUE(again.has(TExportEcr_DM::NothingLine)) << again.log.text().toStdString();
            }
        }
        // The independent kind has no accounting to post into, so the rest applies to the
        // integrated kind only.
        return;
    }

    // The depreciation of the open years goes by the transfer, up to the
    // last date offered; the other entries went with each asset's save,
    // before the first years were closed.
    const auto booked = [&] {
        // Keyed by ECRID with every other field joined, so any change to a line's content changes
        // its string.
        std::map<qint64, QString> rows;
        Query q(db, U("SELECT ECRID, JOUID, ECRDATE, ECRPIECE, CPTNUMERO, ECRLIBELLE, ECRDEBIT, ECRCREDIT, "
                      "ECRIDAPPLIC FROM ECRITURES WHERE ECRAPPLIC = 'I'"));
        q.exec();
        while (q.next()) {
            QStringList row;
            for (int c = 1; c < 9; ++c)
                row << q.text(c);
            rows[q.integer(0)] = row.join(u'|');
        }
        return rows;
    };
    // The ids of lines dated inside a closed year or inside a closed period of their own journal.
    const auto closedLines = [&] {
        std::set<qint64> ids;
        Query q(db, U("SELECT K.ECRID FROM ECRITURES K WHERE K.ECRAPPLIC = 'I' AND (EXISTS (SELECT 1 FROM EXERCICES "
                      "X WHERE K.ECRDATE BETWEEN X.EXEDEBUT AND X.EXEFIN AND X.EXEETAT = 'CL') OR EXISTS (SELECT 1 "
                      "FROM JOURNAUXPERIODES P WHERE P.JOUID = K.JOUID AND K.ECRDATE BETWEEN P.JPEDEBUT AND "
                      "P.JPEFIN AND P.JPEETAT = 'CL'))"));
        q.exec();
        while (q.next())
            ids.insert(q.integer(0));
        return ids;
    };
    TTrfDot_DM trf(*m_global);
    const QList<TTrfDot_DM::DateChoice> offered = trf.FillDateDot();
    // offered.last() below needs at least one date.
    ASSERT_FALSE(offered.isEmpty());
    const auto transfer = [&] {
        HeadlessRun headless;
        trf.ProcessTrf(headless.run, DateTime::fromSerial(offered.last().dayNumber));
    };
    const std::map<qint64, QString> saved = booked();
    // Taken before the transfer, because removed lines are judged by the closures in force before
    // it.
    const std::set<qint64> closedBefore = closedLines();
    transfer();
    const std::map<qint64, QString> posted = booked();
    EXPECT_GT(posted.size(), saved.size());
    // Nothing written, changed or removed in a closed year or journal period.
    const std::set<qint64> closedAfter = closedLines();
    for (const auto &[id, row] : posted) {
        const auto was = saved.find(id);
        // A line that is new or changed after the transfer must not lie in a closed year or
        // period.
        EXPECT_FALSE((was == saved.end() || was->second != row) && closedAfter.count(id)) << row.toStdString();
    }
    for (const auto &[id, row] : saved) {
        // A line gone after the transfer must not have been in a closed year or period before it.
        EXPECT_FALSE(!posted.count(id) && closedBefore.count(id)) << row.toStdString();
    }

    std::map<int, QList<LedgerLine>> byYear;
    Query q(db, U("SELECT JOUID, ECRPIECE, ECRDATE, CPTNUMERO, ECRDEBIT, ECRCREDIT, ECRID FROM ECRITURES "
                  "WHERE ECRAPPLIC = 'I'"));
    q.exec();
    while (q.next()) {
        // datePart drops the time, so a line at 10:00 on 31 December still falls within that
        // year's last day.
        const DateTime day = q.dateTime(2).datePart();
        // NULL amounts become zero, so a one-sided line passes the both-or-neither check. where
        // becomes "ligne" followed by the ECRID.
        byYear[day.year()].append({q.text(0), q.text(1), day, q.text(3), q.isNull(4) ? Currency() : q.currency(4),
                                   q.isNull(5) ? Currency() : q.currency(5), U("ligne %1").arg(q.integer(6))});
    }
    for (const auto &[year, lines] : byYear) {
        SCOPED_TRACE(year);
        EXPECT_EQ(ledgerFaults(lines, DateTime::encodeDate(year, 1, 1), DateTime::encodeDate(year, 12, 31)),
                  QStringList());
    }
    const struct
    {
        const char *what, *sql;
    } refused[] = {
        {"accounts outside the chart", "SELECT COUNT(*) FROM ECRITURES K WHERE K.ECRAPPLIC = 'I' AND NOT EXISTS "
                                       "(SELECT 1 FROM COMPTES C WHERE C.CPTNUMERO = K.CPTNUMERO)"},
        {"entries posted twice",
         "SELECT COUNT(*) FROM (SELECT ECRIDAPPLIC FROM ECRITURES WHERE ECRAPPLIC = 'I' GROUP BY ECRIDAPPLIC "
         "HAVING COUNT(*) > 1) S"},
        {"lines that are not the entry's",
         "SELECT COUNT(*) FROM ECRITURES K JOIN IM_Ecritures E ON E.Id_Ecriture = K.ECRIDAPPLIC WHERE "
         "K.ECRAPPLIC = 'I' AND (K.JOUID <> E.Id_Journal OR K.ECRDATE <> E.DateEffet OR K.CPTNUMERO <> E.Compte "
         "OR COALESCE(K.ECRDEBIT, 0) <> COALESCE(E.Débit, 0) OR COALESCE(K.ECRCREDIT, 0) <> COALESCE(E.Crédit, 0) "
         "OR E.Annulée <> 0)"},
        {"entries marked posted without their line",
         "SELECT COUNT(*) FROM IM_Ecritures E WHERE E.Id_EcrWS > 0 AND NOT EXISTS "
         "(SELECT 1 FROM ECRITURES K WHERE K.ECRAPPLIC = 'I' AND K.ECRIDAPPLIC = E.Id_Ecriture)"},
    };
    // Each refused case must count zero; the failure message carries its label.
    for (const auto &r : refused)
        EXPECT_EQ(count(r.sql), 0) << r.what;

    // Posted once, an entry is not handed again.
    transfer();
    // Map equality compares ids and contents, so a second transfer may neither add nor alter a
    // line.
    EXPECT_EQ(booked(), posted);
}

// The generator names the instances Integrated and Independent instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(BothKinds, SampleFolderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &kind) {
                             return kind.param ? "Integrated" : "Independent";
                         });

} // namespace
} // namespace rz::test
