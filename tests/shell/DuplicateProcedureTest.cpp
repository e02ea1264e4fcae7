/*
 * Tests cover the stored procedure IM_spDuplicateVazor, which clones one asset a given number of
 * times with codes and labels built from masks. They also cover the plain functions
 * duplicateTarget and duplicateCopyCount, which compute the same numbering. SetUp lays a folder,
 * writes source asset 10 with its detail rows and entries under fixed keys, then runs
 * IM_spCheckIDs. Each test sends a Request through call(), which maps it to the procedure's
 * parameters and returns the two outputs as an Answer. Results are read back with plain queries:
 * assetsFrom for codes, labels or parents of copies, rowCounts to show a refused call wrote
 * nothing, scalar for single counts.
 */
#include "ShellTestSupport.h"

#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/db/Connection.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "shell/DuplicateProcedure.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <map>

namespace rz::test {
namespace {

// Every literal with an accent, such as IM_Annuités or "N°", goes through this so it is read as
// UTF-8.
QString U(const char *text)
{
    return QString::fromUtf8(text);
}

QVariant day(int year, int month, int dayOfMonth)
{
    // The date is wrapped in a QVariant so it binds as a query parameter.
    return QVariant::fromValue(DateTime::encodeDate(year, month, dayOfMonth));
}

/// What one call asks.
struct Request
{
    // The defaults ask for one copy of asset 10, numbered from 1, with no parent; a test changes
    // only the fields it checks.
    int idSrc = 10;
    // A null value sends no parent; the component test puts the id of a composite copy here.
    QVariant idParent;
    int firstNum = 1;
    bool includeSrc = false;
    // The procedure accepts 1 to 100; 0 and 101 are refused below.
    int count = 1;
    bool codeCompletion = true;
    bool libCompletion = true;
    // With completion on, the number is zero-padded to one digit fewer than this value has. So
    // 1000 gives "008" for 8, 100 gives "95" for 95, and 1 gives no padding.
    int mskCompletion = 1;
    // Each %N takes the number; a mask without one gives every copy the same text.
    QString code = QStringLiteral("PC%N");
    QString libelle = U("Poste client N° %N");
};

struct Answer
{
    // This is the id of the first copy, and the copies take consecutive ids from it. It is 0 when
    // nothing is copied.
    int firstIdBien = 0;
    // The value is -1 until a call fills it, and is compared with the Duplicate* status constants.
    int status = -1;
};

// These are the tables a copy writes to; rowCounts counts each of them.
const char *const AssetTables[] = {"IM_Biens",      "IM_Annuités",       "IM_Revalorisations",
                                   "IM_Provisions", "IM_AnaParamRepart", "IM_Ecritures"};

/// The source asset 10 ("PC", "Poste client") with two annuities, a
/// revaluation, a provision, a current and a past analytic row, and its
/// entries: a transferred acquisition of two lines (voucher 500), a
/// depreciation entry of the first annuity (voucher 501), the revaluation's
/// entry (voucher 502) and a reversed line, which is no entry to copy.
class DuplicateProcedureTest : public ShellDatabaseTest
{
protected:
    void SetUp() override
    {
        // On a fatal failure there is no folder to add rows to.
        SetUpOnLaidFolder();
        if (HasFatalFailure())
            return;
        addAsset(10, QStringLiteral("PC"), U("Poste client"));
        // Annuities 11 (2023) and 12 (2024) are written here; entry 53 refers to annuity 11.
        for (const auto &[id, year] : {std::pair{11, 2023}, std::pair{12, 2024}})
            Query::run(db(),
                       U("INSERT INTO IM_Annuités (Id_Annuité, Id_Bien, DébutEx, FinEx, DotCptAcquisition) "
                         "VALUES (?, 10, ?, ?, 200)"),
                       {id, day(year, 1, 1), day(year, 12, 31)});
        Query::run(db(),
                   U("INSERT INTO IM_Revalorisations (Id_Revalorisation, Id_Bien, DateReval, Montant) "
                     "VALUES (21, 10, ?, 300)"),
                   {day(2024, 6, 30)});
        Query::run(db(),
                   U("INSERT INTO IM_Provisions (Id_Provision, Id_Bien, DateProvision, Montant) "
                     "VALUES (31, 10, ?, 50)"),
                   {day(2024, 12, 31)});
        // Row 41 is the current distribution (Historique 0) and row 42 a past one.
        Query::run(db(),
                   U("INSERT INTO IM_AnaParamRepart (Id_AnaParamRepart, Id_Bien, Historique, DateEffet, "
                     "Id_Section, AnEPourcent) VALUES (41, 10, 0, NULL, 3, 1), (42, 10, 1, ?, 4, 1)"),
                   {day(2023, 1, 1)});
        // Entries 51, 52 and 55 are written transferred, so three source entries carry Id_EcrWS
        // 77.
        addEntry(51, 401, QVariant(), 500, "ACQUISITION Poste client(PC)", true);
        addEntry(52, 401, QVariant(), 500, "ACQUISITION Poste client(PC)", true);
        addEntry(53, 402, 11, 501, "DOTATION Poste client(PC)", false);
        addEntry(54, 404, 21, 502, "REVALORISATION Poste client(PC)", false);
        addEntry(55, 401, QVariant(), 499, "ANNULATION : ACQUISITION Poste client(PC)", true, true);
        // This comes after every insert with a fixed key, so the counters cover all of them.
        checkIds();
    }

