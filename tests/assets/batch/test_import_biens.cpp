// The import of assets from delimited files written byte for byte
// (Windows-1252, CR LF) through the asset module, on both engines.
#include "BatchTestSupport.h"

#include "assets/batch/ClosExercDM.h"
#include "assets/batch/ImportBiensDM.h"
#include "assets/batch/ImportProfile.h"
#include "framework/ProfileStore.h"
#include "platform/core/FormatSettings.h"
#include "shell/FolderProcedures.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ThrowsWithMessage.h"
#include "tests/support/db/OtherUser.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace rz::test {
namespace {

QString importFixture(const char *name)
{
    return qEnvironmentVariable("RIZA_FIXTURES") + QStringLiteral("/import/") + QString::fromUtf8(name) +
           QStringLiteral("/input.txt");
}

const QStringList TrueTexts{U("O"), U("OUI"), U("VRAI"), U("Y"), U("YES"), U("TRUE"), U("1")};

// ---- the conversion of a file row, without folder nor module ---------------

/// An asset column fed by the first column of the file.
TImportBiens_DM::Match column(const char *name, ColumnKind kind)
{
    TImportBiens_DM::Match m;
    m.FieldName = U(name);
    m.kind = kind;
    m.ImportFieldNum = 1;
    return m;
}

TImportBiens_DM::Match withPairs(TImportBiens_DM::Match m, const QStringList &org, const QStringList &dest)
{
    m.CheckEqui = true;
    m.OrgValues = org;
    m.DestValues = dest;
    return m;
}

TImportBiens_DM::Reading commaReading()
{
    return {u',', {U("O"), U("OUI")}, U("JJ/MM/AAAA")};
}

TEST(ImportRowTest, EachValueAsItsColumnReadsIt)
{
    using Kind = TImportBiens_DM::Cell::Kind;
    TImportBiens_DM::Match label = column("Intitulé", ColumnKind::Text);
    label.length = 5;
    TImportBiens_DM::Match life = column("DuréeVieComptable", ColumnKind::Integer);
    life.inMonths = true;
    TImportBiens_DM::Match nature = column("Id_Nature", ColumnKind::Integer);
    nature.RefTable = U("IM_Enums");
    nature.RefList = {{U("Immobilisation corporelle"), 101}, {U("À créer"), -1}};
    const TImportBiens_DM::Match natureByPair = withPairs(nature, {U("C")}, {U("Immobilisation corporelle")});
    TImportBiens_DM::Match grouping = column("Id_Regroupement_1", ColumnKind::Integer);
    grouping.RefTable = U("IM_Regroupements");
    grouping.groupingType = 1;
    const TImportBiens_DM::Match flag = column("CalculRetrospectif", ColumnKind::Flag);
    const TImportBiens_DM::Match amount = column("ValeurHT", ColumnKind::Amount);
    const TImportBiens_DM::Match date = column("DateAcquisition", ColumnKind::Date);
    const auto v = [](auto value) { return QVariant::fromValue(value); };
    const auto error = [](const char *field, const char *value, const char *text) {
        return U("Champ: '%1': Valeur [%2]: %3").arg(U(field), U(value), U(text));
    };
    const QString life5 =
        error("DuréeVieComptable", "5", "attention, durée de vie de 5 mois: les durées de vie s'importent en mois");
    const struct
    {
        const char *name;
        TImportBiens_DM::Match match;
        QString read;
        Kind kind;
        QString value; // as messages show it
        QVariant typed;
        QString error; // the cell's or its type's
        QString warning;
    } cases[] = {
        {"code upper-cased", column("Code", ColumnKind::Text), U("abc"), Kind::Value, U("ABC"), U("ABC"), {}, {}},
        {"text kept whole", label, U(" Pré "), Kind::Value, U(" Pré "), U(" Pré "), {}, {}},
        {"text too long",
         label,
         U("Presse"),
         Kind::Value,
         U("Presse"),
         {},
         error("Intitulé", "Presse", "texte de plus de 5 caractères"),
         {}},
        {"amount, chosen point", amount, U(" -1234,5 "), Kind::Value, U(" -1234,5 "), v(C("-1234.5")), {}, {}},
        {"amount, other point",
         amount,
         U("1.234"),
         Kind::Value,
         U("1.234"),
         {},
         error("ValeurHT", "1.234", "type numérique attendu"),
         {}},
        {"amount, thousands blank",
         amount,
         U("1 234,50"),
         Kind::Value,
         U("1 234,50"),
         {},
         error("ValeurHT", "1 234,50", "type numérique attendu"),
         {}},
        {"amount blank clears", amount, U("  "), Kind::Value, U("  "), {}, {}, {}},
        {"date, short year", date, U("05/03/24"), Kind::Value, U("05/03/24"), v(D(2024, 3, 5)), {}, {}},
        {"date out of the calendar",
         date,
         U("31/02/2024"),
         Kind::Value,
         U("31/02/2024"),
         {},
         error("DateAcquisition", "31/02/2024", "type date attendu"),
         {}},
        {"date blank clears", date, QString(), Kind::Value, QString(), {}, {}, {}},
        {"life in months", life, U("60"), Kind::Value, U("60"), QVariant(qint64(60)), {}, {}},
        {"life under a year", life, U("5"), Kind::Value, U("5"), QVariant(qint64(5)), {}, life5},
        {"life not a number",
         life,
         U("5,5"),
         Kind::Value,
         U("5,5"),
         {},
         error("DuréeVieComptable", "5,5", "nombre entier attendu"),
         {}},
        {"true text, any case", flag, U(" oui "), Kind::Value, U(" oui "), QVariant(qint64(1)), {}, {}},
        {"any other text is false", flag, U("Vrai"), Kind::Value, U("Vrai"), QVariant(qint64(0)), {}, {}},
        {"other kind as typed", column("Photo", ColumnKind::Other), U("x"), Kind::Value, U("x"), U("x"), {}, {}},
        {"reference by its label",
         nature,
         U("immobilisation CORPORELLE"),
         Kind::Value,
         U("101"),
         QVariant(qint64(101)),
         {},
         {}},
        {"reference through a pair", natureByPair, U("C"), Kind::Value, U("101"), QVariant(qint64(101)), {}, {}},
        {"reference unknown",
         nature,
         U("Incorporelle"),
         Kind::Unknown,
         U("Incorporelle"),
         {},
         U("Champ: 'Id_Nature': référence 'Incorporelle' non trouvée"),
         {}},
        {"reference still to create",
         nature,
         U("À créer"),
         Kind::Unknown,
         U("À créer"),
         {},
         U("Champ: 'Id_Nature': référence 'À créer' non trouvée"),
         {}},
        {"no pair, blank: empty", natureByPair, U(" "), Kind::Value, TImportBiens_DM::Vide, {}, {}, {}},
        {"grouping left to the folder", grouping, U("Atelier"), Kind::Grouping, U("Atelier"), {}, {}, {}},
        {"other values",
         withPairs(grouping, {U("A"), TImportBiens_DM::AutresValeurs}, {U("Atelier"), U("Divers")}),
         U("B"),
         Kind::Grouping,
         U("Divers"),
         {},
         {},
         {}},
        {"a blank replacement empties",
         withPairs(flag, {TImportBiens_DM::AutresValeurs}, {QString()}),
         U("O"),
         Kind::Value,
         TImportBiens_DM::Vide,
         {},
         {},
         {}},
        {"a NUL damages the value",
         label,
         U("Bien") + QChar(u'\0') + U("un"),
         Kind::Damaged,
         U("Bien") + QChar(u'\0') + U("un"),
         {},
         error("Intitulé", "Bienun",
               "caractère nul (code 0) en position 5 de la valeur: le fichier est-il bien un texte?"),
         {}},
    };
    for (const auto &c : cases) {
        const QList<TImportBiens_DM::Cell> cells = TImportBiens_DM::ConvertRow({c.match}, {c.read}, commaReading());
        ASSERT_EQ(cells.size(), 1) << c.name;
        const TImportBiens_DM::Cell &cell = cells.first();
        EXPECT_EQ(cell.kind, c.kind) << c.name;
        EXPECT_EQ(cell.value, c.value) << c.name;
        if (c.kind == Kind::Grouping) {
            EXPECT_EQ(cell.label, c.value) << c.name;
        }
        EXPECT_EQ(cell.typed.value, c.typed) << c.name;
        EXPECT_EQ(cell.typed.asText, c.match.kind == ColumnKind::Other && c.kind == Kind::Value) << c.name;
        EXPECT_EQ(cell.error + cell.typed.error, c.error) << c.name;
        EXPECT_EQ(cell.typed.warning, c.warning) << c.name;
    }
}

// A reference keeps the label it was given, which a grouping's field shows;
// the cells follow the matches fed by the file, a column the row lacks
// reading as blank.
TEST(ImportRowTest, OneCellPerColumnFedInTheMatchesOrder)
{
    TImportBiens_DM::Match nature = column("Id_Nature", ColumnKind::Integer);
    nature.RefTable = U("IM_Enums");
    nature.RefList = {{U("Corporelle"), 101}};
    nature.ImportFieldNum = 3;
    TImportBiens_DM::Match ignored = column("Note", ColumnKind::Memo);
    ignored.ImportFieldNum = 0;
    TImportBiens_DM::Match code = column("Code", ColumnKind::Text);
    TImportBiens_DM::Match beyond = column("ValeurHT", ColumnKind::Amount);
    beyond.ImportFieldNum = 9;
    const QList<TImportBiens_DM::Cell> cells = TImportBiens_DM::ConvertRow(
        {nature, ignored, code, beyond}, {U("a1"), U("Bien"), U("corporelle")}, commaReading());
    ASSERT_EQ(cells.size(), 3);
    EXPECT_EQ(cells.at(0).match, 0);
    EXPECT_EQ(cells.at(0).value, U("101"));
    EXPECT_EQ(cells.at(0).label, U("corporelle"));
    EXPECT_EQ(cells.at(1).match, 2);
    EXPECT_EQ(cells.at(1).value, U("A1"));
    EXPECT_EQ(cells.at(2).match, 3);
    EXPECT_EQ(cells.at(2).value, QString());
    EXPECT_FALSE(cells.at(2).typed.value.isValid());
    EXPECT_TRUE(cells.at(2).typed.error.isEmpty());

    // "<Vide>" clears a grouping and its label.
    TImportBiens_DM::Match grouping = column("Id_Regroupement_1", ColumnKind::Integer);
    grouping.RefTable = U("IM_Regroupements");
    grouping.groupingType = 1;
    const QList<TImportBiens_DM::Cell> empty =
        TImportBiens_DM::ConvertRow({withPairs(grouping, {TImportBiens_DM::AutresValeurs}, {TImportBiens_DM::Vide})},
                                    {U("Atelier")}, commaReading());
    ASSERT_EQ(empty.size(), 1);
    EXPECT_EQ(empty.first().kind, TImportBiens_DM::Cell::Kind::Value);
    EXPECT_EQ(empty.first().label, QString());
    EXPECT_FALSE(empty.first().typed.value.isValid());
}

/// What the import tests read back: the folder's assets and the run's log.
class ImportTest : public AssetModuleTest
{
protected:
    QVariant assetValue(const QString &code, const char *column)
    {
        return Query::scalar(
            db(), QStringLiteral("SELECT %1 FROM IM_Biens WHERE Code = ?").arg(QString::fromUtf8(column)), {code});
    }

