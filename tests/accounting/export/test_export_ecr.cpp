// The export of entries: the formatter, the files written byte for byte
// (Windows-1252, CR LF) against references, the selection, the run's
// failures and the marking, on both engines.
#include "accounting/export/ExportEcrDM.h"
#include "accounting/export/ExportProfile.h"
#include "framework/BatchRun.h"
#include "framework/ProfileStore.h"
#include "framework/ZEPHTokens.h"
#include "framework/expressions/ZEPHEval.h"
#include "platform/core/Windows1252.h"
#include "tests/accounting/RecordsTestSupport.h"
#include "tests/support/Golden.h"
#include "tests/support/HeadlessRun.h"
#include "tests/support/ThrowsWithMessage.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <cmath>
#include <functional>

namespace rz::test {
namespace {

QString U(const char *text)
{
    return QString::fromUtf8(text);
}

DateTime D(int y, int m, int d)
{
    return DateTime::encodeDate(y, m, d);
}

Currency C(const char *text)
{
    return Currency::parse(QString::fromUtf8(text));
}

// Builds a column of the view whose alias equals its name and which has no equivalences, for
// formatter calls made outside a module.
TExportEcr_DM::EcrField ecrField(const char *name, ColumnKind kind)
{
    TExportEcr_DM::EcrField field;
    field.FieldName = QString::fromUtf8(name);
    field.FieldAlias = field.FieldName;
    field.kind = kind;
    return field;
}

ExportProfile::Field viewField(const char *name)
{
    ExportProfile::Field field;
    field.name = QString::fromUtf8(name);
    return field;
}

// A calculated profile column whose formula is kept as a list of lines; the store writes them one
// key per line.
ExportProfile::Field calcField(const char *name, const QStringList &lines)
{
    ExportProfile::Field field = viewField(name);
    field.calculated = true;
    field.expr = lines;
    return field;
}

/// Calls \a act with the number of times the run served its events so far
/// (before each entry, each row read back, each row shown).
void onEvents(HeadlessRun &headless, std::function<void(int calls)> act)
{
    // The counter lives inside the lambda, so each onEvents call counts from zero. The record
    // number passed by the run is ignored.
    headless.onRecord = [calls = 0, act = std::move(act)](int) mutable { act(++calls); };
}

// One row of IM_Ecritures. The amounts stay as text until insertEntry parses them.
struct Entry
{
    int id;
    int type;
    int journal;
    DateTime date;
    const char *account;
    const char *label;
    const char *debit;
    const char *credit;
    // 1 means still to export. The run sets it to 0 when it marks the entry, which is what
    // transferred() reads.
    int toTransfer = 1;
    int canceled = 0;
};

// A dozen entries on the journals "Achats" (1) and "Opérations d'inventaire"
// (3), and two that the selections leave out (another journal, another year).
const Entry Entries[] = {
    {1, 401, 1, D(2024, 1, 15), "2183", "Achat ordinateur", "1234.5", "0"},
    {2, 401, 1, D(2024, 1, 15), "44562", "TVA ordinateur", "246.9", "0"},
    {3, 401, 1, D(2024, 1, 15), "404", "Fournisseur ordinateur", "0", "1481.4"},
    {4, 402, 3, D(2024, 12, 31), "68112", "Dotation de l'été", "0.125", "0"},
    {5, 402, 3, D(2024, 12, 31), "28183", "Amort. \"écran\" 2 €", "0", "0.125"},
    {6, 402, 3, D(2024, 6, 30), "68112", "Annulation dotation", "0", "50", 1, 1},
    {7, 402, 3, D(2024, 6, 30), "28183", "Annulation dotation", "50", "0", 1, 1},
    {8, 401, 1, D(2024, 3, 1), "2154", "Machine déjà transférée", "1000", "0", 0},
    {9, 401, 1, D(2024, 3, 1), "404", "Machine déjà transférée", "0", "1000", 0},
    {10, 403, 2, D(2024, 5, 5), "675", "Cession", "300", "0"},
    {11, 401, 1, D(2023, 12, 31), "2183", "Hors période", "10", "0"},
    {12, 402, 3, D(2024, 9, 30), "68112", "Régularisation", "-0.005", "0.005"},
};

class ExportEcrTest : public RecordsTest
{
protected:
    // Every test of this fixture starts from the dozen entries above.
    void SetUp() override
    {
        RecordsTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const Entry &e : Entries)
            insertEntry(e);
    }

    void insertEntry(const Entry &e)
    {
        // LocSeq takes the entry's id, so each entry starts with its own positive sequence number.
        Query::run(other(),
                   U("INSERT INTO IM_Ecritures (Id_Ecriture, Id_Type, Id_Journal, DateEffet, Compte, Libellé, Débit, "
                     "Crédit, ATransferer, Annulée, LocSeq) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {e.id, e.type, e.journal, QVariant::fromValue(e.date), U(e.account), U(e.label),
                    QVariant::fromValue(C(e.debit)), QVariant::fromValue(C(e.credit)), e.toTransfer, e.canceled, e.id});
    }

    // Journals 1 and 3 over the whole of 2024. Canceled entries are kept unless the caller asks
    // otherwise.
    static TExportEcr_DM::Selection year2024(TExportEcr_DM::TransferState state, bool canceled = true)
    {
        TExportEcr_DM::Selection s;
        s.journals = {1, 3};
        s.dateDeb = D(2024, 1, 1);
        s.dateFin = D(2024, 12, 31);
        s.canceled = canceled;
        s.transfered = state;
        return s;
    }

    QList<int> ids(const TExportEcr_DM &dm)
    {
        QList<int> list;
        // Reads the ids of the module's loaded rows in the order loaded, which the selection tests
        // compare.
        const int column = dm.SQLEcrToExp().column(U("Id_Ecriture"));
        for (const QVariantList &row : dm.SQLEcrToExp().rows)
            list << row.at(column).toInt();
        return list;
    }

    // The ids the folder holds as transferred, in id order. {8, 9} alone means the run marked
    // nothing.
    QList<int> transferred()
    {
        QList<int> list;
        for (const QString &id : Query::texts(
                 other(), U("SELECT Id_Ecriture FROM IM_Ecritures WHERE ATransferer = 0 ORDER BY Id_Ecriture")))
            list << id.toInt();
        return list;
    }

    /// The module with the output columns given by view column name (or a
    /// calculated column "=name" and its formula after a "|").
    std::unique_ptr<TExportEcr_DM> module(const QStringList &columns)
    {
        // For "=name|formula" the name comes before the bar and the formula after it. A view
        // column that does not exist fails the expectation, naming the column.
        auto dm = std::make_unique<TExportEcr_DM>(globals());
        for (const QString &column : columns) {
            if (column.startsWith(u'=')) {
                dm->SetMatchedCalcCol(column.mid(1).section(u'|', 0, 0), {column.section(u'|', 1)});
            } else {
                EXPECT_TRUE(dm->SetMatchedCol(column, {}, {})) << column.toStdString();
            }
        }
        return dm;
    }