    void addAsset(int id, const QString &code, const QString &label, int type = 1001, const QVariant &parent = {})
    {
        Query::run(db(),
                   U("INSERT INTO IM_Biens (Id_Bien, Code, Intitulé, Id_TypeRiza, Id_Parent, DateAcquisition, "
                     "ValeurHT) VALUES (?, ?, ?, ?, ?, ?, 1000)"),
                   {id, code, label, type, parent, day(2023, 1, 1)});
    }

    // A transferred entry gets ATransferer 0, a transfer date and Id_EcrWS 77; otherwise
    // ATransferer is 1 and both are null. reference goes to Id_RefExt and voucher to LocSeq.
    void addEntry(int id, int type, const QVariant &reference, int voucher, const char *label, bool transferred,
                  bool reversed = false)
    {
        Query::run(db(),
                   U("INSERT INTO IM_Ecritures (Id_Ecriture, Id_Type, Id_Bien, DateEffet, Compte, Libellé, Débit, "
                     "ATransferer, DateTransfert, Annulée, Id_EcrWS, Id_RefExt, LocSeq, CategEcr) "
                     "VALUES (?, ?, 10, ?, '2183', ?, 100, ?, ?, ?, ?, ?, ?, 0)"),
                   {id, type, day(2023, 1, 1), U(label), transferred ? 0 : 1,
                    transferred ? day(2023, 2, 1) : QVariant(), reversed ? 1 : 0,
                    transferred ? QVariant(77) : QVariant(), reference, voucher});
    }

    /// The counters brought over the rows written with their own keys.
    void checkIds()
    {
        StoredProc proc(db(), QStringLiteral("IM_spCheckIDs"));
        proc.execProc();
    }

    Answer call(const Request &r)
    {
        // Inputs mirror the Request, with booleans sent as 1 and 0. The two outputs are set to 0
        // before execProc and read back after it.
        StoredProc proc(db(), QStringLiteral("IM_spDuplicateVazor"));
        proc.setParamValue(QStringLiteral("IdSrc"), r.idSrc);
        proc.setParamValue(QStringLiteral("IdParent"), r.idParent);
        proc.setParamValue(QStringLiteral("FirstNum"), r.firstNum);
        proc.setParamValue(QStringLiteral("IncludeSrc"), r.includeSrc ? 1 : 0);
        proc.setParamValue(QStringLiteral("Count"), r.count);
        proc.setParamValue(QStringLiteral("CodeCompletion"), r.codeCompletion ? 1 : 0);
        proc.setParamValue(QStringLiteral("LibCompletion"), r.libCompletion ? 1 : 0);
        proc.setParamValue(QStringLiteral("MskCompletion"), r.mskCompletion);
        proc.setParamValue(QStringLiteral("Code"), r.code);
        proc.setParamValue(QStringLiteral("Libelle"), r.libelle);
        proc.setParamValue(QStringLiteral("FirstIdBien"), 0);
        proc.setParamValue(QStringLiteral("Status"), 0);
        proc.execProc();
        return {proc.paramValue(QStringLiteral("FirstIdBien")).toInt(),
                proc.paramValue(QStringLiteral("Status")).toInt()};
    }

