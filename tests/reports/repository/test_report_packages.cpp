// Report exchange packages, headless: what an export collects, the package
// file, and what an import writes into the repository.
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/core/MessageBox.h"
#include "platform/data/DataSet.h"
#include "platform/db/Query.h"
#include "platform/report/ReportXml.h"
#include "reports/repository/ZEPHReportsExchange.h"
#include "reports/repository/ZEPHReportsManagerDM.h"
#include "tests/reports/repository/ReportsManagerTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ThrowsWithMessage.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using rz::DataSet;
using DM = TZEPHReportsManager_DM;
using Perimeter = TZEPHReportsExportPerimeter;
using X = TZEPHReportsExchange;

/// A report's layout holding \a text, and a style sheet's.
QByteArray reportLayout(const QString &text, const QList<rz::report::ReportQuery> &queries = {})
{
    // The text is stored as the report's file name, so each layout differs by it; queries are
    // optional.
    rz::report::Report report;
    report.fileName = text;
    report.queries = queries;
    return rz::report::writeReport(report);
}
QByteArray sheetLayout()
{
    // One bold style named Titre.
    rz::report::Style style;
    style.name = QStringLiteral("Titre");
    style.font.bold = true;
    return rz::report::writeStyleSheet(rz::report::StyleSheet({style}));
}

constexpr int Fiscal = 70010;   // under "Etats"
constexpr int Liasse = 70011;   // under Fiscal
constexpr int Analyses = 70012; // under "Etats"

/// A repository with two folders under "Etats", one inside the other, and
/// a few objects: the user's and standard ones.
class ReportPackagesTest : public rz::test::ReportsManagerTest
{
protected:
    void SetUp() override
    {
        ReportsManagerTest::SetUp();
        if (HasFatalFailure())
            return;
        // Initialised before the rows go in.
        m_manager->ForceInit();
        using rz::test::insertReportFolder;
        using rz::test::insertReportObject;
        insertReportFolder(db(), Fiscal, DM::ReportsFolderID, QStringLiteral("Fiscal"));
        // The name holds a backslash, the path separator, which FolderPath shows as a space:
        // \Fiscal\Liasse 2055.
        insertReportFolder(db(), Liasse, Fiscal, QStringLiteral("Liasse\\2055"));
        insertReportFolder(db(), Analyses, DM::ReportsFolderID, QStringLiteral("Analyses"));
        // 100 is a standard report, with standard number 100, next to the user report 70100. 70101
        // sits one folder lower, and 70102 is the only sheet.
        insertReportObject(db(), 100, Fiscal, QStringLiteral("Bilan standard"), DM::TypeReport, 100,
                           reportLayout(QStringLiteral("std")));
        insertReportObject(db(), 70100, Fiscal, QStringLiteral("Mon bilan"), DM::TypeReport, 0,
                           reportLayout(QStringLiteral("bilan")));
        insertReportObject(db(), 70101, Liasse, QStringLiteral("Immobilisations"), DM::TypeReport, 0,
                           reportLayout(QStringLiteral("immo")));
        insertReportObject(db(), 70102, DM::StylesFolderID, QStringLiteral("Sobre"), DM::TypeStylesSheet, 0,
                           sheetLayout());
    }

    DM &dm() { return m_manager->ReportsManagerDM(); }
    X &exporter() { return dm().ReportsExport(); }
    X &importer() { return dm().ReportsImport(); }
    // An ASSERT inside these void helpers ends only the helper, but the failure still fails the
    // test.
    void goToFolder(int id) { ASSERT_TRUE(dm().cldsReportTree().locate(QStringLiteral("Id_ReportTree"), id)); }
    void goToObject(int id) { ASSERT_TRUE(dm().cldsReportLayout().locate(QStringLiteral("Id_ReportLayout"), id)); }