    QTemporaryDir dir;
    // Every test writes to the same file name, inside its own temporary folder.
    QString outPath() const { return dir.filePath(U("sortie.txt")); }
};

// ---- the formatter ----------------------------------------------------------

TEST(ExportFormatTest, OneValueAsWritten)
{
    using F = TExportEcr_DM;
    const F::EcrField flag = ecrField("Annulation", ColumnKind::Flag);
    const F::EcrField amount = ecrField("Débit", ColumnKind::Amount);
    const F::EcrField date = ecrField("DateEffet", ColumnKind::Date);
    const F::EcrField text = ecrField("Libellé", ColumnKind::Text);
    // The catch-all origin value stands for every value other than ACH, which the INV case shows.
    F::EcrField equiText = text;
    equiText.OrgValues = {U("ACH"), F::AutresValeurs};
    equiText.DestValues = {U("HA \"x\""), U("OD")};
    F::EcrField equiAmount = amount;
    // Equivalences compare against the value as formatted, so the origin is written with the comma
    // format's decimal mark: 1234.5 becomes 1234,50 and matches, 12 becomes 12,00 and does not.
    equiAmount.OrgValues = {U("1234,50")};
    equiAmount.DestValues = {U("mille")};

    // plain keeps the defaults: a dot for decimals, no quote, and O and N for flags.
    F::FileFormat plain;
    F::FileFormat comma;
    comma.decSep = u',';
    comma.quote = u'"';
    comma.logTrue = U("Oui");
    comma.logFalse = U("Non");

    const auto v = [](auto value) { return QVariant::fromValue(value); };
    // Builds a format that differs from the default only in its date mask.
    const auto seq = [](const char *mask) {
        F::FileFormat f;
        f.dateSeq = QString::fromUtf8(mask);
        return f;
    };
    // Amounts round to two places away from zero: 0.125 gives 0,13 and -0.005 gives -0,01. A null
    // amount still gives 0.00, while a null date gives nothing. With a quote set, only text
    // columns are framed, their quotes doubled; amounts and flags stay bare, even when an
    // equivalence replaces them.
    const struct
    {
        const F::EcrField &field;
        QVariant value;
        F::FileFormat format;
        const char *written; // quoted when the column is
    } cases[] = {
        {flag, QVariant(qint64(1)), plain, "O"},
        {flag, QVariant(qint64(0)), plain, "N"},
        {flag, QVariant(qint64(1)), comma, "Oui"},
        {flag, QVariant(), plain, "N"},
        {amount, v(C("1234.5")), comma, "1234,50"},
        {amount, v(C("1234.5")), plain, "1234.50"},
        {amount, v(C("0.125")), comma, "0,13"},
        {amount, v(C("-0.005")), comma, "-0,01"},
        {amount, v(C("1234567.891")), plain, "1234567.89"},
        {amount, QVariant(), plain, "0.00"},
        {date, v(D(2024, 3, 5)), seq("JJMMAAAA"), "05032024"},
        {date, v(D(2024, 3, 5)), seq("JJMMAA"), "050324"},
        {date, v(D(2024, 3, 5)), seq("AAAAMMJJ"), "20240305"},
        {date, v(D(2024, 3, 5)), seq("AAMMJJ"), "240305"},
        {date, v(D(2024, 3, 5)), seq("MMJJAAAA"), "03052024"},
        {date, v(D(2024, 3, 5)), seq("MMJJAA"), "030524"},
        {date, v(D(2024, 3, 5)), seq("JJ/MM/AAAA"), "05/03/2024"},
        {date, v(D(2024, 3, 5)), seq("AA-MM-JJ"), "24-03-05"},
        {date, QVariant(), plain, ""},
        {text, QVariant(U("Amort. \"écran\"")), comma, "\"Amort. \"\"écran\"\"\""},
        {text, QVariant(U("Amort. \"écran\"")), plain, "Amort. \"écran\""},
        {equiText, QVariant(U("ACH")), comma, "\"HA \"\"x\"\"\""},
        {equiText, QVariant(U("INV")), comma, "\"OD\""},
        {equiAmount, v(C("1234.5")), comma, "mille"},
        {equiAmount, v(C("12")), comma, "12,00"},
    };
    // Quoting is applied here only for the columns isQuoted selects, so each case shows the final
    // text of the field.
    for (const auto &c : cases) {
        QString written = F::FormatValue(c.field, c.value, c.format);
        if (F::isQuoted(c.field, c.format))
            written = DelimitedTable::quoteField(written, c.format.quote);
        EXPECT_EQ(written, U(c.written)) << c.field.FieldName.toStdString() << " " << c.written;
    }
}

// A quote equal to the field separator, or a blank one, raises the tokenizer's error; a double
// quote beside ';' passes.
TEST(ExportFormatTest, AQuoteEqualToTheSeparatorOrBlankIsRefused)
{
    TExportEcr_DM::FileFormat format;
    format.fieldSep = u';';
    format.quote = u';';
    EXPECT_THROW(TExportEcr_DM::CheckFileFormat(format), EDispatchTokens);
    format.quote = u' ';
    EXPECT_THROW(TExportEcr_DM::CheckFileFormat(format), EDispatchTokens);
    format.quote = u'"';
    EXPECT_NO_THROW(TExportEcr_DM::CheckFileFormat(format));
}

// A blank name and a name holding '?' are refused, each with its own message; a name with accented
// letters passes.
TEST(ExportFormatTest, OutputFileNames)
{
    EXPECT_TRUE(throwsWithMessage<EExportEcr_DM>([] { TExportEcr_DM::CheckOutPutFileName(U("  ")); },
                                                 U("Le nom du fichier de sortie n'est pas renseigné!")));
    EXPECT_TRUE(throwsWithMessage<EExportEcr_DM>([] { TExportEcr_DM::CheckOutPutFileName(U("/tmp/a?b.txt")); },
                                                 U("Le nom du fichier de sortie ('/tmp/a?b.txt') n'est pas valide!")));
    EXPECT_NO_THROW(TExportEcr_DM::CheckOutPutFileName(U("/tmp/export/écritures.txt")));
}

// ---- the columns and the selection -------------------------------------------

TEST_F(ExportEcrTest, ColumnsOfTheView)
{
    TExportEcr_DM dm(globals());
    QStringList names;
    for (const auto &f : dm.jvmEcrFields())
        names << f.FieldName;
    // The key columns are not offered among the view's mappable columns.
    EXPECT_FALSE(names.contains(U("Id_Ecriture")));
    EXPECT_FALSE(names.contains(U("Id_Journal")));
    EXPECT_FALSE(names.contains(U("Id_Regroupement_1")));
    // The calculated field comes after the view's columns and has its own data type.
    EXPECT_EQ(names.last(), TExportEcr_DM::ChampCalcule);
    EXPECT_EQ(dm.jvmEcrFields().last().DataType, TExportEcr_DM::CalcFieldType);
    const auto *annulation = dm.findByName(U("Annulation"));
    ASSERT_TRUE(annulation);
    EXPECT_EQ(annulation->kind, ColumnKind::Flag);
    // Annulation is a flag whose values may take equivalences.
    EXPECT_TRUE(annulation->CheckEqui);
    EXPECT_EQ(dm.findByName(U("ATransferer"))->kind, ColumnKind::Flag);
    EXPECT_EQ(dm.findByName(U("Débit"))->kind, ColumnKind::Amount);
    // Compte and DateEffet are required; Libellé is not.
    EXPECT_TRUE(dm.findByName(U("Compte"))->Required);
    EXPECT_TRUE(dm.findByName(U("DateEffet"))->Required);
    EXPECT_FALSE(dm.findByName(U("Libellé"))->Required);
}

TEST_F(ExportEcrTest, SelectionMatrix)
{
    using S = TExportEcr_DM::TransferState;
    // Rows come by journal label, then by date. For all of 2024 still to transfer: 1, 2 and 3 from
    // Achats, then from journal 3 entries 6 and 7 of 30 June, 12 of 30 September, and 4 and 5 of
    // 31 December. Leaving out canceled entries drops 6 and 7. The last case puts 11, of 2023,
    // first and journal 2's entry 10 last, since journal 2's label sorts after the others.
    const struct
    {
        const char *name;
        TExportEcr_DM::Selection selection;
        QList<int> ids; // in the order of the journals' labels, then of the dates
    } cases[] = {
        {"non transférées avec annulations", year2024(S::NotTransferred), {1, 2, 3, 6, 7, 12, 4, 5}},
        {"non transférées sans annulation", year2024(S::NotTransferred, false), {1, 2, 3, 12, 4, 5}},
        {"transférées", year2024(S::Transferred), {8, 9}},
        {"toutes", year2024(S::All), {1, 2, 3, 8, 9, 6, 7, 12, 4, 5}},
        {"un journal",
         [] {
             auto s = year2024(S::All);
             s.journals = {3};
             return s;
         }(),
         {6, 7, 12, 4, 5}},
        {"bornes de dates",
         [] {
             auto s = year2024(S::All);
             s.dateDeb = D(2024, 3, 1);
             s.dateFin = D(2024, 6, 30);
             return s;
         }(),
         {8, 9, 6, 7}},
        {"trois journaux, deux années",
         [] {
             auto s = year2024(S::All);
             s.journals = {1, 2, 3};
             s.dateDeb = D(2023, 1, 1);
             return s;
         }(),
         {11, 1, 2, 3, 8, 9, 6, 7, 12, 4, 5, 10}},
    };
    for (const auto &c : cases) {
        // A fresh module for each case, so no read selection carries over from the case before.
        TExportEcr_DM dm(globals());
        dm.SetSelection(c.selection);
        dm.LoadEcrTable();
        EXPECT_EQ(ids(dm), c.ids) << c.name;
    }
}

TEST_F(ExportEcrTest, TheSelectionErrorsComeInOrder)
{
    TExportEcr_DM dm(globals());
    TExportEcr_DM::Selection s;
    dm.SetSelection(s);
    // The checks run journals first, then start date, then end date; each step fixes only the
    // error just reported.
    EXPECT_TRUE(throwsWithMessage<EExportEcr_DM>([&] { dm.LoadEcrTable(); }, U("Aucun journal n'est séléctionné!")));
    s.journals = {1};
    dm.SetSelection(s);
    EXPECT_TRUE(throwsWithMessage<EExportEcr_DM>([&] { dm.LoadEcrTable(); }, U("La date de début est indéterminée!")));
    s.dateDeb = D(2024, 1, 1);
    dm.SetSelection(s);
    EXPECT_TRUE(throwsWithMessage<EExportEcr_DM>([&] { dm.LoadEcrTable(); }, U("La date de fin est indéterminée!")));
    s.dateFin = D(2024, 12, 31);
    dm.SetSelection(s);
    // A complete selection stays unread until LoadEcrTable runs.
    EXPECT_FALSE(dm.selectionRead());
    dm.LoadEcrTable();
    EXPECT_TRUE(dm.selectionRead());
    // A change of the journals asks for a new reading; the same selection does not.
    dm.SetSelection(s);
    // Setting an equal selection keeps the rows read; a different journal list drops them.
    EXPECT_TRUE(dm.selectionRead());
    s.journals = {1, 3};
    dm.SetSelection(s);
    EXPECT_FALSE(dm.selectionRead());
}

// ---- the run ------------------------------------------------------------------

TEST_F(ExportEcrTest, AnEmptySelectionRemovesAnOlderFile)
{
    {
        // A stale file sits at the output path, and the run must remove it even though it writes
        // nothing.
        QFile older(outPath());
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("ancien\r\n");
    }
    auto dm = module({U("Compte"), U("DateEffet"), U("Débit"), U("Crédit")});
    auto s = year2024(TExportEcr_DM::TransferState::Transferred);
    // Journal 3 has no transferred entry in 2024 (8 and 9 are on journal 1), so the selection is
    // empty.
    s.journals = {3};
    dm->SetSelection(s);
    HeadlessRun headless;
    dm->Export(outPath(), headless.run, {});
    EXPECT_TRUE(headless.has(TExportEcr_DM::NothingLine)) << headless.log.text().toStdString();
    EXPECT_TRUE(headless.has(TExportEcr_DM::NotDoneLine));
    // The not-done line closes the log, indented.
    EXPECT_EQ(headless.log.lines().last(), LogSink::Indent + TExportEcr_DM::NotDoneLine);
    EXPECT_FALSE(QFile::exists(outPath()));
}

TEST_F(ExportEcrTest, TheEntriesWrittenAreMarkedAndTheTotalsIgnoreEquivalences)
{
    auto dm = module({U("Compte"), U("DateEffet"), U("Libellé"), U("Débit"), U("Crédit")});
    // The catch-all equivalence writes every debit as X.
    dm->findByName(U("Débit"))->OrgValues = {TExportEcr_DM::AutresValeurs};
    dm->findByName(U("Débit"))->DestValues = {U("X")};
    dm->SetSelection(year2024(TExportEcr_DM::TransferState::NotTransferred));
    HeadlessRun headless;
    // Another user adds an entry of the selection while the run formats.
    onEvents(headless, [&](int calls) {
        // At the second event served, entry 13 is inserted. It was not among the rows read, so it
        // is neither written nor marked and stays to transfer.
        if (calls == 2)
            insertEntry({13, 401, 1, D(2024, 2, 1), "2183", "Ajoutée pendant l'export", "5", "0"});
    });
    dm->Export(outPath(), headless.run, {});
    EXPECT_TRUE(dm->exportDone()) << headless.log.text().toStdString();
    // The eight entries written, plus 8 and 9 already transferred.
    EXPECT_EQ(transferred(), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 12}));
    EXPECT_EQ(Query::scalar(other(), U("SELECT ATransferer FROM IM_Ecritures WHERE Id_Ecriture = 13")).toInt(), 1);
    // The totals add the stored amounts, not the X written. Debits: 1234.5 + 246.9 + 50 + 0.125 -
    // 0.005 = 1531.52. Credits: 1481.4 + 50 + 0.125 + 0.005 = 1531.53. The balance is -0.01.
    EXPECT_EQ(dm->debitTotal(), C("1531.52"));
    EXPECT_EQ(dm->creditTotal(), C("1531.53"));
    EXPECT_TRUE(headless.has(U("8 écriture(s) exportée(s)")));
    EXPECT_TRUE(headless.has(U("Cumul débit :    1531,52")));
    EXPECT_TRUE(headless.has(U("Cumul crédit:    1531,53")));
    EXPECT_TRUE(headless.has(U("Solde       :      -0,01")));
    EXPECT_EQ(headless.log.lines().first(), U("Exportation des écritures"));
    EXPECT_TRUE(headless.log.lines().at(1).startsWith(U("Destination: ") + outPath()));
    ASSERT_TRUE(dm->jvmExportFile().has_value());
    EXPECT_EQ(dm->jvmExportFile()->rowCount(), 8);
    // The log table: one title line then one line per entry, amounts to the right.
    // The log table: the names cut to the widths of the values, amounts to the right.
    EXPECT_TRUE(headless.has(U("Compt DateEffe Libellé                D  Crédit ")))
        << headless.log.text().toStdString();
    // Compte is cut to five letters, the widest account; DateEffet to the eight digits of
    // 15012024; Débit to the single letter of X. Crédit is padded to seven for 1481.40, and 0.13
    // is right aligned under it.
    EXPECT_TRUE(headless.has(U("404   15012024 Fournisseur ordinateur X 1481.40 ")));
    EXPECT_TRUE(headless.has(U("28183 31122024 Amort. \"écran\" 2 €     X    0.13 ")));
}