    /// Codes and labels of the assets from \a first on, by identifier.
    QStringList assetsFrom(int first, const char *column = "Code")
    {
        QStringList values;
        // The column name is spliced into the text and comes only from literals in this file.
        // Every asset with an id at or above first is returned in id order, so rows added after
        // the copies would be included.
        Query query(db(), U("SELECT %1 FROM IM_Biens WHERE Id_Bien >= ? ORDER BY Id_Bien").arg(U(column)));
        query.bind(0, first);
        query.exec();
        while (query.next())
            values.append(query.text(0));
        return values;
    }

    std::map<QString, qint64> rowCounts()
    {
        // The map is keyed and ordered by table name, so two maps compare equal only when every
        // table has the same count.
        std::map<QString, qint64> counts;
        for (const char *table : AssetTables)
            counts[U(table)] = Query::scalar(db(), U("SELECT COUNT(*) FROM %1").arg(U(table))).toLongLong();
        return counts;
    }

    qint64 scalar(const QString &sql, const QVariantList &values = {})
    {
        return Query::scalar(db(), sql, values).toLongLong();
    }
};

TEST_F(DuplicateProcedureTest, CodesAndLabelsComeFromTheMasks)
{
    const struct
    {
        const char *code;
        const char *label;
        int firstNum;
        int count;
        bool codeCompletion;
        bool libCompletion;
        int mskCompletion;
        QStringList codes; ///< the first and the last
        QStringList labels;
    } cases[] = {
        {"PC%N", " N° %N", 8, 1, true, true, 1000, {U("PC008"), U("PC008")}, {U(" N° 008"), U(" N° 008")}},
        {"PC%N", " N° %N", 8, 1, false, false, 1000, {U("PC8"), U("PC8")}, {U(" N° 8"), U(" N° 8")}},
        {"PD%N",
         "Poste N° %N",
         8,
         100,
         true,
         false,
         1000,
         {U("PD008"), U("PD107")},
         {U("Poste N° 8"), U("Poste N° 107")}},
        {"PE%N", "%N", 8, 2, true, true, 1, {U("PE8"), U("PE9")}, {U("8"), U("9")}},
        {"X%N-%N", "", 95, 10, true, true, 100, {U("X95-95"), U("X104-104")}, {QString(), QString()}},
    };
    // In the third case, numbers 8 to 107 are padded to three digits for the code, PD008 to PD107.
    // The label, without completion, reads "Poste N° 8" to "Poste N° 107". The last case puts the
    // number at both %N.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        Request r;
        r.code = U(c.code);
        r.libelle = U(c.label);
        r.firstNum = c.firstNum;
        r.count = c.count;
        r.codeCompletion = c.codeCompletion;
        r.libCompletion = c.libCompletion;
        r.mskCompletion = c.mskCompletion;
        const Answer answer = call(r);
        ASSERT_EQ(answer.status, DuplicateDone);
        const QStringList codes = assetsFrom(answer.firstIdBien);
        const QStringList labels = assetsFrom(answer.firstIdBien, "Intitulé");
        // Each case's copies are the newest assets, so reading from FirstIdBien returns exactly
        // them.
        ASSERT_EQ(codes.size(), c.count) << "consecutive identifiers from FirstIdBien";
        EXPECT_EQ((QStringList{codes.first(), codes.last()}), c.codes);
        EXPECT_EQ((QStringList{labels.first(), labels.last()}), c.labels);
    }
}

TEST_F(DuplicateProcedureTest, EachCopyCarriesItsOwnDetailsAndNewEntries)
{
    Request r;
    // Two copies are numbered 1 and 2 with the default masks, so the first is "PC1", "Poste client
    // N° 1".
    r.count = 2;
    const Answer answer = call(r);
    ASSERT_EQ(answer.status, DuplicateDone);
    ASSERT_GT(answer.firstIdBien, 10);
    QSet<qint64> vouchers;
    for (int copy = answer.firstIdBien; copy < answer.firstIdBien + 2; ++copy) {
        SCOPED_TRACE(copy);
        EXPECT_EQ(scalar(U("SELECT COUNT(*) FROM IM_Annuités WHERE Id_Bien = ?"), {copy}), 2);
        EXPECT_EQ(scalar(U("SELECT COUNT(*) FROM IM_Revalorisations WHERE Id_Bien = ? AND Montant = 300"), {copy}), 1);
        EXPECT_EQ(scalar(U("SELECT COUNT(*) FROM IM_Provisions WHERE Id_Bien = ? AND Montant = 50"), {copy}), 1);
        EXPECT_EQ(scalar(U("SELECT COUNT(*) FROM IM_AnaParamRepart WHERE Id_Bien = ?"), {copy}), 1)
            << "the current distribution only";
        // Entries 51 to 54 are copied; entry 55 is reversed. The next check wants all four copies
        // reset to untransferred, whatever the source's state.
        EXPECT_EQ(scalar(U("SELECT COUNT(*) FROM IM_Ecritures WHERE Id_Bien = ?"), {copy}), 4) << "no reversed line";
        EXPECT_EQ(scalar(U("SELECT COUNT(*) FROM IM_Ecritures WHERE Id_Bien = ? AND ATransferer = 1 AND "
                           "DateTransfert IS NULL AND Annulée = 0 AND Id_EcrWS IS NULL"),
                         {copy}),
                  4)
            << "new entries, to transfer";
        // References follow their copies.
        EXPECT_EQ(scalar(U("SELECT COUNT(*) FROM IM_Ecritures E JOIN IM_Annuités A ON A.Id_Annuité = E.Id_RefExt "
                           "WHERE E.Id_Bien = ? AND E.Id_Type = 402 AND A.Id_Bien = ? AND A.DébutEx = ?"),
                         {copy, copy, day(2023, 1, 1)}),
                  1);
        EXPECT_EQ(scalar(U("SELECT COUNT(*) FROM IM_Ecritures E JOIN IM_Revalorisations R "
                           "ON R.Id_Revalorisation = E.Id_RefExt WHERE E.Id_Bien = ? AND E.Id_Type = 404 "
                           "AND R.Id_Bien = ?"),
                         {copy, copy}),
                  1);
        // The acquisition's two lines share one new voucher.
        EXPECT_EQ(
            scalar(U("SELECT COUNT(DISTINCT LocSeq) FROM IM_Ecritures WHERE Id_Bien = ? AND Id_Type = 401"), {copy}),
            1);
        // Each copy's vouchers must lie above 502, the source's highest, and none may repeat
        // across the two copies. The acquisition lines count once here, since DISTINCT gives their
        // shared voucher once.
        Query seqs(db(), U("SELECT DISTINCT LocSeq FROM IM_Ecritures WHERE Id_Bien = ?"));
        seqs.bind(0, copy);
        seqs.exec();
        while (seqs.next()) {
            EXPECT_GT(seqs.integer(0), 502) << "a new voucher";
            EXPECT_FALSE(vouchers.contains(seqs.integer(0))) << "one voucher per entry and copy";
            vouchers.insert(seqs.integer(0));
        }
    }
    const QString label = U("Poste client N° 1");
    // An entry label has the asset's label and code rewritten: "DOTATION Poste client(PC)" becomes
    // "DOTATION Poste client N° 1(PC1)".
    EXPECT_EQ(Query::scalar(db(), U("SELECT Libellé FROM IM_Ecritures WHERE Id_Bien = ? AND Id_Type = 402"),
                            {answer.firstIdBien})
                  .toString(),
              U("DOTATION Poste client N° 1(PC1)"));
    EXPECT_EQ(
        Query::scalar(db(), U("SELECT Intitulé FROM IM_Biens WHERE Id_Bien = ?"), {answer.firstIdBien}).toString(),
        label);
    // The source keeps its own.
    EXPECT_EQ(scalar(U("SELECT COUNT(*) FROM IM_Ecritures WHERE Id_Bien = 10 AND Id_EcrWS = 77")), 3);
    EXPECT_EQ(Query::scalar(db(), U("SELECT Code FROM IM_Biens WHERE Id_Bien = 10")).toString(), U("PC"));
}

TEST_F(DuplicateProcedureTest, AFailureWritesNothing)
{
    // Its code differs from "PC009" only by case.
    addAsset(60, QStringLiteral("pc009"), U("Déjà là"));
    const struct
    {
        const char *what;
        const char *code;
        int count;
        int status;
    } cases[] = {
        {"a code taken, case ignored", "PC%N", 3, DuplicateCodeExists},
        {"a mask without number", "PC", 2, DuplicateCodeExists},
        {"a mask without number on a free code", "PZ", 2, DuplicateCodeExists},
        {"a code too long", "ABCDEFGHIJKLMNOPQR%N", 3, DuplicateCodeTooLong},
        {"no clone", "PC%N", 0, DuplicateBadCount},
        {"too many clones", "PC%N", 101, DuplicateBadCount},
    };
    // The counts are taken once, before the cases, so each refused call must leave all six tables
    // as they were. The first case would number PC008, PC009 and PC010 and meets asset 60. A mask
    // without %N gives every copy one code: for "PC" that code is the source's, and for "PZ" the
    // two copies share it.
    const std::map<QString, qint64> before = rowCounts();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Request r;
        r.code = U(c.code);
        r.firstNum = 8;
        r.count = c.count;
        // 1000 pads to three digits, which the first case needs to meet "pc009".
        r.mskCompletion = 1000;
        EXPECT_EQ(call(r).status, c.status);
        EXPECT_EQ(rowCounts(), before);
    }
    // An id with no asset is refused with its own status.
    Request missing;
    missing.idSrc = 999;
    EXPECT_EQ(call(missing).status, DuplicateSourceMissing);
    EXPECT_EQ(rowCounts(), before);
}