    /// The detail lines under the log line \a line (a title, or a line
    /// without its indent); "absent" when the log has no such line.
    static QStringList detailsOf(const HeadlessRun &headless, const QString &line)
    {
        const QStringList &lines = headless.log.lines();
        qsizetype at = lines.indexOf(LogSink::Indent + line);
        if (at < 0)
            at = lines.indexOf(line);
        if (at < 0)
            return {U("absent")};
        QStringList details;
        while (++at < lines.size() && lines.at(at).startsWith(LogSink::DetailStart))
            details << lines.at(at).mid(LogSink::DetailStart.size());
        return details;
    }
};

class ImportBiensTest : public ImportTest
{
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        addYears(2023, 8);
        addAsset({.id = 1, .code = U("ABC"), .acquisition = D(2023, 4, 1), .service = D(2023, 4, 1)});
        addAsset({.id = 2, .code = U("E1")});
        addAsset({.id = 3, .code = U("E2")});
        StoredProc(db(), QStringLiteral("IM_spCheckIDs")).execProc();
    }

    /// The module over a fixture whose first five columns are the code, the
    /// label, the category, the date and the amount, the life in column
    /// \a lifeColumn.
    std::unique_ptr<TImportBiens_DM> assetColumnsModule(const char *fixture, QChar quote = QChar(), int lifeColumn = 6)
    {
        auto dm = std::make_unique<TImportBiens_DM>(global());
        dm->LoadImportFile(importFixture(fixture), u';', true, quote);
        dm->SetMatchedCols({{"Code", 1},
                            {"Intitulé", 2},
                            {"Id_Nature", 3},
                            {"DateAcquisition", 4},
                            {"DateMiseEnService", 4},
                            {"ValeurHT", 5},
                            {"DuréeVieComptable", lifeColumn},
                            {"DuréeVieFiscale", lifeColumn}});
        return dm;
    }

    /// The module over the run fixture: its nine columns matched.
    std::unique_ptr<TImportBiens_DM> runModule()
    {
        auto dm = assetColumnsModule("run", QChar(), 9);
        dm->SetMatchedCols({{"Id_Regroupement_1", 6}, {"Id_Plafond", 7}, {"CalculRetrospectif", 8}});
        return dm;
    }

    int groupings(const char *label)
    {
        return int(Query::scalar(db(), U("SELECT COUNT(*) FROM IM_Regroupements WHERE Libellé = ?"),
                                 {QString::fromUtf8(label)})
                       .toLongLong());
    }
    int assets() { return int(Query::scalar(db(), U("SELECT COUNT(*) FROM IM_Biens")).toLongLong()); }
};