    /// "path|name|type" of each entry of \a list, in list order.
    static QStringList entries(const DataSet &list)
    {
        QStringList out;
        for (int row = 0; row < list.recordCount(); ++row)
            out << QStringLiteral("%1|%2|%3")
                       .arg(list.valueAt(row, list.fieldByName(X::Path).index()).toString(),
                            list.valueAt(row, list.fieldByName(X::ShortDescript).index()).toString(),
                            list.valueAt(row, list.fieldByName(X::TypeObjet).index()).toString());
        return out;
    }
    /// "folder|name|standard|applicable" of the objects named \a name, whatever its case.
    QStringList stored(const QString &name)
    {
        // COALESCE turns a null Standard or applicability into 0, so a user object reads "|0|".
        // UPPER makes the name match ignore case.
        rz::Query q(db(), QStringLiteral("SELECT Id_ReportTree, Description, COALESCE(Standard, 0), "
                                         "COALESCE(FeuillesStylesApplicables, 0) FROM IM_SysReportLayout "
                                         "WHERE UPPER(Description) = UPPER(:Name) ORDER BY Id_ReportTree"));
        q.bind(QStringLiteral("Name"), name);
        q.exec();
        QStringList out;
        while (q.next())
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString());
        return out;
    }
    qint64 idOf(const QString &name, int folder)
    {
        // Matches the name with its case, within one folder, and returns -1 when there is no such
        // object.
        rz::Query q(db(), QStringLiteral("SELECT Id_ReportLayout FROM IM_SysReportLayout WHERE Description = :Name "
                                         "AND Id_ReportTree = :Folder"));
        q.bind(QStringLiteral("Name"), name);
        q.bind(QStringLiteral("Folder"), folder);
        q.exec();
        const qint64 id = q.next() ? q.integer(0) : -1;
        q.finish();
        return id;
    }
    /// Puts an entry in the import list, as read from a package.
    void importEntry(const QString &path, const QString &name, int type = DM::TypeReport, int standard = 0)
    {
        DataSet &list = dm().cldsImport();
        list.append();
        list.fieldByName(X::Path).setAsString(path);
        list.fieldByName(X::ShortDescript).setAsString(name);
        // A sheet entry gets a sheet layout, and any other type a report layout.
        list.fieldByName(X::Layout).setValue(type == DM::TypeStylesSheet ? sheetLayout()
                                                                         : reportLayout(QStringLiteral("importé")));
        list.fieldByName(X::VisibleInMenu).setAsBoolean(true);
        list.fieldByName(X::Standard).setAsInteger(standard);
        list.fieldByName(X::TypeObjet).setAsInteger(type);
        list.fieldByName(X::StylesApplicable).setAsBoolean(true);
        // Posted, so the entry is a row of the list and not a pending append.
        list.post();
    }
};

TEST_F(ReportPackagesTest, AnObjectExportedTwiceIsListedOnce)
{
    goToFolder(Fiscal);
    goToObject(70100);
    exporter().LoadCurrentFromSource(true);
    // The second load of the same object adds nothing to the list.
    exporter().LoadCurrentFromSource(true);
    EXPECT_EQ(entries(dm().cldsExport()), QStringList{QStringLiteral("\\Fiscal|Mon bilan|1")});
    // The type's label reads Etat.
    EXPECT_EQ(dm().cldsExport().fieldByName(X::LTypeObjet).asString(), QStringLiteral("Etat"));
    // The list holds entries not yet written to a file.
    EXPECT_TRUE(exporter().HasChanges());
}