TEST_F(ExportEcrTest, NothingWrittenNorMarkedOnAFailure)
{
    // stopAt 8 + 3 comes after the eight events served before the entries, on the third row read
    // back, so the stop falls while the file is read back. A failure of "" expects an exception
    // without checking its text.
    const struct
    {
        const char *name;
        QStringList columns;
        TExportEcr_DM::FileFormat format;
        int stopAt;          // events served before the stop (0: none)
        const char *failure; // the message raised, if any
        const char *detail;  // a detail line of the log
    } cases[] = {
        {"arrêt pendant la relecture",
         {U("Compte"), U("DateEffet"), U("Débit"), U("Crédit")},
         {},
         8 + 3,
         nullptr,
         nullptr},
        {"formule en erreur",
         {U("Compte"), U("DateEffet"), U("Débit"), U("Crédit"), U("=Calcul|Inconnu + 1")},
         {},
         0,
         "",
         nullptr},
        {"séparateur dans une valeur sans encadrement",
         {U("Compte"), U("DateEffet"), U("Libellé"), U("Débit"), U("Crédit")},
         [] {
             TExportEcr_DM::FileFormat f;
             // An apostrophe separator meets the label "Dotation de l'été", with no quote to frame
             // it.
             f.fieldSep = u'\'';
             return f;
         }(),
         0,
         nullptr,
         "Champ: 'Libellé': Valeur [Dotation de l'été]: la valeur contient le séparateur de champs"},
        {"guillemet égal au séparateur",
         {U("Compte"), U("DateEffet"), U("Débit"), U("Crédit")},
         [] {
             TExportEcr_DM::FileFormat f;
             // A tab quote equals the default separator, which the byte-for-byte test below shows
             // is a tab.
             f.quote = u'\t';
             return f;
         }(),
         0,
         "",
         nullptr},
    };
    // Each case first writes an old file, so finding no file proves the run removed it.
    for (const auto &c : cases) {
        {
            QFile older(outPath());
            ASSERT_TRUE(older.open(QIODevice::WriteOnly));
            older.write("ancien\r\n");
        }
        auto dm = module(c.columns);
        dm->SetSelection(year2024(TExportEcr_DM::TransferState::NotTransferred));
        HeadlessRun headless;
        onEvents(headless, [&](int calls) {
            // A stopAt of 0 means the run is never stopped.
            if (c.stopAt && calls == c.stopAt)
                headless.run.requestStop();
        });
        bool raised = false;
        try {
            dm->Export(outPath(), headless.run, c.format);
        } catch (const std::exception &) {
            raised = true;
        }
        EXPECT_EQ(raised, c.failure != nullptr) << c.name;
        EXPECT_FALSE(QFile::exists(outPath())) << c.name;
        // Only 8 and 9, transferred before the run, stay marked.
        EXPECT_EQ(transferred(), (QList<int>{8, 9})) << c.name;
        EXPECT_TRUE(headless.has(TExportEcr_DM::NotDoneLine)) << c.name;
        if (c.stopAt) {
            EXPECT_TRUE(headless.has(TExportEcr_DM::StoppedLine)) << c.name;
        }
        if (c.detail) {
            EXPECT_TRUE(headless.log.lines().contains(LogSink::DetailStart + U(c.detail)))
                << c.name << "\n"
                << headless.log.text().toStdString();
            // Only entry 4's label holds the apostrophe, hence one record in error.
            EXPECT_TRUE(headless.has(U("1 enregistrement(s) en erreur"))) << c.name;
        }
    }
}