TEST_F(ImportBiensTest, EachRowSavedOrRefusedWhole)
{
    auto dm = runModule();
    HeadlessRun headless;
    headless.setClockStep(0); // one block on SQLite: a refused row is undone alone inside it
    dm->Import(headless.run, false, u',', TrueTexts, U("JJ/MM/AAAA"));

    const QString L81(81, u'L');
    const struct
    {
        const char *line; // the row's log line, without its detail lines
        QStringList details;
    } refused[] = {
        {"4: A03 - Bien trois", {U("Champ: 'ValeurHT': Valeur [12,5x]: type numérique attendu")}},
        {"6: A05 - Bien cinq",
         {U("Champ: 'Id_Nature': référence 'Année de 360 jours' non trouvée"),
          U("Champ: 'Id_Plafond': référence 'Catégorie inconnue' non trouvée")}},
        {"7: A06 - Bien six",
         {U("Champ: 'DateAcquisition': Valeur [31/02/2024]: type date attendu"),
          U("Champ: 'DateMiseEnService': Valeur [31/02/2024]: type date attendu"),
          U("Champ: 'ValeurHT': Valeur [1.234]: type numérique attendu")}},
        {"8: A07 - Bien sept", {U("Champ: 'ValeurHT': Valeur [1 234,50]: type numérique attendu")}},
        {"9: A08 - "
         "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL",
         {U("Champ: 'Intitulé': Valeur [") + L81 + U("]: texte de plus de 80 caractères")}},
    };
    for (const auto &r : refused) {
        const qsizetype at = headless.log.lines().indexOf(LogSink::Indent + QString::fromUtf8(r.line));
        ASSERT_GE(at, 0) << r.line << "\n" << headless.log.text().toStdString();
        QStringList details;
        for (qsizetype i = at + 1;
             i < headless.log.lines().size() && headless.log.lines().at(i).startsWith(LogSink::DetailStart); ++i)
            details << headless.log.lines().at(i).mid(LogSink::DetailStart.size());
        EXPECT_EQ(details.join(u'\n').toStdString(), r.details.join(u'\n').toStdString()) << r.line;
        EXPECT_FALSE(assetValue(QString::fromUtf8(r.line).section(u' ', 1, 1), "Id_Bien").isValid()) << r.line;
    }
    EXPECT_TRUE(headless.has(U("5 immobilisation(s) importée(s)"))) << headless.log.text().toStdString();
    EXPECT_TRUE(headless.has(U("5 enregistrement(s) en erreur")));
    EXPECT_FALSE(headless.has(TImportBiens_DM::StoppedLine));

    // Only the chosen separator is a decimal point; a two-digit year is read.
    EXPECT_EQ(assetValue(U("A01"), "ValeurHT").value<Currency>(), C("1234.50"));
    EXPECT_EQ(assetValue(U("A02"), "DateAcquisition").value<DateTime>(), D(2024, 3, 5));
    // A flag is true only for one of the true texts, in any case.
    EXPECT_EQ(assetValue(U("A01"), "CalculRetrospectif").toInt(), 0);
    EXPECT_EQ(assetValue(U("A02"), "CalculRetrospectif").toInt(), 1);
    // A new grouping is created once; the refused row A03 leaves none; A04 creates it.
    EXPECT_EQ(groupings("Atelier"), 1);
    EXPECT_EQ(assetValue(U("A01"), "Id_Regroupement_1"), assetValue(U("A02"), "Id_Regroupement_1"));
    EXPECT_EQ(groupings("Garage"), 1);
    EXPECT_EQ(assetValue(U("A04"), "Id_Regroupement_1").toInt(),
              Query::scalar(db(), U("SELECT Id_Regroupement FROM IM_Regroupements WHERE Libellé = 'Garage'")).toInt());
    // A blank value of a column with equivalences and no pair clears it.
    EXPECT_FALSE(assetValue(U("A10"), "Id_Regroupement_1").isValid());
    // "abc" updates the asset stored as "ABC" instead of adding one.
    EXPECT_EQ(assetValue(U("ABC"), "Intitulé").toString(), U("Mise à jour"));
    EXPECT_EQ(assets(), 3 + 4);
}

// An asset imported without its accounts gets entries without accounts
// (it generates none of them): the closing lines count those assets, say
// that their entries wait for their accounts and name each one as its row
// is named. A01 gets its accounts through equivalences on its code; the
// other rows saved, ABC included, get none.
TEST_F(ImportBiensTest, AssetsImportedWithoutAccountsAreCountedAndNamed)
{
    auto dm = runModule();
    const QStringList codes{U("A01"), TImportBiens_DM::AutresValeurs};
    for (const auto &[field, account] :
         {std::pair{"CompteRiza", "2183"}, std::pair{"CompteAchat", "404"}, std::pair{"CompteAmortissement", "28183"},
          std::pair{"CompteDotation", "68112"}})
        dm->SetMatchedCol(U(field), 1, {U(account), QString()}, codes);
    HeadlessRun headless;
    dm->Import(headless.run, false, u',', TrueTexts, U("JJ/MM/AAAA"));
    EXPECT_EQ(dm->importedCount(), 5) << headless.log.text().toStdString();
    EXPECT_EQ(Query::scalar(db(), U("SELECT COUNT(*) FROM IM_Ecritures E JOIN IM_Biens B ON B.Id_Bien = E.Id_Bien "
                                    "WHERE B.Code = 'A01' AND COALESCE(E.Compte, '') = ''"))
                  .toInt(),
              0);
    const QString count = U("4 immobilisation(s) importée(s) sans compte : leurs écritures ne seront ni exportées "
                            "ni comptabilisées avant que leurs comptes soient renseignés");
    const QStringList named{U("3: A02 - Bien deux"), U("5: A04 - Bien quatre"), U("10: abc - Mise à jour"),
                            U("11: A10 - Bien dix")};
    EXPECT_EQ(detailsOf(headless, count), named) << headless.log.text().toStdString();
    EXPECT_EQ(dm->withoutAccountRows(), named);
}

TEST_F(ImportBiensTest, ACodeStoredInLowerCaseIsUpdated)
{
    Query::run(db(), U("UPDATE IM_Biens SET Code = 'abc' WHERE Id_Bien = 1"));
    auto dm = runModule();
    HeadlessRun headless;
    dm->Import(headless.run, false, u',', TrueTexts, U("JJ/MM/AAAA"));
    EXPECT_EQ(Query::scalar(db(), U("SELECT Intitulé FROM IM_Biens WHERE Id_Bien = 1")).toString(), U("Mise à jour"));
    EXPECT_EQ(Query::scalar(db(), U("SELECT Code FROM IM_Biens WHERE Id_Bien = 1")).toString(), U("ABC"));
    EXPECT_EQ(assets(), 3 + 4);
}

TEST_F(ImportBiensTest, InsertionsOnlyOverStoredCodesWriteNothing)
{
    TImportBiens_DM dm(global());
    dm.LoadImportFile(importFixture("existing"), u';', false, QChar());
    dm.SetMatchedCol(U("Code"), 1, {}, {});
    dm.SetMatchedCol(U("Intitulé"), 2, {}, {});
    HeadlessRun headless;
    dm.Import(headless.run, true, u'.', TrueTexts, U("JJMMAAAA"));
    EXPECT_EQ(headless.log.lines().size(), 5)
        << headless.log.text().toStdString(); // title, source, operation, blank, blank
    EXPECT_EQ(Query::scalar(db(), U("SELECT Intitulé FROM IM_Biens WHERE Id_Bien = 2")).toString(), U("Bien E1"));
}