TEST_F(ReportPackagesTest, APathNamesTheFoldersBelowTheTopFolder)
{
    struct Case
    {
        int folder;
        const char *path;
    };
    // Both top folders give "\", so their objects' paths start at the root of a package.
    for (const Case &c : {Case{DM::ReportsFolderID, "\\"}, Case{DM::StylesFolderID, "\\"}, Case{Fiscal, "\\Fiscal"},
                          Case{Liasse, "\\Fiscal\\Liasse 2055"}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(exporter().FolderPath(c.folder), QString::fromUtf8(c.path));
    }
}

TEST_F(ReportPackagesTest, AFolderExportTakesItsBranchWithinThePerimeter)
{
    struct Case
    {
        Perimeter perimeter;
        QStringList expected;
    };
    const QString std = QStringLiteral("\\Fiscal|Bilan standard|1");
    const QString mine = QStringLiteral("\\Fiscal|Mon bilan|1");
    const QString below = QStringLiteral("\\Fiscal\\Liasse 2055|Immobilisations|1");
    // repAll takes the folder's whole branch, including 70101 in Liasse. repStd keeps only the
    // standard report, and repNotStd keeps the user ones.
    for (const Case &c : {Case{Perimeter::repAll, {std, mine, below}}, Case{Perimeter::repStd, {std}},
                          Case{Perimeter::repNotStd, {mine, below}}}) {
        SCOPED_TRACE(int(c.perimeter));
        // Cleared on each case, so the list shows the load of one perimeter only.
        exporter().EmptyDataSet();
        goToFolder(Fiscal);
        goToObject(70100);
        exporter().LoadFromSource(c.perimeter);
        EXPECT_EQ(entries(dm().cldsExport()), c.expected);
        // The cursors come back where they were.
        EXPECT_EQ(dm().currentFolderID(), Fiscal);
        EXPECT_EQ(dm().cldsReportLayout().fieldByName(QStringLiteral("Id_ReportLayout")).asInteger(), 70100);
    }
}

TEST_F(ReportPackagesTest, AnImportByPathCreatesTheMissingFoldersUnderEtats)
{
    // Fiscal exists, so only Nouveau and Détail are created, each under the one before it.
    importEntry(QStringLiteral("\\Fiscal\\Nouveau\\Détail"), QStringLiteral("Etat importé"));
    goToFolder(Analyses);
    // false imports by the entry's path, not into the current folder Analyses.
    EXPECT_TRUE(importer().SaveCurrentToSource(false));
    rz::Query q(db(), QStringLiteral("SELECT n.Description, p.Description, COALESCE(n.VisibleInMenu, 0), n.Standard "
                                     "FROM IM_SysReportTree n JOIN IM_SysReportTree p ON p.Id_ReportTree = "
                                     "n.Id_Parent WHERE n.Description IN ('Nouveau', 'Détail') "
                                     "ORDER BY n.Id_ReportTree"));
    q.exec();
    QStringList folders;
    while (q.next())
        folders << QStringLiteral("%1 < %2 menu %3 std '%4'")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString());
    // The new folders are visible in the menu and carry no standard number, which '%4' shows as
    // ''.
    EXPECT_EQ(folders, (QStringList{QStringLiteral("Nouveau < Fiscal menu 1 std ''"),
                                    QStringLiteral("Détail < Nouveau menu 1 std ''")}));
    const QStringList object = stored(QStringLiteral("Etat importé"));
    ASSERT_EQ(object.size(), 1);
    // A user object (0) that stays applicable (1), in whatever folder id Détail was given.
    EXPECT_TRUE(object.first().endsWith(QStringLiteral("|Etat importé|0|1"))) << object.first().toStdString();
    EXPECT_EQ(dm().currentFolderID(), Analyses) << "the folder selected before";
}

TEST_F(ReportPackagesTest, WhereEachEntryLands)
{
    struct Case
    {
        const char *what;
        int type;
        bool curFolder;
        int current;
        bool imported;
        int folder; // where it is then stored
    };
    // curFolder true writes into the folder the cursor is on, and false follows the entry's path
    // \Ailleurs. A sheet lands in the sheets folder either way, and a report aimed at the root or
    // the sheets folder is not imported.
    const Case cases[] = {
        {"a report into the style sheets' folder is ignored", DM::TypeReport, true, DM::StylesFolderID, false, 0},
        {"a report into the root is ignored", DM::TypeReport, true, DM::RootFolderID, false, 0},
        {"a report into the current folder", DM::TypeReport, true, Analyses, true, Analyses},
        {"a sheet by path goes to the sheets", DM::TypeStylesSheet, false, Analyses, true, DM::StylesFolderID},
        {"a sheet into a report folder goes to the sheets", DM::TypeStylesSheet, true, Analyses, true,
         DM::StylesFolderID},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh name per case, so stored() sees only this case's object.
        const QString name = QStringLiteral("Objet %1").arg(++n);
        importer().EmptyDataSet();
        importEntry(QStringLiteral("\\Ailleurs"), name, c.type);
        goToFolder(c.current);
        EXPECT_EQ(importer().SaveCurrentToSource(c.curFolder), c.imported);
        const QStringList object = stored(name);
        if (!c.imported) {
            EXPECT_TRUE(object.isEmpty());
            continue;
        }
        // A sheet stays applicable: its styles are shown and it can be chosen.
        EXPECT_EQ(object, QStringList{QStringLiteral("%1|%2|0|1").arg(c.folder).arg(name)});
    }
}