// An entry whose voucher number is still provisional would reach the ledger
// under a number other entries share: the export refuses it before anything
// is written or marked, naming its asset.
TEST_F(ExportEcrTest, AProvisionalVoucherNumberRefusesTheExport)
{
    Query::run(other(), U("INSERT INTO IM_Biens (Id_Bien, Code, Intitulé) VALUES (61, 'BAT002-GO', 'Gros œuvre'), "
                          "(62, 'BAT002-TO', 'Toiture')"));
    // Entries 1 to 5 belong to asset 61 and entry 12 to asset 62, so the messages can name the
    // codes.
    Query::run(other(), U("UPDATE IM_Ecritures SET Id_Bien = 61 WHERE Id_Ecriture IN (1, 2, 3, 4, 5)"));
    Query::run(other(), U("UPDATE IM_Ecritures SET Id_Bien = 62 WHERE Id_Ecriture = 12"));
    const struct
    {
        const char *provisional; // the entries given a provisional number
        const char *message;     // none: the export goes
    } cases[] = {
        {"4, 5, 12", "Les écritures des immobilisations BAT002-GO, BAT002-TO n'ont qu'un numéro de pièce provisoire!"},
        {"12", "Les écritures de l'immobilisation BAT002-TO n'ont qu'un numéro de pièce provisoire!"},
        {"", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.provisional);
        // Resets every sequence to the id, so one case's provisional numbers do not reach the next
        // case.
        Query::run(other(), U("UPDATE IM_Ecritures SET LocSeq = Id_Ecriture"));
        // An empty list changes nothing, and the export goes through.
        if (*c.provisional)
            Query::run(
                other(),
                U("UPDATE IM_Ecritures SET LocSeq = 0 - LocSeq / 5 WHERE Id_Ecriture IN (%1)").arg(U(c.provisional)));
        {
            QFile older(outPath());
            ASSERT_TRUE(older.open(QIODevice::WriteOnly));
            older.write("ancien\r\n");
        }
        auto dm = module({U("Compte"), U("DateEffet"), U("Pièce"), U("Débit"), U("Crédit")});
        dm->SetSelection(year2024(TExportEcr_DM::TransferState::NotTransferred));
        HeadlessRun headless;
        if (!c.message) {
            dm->Export(outPath(), headless.run, {});
            EXPECT_TRUE(dm->exportDone()) << headless.log.text().toStdString();
            continue;
        }
        // The message names the assets of the provisional entries. Entries 4, 5 and 12 give both
        // codes in the plural form; 12 alone gives only BAT002-TO in the singular form.
        EXPECT_TRUE(throwsWithMessage<EExportEcr_DM>([&] { dm->Export(outPath(), headless.run, {}); }, U(c.message)));
        EXPECT_FALSE(QFile::exists(outPath()));
        EXPECT_EQ(transferred(), (QList<int>{8, 9}));
        EXPECT_TRUE(headless.has(U(c.message)));
        EXPECT_TRUE(headless.has(TExportEcr_DM::NotDoneLine));
    }
}