TEST_F(DuplicateProcedureTest, TheSourceIsTheFirstCloneWhenIncluded)
{
    Request r;
    // With the source included, count 3 makes two copies, and the source takes the first number,
    // becoming "PC1".
    r.includeSrc = true;
    r.count = 3;
    r.firstNum = 1;
    const qint64 assets = scalar(U("SELECT COUNT(*) FROM IM_Biens"));
    const Answer answer = call(r);
    ASSERT_EQ(answer.status, DuplicateDone);
    EXPECT_EQ(scalar(U("SELECT COUNT(*) FROM IM_Biens")), assets + 2);
    EXPECT_EQ(assetsFrom(answer.firstIdBien), (QStringList{U("PC2"), U("PC3")}));
    EXPECT_EQ(Query::scalar(db(), U("SELECT Code FROM IM_Biens WHERE Id_Bien = 10")).toString(), U("PC1"));
    EXPECT_EQ(Query::scalar(db(), U("SELECT Libellé FROM IM_Ecritures WHERE Id_Ecriture = 53")).toString(),
              U("DOTATION Poste client N° 1(PC1)"))
        << "the source's entries follow its new code";
    EXPECT_EQ(Query::scalar(db(), U("SELECT Libellé FROM IM_Ecritures WHERE Id_Ecriture = 55")).toString(),
              U("ANNULATION : ACQUISITION Poste client(PC)"))
        << "a reversed entry keeps its label";

    // One clone with the source included: the source is renamed, nothing is copied.
    r.count = 1;
    r.firstNum = 7;
    const Answer alone = call(r);
    EXPECT_EQ(alone.status, DuplicateDone);
    // Nothing is copied, so FirstIdBien is 0 and the asset count is still the one left by the
    // first call.
    EXPECT_EQ(alone.firstIdBien, 0);
    EXPECT_EQ(scalar(U("SELECT COUNT(*) FROM IM_Biens")), assets + 2);
    EXPECT_EQ(Query::scalar(db(), U("SELECT Code FROM IM_Biens WHERE Id_Bien = 10")).toString(), U("PC7"));
}