TEST_F(ReportPackagesTest, AnObjectOfTheSameNameIsReplacedUnderANewIdentifier)
{
    // The same name as 70100 in another case.
    importEntry(QStringLiteral("\\Fiscal"), QStringLiteral("MON BILAN"));
    goToFolder(Analyses);
    EXPECT_TRUE(importer().SaveCurrentToSource(false));
    // One row is left under that name, in Fiscal (70010), with the imported case: 70100 was
    // replaced, not joined.
    EXPECT_EQ(stored(QStringLiteral("Mon bilan")), QStringList{QStringLiteral("70010|MON BILAN|0|1")});
    // The replacement gets a new id.
    const qint64 id = idOf(QStringLiteral("MON BILAN"), Fiscal);
    EXPECT_NE(id, 70100);
    EXPECT_GT(id, DM::LastStandardID) << "a user object's number";
}

// The object replaced is the one the table holds under that name when the
// import writes: one another user renamed since the folder was read is kept;
// one another user's import wrote meanwhile is replaced in turn.
TEST_F(ReportPackagesTest, TheObjectReplacedIsTheOneTheTableNamesNow)
{
    goToFolder(Fiscal);
    // "Mon bilan" (70100) renamed by another user.
    rz::Query::run(db(), QStringLiteral("UPDATE IM_SysReportLayout SET Description = 'Mon bilan de B' WHERE "
                                        "Id_ReportLayout = 70100"));
    importEntry(QStringLiteral("\\Fiscal"), QStringLiteral("Mon bilan"));
    EXPECT_TRUE(importer().SaveCurrentToSource(false));
    EXPECT_EQ(idOf(QStringLiteral("Mon bilan de B"), Fiscal), 70100);
    const qint64 imported = idOf(QStringLiteral("Mon bilan"), Fiscal);
    EXPECT_GT(imported, DM::LastStandardID);
    // What the folder shows is what it holds.
    QStringList shown;
    // The folder's cursor is reread after the import and lists the new object beside the renamed
    // one.
    DataSet &objects = dm().cldsReportLayout();
    for (int row = 0; row < objects.recordCount(); ++row)
        shown << objects.valueAt(row, objects.fieldByName(QStringLiteral("Description")).index()).toString();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Bilan standard"), QStringLiteral("Mon bilan"),
                                  QStringLiteral("Mon bilan de B")}));

    // Renamed by another user while a package is being imported, after the
    // run read the names: kept too.
    {
        // Opens a run for the import below; the run ends with the block.
        const DM::ImportRun run(dm());
        // Renames the object imported above while the run is open.
        rz::Query::run(db(),
                       QStringLiteral("UPDATE IM_SysReportLayout SET Description = 'Bilan de B' WHERE "
                                      "Id_ReportLayout = ?"),
                       {imported});
        importer().EmptyDataSet();
        importEntry(QStringLiteral("\\Fiscal"), QStringLiteral("Mon bilan"));
        EXPECT_TRUE(importer().SaveCurrentToSource(false));
    }
    EXPECT_EQ(idOf(QStringLiteral("Bilan de B"), Fiscal), imported);
    // Only the new import bears the name; the renamed object was kept.
    EXPECT_EQ(stored(QStringLiteral("Mon bilan")).size(), 1);

    // Another user's import replaced "Immobilisations" (70101) under a
    // number not read here.
    goToFolder(Liasse);
    rz::Query::run(db(), QStringLiteral("DELETE FROM IM_SysReportLayout WHERE Id_ReportLayout = 70101"));
    // Stands for an object another user's import wrote, under a number this cursor has not read.
    rz::test::insertReportObject(db(), 70500, Liasse, QStringLiteral("IMMOBILISATIONS"));
    importer().EmptyDataSet();
    importEntry(QStringLiteral("\\Ailleurs"), QStringLiteral("Immobilisations"));
    // Into the current folder Liasse, so the path \Ailleurs is not used and 70500 is replaced by
    // name.
    EXPECT_TRUE(importer().SaveCurrentToSource(true));
    EXPECT_EQ(stored(QStringLiteral("Immobilisations")), QStringList{QStringLiteral("70011|Immobilisations|0|1")});
    // The cursor lists only the replacing object.
    EXPECT_EQ(dm().cldsReportLayout().recordCount(), 1);
}