TEST_F(ImportBiensTest, StopKeepsTheRowsBefore)
{
    auto dm = runModule();
    HeadlessRun headless;
    headless.onRecord = [&](int n) {
        if (n == 4)
            headless.run.requestStop();
    };
    EXPECT_NO_THROW(dm->Import(headless.run, false, u',', TrueTexts, U("JJ/MM/AAAA")));
    EXPECT_EQ(assets(), 3 + 2);
    EXPECT_EQ(headless.log.lines().last(), TImportBiens_DM::StoppedLine);
    EXPECT_TRUE(headless.has(U("2 immobilisation(s) importée(s)")));
    // The third row, refused, left no grouping behind.
    EXPECT_TRUE(headless.has(U("1 enregistrement(s) en erreur")));
    EXPECT_EQ(groupings("Garage"), 0);
}

TEST_F(ImportBiensTest, AFileThatGivesNoRowIsRefusedBeforeAnyRow)
{
    const struct
    {
        const char *file; // nullptr: none named
        QString message;
    } cases[] = {
        {nullptr, U("Veuillez préciser le nom du fichier à importer")},
        {"absent", U("Le nom du fichier à importer est incorrect")},
        {"empty", U("Le fichier à importer ne contient aucune donnée")},
        {"headeronly", U("Le fichier à importer ne contient aucune donnée")},
    };
    for (const auto &c : cases) {
        // The table of a file read before never stands for this one.
        auto dm = runModule();
        const QString name = c.file ? importFixture(c.file) : QString();
        dm->LoadImportFile(name, u';', true, QChar());
        if (!c.file || QString::fromUtf8(c.file) == U("absent")) {
            EXPECT_FALSE(dm->JvmImportFile().has_value()) << c.file;
        } else {
            EXPECT_EQ(dm->JvmImportFile()->rowCount(), 0) << c.file;
        }
        if (QString::fromUtf8(c.file ? c.file : "") != U("headeronly")) {
            EXPECT_EQ(dm->jvmImportFieldNames().size(), 1 + TImportBiens_DM::UnreadColumns) << c.file;
        }
        HeadlessRun headless;
        try {
            dm->Import(headless.run, false, u',', TrueTexts, U("JJ/MM/AAAA"));
            ADD_FAILURE() << "nothing raised for " << (c.file ? c.file : "no file");
        } catch (const EImportBiens_DM &e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(assets(), 3);
    }
}

// A file refused when read leaves the file read before, its name and the
// matches as they were: a first line without column (the number of columns
// comes from it), a file larger than an import reads (checked before
// reading: a sparse file of 2.5 GB stands for a 2 GB line).
TEST_F(ImportBiensTest, ARefusedFileChangesNothing)
{
    QTemporaryDir dir;
    const QString huge = dir.filePath(U("huge.txt"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(5) << 29));
    }
    // A size as the French settings write it.
    const auto bytes = [](const char *size) {
        return QString::fromUtf8(size).replace(u' ', FormatSettings::french().thousandSeparator);
    };
    const struct
    {
        const char *name;
        QString file;
        qint64 limit;
        QString message;
    } cases[] = {
        {"first line empty", importFixture("nocolumns"), TImportBiens_DM::MaxImportFileSize,
         U("La première ligne du fichier à importer '%1' est vide: c'est elle qui donne les colonnes du fichier.")
             .arg(importFixture("nocolumns"))},
        {"2.5 GB", huge, TImportBiens_DM::MaxImportFileSize,
         U("Le fichier à importer '%1' fait %2 octets, plus que les %3 octets qu'une importation admet: découpez-le "
           "en plusieurs fichiers.")
             .arg(huge, bytes("2 684 354 560"), bytes("134 217 728"))},
        {"above a lowered limit", importFixture("existing"), 10,
         U("Le fichier à importer '%1' fait 16 octets, plus que les 10 octets qu'une importation admet: découpez-le "
           "en plusieurs fichiers.")
             .arg(importFixture("existing"))},
    };
    for (const auto &c : cases) {
        auto dm = runModule();
        dm->SetMaxImportFileSize(c.limit);
        EXPECT_TRUE(
            throwsWithMessage<EImportBiens_DM>([&] { dm->LoadImportFile(c.file, u';', true, QChar()); }, c.message))
            << c.name;
        EXPECT_EQ(dm->ImportFileName(), importFixture("run")) << c.name;
        ASSERT_TRUE(dm->JvmImportFile().has_value()) << c.name;
        EXPECT_EQ(dm->JvmImportFile()->columnCount(), 9) << c.name;
        EXPECT_EQ(dm->jvmImportFieldNames().size(), 1 + 9) << c.name;
        EXPECT_EQ(dm->findMatch(U("DuréeVieComptable"))->ImportFieldNum, 9) << c.name;
    }
}

// A NUL stands in no text of the folder: its row is refused, saying where
// it is, framed or not, and the other rows come in.
TEST_F(ImportBiensTest, AValueHoldingANulRefusesItsRow)
{
    auto module = assetColumnsModule("nul", u'"');
    TImportBiens_DM &dm = *module;
    HeadlessRun headless;
    dm.Import(headless.run, false, u',', TrueTexts, U("JJ/MM/AAAA"));
    const struct
    {
        const char *line;
        QString detail;
    } refused[] = {
        {"2: N1 - Bienun",
         U("Champ: 'Intitulé': Valeur [Bienun]: caractère nul (code 0) en position 5 de la valeur: le fichier "
           "est-il bien un texte?")},
        {"3: N2 - Biendeux",
         U("Champ: 'Intitulé': Valeur [Biendeux]: caractère nul (code 0) en position 5 de la valeur: le fichier "
           "est-il bien un texte?")},
    };
    for (const auto &r : refused) {
        EXPECT_EQ(detailsOf(headless, QString::fromUtf8(r.line)), QStringList{r.detail})
            << headless.log.text().toStdString();
        EXPECT_FALSE(assetValue(QString::fromUtf8(r.line).section(u' ', 1, 1), "Id_Bien").isValid()) << r.line;
    }
    EXPECT_EQ(assetValue(U("N3"), "Intitulé").toString(), U("Bien trois"));
    EXPECT_EQ(dm.importedCount(), 1);
    EXPECT_EQ(dm.errorCount(), 2);
}

// Lives are counted in months: a column in years gives lives of a few
// months, saved as read and each one pointed out under its row.
TEST_F(ImportBiensTest, ALifeUnderAYearIsPointedOut)
{
    auto module = assetColumnsModule("years");
    TImportBiens_DM &dm = *module;
    EXPECT_EQ(dm.findMatch(U("DuréeVieComptable"))->Caption, U("Durée de vie comptable (mois)"));
    HeadlessRun headless;
    dm.Import(headless.run, false, u',', TrueTexts, U("JJ/MM/AAAA"));
    EXPECT_EQ(dm.importedCount(), 3) << headless.log.text().toStdString();
    EXPECT_EQ(dm.errorCount(), 0);
    EXPECT_EQ(detailsOf(headless, U("2: Y1 - Machine")),
              (QStringList{U("Champ: 'DuréeVieComptable': Valeur [5]: attention, durée de vie de 5 mois: les durées "
                             "de vie s'importent en mois"),
                           U("Champ: 'DuréeVieFiscale': Valeur [5]: attention, durée de vie de 5 mois: les durées de "
                             "vie s'importent en mois")}));
    EXPECT_EQ(assetValue(U("Y1"), "DuréeVieComptable").toInt(), 5);
    for (const char *line : {"3: Y2 - Presse", "4: Y3 - Outil"})
        EXPECT_EQ(detailsOf(headless, QString::fromUtf8(line)), QStringList{U("absent")}) << line;
}