TEST_F(DuplicateProcedureTest, ComponentCopiesGoUnderTheCompositeCopies)
{
    // Asset 70 is the composite (type 1002), and 71 and 72 are its components (type 1003) under
    // parent 70. checkIds runs again because these rows use fixed keys.
    addAsset(70, QStringLiteral("CMP"), U("Composé"), 1002);
    addAsset(71, QStringLiteral("CMP-A"), U("Moteur"), 1003, 70);
    addAsset(72, QStringLiteral("CMP-B"), U("Châssis"), 1003, 70);
    checkIds();
    Request composite;
    composite.idSrc = 70;
    composite.count = 2;
    composite.code = QStringLiteral("CMP%N");
    // The two composite copies take parents.firstIdBien and the next id.
    const Answer parents = call(composite);
    ASSERT_EQ(parents.status, DuplicateDone);
    for (const int source : {71, 72}) {
        Request component = composite;
        component.idSrc = source;
        // Only the first composite copy's id is passed as parent.
        component.idParent = parents.firstIdBien;
        component.code = QStringLiteral("C%1-%N").arg(source);
        const Answer answer = call(component);
        ASSERT_EQ(answer.status, DuplicateDone);
        // The component's copies are the newest rows, so the first two parents read are theirs.
        EXPECT_EQ(assetsFrom(answer.firstIdBien, "Id_Parent").mid(0, 2),
                  (QStringList{QString::number(parents.firstIdBien), QString::number(parents.firstIdBien + 1)}))
            << "copy k under copy k of the composite";
    }
    // Each composite copy ends up holding one copy of each component.
    for (const int parent : {parents.firstIdBien, parents.firstIdBien + 1})
        EXPECT_EQ(scalar(U("SELECT COUNT(*) FROM IM_Biens WHERE Id_Parent = ? AND Id_TypeRiza = 1003"), {parent}), 2);
    EXPECT_EQ(scalar(U("SELECT COUNT(*) FROM IM_Biens WHERE Id_Parent = 70")), 2) << "the source family stays whole";
}