// The name is checked before the object of the target folder is replaced: a
// name borne elsewhere (same type and standard number) stops the import with
// the target's object still there; in a bulk import the entries before it
// stay imported, those after it are not.
TEST_F(ReportPackagesTest, ANameClashLosesNothingAndStopsABulkImport)
{
    // Analyses holds a user report "Doublon"; a standard one of number 100
    // bears that name in Fiscal.
    rz::test::insertReportObject(db(), 70200, Analyses, QStringLiteral("Doublon"));
    // A standard object of number 100 named "doublon" in Fiscal, with the same type and standard
    // number as the second entry below, so that entry's name is taken.
    rz::test::insertReportObject(db(), 90, Fiscal, QStringLiteral("doublon"), DM::TypeReport, 100);
    // Rereads the cursors so they see the rows written straight to the table.
    m_manager->Refresh();
    importEntry(QStringLiteral("\\Analyses"), QStringLiteral("Premier"));
    importEntry(QStringLiteral("\\Analyses"), QStringLiteral("Doublon"), DM::TypeReport, 100);
    importEntry(QStringLiteral("\\Analyses"), QStringLiteral("Dernier"));
    goToFolder(Analyses);
    // The bulk import stops on "Doublon" with the duplicate message.
    EXPECT_TRUE(rz::test::throwsWithMessage<EZEPHReportsManager>(
        [&] { importer().SaveToSource(Perimeter::repAll, false); }, DM::DuplicateReportMessage));
    // Both earlier objects named Doublon remain: the standard one in Fiscal and the user one in
    // Analyses.
    EXPECT_EQ(stored(QStringLiteral("Doublon")),
              (QStringList{QStringLiteral("70010|doublon|100|1"), QStringLiteral("70012|Doublon|0|1")}));
    EXPECT_EQ(idOf(QStringLiteral("Doublon"), Analyses), 70200);
    // Premier, before the clash, stays imported; Dernier, after it, is not.
    EXPECT_EQ(stored(QStringLiteral("Premier")).size(), 1);
    EXPECT_TRUE(stored(QStringLiteral("Dernier")).isEmpty());
    EXPECT_EQ(dm().currentFolderID(), Analyses);
}

TEST_F(ReportPackagesTest, APackageFileReadsBackTheSameList)
{
    // A layout holding characters of every kind, markup and quotes among them.
    QString text;
    // Every character from space up to 0x24F, followed by the euro sign, a character outside the
    // basic plane, and quote and markup characters.
    for (char16_t c = 0x20; c < 0x250; ++c)
        text.append(QChar(c));
    text += QStringLiteral("€ \U0001F600 \"'<>&");
    const QByteArray blob = reportLayout(text);
    rz::test::insertReportObject(db(), 70300, Analyses, QStringLiteral("Binaire"), DM::TypeReport, 0, blob);
    m_manager->Refresh();
    // From the root the export takes all five objects: the four of SetUp and Binaire.
    goToFolder(DM::RootFolderID);
    exporter().LoadFromSource(Perimeter::repAll);
    ASSERT_EQ(dm().cldsExport().recordCount(), 5);

    QTemporaryDir dir;
    exporter().SetFileName(dir.filePath(QStringLiteral("etats.rpe")));
    exporter().SaveToFile();
    // Writing the file leaves the export list with no pending changes, and reading it leaves the
    // import list the same.
    EXPECT_FALSE(exporter().HasChanges());
    importer().SetFileName(exporter().FileName());
    importer().LoadFromFile();
    const DataSet &out = dm().cldsExport();
    const DataSet &in = dm().cldsImport();
    ASSERT_EQ(in.recordCount(), out.recordCount());
    EXPECT_FALSE(importer().HasChanges());
    // Every field of every row must read back equal, in the same row order.
    for (int row = 0; row < out.recordCount(); ++row)
        for (int f = 0; f < out.fieldCount(); ++f)
            EXPECT_EQ(in.valueAt(row, f), out.valueAt(row, f)) << row << " " << out.field(f).fieldName().toStdString();
    int binary = -1;
    for (int row = 0; row < in.recordCount(); ++row)
        if (in.valueAt(row, in.fieldByName(X::ShortDescript).index()).toString() == QStringLiteral("Binaire"))
            binary = row;
    ASSERT_GE(binary, 0);
    // The layout bytes come back unchanged.
    EXPECT_EQ(in.valueAt(binary, in.fieldByName(X::Layout).index()).toByteArray(), blob);
}