// A value holding a line break would cut its line in two: the entry is
// listed with the column and the value, and nothing is written.
TEST_F(ExportEcrTest, ALineBreakInAValueStopsTheExport)
{
    // Entry 14 of 1 February on journal 1 comes fourth in the selection, after 1, 2 and 3 of 15
    // January, hence the "4:" in the log.
    insertEntry({14, 401, 1, D(2024, 2, 1), "2183", "Ligne 1\r\nLigne 2", "5", "0"});
    auto dm = module({U("Compte"), U("DateEffet"), U("Libellé"), U("Débit"), U("Crédit")});
    dm->SetSelection(year2024(TExportEcr_DM::TransferState::NotTransferred));
    TExportEcr_DM::FileFormat format;
    // The value is framed, yet the line break is still refused.
    format.quote = u'"';
    HeadlessRun headless;
    dm->Export(outPath(), headless.run, format);
    EXPECT_FALSE(dm->exportDone());
    EXPECT_FALSE(QFile::exists(outPath()));
    EXPECT_EQ(transferred(), (QList<int>{8, 9}));
    EXPECT_TRUE(headless.has(U("4: écriture 14"))) << headless.log.text().toStdString();
    EXPECT_TRUE(headless.log.lines().contains(LogSink::DetailStart +
                                              U("Champ: 'Libellé': Valeur [Ligne 1\r\nLigne 2]: la valeur "
                                                "contient un saut de ligne")));
    // The log still counts the entries and the one in error, though no file is left.
    EXPECT_TRUE(headless.has(U("8 écriture(s) exportée(s)")));
    EXPECT_TRUE(headless.has(U("1 enregistrement(s) en erreur")));
}