// "<Autres valeurs>" stands for every value without a pair of its own,
// blank included, on a grouping as on a flag; a value with its own pair
// keeps it, wherever "<Autres valeurs>" stands in the list.
TEST_F(ImportBiensTest, OtherValuesTakeTheValuesWithoutTheirOwnPair)
{
    auto dm = runModule();
    dm->SetMatchedCol(U("Id_Regroupement_1"), 6, {U("Divers"), U("Atelier central")},
                      {U("<Autres valeurs>"), U("Atelier")});
    dm->SetMatchedCol(U("SoumisTaxeProf"), 8, {U("O"), U("N")}, {U("<Autres valeurs>"), U("Non")});
    HeadlessRun headless;
    dm->Import(headless.run, false, u',', TrueTexts, U("JJ/MM/AAAA"));
    const auto grouping = [&](const char *code) {
        return Query::scalar(db(),
                             U("SELECT R.Libellé FROM IM_Biens B JOIN IM_Regroupements R ON R.Id_Regroupement = "
                               "B.Id_Regroupement_1 WHERE B.Code = ?"),
                             {QString::fromUtf8(code)})
            .toString();
    };
    const struct
    {
        const char *code;
        const char *grouping;
        int flag;
    } cases[] = {
        {"A01", "Atelier central", 0}, // "Atelier", "Non": their own pairs
        {"A02", "Atelier central", 1}, // "oui": no pair of its own
        {"A04", "Divers", 1},          // "Garage" and a blank: none
        {"A10", "Divers", 1},          // blank both
    };
    for (const auto &c : cases) {
        EXPECT_EQ(grouping(c.code), QString::fromUtf8(c.grouping)) << c.code << "\n"
                                                                   << headless.log.text().toStdString();
        EXPECT_EQ(assetValue(QString::fromUtf8(c.code), "SoumisTaxeProf").toInt(), c.flag) << c.code;
    }
    EXPECT_EQ(groupings("Atelier"), 0);
    EXPECT_EQ(groupings("Garage"), 0);
}

// A disposal type comes in only with its date: the row without one leaves
// the asset in service.
TEST_F(ImportBiensTest, ADisposalTypeWithoutItsDateIsDropped)
{
    auto module = assetColumnsModule("disposal");
    TImportBiens_DM &dm = *module;
    dm.SetMatchedCols({{"Id_TypeCession", 7}, {"DateCession", 8}});
    HeadlessRun headless;
    dm.Import(headless.run, false, u',', TrueTexts, U("JJ/MM/AAAA"));
    ASSERT_EQ(dm.importedCount(), 2) << headless.log.text().toStdString();
    EXPECT_EQ(assetValue(U("D1"), "Id_TypeCession").toInt(), 302);
    EXPECT_EQ(assetValue(U("D1"), "DateCession").value<DateTime>(), D(2024, 6, 30));
    EXPECT_FALSE(assetValue(U("D2"), "Id_TypeCession").isValid());
    EXPECT_FALSE(assetValue(U("D2"), "DateCession").isValid());
}

TEST_F(ImportBiensTest, ReReadingFewerColumnsResetsTheMatchesBeyond)
{
    auto dm = runModule();
    dm->LoadImportFile(importFixture("existing"), u';', false, QChar());
    EXPECT_EQ(dm->findMatch(U("Intitulé"))->ImportFieldNum, 2);
    EXPECT_EQ(dm->findMatch(U("ValeurHT"))->ImportFieldNum, 0);
    EXPECT_EQ(dm->jvmImportFieldNames(), (QStringList{U("<Ignorer>"), U("1:(E1)"), U("2:(Un)")}));
}

TEST_F(ImportBiensTest, ProfilesKeepMatchesAndEquivalences)
{
    QTemporaryDir dir;
    ProfileStore store(dir.path(), QString::fromLatin1(ProfileStore::ImportFileName));
    auto dm = runModule();
    // A category that does not exist is dropped; a grouping not yet defined is kept to create.
    dm->SetMatchedCol(U("Id_Plafond"), 7, {U("Inconnue"), U("Véhicule de tourisme")}, {U("X"), U("T")});
    dm->SetMatchedCol(U("Id_Regroupement_1"), 6, {U("Nouveau")}, {U("N")});
    EXPECT_EQ(dm->findMatch(U("Id_Plafond"))->OrgValues, QStringList{U("T")});
    const TImportBiens_DM::Match &grouping = *dm->findMatch(U("Id_Regroupement_1"));
    ASSERT_GE(grouping.refIndex(U("Nouveau")), 0);
    EXPECT_EQ(grouping.RefList.at(grouping.refIndex(U("Nouveau"))).id, -1);

    ImportProfile profile;
    profile.name = U("Reprise");
    profile.fieldSep = u';';
    profile.decSep = u',';
    profile.dateSep = u'/';
    profile.dateSeq = U("AAAA/MM/JJ");
    dm->StoreMatches(profile);
    profile.write(store.ini(), U("ABC"));

    EXPECT_EQ(store.find(U(" abc ")), U("ABC"));
    EXPECT_EQ(store.find(U("abd")), QString());
    EXPECT_EQ(store.ini().ReadInteger(U("ABC"), U("FieldSep"), 0), 59);
    EXPECT_EQ(store.ini().ReadInteger(U("ABC"), U("DecSep"), 0), 44);
    EXPECT_EQ(store.ini().ReadInteger(U("ABC"), U("FieldsCount"), 0), int(dm->jvmMatch().size()));

    ProfileStore again(dir.path(), QString::fromLatin1(ProfileStore::ImportFileName));
    const ImportProfile read = ImportProfile::read(again.ini(), again.find(U("abc")));
    EXPECT_EQ(read.name, U("Reprise"));
    EXPECT_EQ(read.fieldSep, u';');
    EXPECT_EQ(read.frameSep, QChar());
    EXPECT_EQ(read.decSep, u',');
    EXPECT_EQ(read.dateSep, u'/');
    EXPECT_EQ(read.dateSeq, U("AAAA/MM/JJ"));
    EXPECT_TRUE(dateSequences(read.dateSep).contains(read.dateSeq));
    TImportBiens_DM fresh(global());
    fresh.ApplyProfile(read);
    for (const TImportBiens_DM::Match &m : dm->jvmMatch()) {
        const TImportBiens_DM::Match *r = fresh.findMatch(m.FieldName);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->ImportFieldNum, m.ImportFieldNum) << m.FieldName.toStdString();
        EXPECT_EQ(r->OrgValues, m.OrgValues) << m.FieldName.toStdString();
        EXPECT_EQ(r->DestValues, m.DestValues) << m.FieldName.toStdString();
    }
    const ImportProfile defaults = ImportProfile::read(again.ini(), QString());
    EXPECT_EQ(defaults.fieldSep, u'\t');
    EXPECT_TRUE(defaults.onlyInsert);
    EXPECT_EQ(defaults.dateSeq, U("JJMMAAAA"));
}