TEST(DuplicateTarget, PadsTheNumberToTheMasksLength)
{
    const struct
    {
        const char *mask;
        int number;
        bool padded;
        int msk;
        const char *text;
    } cases[] = {
        {"PC%N", 8, true, 1000, "PC008"},    {"PC%N", 8, false, 1000, "PC8"}, {"PC%N", 8, true, 1, "PC8"},
        {"PC%N", 1234, true, 100, "PC1234"}, {"%N/%N", 5, true, 10, "5/5"},   {"PC", 5, true, 100, "PC"},
        {"PC%n", 5, true, 100, "PC%n"},
    };
    // The width is one digit fewer than msk and never truncates, so 1234 with 100 stays "PC1234".
    // "%n" is not the placeholder, and a mask without %N comes back unchanged.
    for (const auto &c : cases)
        EXPECT_EQ(duplicateTarget(U(c.mask), c.number, c.padded, c.msk), U(c.text)) << c.mask << ' ' << c.number;
    // The copy count drops by one when the source is included, down to 0 for a single clone.
    EXPECT_EQ(duplicateCopyCount(3, true), 2);
    EXPECT_EQ(duplicateCopyCount(3, false), 3);
    EXPECT_EQ(duplicateCopyCount(1, true), 0);
}

} // namespace
} // namespace rz::test