// A package's objects that carry SQL of their own (queries in the layout, a
// selection filter) are marked in the import list before anything is imported.
TEST_F(ReportPackagesTest, TheImportListShowsTheObjectsCarryingSQL)
{
    const QList<rz::report::ReportQuery> queries{
        {QStringLiteral("Biens"), QStringLiteral("SELECT Code FROM IM_Biens"), {}}};
    rz::test::insertReportObject(db(), 70300, Analyses, QStringLiteral("Requêtes"), DM::TypeReport, 0,
                                 reportLayout(QStringLiteral("r"), queries));
    rz::test::insertReportObject(db(), 70301, Analyses, QStringLiteral("Filtré"), DM::TypeReport, 0,
                                 reportLayout(QStringLiteral("f")));
    rz::test::insertReportObject(db(), 70302, Analyses, QStringLiteral("Les deux"), DM::TypeReport, 0,
                                 reportLayout(QStringLiteral("d"), queries));
    rz::Query::run(
        db(), QStringLiteral("UPDATE IM_SysReportLayout SET FiltreSQL = ? WHERE Id_ReportLayout IN (70301, 70302)"),
        {QStringLiteral("Code > 'A'")});
    m_manager->Refresh();
    goToFolder(Analyses);
    exporter().LoadFromSource(Perimeter::repAll);
    // Goes through a package in memory, with no file; p.rpe is only the name the messages use.
    importer().FromPackage(exporter().ToPackage(), QStringLiteral("p.rpe"));
    const DataSet &in = dm().cldsImport();
    QStringList marks;
    for (int row = 0; row < in.recordCount(); ++row)
        marks << in.valueAt(row, in.fieldByName(X::ShortDescript).index()).toString() + u'=' +
                     in.valueAt(row, in.fieldByName(X::OwnSql).index()).toString();
    // Each entry's OwnSql text names what it carries: queries, a filter, or both.
    EXPECT_EQ(marks, (QStringList{QStringLiteral("Filtré=Filtre"), QStringLiteral("Les deux=Requêtes, filtre"),
                                  QStringLiteral("Requêtes=Requêtes")}));
    // The mark is shown as a visible column labelled SQL.
    EXPECT_TRUE(in.fieldByName(X::OwnSql).isVisible());
    EXPECT_EQ(in.fieldByName(X::OwnSql).displayLabel(), QStringLiteral("SQL"));
}