/// Years 2021 to 2025 open: a register kept elsewhere comes in with the
/// depreciation its former accounting stored.
class ImportHistoryTest : public AssetModuleTest
{
protected:
    void SetUp() override
    {
        AssetModuleTest::SetUp();
        addYears(2021, 5);
    }

    /// The asset's annuities and entries, as comparable text.
    QStringList plansAndEntries(const QString &code)
    {
        const QVariant id = Query::scalar(db(), U("SELECT Id_Bien FROM IM_Biens WHERE Code = ?"), {code});
        QStringList rows;
        Query annuities(db(), U("SELECT DébutEx, DotCptAcquisition, DotFiscAcquisition FROM IM_Annuités WHERE "
                                "Id_Bien = ? ORDER BY DébutEx"));
        annuities.bindAll({id});
        annuities.exec();
        while (annuities.next())
            rows << U("%1 %2 %3").arg(annuities.dateTime(0).year()).arg(annuities.text(1), annuities.text(2));
        Query entries(db(), U("SELECT Id_Type, DateEffet, Compte, Débit, Crédit FROM IM_Ecritures WHERE Id_Bien = ? "
                              "ORDER BY Id_Type, DateEffet, Compte, Débit, Crédit"));
        entries.bindAll({id});
        entries.exec();
        while (entries.next())
            rows << U("%1 %2 %3 %4 %5")
                        .arg(entries.text(0), entries.text(1), entries.text(2), entries.text(3), entries.text(4));
        return rows;
    }

    /// The same asset typed through the module.
    void saveThroughModule(const QString &code, bool retrospective)
    {
        TVazor_DM module(global());
        module.OpenDataSets(true);
        module.NewRiza();
        auto set = [&](const char *name, const QVariant &value) {
            module.cldsMain.fieldByName(QString::fromUtf8(name)).setValue(value);
        };
        set("Code", code);
        set("Intitulé", U("Presse"));
        set("Id_Nature", 102);
        set("DateAcquisition", QVariant::fromValue(D(2021, 1, 1)));
        set("DateMiseEnService", QVariant::fromValue(D(2021, 1, 1)));
        set("ValeurHT", QVariant::fromValue(C("10000")));
        set("BaseComptable", QVariant::fromValue(C("10000")));
        set("BaseFiscale", QVariant::fromValue(C("10000")));
        set("Id_RègleCalculComptable", 1);
        set("Id_RègleCalculFiscale", 3);
        set("DuréeVieComptable", 60);
        set("DuréeVieFiscale", 60);
        set("ExClosStockDotCpt", QVariant::fromValue(C("5500")));
        set("ExClosStockDotFisc", QVariant::fromValue(C("5500")));
        set("CalculRetrospectif", retrospective ? 1 : 0);
        QStringList errors;
        ASSERT_TRUE(saveBatchAsset(module, errors)) << errors.join(u'\n').toStdString();
    }
};

TEST_F(ImportHistoryTest, StoredDepreciationComesInAsWrittenAndThePlansAreTheModules)
{
    TImportBiens_DM dm(global());
    dm.LoadImportFile(importFixture("history"), u'\t', true, QChar());
    dm.SetMatchedCols({{"Code", 1},
                       {"Intitulé", 2},
                       {"Id_Nature", 3},
                       {"DateAcquisition", 4},
                       {"DateMiseEnService", 4},
                       {"ValeurHT", 5},
                       {"BaseComptable", 5},
                       {"BaseFiscale", 5},
                       {"Id_RègleCalculComptable", 6},
                       {"Id_RègleCalculFiscale", 7},
                       {"DuréeVieComptable", 8},
                       {"DuréeVieFiscale", 8},
                       {"ExClosStockDotCpt", 9},
                       {"ExClosStockDotFisc", 10},
                       {"CalculRetrospectif", 11}});
    HeadlessRun headless;
    dm.Import(headless.run, false, u'.', TrueTexts, U("JJMMAAAA"));
    ASSERT_EQ(dm.importedCount(), 2) << headless.log.text().toStdString();

    saveThroughModule(U("M1"), false);
    saveThroughModule(U("M2"), true);
    const struct
    {
        const char *imported;
        const char *typed;
        int retrospective;
    } twins[] = {{"H1", "M1", 0}, {"H2", "M2", 1}};
    for (const auto &t : twins) {
        const QString code = QString::fromUtf8(t.imported);
        for (const char *column : {"ExClosStockDotCpt", "ExClosStockDotFisc"})
            EXPECT_EQ(
                Query::scalar(db(), U("SELECT %1 FROM IM_Biens WHERE Code = ?").arg(QString::fromUtf8(column)), {code})
                    .value<Currency>(),
                C("5500"))
                << t.imported << " " << column;
        EXPECT_EQ(Query::scalar(db(), U("SELECT CalculRetrospectif FROM IM_Biens WHERE Code = ?"), {code}).toInt(),
                  t.retrospective);
        const QStringList imported = plansAndEntries(code);
        EXPECT_FALSE(imported.isEmpty()) << t.imported;
        EXPECT_EQ(imported.join(u'\n').toStdString(),
                  plansAndEntries(QString::fromUtf8(t.typed)).join(u'\n').toStdString());
    }
}

/// Years 2021 to 2025: six assets bought in 2021 with their plans and
/// entries, one bought in 2023; a file that gives their codes new dates,
/// values and lives.
class ImportClosedYearsTest : public ImportTest
{
protected:
    static constexpr int Year2022 = 101;

    void SetUp() override
    {
        ImportTest::SetUp();
        Query::run(db(), U("DELETE FROM IM_Exercices"));
        addYears(2021, 5);
        int id = 1;
        for (const char *code : {"C1", "C2", "C3", "C4", "C5", "C6"})
            linearAsset(id++, code, 2021);
        linearAsset(id, "O1", 2023);
        StoredProc(db(), U("IM_spCheckIDs")).execProc();
    }

    /// Closes 2021 and 2022 through the closing, from the workstation of \a user.
    void close2022(TGlobalDataModule &user)
    {
        HeadlessRun closing;
        ASSERT_TRUE(TClosExerc_DM(user).CloseExercice(closing.run, Year2022, false))
            << closing.log.text().toStdString();
    }