// A character the file's code page lacks would reach the other accounting
// as "?" (an account, a label changed without a word): the entry is listed
// with its asset, the column and the character, and nothing is written. The
// characters of the code page beyond ASCII go as they are.
TEST_F(ExportEcrTest, ACharacterTheFileCannotWriteIsRefusedNamingItsAsset)
{
    // Entry 14 is tied to this asset, so the refusal can name it.
    Query::run(other(), U("INSERT INTO IM_Biens (Id_Bien, Code, Intitulé) VALUES (50, 'B01', 'Presse')"));
    const struct
    {
        const char *label;
        const char *character; // none: the export goes
    } cases[] = {
        {"Presse → atelier", "'→' (U+2192)"},
        {"Presse 😀", "'😀' (U+1F600)"},
        {"Cœur d'œuvre à 2 € «ÿ»", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // The table is rebuilt for each case, so every case starts from the same entries.
        Query::run(other(), U("DELETE FROM IM_Ecritures"));
        for (const Entry &e : Entries)
            insertEntry(e);
        insertEntry({14, 401, 1, D(2024, 2, 1), "2183", c.label, "5", "0"});
        Query::run(other(), U("UPDATE IM_Ecritures SET Id_Bien = 50 WHERE Id_Ecriture = 14"));
        auto dm = module({U("Compte"), U("DateEffet"), U("Libellé"), U("Débit"), U("Crédit")});
        dm->SetSelection(year2024(TExportEcr_DM::TransferState::NotTransferred));
        HeadlessRun headless;
        dm->Export(outPath(), headless.run, {});
        if (!c.character) {
            ASSERT_TRUE(dm->exportDone()) << headless.log.text().toStdString();
            QFile file(outPath());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // Characters that Windows-1252 has, such as œ, €, « and ÿ, are written in that
            // encoding.
            EXPECT_TRUE(file.readAll().contains(toWindows1252(U(c.label))));
            continue;
        }
        EXPECT_FALSE(dm->exportDone());
        EXPECT_FALSE(QFile::exists(outPath()));
        EXPECT_EQ(transferred(), (QList<int>{8, 9}));
        // Entry 14 comes fourth, as in the line-break test, and its asset's code follows.
        EXPECT_TRUE(headless.has(U("4: écriture 14 de l'immobilisation B01"))) << headless.log.text().toStdString();
        EXPECT_TRUE(headless.log.lines().contains(
            LogSink::DetailStart + U("Champ: 'Libellé': Valeur [%1]: la valeur contient le caractère %2, que le jeu "
                                     "de caractères du fichier (Windows-1252) ne peut pas écrire")
                                       .arg(U(c.label), U(c.character))));
        EXPECT_TRUE(headless.has(U("1 enregistrement(s) en erreur")));
    }
}

// The line of the column names is a record too: a name that would shift its
// columns refuses the run, nothing written nor marked; a name framed by the
// quote character goes with the quote doubled.
TEST_F(ExportEcrTest, AColumnNameThatWouldBreakTheFirstLineRefusesTheExport)
{
    // The header line is on, with ';' between fields and, in this first format, no quote.
    TExportEcr_DM::FileFormat semicolon;
    semicolon.fieldSep = u';';
    semicolon.colsOnFirstRow = true;
    TExportEcr_DM::FileFormat quoted = semicolon;
    quoted.quote = u'"';
    const struct
    {
        const char *name;
        TExportEcr_DM::FileFormat format;
        const char *reason; // none: the export goes
    } cases[] = {
        {"Réf;pièce", semicolon, "la valeur contient le séparateur de champs"},
        {"Réf→pièce", quoted,
         "la valeur contient le caractère '→' (U+2192), que le jeu de caractères du fichier (Windows-1252) ne "
         "peut pas écrire"},
        {"Réf;\"pièce\"", quoted, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile older(outPath());
            ASSERT_TRUE(older.open(QIODevice::WriteOnly));
            older.write("ancien\r\n");
        }
        // The calculated column takes the case's name as its header and the account as its value.
        auto dm = module({U("Compte"), U("DateEffet"), U("Débit"), U("Crédit"), U("=%1|Compte").arg(U(c.name))});
        dm->SetSelection(year2024(TExportEcr_DM::TransferState::NotTransferred));
        HeadlessRun headless;
        if (!c.reason) {
            dm->Export(outPath(), headless.run, c.format);
            ASSERT_TRUE(dm->exportDone()) << headless.log.text().toStdString();
            QFile file(outPath());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // Framed, with its quotes doubled, the name holding ';' and quotes ends the first line
            // after the separator.
            EXPECT_TRUE(file.readLine().endsWith(toWindows1252(U(";\"Réf;\"\"pièce\"\"\"\r\n"))));
            continue;
        }
        const QString message =
            U("Le nom de colonne '%1' ne peut pas être écrit en première ligne : %2").arg(U(c.name), U(c.reason));
        EXPECT_TRUE(throwsWithMessage<EExportEcr_DM>([&] { dm->Export(outPath(), headless.run, c.format); }, message));
        EXPECT_FALSE(QFile::exists(outPath()));
        EXPECT_EQ(transferred(), (QList<int>{8, 9}));
        EXPECT_TRUE(headless.has(TExportEcr_DM::NotDoneLine));
    }
}

// Lines the other accounting would misread never go: an entry without an
// account (its asset named when it has one), an equivalence that empties
// the account, and a bare value holding the quote character (a calculated
// column, an equivalence of a column written unquoted, the true text). The
// entries are listed, nothing is written nor marked.
// The file keeps its format (Windows-1252, CR LF, no byte-order mark) and its
// read-back into the log takes it in that encoding: a first value that begins
// with the characters spelling a mark there is read back as written.
TEST_F(ExportEcrTest, AFirstValueSpellingAByteOrderMarkReadsBackAsWritten)
{
    // Each label but the last starts with characters that encode, in Windows-1252, as the bytes of
    // a byte-order mark; the last is the plain control.
    for (const char *label : {"ÿþAchat", "ï»¿Achat", "þÿAchat", "Achat"}) {
        SCOPED_TRACE(label);
        Query::run(other(), U("DELETE FROM IM_Ecritures"));
        insertEntry({1, 401, 1, D(2024, 1, 15), "2183", label, "12.5", "0"});
        auto dm = module({U("Libellé"), U("Compte"), U("Débit")});
        dm->SetSelection(year2024(TExportEcr_DM::TransferState::NotTransferred));
        HeadlessRun headless;
        dm->Export(outPath(), headless.run, {});
        ASSERT_TRUE(dm->exportDone()) << headless.log.text().toStdString();
        QFile file(outPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // With the default format the line is tab-separated, with two decimals after a dot, and
        // ends in CR LF. There is no header line and nothing before the first value.
        EXPECT_EQ(file.readAll(), toWindows1252(U(label)) + "\t2183\t12.50\r\n");
        ASSERT_TRUE(dm->jvmExportFile().has_value());
        ASSERT_EQ(dm->jvmExportFile()->rowCount(), 1);
        // The read-back splits the line into the same three values, the first one kept whole.
        EXPECT_EQ(dm->jvmExportFile()->row(0), (QStringList{U(label), U("2183"), U("12.50")}));
        EXPECT_TRUE(headless.log.text().contains(U(label) + U(" 2183")));
    }
}

TEST_F(ExportEcrTest, LinesThatWouldBeMisreadStopTheExport)
{
    const QStringList columns{U("Compte"), U("DateEffet"), U("Libellé"), U("Débit"), U("Crédit")};
    TExportEcr_DM::FileFormat quoted;
    quoted.quote = u'"';
    // Adds entry 14 with the given account. A non-zero asset also creates asset B01 under that id;
    // zero leaves Id_Bien null.
    const auto sansCompte = [this](const QVariant &account, int asset) {
        insertEntry({14, 401, 1, D(2024, 2, 1), "", "Sans compte", "5", "0"});
        if (asset)
            Query::run(other(), U("INSERT INTO IM_Biens (Id_Bien, Code, Intitulé) VALUES (?, 'B01', 'Presse')"),
                       {asset});
        Query::run(other(), U("UPDATE IM_Ecritures SET Compte = ?, Id_Bien = ? WHERE Id_Ecriture = 14"),
                   {account, asset ? QVariant(asset) : QVariant()});
    };
    // The error counts follow the data. The calculated column ends each of the eight entries with
    // a quote. The Annulation cases hit only the canceled entries 6 and 7. The emptied account
    // hits entry 3, the one on 404.
    const struct
    {
        const char *name;
        QStringList columns;
        TExportEcr_DM::FileFormat format;
        std::function<void(TExportEcr_DM &)> prepare;
        const char *detail; // the first entry's
        int inError;
    } cases[] = {
        {"compte vide d'une immobilisation",
         columns,
         {},
         [&](TExportEcr_DM &) { sansCompte(U(""), 50); },
         "Champ: 'Compte': l'écriture n'a pas de compte, renseignez les comptes de l'immobilisation B01",
         1},
        {"compte absent, sans immobilisation",
         columns,
         {},
         [&](TExportEcr_DM &) { sansCompte(QVariant(), 0); },
         "Champ: 'Compte': l'écriture n'a pas de compte",
         1},
        {"équivalence qui vide le compte",
         columns,
         {},
         [](TExportEcr_DM &dm) {
             dm.findByName(U("Compte"))->OrgValues = {U("404")};
             dm.findByName(U("Compte"))->DestValues = {QString()};
         },
         "Champ: 'Compte': Valeur [404]: l'équivalence donne un compte vide",
         1},
        {"guillemet d'un champ calculé",
         columns + QStringList{U("=Calcul|Compte + '\"'")},
         quoted,
         {},
         "Champ: 'Calcul': Valeur [2183\"]: la valeur contient le caractère d'encadrement des chaînes",
         8},
        {"guillemet d'une équivalence non encadrée", columns + QStringList{U("Annulation")}, quoted,
         [](TExportEcr_DM &dm) {
             dm.findByName(U("Annulation"))->OrgValues = {U("1")};
             dm.findByName(U("Annulation"))->DestValues = {U("\"oui\"")};
         },
         "Champ: 'Annulation': Valeur [\"oui\"]: la valeur contient le caractère d'encadrement des chaînes", 2},
        {"guillemet du texte vrai",
         columns + QStringList{U("Annulation")},
         [&] {
             TExportEcr_DM::FileFormat f = quoted;
             f.logTrue = U("\"O\"");
             return f;
         }(),
         {},
         "Champ: 'Annulation': Valeur [\"O\"]: la valeur contient le caractère d'encadrement des chaînes",
         2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are cleared, so the asset and entry 14 of one case do not reach the next.
        Query::run(other(), U("DELETE FROM IM_Ecritures"));
        Query::run(other(), U("DELETE FROM IM_Biens"));
        for (const Entry &e : Entries)
            insertEntry(e);
        {
            QFile older(outPath());
            ASSERT_TRUE(older.open(QIODevice::WriteOnly));
            older.write("ancien\r\n");
        }
        auto dm = module(c.columns);
        // prepare runs before the selection is set; cases without one leave it empty.
        if (c.prepare)
            c.prepare(*dm);
        dm->SetSelection(year2024(TExportEcr_DM::TransferState::NotTransferred));
        HeadlessRun headless;
        dm->Export(outPath(), headless.run, c.format);
        EXPECT_FALSE(dm->exportDone());
        EXPECT_FALSE(QFile::exists(outPath()));
        EXPECT_EQ(transferred(), (QList<int>{8, 9}));
        EXPECT_TRUE(headless.log.lines().contains(LogSink::DetailStart + U(c.detail)))
            << headless.log.text().toStdString();
        EXPECT_TRUE(headless.has(U("%1 enregistrement(s) en erreur").arg(c.inError)));
        EXPECT_TRUE(headless.has(TExportEcr_DM::NotDoneLine));
    }
}

// Another user's save replaces or changes entries between their reading and
// their marking: the file would describe entries the folder no longer has.
// The marking is undone, the file removed, and the entries changed named.
TEST_F(ExportEcrTest, EntriesChangedDuringTheExportAreNamedAndNothingIsMarked)
{
    const struct
    {
        const char *name;
        std::function<void()> change;
        QStringList details;
        QList<int> transferred;
    } cases[] = {
        {"remplacées",
         [this] {
             // Entries 4 and 5 are replaced by 14 and 15 with the same lines. The new ids were
             // never read, so the log names the old ones as deleted.
             Query::run(other(), U("DELETE FROM IM_Ecritures WHERE Id_Ecriture IN (4, 5)"));
             insertEntry({14, 402, 3, D(2024, 12, 31), "68112", "Dotation de l'été", "0.13", "0"});
             insertEntry({15, 402, 3, D(2024, 12, 31), "28183", "Amort. \"écran\" 2 €", "0", "0.13"});
         },
         {U("écriture 4 du 31/12/2024 sur le compte 68112 (Dotation de l'été) : supprimée"),
          U("écriture 5 du 31/12/2024 sur le compte 28183 (Amort. \"écran\" 2 €) : supprimée")},
         {8, 9}},
        {"annulée sur place",
         [this] {
             // Entry 1 keeps its id but changes its values, and is reported as changed.
             Query::run(other(), U("UPDATE IM_Ecritures SET Annulée = 1, Débit = NULL, Crédit = 1234.5, Libellé = "
                                   "'ANNULATION : Achat ordinateur' WHERE Id_Ecriture = 1"));
         },
         {U("écriture 1 du 15/01/2024 sur le compte 2183 (Achat ordinateur) : modifiée")},
         {8, 9}},
        {"marquée par un autre export",
         [this] { Query::run(other(), U("UPDATE IM_Ecritures SET ATransferer = 0 WHERE Id_Ecriture = 12")); },
         {U("écriture 12 du 30/09/2024 sur le compte 68112 (Régularisation) : modifiée")},
         {8, 9, 12}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Query::run(other(), U("DELETE FROM IM_Ecritures"));
        for (const Entry &e : Entries)
            insertEntry(e);
        auto dm = module({U("Compte"), U("DateEffet"), U("Libellé"), U("Débit"), U("Crédit")});
        dm->SetSelection(year2024(TExportEcr_DM::TransferState::NotTransferred));
        HeadlessRun headless;
        // The change lands at the second event, while the run goes through the entries it read.
        onEvents(headless, [&](int calls) {
            if (calls == 2)
                c.change();
        });
        EXPECT_THROW(dm->Export(outPath(), headless.run, {}), EExportEcr_DM);
        EXPECT_FALSE(dm->exportDone());
        EXPECT_FALSE(QFile::exists(outPath()));
        // The run undoes only its own marking. In the last case entry 12, marked by the other
        // export, stays transferred.
        EXPECT_EQ(transferred(), c.transferred);
        const qsizetype at = headless.log.lines().indexOf(U("Des écritures ont changé pendant l'exportation :"));
        ASSERT_GE(at, 0) << headless.log.text().toStdString();
        QStringList details;
        for (const QString &detail : c.details)
            details << LogSink::DetailStart + detail;
        // The details follow the heading line directly, in the order listed.
        EXPECT_EQ(headless.log.lines().mid(at + 1, details.size()), details);
        EXPECT_EQ(headless.log.lines().last(), LogSink::Indent + TExportEcr_DM::NotDoneLine);
    }
}

// The entries exported are stamped with the server's time: on PostgreSQL,
// a session whose time zone is hours away from the workstation's shows it.
TEST_F(ExportEcrTest, TheTransferDateIsTheServersTime)
{
    Connection &connection = globals().SQLConnection();
    const bool server = connection.engine() == Engine::PostgreSQL;
    if (server) {
        // The workstation's offset is taken in whole hours. At UTC+1, |1 - 9| = 8, so the session
        // moves to +09:30, eight and a half hours away; at UTC+9 it moves to -04:30 instead.
        const int local = QDateTime::currentDateTime().offsetFromUtc() / 3600;
        Query::run(
            connection,
            U("SET TIME ZONE INTERVAL '%1' HOUR TO MINUTE").arg(std::abs(local - 9) >= 3 ? U("+09:30") : U("-04:30")));
    }
    auto dm = module({U("Compte"), U("DateEffet"), U("Débit"), U("Crédit")});
    dm->SetSelection(year2024(TExportEcr_DM::TransferState::NotTransferred));
    HeadlessRun headless;
    dm->Export(outPath(), headless.run, {});
    ASSERT_TRUE(dm->exportDone()) << headless.log.text().toStdString();
    const DateTime expected =
        server ? Query::scalar(connection, U("SELECT LOCALTIMESTAMP(3)")).value<DateTime>() : DateTime::now();
    // DateTime differences are counted in days, so a minute is 1/1440.
    const double minute = 1.0 / (24 * 60);
    Query stamps(connection, U("SELECT DateTransfert FROM IM_Ecritures WHERE ATransferer = 0 AND Id_Ecriture "
                               "NOT IN (8, 9)"));
    stamps.exec();
    int count = 0;
    while (stamps.next()) {
        ++count;
        EXPECT_LT(std::abs(stamps.dateTime(0) - expected), 2 * minute);
        if (server) {
            // On PostgreSQL the stamp must be over an hour from the workstation's clock, which
            // shows it came from the server.
            EXPECT_GT(std::abs(stamps.dateTime(0) - DateTime::now()), 60 * minute);
        }
    }
    // The eight entries this run marked; 8 and 9 are left out.
    EXPECT_EQ(count, 8);
}

// Loading a profile gives the view columns it names its equivalences; the
// other columns keep theirs.
TEST_F(ExportEcrTest, AProfileKeepsTheEquivalencesOfTheColumnsItDoesNotName)
{
    TExportEcr_DM dm(globals());
    ASSERT_TRUE(dm.SetMatchedCol(U("CodeJournal"), {U("ACH")}, {U("HA")}));
    ASSERT_TRUE(dm.SetMatchedCol(U("Compte"), {U("404")}, {U("401000")}));
    ExportProfile profile;
    profile.fields = {viewField("Compte"), viewField("Débit")};
    // The profile names Compte, so its equivalence is reset. CodeJournal is not named and keeps
    // its own.
    dm.ApplyProfile(profile);
    EXPECT_EQ(dm.ExportCols(), (QStringList{U("Compte"), U("Débit")}));
    EXPECT_EQ(dm.findByName(U("CodeJournal"))->OrgValues, QStringList{U("ACH")});
    EXPECT_EQ(dm.findByName(U("CodeJournal"))->DestValues, QStringList{U("HA")});
    EXPECT_TRUE(dm.findByName(U("Compte"))->OrgValues.isEmpty());
}

// A marking the folder refuses leaves every entry as it was and no file.
TEST_F(ExportEcrTest, AFailedMarkingLeavesNoFileAndNothingMarked)
{
    // A trigger refuses the update of entry 5 only, so the marking fails partway. SQLite states
    // the refusal inline; PostgreSQL needs a trigger function.
    if (other().engine() == Engine::SQLite) {
        Query::run(other(), U("CREATE TRIGGER rz_test_refus BEFORE UPDATE ON IM_Ecritures WHEN NEW.Id_Ecriture = 5 "
                              "BEGIN SELECT RAISE(ABORT, 'marquage refusé'); END"));
    } else {
        Query::run(other(), U("CREATE FUNCTION rz_test_refus() RETURNS trigger AS $$ BEGIN IF NEW.id_ecriture = 5 "
                              "THEN RAISE EXCEPTION 'marquage refusé'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"));
        Query::run(other(), U("CREATE TRIGGER rz_test_refus BEFORE UPDATE ON IM_Ecritures FOR EACH ROW EXECUTE "
                              "FUNCTION rz_test_refus()"));
    }
    auto dm = module({U("Compte"), U("DateEffet"), U("Débit"), U("Crédit")});
    dm->SetSelection(year2024(TExportEcr_DM::TransferState::NotTransferred));
    HeadlessRun headless;
    EXPECT_ANY_THROW(dm->Export(outPath(), headless.run, {}));
    EXPECT_FALSE(dm->exportDone());
    EXPECT_FALSE(QFile::exists(outPath()));
    // The entries marked before entry 5 are back as they were.
    EXPECT_EQ(transferred(), (QList<int>{8, 9}));
    EXPECT_EQ(headless.log.lines().last(), LogSink::Indent + TExportEcr_DM::NotDoneLine)
        << headless.log.text().toStdString();
}

// ---- the files written, against their references ----------------------------

/// One layout of the file: its profile, and the entries it takes.
struct Layout
{
    const char *name;
    std::function<ExportProfile()> profile;
    TExportEcr_DM::TransferState state;
};

// Journals 1 and 3 with six view columns; the file format stays at its defaults.
ExportProfile defaultsProfile()
{
    ExportProfile p;
    p.journals = {1, 3};
    for (const char *name : {"CodeJournal", "DateEffet", "Compte", "Libellé", "Débit", "Crédit"})
        p.fields.append(viewField(name));
    return p;
}

const Layout Layouts[] = {
    {"defaults", defaultsProfile, TExportEcr_DM::TransferState::NotTransferred},
    {"semicolon-quoted-header",
     [] {
         ExportProfile p = defaultsProfile();
         p.fieldSep = u';';
         p.frameSep = u'"';
         p.colsOnFirstRow = true;
         p.decSep = u',';
         p.dateSep = u'/';
         p.dateSeq = QStringLiteral("JJ/MM/AAAA");
         p.logTrue = QStringLiteral("Oui");
         p.logFalse = QStringLiteral("Non");
         p.fields.append(viewField("Annulation"));
         p.fields.append(viewField("Type"));
         return p;
     },
     TExportEcr_DM::TransferState::All},
    {"calculated-equivalences",
     [] {
         ExportProfile p = defaultsProfile();
         // The first column, CodeJournal, maps ACH to HA and every other code to OD; the third,
         // Compte, maps 404 to 401000.
         p.fields[0].orgValues = {QStringLiteral("ACH"), QStringLiteral("<Autres valeurs>")};
         p.fields[0].destValues = {QStringLiteral("HA"), QStringLiteral("OD")};
         p.fields[2].orgValues = {QStringLiteral("404")};
         p.fields[2].destValues = {QStringLiteral("401000")};
         // The formula spans two lines, which the profile keeps apart.
         p.fields.append(calcField("Référence", {QStringLiteral("CodeJournal + '-'"), QStringLiteral("+ Compte")}));
         return p;
     },
     TExportEcr_DM::TransferState::NotTransferred},
};

class ExportGoldenTest : public ExportEcrTest, public ::testing::WithParamInterface<Layout>
{
};

TEST_P(ExportGoldenTest, WrittenAsTheReference)
{
    const Layout &layout = GetParam();
    auto dm = std::make_unique<TExportEcr_DM>(globals());
    const ExportProfile profile = layout.profile();
    dm->ApplyProfile(profile);
    // The profile's own choice about canceled entries, and its journals, replace the fixture's
    // defaults.
    auto s = year2024(layout.state, profile.canceledEcr);
    s.journals = profile.journals;
    dm->SetSelection(s);
    // Export takes the file format separately from the profile, so the profile's format fields are
    // copied into it one by one.
    TExportEcr_DM::FileFormat format;
    format.fieldSep = profile.fieldSep;
    format.quote = profile.frameSep;
    format.colsOnFirstRow = profile.colsOnFirstRow;
    format.decSep = profile.decSep;
    format.dateSeq = profile.dateSeq;
    format.logTrue = profile.logTrue;
    format.logFalse = profile.logFalse;
    HeadlessRun headless;
    dm->Export(outPath(), headless.run, format);
    ASSERT_TRUE(dm->exportDone()) << headless.log.text().toStdString();

    QFile produced(outPath());
    ASSERT_TRUE(produced.open(QIODevice::ReadOnly));
    // The bytes are compared with the reference file named after the layout.
    EXPECT_TRUE(matchesGolden(produced.readAll(), QStringLiteral("export/%1.txt").arg(QString::fromUtf8(layout.name))));
}

INSTANTIATE_TEST_SUITE_P(Layouts, ExportGoldenTest, ::testing::ValuesIn(Layouts),
                         [](const ::testing::TestParamInfo<Layout> &layoutInfo) {
                             // Test names allow only letters, digits and underscores, so the
                             // dashes of the layout names become underscores.
                             std::string name = layoutInfo.param.name;
                             for (char &c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

// ---- profiles -------------------------------------------------------------------

TEST_F(ExportEcrTest, ProfilesRoundTripThroughTheStore)
{
    ProfileStore store(dir.path(), QString::fromLatin1(ProfileStore::ExportFileName));
    TExportEcr_DM dm(globals());
    ASSERT_TRUE(dm.SetMatchedCol(U("Compte"), {U("404")}, {U("401000")}));
    // Calculated fields are numbered from 0, in order of creation.
    const QString first = dm.AddCalcField();
    const QString second = dm.AddCalcField();
    EXPECT_EQ(first, U("ChampCalculé_0"));
    EXPECT_EQ(second, U("ChampCalculé_1"));
    dm.findCalcField(first)->Formule = U("Compte + '-'\n+ CodeJournal");
    ASSERT_TRUE(dm.SetMatchedCol(U("Débit"), {}, {}));
    // "Retirer" deletes the formula of the column removed.
    dm.RemoveOutputCol(int(dm.ExportCols().indexOf(second)));
    EXPECT_EQ(dm.findCalcField(second), nullptr);
    EXPECT_TRUE(throwsWithMessage<EExportEcr_DM>([&] { dm.RenameCalcField(first, U("Débit")); },
                                                 U("Le nom de champ 'Débit' est déja utilisé!")));
    EXPECT_TRUE(throwsWithMessage<EExportEcr_DM>([&] { dm.RenameCalcField(first, U(" ")); },
                                                 U("Le nom de champ n'est pas renseigné!")));

    ExportProfile profile;
    profile.journals = {3, 1};
    // The output columns are stored in order: Compte, the first calculated field, then Débit.
    dm.StoreColumns(profile);
    // A column the view lacks is added to the stored profile, to show that reading skips it.
    profile.fields.append(viewField("ColonneDisparue"));
    profile.write(store.ini(), U("ABC"));

    // Looking up "abc" finds the section written as ABC.
    const ExportProfile read = ExportProfile::read(store.ini(), store.find(U("abc")));
    EXPECT_EQ(read.journals, (QList<int>{3, 1}));
    // Fields are numbered from 1, so the calculated one is Field_2, with type C. Its formula is
    // stored one line per key, the second line under Expr_2.
    EXPECT_EQ(store.ini().ReadString(U("ABC"), U("Field_2_Type"), QString()), U("C"));
    EXPECT_EQ(store.ini().ReadString(U("ABC"), U("Field_2_Expr_2"), QString()), U("+ CodeJournal"));
    EXPECT_EQ(store.ini().ReadString(U("ABC"), U("Field_1_DestValue_1"), QString()), U("401000"));
    TExportEcr_DM again(globals());
    again.ApplyProfile(read);
    // A column the view no longer has is skipped.
    EXPECT_EQ(again.ExportCols(), (QStringList{U("Compte"), first, U("Débit")}));
    ASSERT_NE(again.findCalcField(first), nullptr);
    EXPECT_EQ(again.findCalcField(first)->Formule, U("Compte + '-'\n+ CodeJournal"));
    EXPECT_EQ(again.findByName(U("Compte"))->DestValues, QStringList{U("401000")});
}

TEST_F(ExportEcrTest, TheFormulasReadTheFirstEntry)
{
    TExportEcr_DM dm(globals());
    dm.SetSelection(year2024(TExportEcr_DM::TransferState::NotTransferred));
    // The evaluator reads the first loaded entry: entry 1, on account 2183, in the journal coded
    // ACH.
    dm.LoadEcrTable();
    TZEPHEval &eval = dm.ZEPHEval();
    EXPECT_NO_THROW(eval.CheckExprValid(U("Compte + '/' + CodeJournal")));
    eval.SetSourceString(U("Compte + '/' + CodeJournal"));
    EXPECT_EQ(eval.Value().toString(), U("2183/ACH"));
}

} // namespace
} // namespace rz::test