TEST_F(ReportPackagesTest, APackageOfAnotherVersionOrFormatIsRefused)
{
    // Builds a package document with the expected format and the given version and objects.
    const auto package = [](const QJsonValue &version, const QJsonArray &objects = {}) {
        QJsonObject o;
        o.insert(QStringLiteral("format"), QStringLiteral("Riza.PaquetEtats"));
        o.insert(QStringLiteral("version"), version);
        o.insert(QStringLiteral("objects"), objects);
        return QJsonDocument(o).toJson();
    };
    // An object with only a name and a layout.
    const auto object = [](const QString &name, const QJsonValue &layout) {
        QJsonObject o;
        o.insert(X::ShortDescript, name);
        o.insert(X::Layout, layout);
        return o;
    };
    // Objects are numbered from 1, so n° 2 is the one after the sound object.
    const QString damaged = QStringLiteral("Le paquet 'p.rpe' est endommagé : l'objet n° 2 ne peut être lu.");
    const QJsonObject sound =
        object(QStringLiteral("Bilan"), QString::fromLatin1(reportLayout(QStringLiteral("Bilan")).toBase64()));
    const auto layoutOf = [](const QByteArray &bytes) { return QJsonValue(QString::fromLatin1(bytes.toBase64())); };
    QJsonObject sheetHoldingAReport = object(QStringLiteral("Feuille"), layoutOf(reportLayout(QStringLiteral("x"))));
    sheetHoldingAReport.insert(X::TypeObjet, DM::TypeStylesSheet);
    // Nested arrays far deeper than a package's.
    const QByteArray deep = "{\"format\": \"Riza.PaquetEtats\", \"version\": 1, \"objects\": " + QByteArray(5000, '[') +
                            QByteArray(5000, ']') + "}";
    const QString refusedAs =
        QStringLiteral("Le paquet 'p.rpe' ne peut être importé : l'objet n° 2 « %1 » est refusé. %2");
    const QString notOurs = rz::Format(QStringLiteral("Le fichier '%s' n'est pas un paquet d'états de ce programme. "
                                                      "Les paquets de l'ancien programme ne peuvent pas être lus : "
                                                      "exportez de nouveau les états avec ce programme."),
                                       {QStringLiteral("p.rpe")});
    struct Case
    {
        const char *what;
        QByteArray bytes;
        QString message;
    };
    // The over-long name has 37 characters, above the 30 of the Description column. An object with
    // no name at all counts as damaged.
    const Case cases[] = {
        {"a later version", package(2),
         QStringLiteral("Le paquet 'p.rpe' est de la version 2, que ce programme ne sait pas lire (version attendue : "
                        "1).")},
        {"no version", package(QJsonValue()),
         QStringLiteral("Le paquet 'p.rpe' est de la version inconnue, que ce programme ne sait pas lire (version "
                        "attendue : 1).")},
        {"the earlier program's packet", QByteArray::fromHex("96 19 E0 BD 01 00 00 00 18 00 00 00"), notOurs},
        {"another JSON document", QByteArray("{\"objects\": []}"), notOurs},
        {"a layout that is not base64", package(1, {sound, object(QStringLiteral("Actif"), QStringLiteral("#!"))}),
         damaged},
        {"a name longer than its column",
         package(1, {sound, object(QStringLiteral("Un nom bien trop long pour la colonne"), QJsonValue())}),
         QStringLiteral("Le paquet 'p.rpe' ne peut être importé : l'objet n° 2 « Un nom bien trop long pour la "
                        "colonne » a une valeur trop longue pour le champ « Description » (30 caractères au plus).")},
        {"no name", package(1, {sound, QJsonObject()}), damaged},
        {"a package nested too deep", deep, QStringLiteral("Le paquet 'p.rpe' est endommagé : il ne peut être lu.")},
        {"a package cut short", package(1, {sound}).chopped(10),
         QStringLiteral("Le paquet 'p.rpe' est endommagé : il ne peut être lu.")},
        {"a layout that is not one",
         package(
             1, {sound, object(QStringLiteral("Actif"), layoutOf("<RizaReport version=\"1\"><Page a=></RizaReport>"))}),
         refusedAs.arg(QStringLiteral("Actif"),
                       QStringLiteral("L'état n'est pas lisible : le texte est mal formé ligne 1, colonne 33."))},
        {"a layout of another program",
         package(1, {sound, object(QStringLiteral("Actif"), layoutOf("<TfrxReport Version=\"4\"/>"))}),
         refusedAs.arg(QStringLiteral("Actif"), QStringLiteral("L'état a été enregistré par l'ancien générateur "
                                                               "d'états (« TfrxReport ») : ce programme ne peut pas "
                                                               "le lire."))},
        {"a style sheet holding a report", package(1, {sound, sheetHoldingAReport}),
         refusedAs.arg(QStringLiteral("Feuille"), QStringLiteral("La feuille de styles est au format « RizaReport », "
                                                                 "que ce programme ne connaît pas."))},
        {"a layout too large",
         package(1, {sound, object(QStringLiteral("Lourd"), layoutOf(reportLayout(QString(5 * 1024 * 1024, u'é'))))}),
         QStringLiteral("Le paquet 'p.rpe' ne peut être importé : le dessin de l'objet n° 2 « Lourd » dépasse 8 Mo.")},
    };
    // One entry already in the list, so each refusal can be seen to leave exactly that one.
    importEntry(QStringLiteral("\\"), QStringLiteral("Déjà là"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(rz::test::throwsWithMessage<EZEPHReportsManager>(
            [&] { importer().FromPackage(c.bytes, QStringLiteral("p.rpe")); }, c.message));
        EXPECT_EQ(dm().cldsImport().recordCount(), 1) << "the list is left as it was";
    }
    // An entry without the applicability flag (written before it was kept) reads applicable.
    QJsonObject entry;
    entry.insert(X::Path, QStringLiteral("\\"));
    entry.insert(X::ShortDescript, QStringLiteral("Ancienne feuille"));
    entry.insert(X::TypeObjet, DM::TypeStylesSheet);
    QJsonObject o;
    o.insert(QStringLiteral("format"), QStringLiteral("Riza.PaquetEtats"));
    o.insert(QStringLiteral("version"), 1);
    o.insert(QStringLiteral("objects"), QJsonArray{entry});
    // Read with no file name given.
    importer().FromPackage(QJsonDocument(o).toJson());
    ASSERT_EQ(dm().cldsImport().recordCount(), 1);
    EXPECT_TRUE(dm().cldsImport().fieldByName(X::StylesApplicable).asBoolean());
    // The entry's type shows as Styles.
    EXPECT_EQ(dm().cldsImport().fieldByName(X::LTypeObjet).asString(), QStringLiteral("Styles"));
}

// A package file whose object holds a value too long for its field is refused
// whole, with a message naming the file, the object and the field: the import
// list keeps the entries it had, none of the package's.
TEST_F(ReportPackagesTest, APackageWithAValueTooLongForItsFieldLeavesTheListAsItWas)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("etats.rpe"));
    const auto object = [](const QString &name) {
        QJsonObject o;
        o.insert(X::Path, QStringLiteral("\\Fiscal"));
        o.insert(X::ShortDescript, name);
        o.insert(X::VersBD, QStringLiteral("6.2"));
        o.insert(X::TypeObjet, DM::TypeReport);
        o.insert(X::Layout, QString::fromLatin1(reportLayout(name).toBase64()));
        return o;
    };
    const QString tooLong =
        QStringLiteral("Le paquet '%1' ne peut être importé : l'objet n° 2 « %2 » a une valeur trop "
                       "longue pour le champ « %3 » (%4 caractères au plus).");
    const QString longName = QStringLiteral("Tableau des immobilisations par compte"); // 38
    // Each case oversteps one field of the second object. Description holds 30 characters and
    // Version 12, so "6.2.0.1234567" with its 13 fails. Chemin holds 1024, so a backslash plus
    // 1024 x, 1025 in all, fails.
    const struct
    {
        const char *what;
        QString field;
        QJsonValue value;
        QString message;
    } cases[] = {
        {"a name", X::ShortDescript, longName,
         tooLong.arg(file, longName, QStringLiteral("Description"), QStringLiteral("30"))},
        {"a version", X::VersBD, QStringLiteral("6.2.0.1234567"),
         tooLong.arg(file, QStringLiteral("Second"), QStringLiteral("Version"), QStringLiteral("12"))},
        {"a path", X::Path, QString(u'\\') + QString(1024, u'x'),
         tooLong.arg(file, QStringLiteral("Second"), QStringLiteral("Chemin"), QStringLiteral("1024"))},
    };
    // Two entries already there, which the refused packages must leave as they are.
    importEntry(QStringLiteral("\\"), QStringLiteral("Déjà là"));
    importEntry(QStringLiteral("\\Analyses"), QStringLiteral("Aussi là"));
    DataSet &list = dm().cldsImport();
    // Merging the change log clears the pending changes, so HasChanges can be expected false after
    // each refusal.
    list.mergeChangeLog();
    list.first();
    const QStringList before = entries(list);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject second = object(QStringLiteral("Second"));
        second.insert(c.field, c.value);
        QJsonObject package;
        package.insert(QStringLiteral("format"), QStringLiteral("Riza.PaquetEtats"));
        package.insert(QStringLiteral("version"), X::PackageVersion);
        package.insert(QStringLiteral("objects"), QJsonArray{object(QStringLiteral("Premier")), second});
        // The same file is rewritten for each case, truncated first.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QJsonDocument(package).toJson());
        out.close();
        importer().SetFileName(file);
        EXPECT_TRUE(rz::test::throwsWithMessage<EZEPHReportsManager>([&] { importer().LoadFromFile(); }, c.message));
        EXPECT_EQ(entries(list), before);
        EXPECT_EQ(list.state(), rz::DataSetState::Browse);
        EXPECT_FALSE(importer().HasChanges());
    }
}

TEST_F(ReportPackagesTest, TheExportListIsNotClosedWhileAnEntryIsBeingChanged)
{
    goToFolder(Fiscal);
    goToObject(70100);
    exporter().LoadCurrentFromSource(true);
    DataSet &list = dm().cldsExport();
    // An entry left in edit with its path changed.
    list.edit();
    list.fieldByName(X::Path).setAsString(QStringLiteral("\\Autre"));
    // Closing while the entry is being changed throws rz::Abort, and the list stays open.
    EXPECT_THROW(list.close(), rz::Abort);
    EXPECT_TRUE(list.isActive());
    // Once the change is cancelled, the list closes.
    list.cancel();
    list.close();
    EXPECT_FALSE(list.isActive());
}

} // namespace