    /// A 10,000 asset bought on 1 January of \a year, linear over five years
    /// on both plans, saved with its plans and entries as a recomputation does.
    void linearAsset(int id, const char *code, int year)
    {
        addAsset({.id = id,
                  .code = U(code),
                  .acquisition = D(year, 1, 1),
                  .service = D(year, 1, 1),
                  .valeurHT = C("10000")});
        setPlans(id, "10000", 1, 60, 1, 60);
        TVazor_DM dm(global());
        dm.OpenDataSets(true);
        ASSERT_TRUE(dm.LoadCldsMain(id, 0));
        dm.ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);
        TZEPHDBXErrors errors;
        ASSERT_TRUE(dm.ApplyPost(&errors, false)) << longTexts(errors).join(u'\n').toStdString();
    }

    /// The module over the closed-years fixture, every column matched.
    std::unique_ptr<TImportBiens_DM> closedYearsModule()
    {
        auto dm = std::make_unique<TImportBiens_DM>(global());
        dm->LoadImportFile(importFixture("closed"), u';', true, QChar());
        dm->SetMatchedCols({{"Code", 1},
                            {"Intitulé", 2},
                            {"Id_Nature", 3},
                            {"DateAcquisition", 4},
                            {"DateMiseEnService", 5},
                            {"ValeurHT", 6},
                            {"BaseComptable", 6},
                            {"BaseFiscale", 6},
                            {"DuréeVieComptable", 7},
                            {"DuréeVieFiscale", 7},
                            {"CalculRetrospectif", 8}});
        return dm;
    }

    /// The rows of \a sql, one text a row.
    QStringList rowsOf(const QString &sql, const QVariantList &params = {})
    {
        QStringList rows;
        Query q(db(), sql);
        q.bindAll(params);
        q.exec();
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.columnCount(); ++i)
                values << q.text(i);
            rows << values.join(u' ');
        }
        return rows;
    }

    /// What the closed years hold: the annuities and entries dated up to the
    /// end of 2022, and the closed totals stored on the assets laid.
    QStringList closedYears()
    {
        const QVariantList end{QVariant::fromValue(D(2022, 12, 31))};
        return rowsOf(U("SELECT Id_Annuité, Id_Bien, DébutEx, DotCptAcquisition, DotFiscAcquisition, "
                        "VNCDébutComptable, VNCDébutFiscale FROM IM_Annuités WHERE FinEx <= ? ORDER BY Id_Annuité"),
                      end) +
               rowsOf(U("SELECT Id_Ecriture, Id_Bien, Id_Type, Id_RefExt, DateEffet, Compte, Débit, Crédit, Annulée "
                        "FROM IM_Ecritures WHERE DateEffet <= ? ORDER BY Id_Ecriture"),
                      end) +
               rowsOf(U("SELECT Id_Bien, ExClosStockDotCpt, ExClosComputedDotCpt, ExClosStockDotFisc, "
                        "ExClosComputedDotFisc FROM IM_Biens WHERE Id_Bien <= 7 ORDER BY Id_Bien"));
    }

    /// The assets whose stored closed totals differ from what their closed
    /// annuities hold.
    QStringList closedTotalsApart()
    {
        return rowsOf(U("SELECT B.Code FROM IM_Biens B WHERE B.ExClosStockDotCpt <> (SELECT COALESCE(SUM("
                        "A.DotCptAcquisition), 0) FROM IM_Annuités A WHERE A.Id_Bien = B.Id_Bien AND A.FinEx <= ?) "
                        "ORDER BY B.Code"),
                      {QVariant::fromValue(D(2022, 12, 31))});
    }

    /// The accounting part of \a code's annuity of \a year.
    Currency annuity(const char *code, int year)
    {
        return Query::scalar(db(),
                             U("SELECT A.DotCptAcquisition FROM IM_Annuités A JOIN IM_Biens B ON B.Id_Bien = A.Id_Bien "
                               "WHERE B.Code = ? AND A.DébutEx = ?"),
                             {U(code), QVariant::fromValue(D(year, 1, 1))})
            .value<Currency>();
    }
};

// An update writes a field as the card does: what the closed years lock
// (the value, the dates of an asset bought in a closed year) refuses its
// row with the card's message, and nothing of that row is saved; a label
// and a life are saved, the open years following them. A retrospective
// plan shortened into the closed years would delete the annuity of 2022,
// whose entries stay: the save refuses it. The closed years stay as the
// closing left them, and every entry keeps its annuity.
TEST_F(ImportClosedYearsTest, AnUpdateChangesNothingOfTheClosedYears)
{
    close2022(global());
    const QStringList closed = closedYears();
    ASSERT_EQ(entriesWithoutAnnuity(), 0);
    const Currency c4In2023 = annuity("C4", 2023);
    auto dm = closedYearsModule();
    HeadlessRun headless;
    dm->Import(headless.run, false, u',', TrueTexts, U("JJ/MM/AAAA"));

    const auto locked = [](const char *field, const char *value) {
        return U("Champ: '%1': Valeur [%2]: Le champ '%1' ne peut pas être modifié").arg(U(field), U(value));
    };
    const struct
    {
        const char *line;
        QStringList details;
    } refused[] = {
        {"2: C1 - Presse",
         {locked("DateAcquisition", "01/06/2022"), locked("DateMiseEnService", "01/06/2022"),
          locked("ValeurHT", "12000")}},
        {"3: C2 - Presse",
         {locked("DateAcquisition", "01/03/2023"), locked("DateMiseEnService", "01/03/2023"),
          locked("ValeurHT", "12000")}},
        {"4: C3 - Presse", {locked("ValeurHT", "12000")}},
        {"6: C5 - Presse", {locked("DateAcquisition", "01/03/2023")}},
        {"7: C6 - Presse",
         {U("Impossible de modifier Bien C6 (C6). L'annuité de l'exercice du 01/01/2022 au 31/12/2022 ne peut "
            "être supprimée : ses écritures restent dans l'exercice clos")}},
    };
    for (const auto &r : refused)
        EXPECT_EQ(detailsOf(headless, U(r.line)), r.details) << r.line << "\n" << headless.log.text().toStdString();
    EXPECT_TRUE(headless.has(U("3 immobilisation(s) importée(s)"))) << headless.log.text().toStdString();
    EXPECT_TRUE(headless.has(U("5 enregistrement(s) en erreur")));

    EXPECT_EQ(closedYears(), closed);
    EXPECT_EQ(entriesWithoutAnnuity(), 0);
    for (const char *code : {"C1", "C2", "C3", "C5", "C6"}) {
        EXPECT_EQ(assetValue(U(code), "ValeurHT").value<Currency>(), C("10000")) << code;
        EXPECT_EQ(assetValue(U(code), "DuréeVieComptable").toInt(), 60) << code;
        EXPECT_EQ(assetValue(U(code), "DateAcquisition").value<DateTime>(), D(2021, 1, 1)) << code;
    }
    // What the card allows: a label, and a life over the open years.
    EXPECT_EQ(assetValue(U("C4"), "Intitulé").toString(), U("Tour"));
    EXPECT_EQ(assetValue(U("C4"), "DuréeVieComptable").toInt(), 48);
    EXPECT_NE(annuity("C4", 2023), c4In2023);
    EXPECT_EQ(assetValue(U("O1"), "ValeurHT").value<Currency>(), C("12000"));
    EXPECT_EQ(annuity("O1", 2023), C("3000"));
    EXPECT_EQ(assetValue(U("N1"), "ValeurHT").value<Currency>(), C("5000"));
}

// Another workstation closes 2022 between two rows of the import (each row
// committed alone): the rows after it read the years with their asset, so
// that what the closing closed is locked for them, and a life is still
// saved over the open years.
TEST_F(ImportClosedYearsTest, AClosingCommittedBetweenTwoRows)
{
    QStringList closed;
    auto dm = closedYearsModule();
    HeadlessRun headless;
    headless.setClockStep(BatchSaves::BlockMilliseconds);
    headless.onRecord = [&](int n) {
        if (n != 2)
            return;
        close2022(otherGlobal());
        closed = closedYears();
    };
    dm->Import(headless.run, false, u',', TrueTexts, U("JJ/MM/AAAA"));
    ASSERT_FALSE(closed.isEmpty());
    // C1, read before the closing, moved into 2022 with its new value.
    EXPECT_EQ(assetValue(U("C1"), "DateAcquisition").value<DateTime>(), D(2022, 6, 1));
    EXPECT_EQ(detailsOf(headless, U("4: C3 - Presse")),
              QStringList{U("Champ: 'ValeurHT': Valeur [12000]: Le champ 'ValeurHT' ne peut pas être modifié")})
        << headless.log.text().toStdString();
    EXPECT_EQ(detailsOf(headless, U("5: C4 - Tour")), QStringList{U("absent")});
    EXPECT_EQ(assetValue(U("C4"), "DuréeVieComptable").toInt(), 48);
    EXPECT_EQ(closedYears(), closed);
    EXPECT_EQ(entriesWithoutAnnuity(), 0);
    EXPECT_EQ(closedTotalsApart(), QStringList());
}

/// A module whose save of one asset first lets another user's closing begin.
class ClosingBeforeSave : public TVazor_DM
{
public:
    ClosingBeforeSave(TGlobalDataModule &globalData, int id, std::function<void()> closing)
        : TVazor_DM(globalData), m_id(id), m_closing(std::move(closing))
    {
    }
    bool ApplyPost(TZEPHDBXErrors *errors, bool bRecursiveCall) override
    {
        if (m_closing && cldsMain.fieldByName(U("Id_Bien")).asInteger() == m_id)
            std::exchange(m_closing, nullptr)();
        return TVazor_DM::ApplyPost(errors, bRecursiveCall);
    }

private:
    int m_id;
    std::function<void()> m_closing;
};

// Another user closes 2022 while a row is saved, after the row read the
// years. On PostgreSQL the save waits for the closing and is refused with
// the card's message, the row read again knowing the closing; on SQLite the
// row holds the folder from its reading on, and the closing waits for it.
// Either way the closed years hold what the closing stored, and every entry
// keeps its annuity.
TEST_F(ImportClosedYearsTest, AClosingCommittedWhileARowIsSaved)
{
    const bool postgres = db().engine() == Engine::PostgreSQL;
    const WatchedSession mine(global().SQLConnection());
    std::atomic<bool> closing{false};
    std::atomic<bool> waited{false};
    std::optional<OtherUser> other;
    auto dm = closedYearsModule();
    dm->SetAssetModuleFactory([&](TGlobalDataModule &globalData) {
        return std::make_unique<ClosingBeforeSave>(globalData, 4, [&] {
            other.emplace(database(), [&](Connection &connection) {
                auto observer = database().connect();
                connection.beginTrans();
                Query::run(connection, U("UPDATE IM_Exercices SET Clos = 1 WHERE Fin <= ?"),
                           {QVariant::fromValue(D(2022, 12, 31))});
                closing = true;
                if (connection.engine() == Engine::PostgreSQL)
                    waited = mine.waitUntilBlocked(*observer, std::chrono::seconds(10));
                updateClosedDepreciation(connection, ClosedDepreciation::Booked);
                connection.endTrans();
            });
            if (postgres) {
                ASSERT_TRUE(waitFor(closing));
            } else {
                auto observer = database().connect();
                waited = other->waitUntilBlocked(*observer);
            }
        });
    });
    HeadlessRun headless;
    headless.setClockStep(BatchSaves::BlockMilliseconds);
    dm->Import(headless.run, false, u',', TrueTexts, U("JJ/MM/AAAA"));
    ASSERT_TRUE(other.has_value());
    const QString failure = other->join();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(waited);
    EXPECT_TRUE(closing);
    if (postgres) {
        EXPECT_EQ(detailsOf(headless, U("5: C4 - Tour")),
                  QStringList{U("Impossible de modifier Bien C4 (C4). Un exercice a été clôturé depuis la lecture "
                                "de l'immobilisation : les exercices jusqu'au 31/12/2022 ne peuvent plus être "
                                "modifiés")})
            << headless.log.text().toStdString();
        EXPECT_EQ(assetValue(U("C4"), "DuréeVieComptable").toInt(), 60);
    } else {
        EXPECT_EQ(detailsOf(headless, U("5: C4 - Tour")), QStringList{U("absent")})
            << headless.log.text().toStdString();
        EXPECT_EQ(assetValue(U("C4"), "DuréeVieComptable").toInt(), 48);
    }
    // The row after it reads the closed years: its acquisition date is locked.
    EXPECT_EQ(detailsOf(headless, U("6: C5 - Presse")),
              QStringList{U("Champ: 'DateAcquisition': Valeur [01/03/2023]: Le champ 'DateAcquisition' ne peut pas "
                            "être modifié")});
    EXPECT_EQ(entriesWithoutAnnuity(), 0);
    EXPECT_EQ(closedTotalsApart(), QStringList());
}

} // namespace
} // namespace rz::test

namespace rz::test {
namespace {

/// An integrated folder: the analytic columns are offered and the run's
/// module has the analytic module, as the card's has.
class IntegratedImportTest : public IntegratedAssetModuleTest
{
};

TEST_F(IntegratedImportTest, TheAnalyticColumnsComeInThroughTheAnalyticModule)
{
    TImportBiens_DM dm(global());
    ASSERT_TRUE(dm.findMatch(U("Id_AnaSection")));
    EXPECT_TRUE(dm.findMatch(U("DateAppAnalyt"))->Required);
    dm.LoadImportFile(importFixture("integrated"), u';', true, QChar());
    dm.SetMatchedCols({{"Code", 1},
                       {"Intitulé", 2},
                       {"Id_Nature", 3},
                       {"DateAcquisition", 4},
                       {"DateMiseEnService", 4},
                       {"DateAppAnalyt", 4},
                       {"ValeurHT", 5},
                       {"DuréeVieComptable", 6},
                       {"DuréeVieFiscale", 6},
                       {"Id_TypeAnalytique", 7},
                       {"Id_AnaSection", 8}});
    HeadlessRun headless;
    dm.Import(headless.run, false, u',', TrueTexts, U("JJ/MM/AAAA"));
    ASSERT_EQ(dm.importedCount(), 1) << headless.log.text().toStdString();
    EXPECT_EQ(Query::scalar(db(), U("SELECT Id_AnaSection FROM IM_Biens WHERE Code = 'I1'")).toInt(), 1);
    EXPECT_EQ(Query::scalar(db(), U("SELECT Id_TypeAnalytique FROM IM_Biens WHERE Code = 'I1'")).toInt(), 1302);
}

TEST_F(ImportBiensTest, AnIndependentFolderOffersNoAnalyticColumn)
{
    TImportBiens_DM dm(global());
    for (const char *column : {"Id_TypeAnalytique", "Id_AnaModele", "Id_AnaSection", "DateAppAnalyt"})
        EXPECT_FALSE(dm.findMatch(QString::fromUtf8(column))) << column;
}

} // namespace
} // namespace rz::test
