/*
 * Tests cover folder preferences as FolderPreferences and TGlobalDataModule hold them. The first
 * tests need no database: decimals to amount mask, grouping captions to field names and labels,
 * display settings in an ini file under Options, and which column types count as amounts. The
 * fixture tests lay a folder and connect a module through connectModule. They then exercise
 * LoadPreferences, which reads IM_Params and the grouping rows of IM_Enums into memory and repairs
 * them. They also exercise SavePreferences, which writes them back and on failure restores the
 * folder's values in memory. Further tests cover year bounds from IM_Exercices, shared lookups and
 * reads from an integrated folder's accounting.
 */
#include "ShellTestSupport.h"

#include "platform/core/MessageBox.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/dataprovider/QueryRowSource.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/settings/SettingsStore.h"
#include "shell/GlobalDM.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace rz::test {
namespace {

// ---- what needs no folder ------------------------------------------------------

TEST(FolderPreferencesValues, DecimalsGiveTheMaskAndThePart)
{
    // Stored counts are held within 0 to 3, so 5 reads as 3 and -1 as 0. The mask has ten places
    // before the point and one 0 per decimal, and the part is ten to the number of decimals. So 2
    // gives "#########0.00" and 100.
    const struct
    {
        int stored;
        int decimals;
        const char *mask;
        int part;
    } cases[] = {
        {0, 0, "#########0", 1},        {1, 1, "#########0.0", 10},     {2, 2, "#########0.00", 100},
        {3, 3, "#########0.000", 1000}, {5, 3, "#########0.000", 1000}, {-1, 0, "#########0", 1},
    };
    for (const auto &c : cases) {
        // A fresh module per case keeps earlier settings from carrying over.
        TGlobalDataModule module;
        module.SetnbDecDossier(c.stored);
        module.SetnbDecDossierRequired(c.stored);
        EXPECT_EQ(module.nbDecDossier(), c.decimals) << c.stored;
        EXPECT_EQ(module.nbDecDossierRequired(), c.decimals) << c.stored;
        EXPECT_EQ(module.MtMaskFormat(), QString::fromUtf8(c.mask)) << c.stored;
        EXPECT_EQ(module.partDecDossier(), c.part) << c.stored;
    }
}

TEST(FolderPreferencesValues, GroupingFieldsTakeTheFormsCaption)
{
    FolderPreferences prefs;
    // The arrays are indexed from 0, so index 1 is grouping 2, named by the "_2" fields.
    prefs.RgForms[1] = QStringLiteral("Site : [usine]");
    // Whitespace only counts as no caption.
    prefs.RgForms[2] = QStringLiteral("   ");
    const struct
    {
        const char *name;
        const char *translated;
    } cases[] = {
        {"LibRegr_2", "Site____usine"},
        {"libregr_2", "Site____usine"}, // as PostgreSQL folds it
        {"Regroupement_2", "Site____usine"},
        {"Id_Regroupement_2", "Id_Site____usine"},
        {"ID_REGROUPEMENT_2", "Id_Site____usine"},
        {"LibRegr_1", "Regroupement_1"}, // the default forms caption, cleaned
        {"LibRegr_3", "LibRegr_3"},      // no caption: unchanged
        {"Id_Regroupement_3", "Id_Regroupement_3"},
        {"Libellé", "Libellé"},
    };
    // Names match whatever their case, and the Id_ prefix is kept as "Id_". The caption's spaces,
    // colon and brackets become underscores, so "Site : [usine]" gives "Site____usine".
    for (const auto &c : cases)
        EXPECT_EQ(prefs.TranslateFieldName(QString::fromUtf8(c.name)), QString::fromUtf8(c.translated)) << c.name;

    // The same cleaning runs with a space as the replacement, and the result is trimmed: " [Site]:
    // usine " gives "Site   usine".
    EXPECT_EQ(FolderPreferences::CleanRgLabel(QStringLiteral(" [Site]: usine "), u' '), QStringLiteral("Site   usine"));

    DataSet data;
    Field &id = data.addField(QStringLiteral("id_regroupement_2"), FieldType::Integer);
    Field &label = data.addField(QStringLiteral("LibRegr_3"), FieldType::String, 30);
    Field &other = data.addField(QStringLiteral("Libellé"), FieldType::String, 30);
    // Unlike TranslateFieldName, the display label names a grouping with no caption
    // "Regroupement3".
    for (Field *field : {&id, &label, &other})
        prefs.checkDisplayLabelForRegrp(*field);
    EXPECT_EQ(id.displayLabel(), QStringLiteral("Id_Site____usine"));
    EXPECT_EQ(label.displayLabel(), QStringLiteral("Regroupement3"));
    EXPECT_EQ(other.displayLabel(), QStringLiteral("Libellé"));

    // IsRgVisible numbers groupings from 1, so grouping 3 reads index 2. Its label is now empty
    // and its menu and form hold only spaces, so it is hidden.
    EXPECT_TRUE(prefs.IsRgVisible(1));
    prefs.RgLabels[2] = QString();
    prefs.RgMenus[2] = QStringLiteral(" ");
    EXPECT_FALSE(prefs.IsRgVisible(3));
}

TEST(FolderPreferencesValues, DisplaySettingsLiveUnderOptions)
{
    // The temporary directory starts empty, so the first read finds no file and gives the defaults
    // checked next.
    QTemporaryDir dir;
    SettingsStore store(dir.filePath(QStringLiteral("riza.ini")));
    FolderPreferences prefs;
    prefs.ReadSettings(store);
    EXPECT_EQ(prefs.ForcedDotEditColor, 32768);
    EXPECT_EQ(prefs.ForcedDotBackColor, 65535);
    EXPECT_EQ(prefs.ClosedAnTextColor, 255);
    EXPECT_TRUE(prefs.TabImageVisible);

    prefs.ForcedDotEditColor = 0x123456;
    // 0x80000008 does not fit a positive qint32 and is held as a negative value; the round trip
    // must give back the same bits.
    prefs.ClosedAnTextColor = qint32(0x80000008u); // a system colour stays one
    prefs.TabImageVisible = false;
    prefs.WriteSettings(store);
    // The store joins the section "Options" and the key with a backslash.
    EXPECT_EQ(store.readInteger(QStringLiteral("Options\\ForcedDotEditColor"), 0), 0x123456);
    FolderPreferences again;
    again.ReadSettings(store);
    EXPECT_EQ(again.ForcedDotEditColor, 0x123456);
    EXPECT_EQ(again.ClosedAnTextColor, qint32(0x80000008u));
    EXPECT_FALSE(again.TabImageVisible);
}

TEST(FolderPreferencesValues, AmountColumnsArePrecisionThirteen)
{
    // Precision 13 counts, with any scale or none and whatever the case and spaces. Precision 113
    // and other precisions are refused, as are a bare NUMERIC and an empty type.
    for (const char *type : {"NUMERIC(13,3)", "numeric(13,4)", "DECIMAL( 13 , 2 )", "numeric(13)"})
        EXPECT_TRUE(AmountColumns::isAmountType(QString::fromUtf8(type))) << type;
    for (const char *type : {"NUMERIC(6,4)", "NUMERIC(9,4)", "numeric(113,3)", "INTEGER", "", "NUMERIC"})
        EXPECT_FALSE(AmountColumns::isAmountType(QString::fromUtf8(type))) << type;
}

// ---- on a folder -------------------------------------------------------------

class FolderPreferencesTest : public ShellDatabaseTest
{
protected:
    /// A global data module on this test's folder, with its settings in a
    /// temporary file.
    std::unique_ptr<TGlobalDataModule> connectModule()
    {
        auto module = std::make_unique<TGlobalDataModule>();
        // The program directory is the parent of the test scripts directory.
        module->SetProgramDir(QFileInfo(QStringLiteral(RIZA_TEST_SCRIPTS_DIR)).absolutePath());
        // Settings go to this fixture's temporary file, which the failed-save test reads back
        // directly.
        module->SetSettingsStore(&m_settings);
        database().configure(module->SQLConnection());
        module->SQLConnection().open();
        // The version check runs right after opening, before any test reads the preferences.
        module->CheckBaseVersion();
        return module;
    }

    QString captionRow(int id)
    {
        // Each of rows 1 to 3 holds label, menu and form joined by "|".
        return Query::scalar(db(), QStringLiteral("SELECT Libellé FROM IM_Enums WHERE Id_Enum = ?"), {id}).toString();
    }

    QTemporaryDir m_settingsDir;
    // m_settingsDir is declared before this member, so the directory exists when the store gets
    // its path.
    SettingsStore m_settings{m_settingsDir.filePath(QStringLiteral("riza.ini"))};
};

TEST_F(FolderPreferencesTest, MissingParamsRowIsInsertedWithTwoDecimals)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    Query::run(db(), QStringLiteral("DELETE FROM IM_Params"));
    auto module = connectModule();
    // Memory is set to values that differ from the table's defaults, so the checks show the
    // inserted row replaced them.
    module->SetnbDecDossier(0);
    module->SetTypeImpot(901);

    // Message boxes are captured so the test can check that none was shown.
    ScriptedMessageBoxes boxes;
    module->LoadPreferences();
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(module->nbDecDossier(), 2);
    EXPECT_EQ(module->nbDecDossierRequired(), 2);
    EXPECT_EQ(module->TypeImpot(), 902);
    EXPECT_EQ(module->DeviseCode(), QStringLiteral("€"));
    EXPECT_EQ(module->DeviseLibelle(), QStringLiteral("EURO"));

    // The row holds the same as memory: the table's defaults.
    Query row(db(), QStringLiteral("SELECT Id_Param, NbrDecimales, NbrDecimalesDemande, Id_Imposition, CodeDevise, "
                                   "SaisieEnTTC FROM IM_Params"));
    row.exec();
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.integer(0), 1);
    EXPECT_EQ(row.integer(1), 2);
    EXPECT_EQ(row.integer(2), 2);
    EXPECT_EQ(row.integer(3), 902);
    EXPECT_EQ(row.text(4), QStringLiteral("€"));
    EXPECT_EQ(row.integer(5), 1);
    EXPECT_FALSE(row.next());
}

TEST_F(FolderPreferencesTest, StoredDecimalsAreReadWithinZeroToThree)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    auto module = connectModule();
    const struct
    {
        int stored;
        int read;
    } cases[] = {{0, 0}, {3, 3}, {5, 3}, {-2, 0}};
    for (const auto &c : cases) {
        // Both columns get the same value and the module reloads after each update, so one module
        // reads every case.
        Query::run(db(), QStringLiteral("UPDATE IM_Params SET NbrDecimales = ?, NbrDecimalesDemande = ?"),
                   {c.stored, c.stored});
        module->LoadPreferences();
        EXPECT_EQ(module->nbDecDossier(), c.read) << c.stored;
        EXPECT_EQ(module->nbDecDossierRequired(), c.read) << c.stored;
    }
}

TEST_F(FolderPreferencesTest, TwoGroupingRowsAreRepairedToThree)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    Query::run(db(), QStringLiteral("UPDATE IM_Enums SET Libellé = ? WHERE Id_Enum = 1"),
               {QStringLiteral("Site:|Sites...|Site")});
    Query::run(db(), QStringLiteral("UPDATE IM_Enums SET Libellé = ? WHERE Id_Enum = 3"),
               {QStringLiteral(" Atelier: | Ateliers... | Atelier |de trop")});
    // Row 2 is removed, and row 3 holds a fourth part and padded parts.
    Query::run(db(), QStringLiteral("DELETE FROM IM_Enums WHERE Id_Enum = 2"));

    auto module = connectModule();
    module->LoadPreferences();
    // The rows read fill groupings 1 and 2 in id order; grouping 3 keeps its
    // defaults; a fourth part is not a caption.
    EXPECT_EQ(module->RgForms(1), QStringLiteral("Site"));
    // Parts are trimmed, so " Atelier: " reads "Atelier:".
    EXPECT_EQ(module->RgLabels(2), QStringLiteral("Atelier:"));
    EXPECT_EQ(module->RgMenus(2), QStringLiteral("Ateliers..."));
    EXPECT_EQ(module->RgForms(2), QStringLiteral("Atelier"));
    EXPECT_EQ(module->RgLabels(3), QStringLiteral("Regroupement 3:"));
    EXPECT_EQ(module->RgMenus(3), QStringLiteral("Regroupements de type 3..."));
    EXPECT_EQ(module->RgForms(3), QStringLiteral("Regroupement 3"));

    // LoadPreferences rewrites the rows: three of them again, each with three trimmed parts,
    // grouping 3 holding its defaults.
    EXPECT_EQ(captionRow(1), QStringLiteral("Site:|Sites...|Site"));
    EXPECT_EQ(captionRow(2), QStringLiteral("Atelier:|Ateliers...|Atelier"));
    EXPECT_EQ(captionRow(3), QStringLiteral("Regroupement 3:|Regroupements de type 3...|Regroupement 3"));
}

TEST_F(FolderPreferencesTest, TypedTextsWithQuotesAndEuroAreStoredAsTyped)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    auto module = connectModule();
    module->LoadPreferences();
    const int enums = Query::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM IM_Enums")).toInt();

    // A copy of the loaded preferences is edited and then saved as a whole.
    FolderPreferences edited = module->Preferences();
    edited.RgLabels[0] = QStringLiteral("Lieu d'affectation:");
    edited.RgMenus[0] = QStringLiteral("Lieux d'affectation...");
    edited.RgForms[0] = QStringLiteral("Lieu d'affectation");
    // A caption that looks like statements must be stored as text; the IM_Enums row count checked
    // at the end stays the same.
    edited.RgForms[1] = QStringLiteral("x'); DELETE FROM IM_Enums; --");
    edited.DeviseCode = QStringLiteral("€'");
    edited.DeviseLibelle = QStringLiteral("Euro d'Europe");
    // The rate is parsed with a decimal comma and compared below with one parsed with a point.
    edited.DefaultTauxTVA = Currency::parse(QStringLiteral("19,6"));
    edited.EditTTC = false;
    edited.AskTemplateOnCreate = false;
    edited.EclRetrospectif = true;
    edited.TypeImpot = 901;
    edited.nbDecDossierRequired = 3;
    edited.ForcedDotBackColor = 0x00C0C0;
    module->SavePreferences(edited);

    // A second module reads the folder afresh, so the checks see what was stored rather than the
    // first module's memory.
    auto other = connectModule();
    other->LoadPreferences();
    // Accessors count from 1, so RgLabels(1) is index 0 of the edited arrays.
    EXPECT_EQ(other->RgLabels(1), QStringLiteral("Lieu d'affectation:"));
    EXPECT_EQ(other->RgMenus(1), QStringLiteral("Lieux d'affectation..."));
    EXPECT_EQ(other->RgForms(1), QStringLiteral("Lieu d'affectation"));
    EXPECT_EQ(other->RgForms(2), QStringLiteral("x'); DELETE FROM IM_Enums; --"));
    EXPECT_EQ(other->DeviseCode(), QStringLiteral("€'"));
    EXPECT_EQ(other->DeviseLibelle(), QStringLiteral("Euro d'Europe"));
    EXPECT_EQ(other->DefaultTauxTVA(), Currency::parse(QStringLiteral("19.6")));
    EXPECT_FALSE(other->EditTTC());
    EXPECT_FALSE(other->AskTemplateOnCreate());
    EXPECT_TRUE(other->EclRetrospectif());
    EXPECT_EQ(other->TypeImpot(), 901);
    EXPECT_EQ(other->nbDecDossierRequired(), 3);
    // Only the required count was edited; the folder's decimal count read back stays 2.
    EXPECT_EQ(other->nbDecDossier(), 2);
    EXPECT_EQ(other->ForcedDotBackColor(), 0x00C0C0);
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM IM_Enums")).toInt(), enums);
}

TEST_F(FolderPreferencesTest, FailedSaveChangesNeitherFolderNorMemory)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    auto module = connectModule();
    module->LoadPreferences();
    // This copy is kept to compare memory with after each failure.
    const FolderPreferences before = module->Preferences();

    // The last caption is too long for its column: the row of IM_Params and
    // the first captions, written before it, must stay as they were.
    const QString tooLong(300, u'x');
    FolderPreferences edited = before;
    edited.RgForms[0] = QStringLiteral("Service");
    edited.RgForms[2] = tooLong;
    edited.nbDecDossierRequired = 0;
    edited.DeviseLibelle = QStringLiteral("Franc");
    edited.TabImageVisible = false;
    // The writes to IM_Params, the first caption and the settings are all undone, and memory keeps
    // the values loaded before.
    EXPECT_THROW(module->SavePreferences(edited), DbError);
    EXPECT_EQ(module->RgForms(1), before.RgForms[0]);
    EXPECT_EQ(module->nbDecDossierRequired(), before.nbDecDossierRequired);
    EXPECT_TRUE(module->TabImageVisible());
    // The settings file was not written either.
    EXPECT_TRUE(m_settings.readBool(QStringLiteral("Options\\TabImageVisible"), true));
    const auto stored = [this] {
        // The concatenation gives "2EURO" while the required decimals are still 2 and the currency
        // label is still EURO.
        return Query::scalar(db(), QStringLiteral("SELECT NbrDecimalesDemande || LibDevise FROM IM_Params")).toString();
    };
    EXPECT_EQ(stored(), QStringLiteral("2EURO"));
    EXPECT_EQ(captionRow(1), QStringLiteral("Regroupement 1:|Regroupements de type 1...|Regroupement 1"));

    // Changed in memory first and saved then: memory takes back the folder's.
    module->SetRgForms(1, QStringLiteral("Service"));
    // Grouping 3 is index 2 of before.
    module->SetRgForms(3, tooLong);
    module->SetDeviseLibelle(QStringLiteral("Franc"));
    // Without an argument, the module saves what it holds in memory.
    EXPECT_THROW(module->SavePreferences(), DbError);
    EXPECT_EQ(module->RgForms(1), before.RgForms[0]);
    EXPECT_EQ(module->RgForms(3), before.RgForms[2]);
    EXPECT_EQ(module->DeviseLibelle(), before.DeviseLibelle);
    EXPECT_EQ(stored(), QStringLiteral("2EURO"));
    EXPECT_EQ(captionRow(1), QStringLiteral("Regroupement 1:|Regroupements de type 1...|Regroupement 1"));
}

TEST_F(FolderPreferencesTest, StyleSheetNameGoesToTheReportsAndBack)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    auto module = connectModule();
    // A new folder names the style sheet delivered with it.
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT FeuilleStyles FROM IM_Params")).toString(),
              QStringLiteral("Standard"));
    // The apostrophe and accents check that the name is stored as given.
    QString reportsStyleSheet = QStringLiteral("Feuille d'été");
    // There are two hooks: the first gives the reports' current sheet name, and the second
    // receives the name stored in the folder.
    module->SetStyleSheetHooks(
        {[&] { return reportsStyleSheet; }, [&](const QString &name) { reportsStyleSheet = name; }});
    // This stores the name the first hook gives.
    module->SaveStylesSheet(module->SQLConnection());
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT FeuilleStyles FROM IM_Params")).toString(),
              QStringLiteral("Feuille d'été"));

    // The name is cleared so the load below must set it again through the second hook.
    reportsStyleSheet.clear();
    module->LoadPreferences();
    EXPECT_EQ(reportsStyleSheet, QStringLiteral("Feuille d'été"));

    // Stored again as the folder closes, while it may be worked on.
    reportsStyleSheet = QStringLiteral("Sobre");
    // Closing the module's connection triggers the write; the check reads it through db(), a
    // separate connection still open.
    module->SetBaseCanWork(true);
    module->SQLConnection().close();
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT FeuilleStyles FROM IM_Params")).toString(),
              QStringLiteral("Sobre"));
}

TEST_F(FolderPreferencesTest, AmountFieldsTakeTheFolderMask)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    auto module = connectModule();
    // Three decimals give the mask "#########0.000" checked below.
    module->SetnbDecDossier(3);

    QueryRowSource source(module->SQLConnection(),
                          QStringLiteral("SELECT R.Id_Bien, R.ValeurHT, R.ValeurTTC, R.Intitulé, A.DuréeComptable, "
                                         "A.DotCptAcquisition FROM IMV_ReportBiens R "
                                         "LEFT JOIN IM_Annuités A ON A.Id_Bien = R.Id_Bien"));
    DataSet data;
    data.setRowSource(&source);
    data.open();
    // A format is set beforehand on DuréeComptable to check that it is kept.
    data.fieldByName(QStringLiteral("DuréeComptable")).setDisplayFormat(QStringLiteral("0.0000"));
    // This sets the display and edit formats of the amount fields to the mask. The key, the label
    // and DuréeComptable keep what they had.
    module->SetFieldsMtMaskFormat(data);
    for (const char *amount : {"ValeurHT", "ValeurTTC", "DotCptAcquisition"}) {
        const Field &field = data.fieldByName(QString::fromUtf8(amount));
        EXPECT_EQ(field.displayFormat(), QStringLiteral("#########0.000")) << amount;
        EXPECT_EQ(field.editFormat(), QStringLiteral("#########0.000")) << amount;
    }
    EXPECT_EQ(data.fieldByName(QStringLiteral("DuréeComptable")).displayFormat(), QStringLiteral("0.0000"));
    EXPECT_TRUE(data.fieldByName(QStringLiteral("Id_Bien")).displayFormat().isEmpty());
    EXPECT_TRUE(data.fieldByName(QStringLiteral("Intitulé")).displayFormat().isEmpty());
}

TEST_F(FolderPreferencesTest, OverlappingYearsAnswerWithTheOneStartingLast)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    // The years are replaced by two overlapping ones: year 1 (2023, closed) and year 2 (2023-07-01
    // to 2024-06-30, open).
    Query::run(db(), QStringLiteral("DELETE FROM IM_Exercices"));
    Query insert(db(), QStringLiteral("INSERT INTO IM_Exercices (Id_Exercice, Début, Fin, Clos) VALUES (?, ?, ?, ?)"));
    const auto day = [](int y, int m, int d) { return QVariant::fromValue(DateTime::encodeDate(y, m, d)); };
    insert.bindAll({1, day(2023, 1, 1), day(2023, 12, 31), 1});
    insert.exec();
    insert.bindAll({2, day(2023, 7, 1), day(2024, 6, 30), 0});
    insert.exec();
    auto module = connectModule();

    const struct
    {
        DateTime search;
        int id;
        DateTime begin;
        DateTime end;
    } cases[] = {
        {DateTime::encodeDate(2023, 3, 1), 1, DateTime::encodeDate(2023, 1, 1), DateTime::encodeDate(2023, 12, 31)},
        {DateTime::encodeDate(2023, 9, 15), 2, DateTime::encodeDate(2023, 7, 1), DateTime::encodeDate(2024, 6, 30)},
        {DateTime::encodeDateTime(2024, 6, 30, 15, 0, 0), 2, DateTime::encodeDate(2023, 7, 1),
         DateTime::encodeDate(2024, 6, 30)},
        {DateTime::encodeDate(2024, 7, 1), 0, DateTime::encodeDate(2024, 7, 1), DateTime::encodeDate(2024, 7, 1)},
    };
    // 2023-03-01 lies only in year 1, while 2023-09-15 lies in both and gets year 2, the one
    // starting last. 2024-06-30 at 15:00 still lies in year 2, so the time of day does not push a
    // date past its year's end. 2024-07-01 lies in no year, giving 0 with both bounds set to the
    // searched date.
    for (const auto &c : cases) {
        DateTime begin, end;
        EXPECT_EQ(module->ExerciceBounds(c.search, begin, end), c.id) << c.search.serial();
        EXPECT_EQ(begin, c.begin) << c.search.serial();
        EXPECT_EQ(end, c.end) << c.search.serial();
    }

    DateTime begin, end;
    // The first year not closed is 2, and year 1 is the only closed one.
    EXPECT_EQ(module->FirstNotClosedExerciceBounds(begin, end), 2);
    EXPECT_EQ(begin, DateTime::encodeDate(2023, 7, 1));
    EXPECT_EQ(module->ClosedExercicesCount(), 1);

    // The outputs are primed with other values so the checks show the call sets them.
    TExeState state = esClosed;
    DateTime next = DateTime::today();
    // A null date finds no year: the result is 0, esNotOpen, and every date output null.
    EXPECT_EQ(module->IsExerciceFound(DateTime(), state, begin, end, next), 0);
    EXPECT_EQ(state, esNotOpen);
    EXPECT_TRUE(begin.isNull() && end.isNull() && next.isNull());
    EXPECT_EQ(module->IsExerciceFound(DateTime::encodeDate(2023, 3, 1), state, begin, end, next), 1);
    EXPECT_EQ(state, esClosed);
    // next holds 2023-07-01, the start of year 2.
    EXPECT_EQ(next, DateTime::encodeDate(2023, 7, 1));
}

TEST_F(FolderPreferencesTest, SharedLookupsOfAnIndependentFolder)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    auto module = connectModule();
    // The list is replaced, not appended to, so "reste" is gone afterwards.
    QStringList taxes{QStringLiteral("reste")};
    // Group 9 gives the two tax labels in this order.
    module->EnumLibs(9, taxes);
    EXPECT_EQ(taxes, (QStringList{QStringLiteral("Impôt sur le revenu"), QStringLiteral("Impôt sur les sociétés")}));
    EXPECT_EQ(module->EnumLib(902), QStringLiteral("Impôt sur les sociétés"));
    EXPECT_TRUE(module->EnumLib(999).isEmpty());

    EXPECT_EQ(module->RecordsCount(QStringLiteral("IM_Enums"), QStringLiteral("Id_Enum"), 902), 1);
    // A condition with placeholders takes its values as a list; two ids lie between 900 and 999.
    EXPECT_EQ(module->RecordsCount(QStringLiteral("IM_Enums"), QStringLiteral("Id_Enum BETWEEN ? AND ?"), {900, 999}),
              2);
    // The count by key keeps its statement: each count still reads the rows as they are.
    EXPECT_EQ(module->RecordsCount(QStringLiteral("IM_Enums"), QStringLiteral("Id_Enum"), 901), 1);
    Query::run(db(), QStringLiteral("DELETE FROM IM_Enums WHERE Id_Enum = 901"));
    EXPECT_EQ(module->RecordsCount(QStringLiteral("IM_Enums"), QStringLiteral("Id_Enum"), 901), 0);
    EXPECT_EQ(module->RecordsCount(QStringLiteral("IM_Enums"), QStringLiteral("Id_Enum"), 902), 1);
    // A table name that holds a statement is refused with EZEPHException.
    EXPECT_THROW(module->RecordsCount(QStringLiteral("IM_Enums; DROP TABLE IM_Biens"), QStringLiteral("Id_Enum"), 1),
                 EZEPHException);
    EXPECT_EQ(module->VazorCount(), 0);
    EXPECT_EQ(module->CreditsBailsCount(), 0);

    // No accounting: every account exists, no entry is validated, no decimals to read.
    EXPECT_TRUE(module->IsKVCptFound(QStringLiteral("9999")));
    EXPECT_FALSE(module->IsEcrEcrValidated(403, 1, 55));
    // On a folder that is not integrated, KVnbDecDossierRequired throws EAdmin_DM with index 1;
    // reaching the next line fails the test.
    try {
        module->KVnbDecDossierRequired();
        ADD_FAILURE() << "an independent folder has no accounting decimals";
    } catch (const EAdmin_DM &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Ce dossier n'est pas intégré"));
        EXPECT_EQ(e.ErrorIndex(), 1);
    }

    // There is no company row yet, so the name is empty.
    EXPECT_TRUE(module->SocNom().isEmpty());
    Query::run(db(),
               QStringLiteral("INSERT INTO IM_Sociétés (Id_Société, TypeSociété, RaisonSociale, CodePostal, "
                              "Ville) VALUES (1, NULL, ?, ?, ?)"),
               {QStringLiteral("Scierie d'Avallon"), QStringLiteral("89200"), QStringLiteral("Avallon")});
    EXPECT_EQ(module->SocNom(), QStringLiteral("Scierie d'Avallon"));
    Query::run(db(), QStringLiteral("UPDATE IM_Sociétés SET TypeSociété = ?"), {QStringLiteral("SAS")});
    // When the company type is set, the name reads as the type, a space, then the name.
    EXPECT_EQ(module->SocNom(), QStringLiteral("SAS Scierie d'Avallon"));
    EXPECT_EQ(module->SocCodePostal(), QStringLiteral("89200"));
    EXPECT_EQ(module->SocVille(), QStringLiteral("Avallon"));
}

TEST_F(FolderPreferencesTest, IntegratedFolderReadsTheAccounting)
{
    // layFolder(true) lays a folder integrated into the accounting.
    ASSERT_TRUE(layFolder(true)) << layLog().toStdString();
    auto module = connectModule();
    ASSERT_TRUE(module->KVIntegrated());
    module->LoadPreferences();
    // The three analytic flags come through LoadPreferences from the accounting's PREFERENCES
    // table.
    EXPECT_TRUE(module->AnalytAllowed());
    EXPECT_FALSE(module->AnalytLimited());
    EXPECT_TRUE(module->AnalytForced());
    EXPECT_EQ(module->KVnbDecDossierRequired(), 2);
    Query::run(db(), QStringLiteral("DELETE FROM PREFERENCES"));
    // The required decimals stay 2 with PREFERENCES emptied, while the analytic flag read after
    // reloading becomes false.
    EXPECT_EQ(module->KVnbDecDossierRequired(), 2);
    module->LoadPreferences();
    EXPECT_FALSE(module->AnalytAllowed());

    // On an integrated folder accounts are really looked up: 2154 exists and 9999 does not.
    EXPECT_TRUE(module->IsKVCptFound(QStringLiteral("2154")));
    EXPECT_FALSE(module->IsKVCptFound(QStringLiteral("9999")));
    EXPECT_FALSE(module->IsEcrEcrValidated(403, 1, 55));
    EXPECT_EQ(module->SocNom(), QStringLiteral("SARL Menuiserie Lefèvre"));
    EXPECT_EQ(module->SocVille(), QStringLiteral("Lyon"));

    bool found = false;
    TExeState year = esNotOpen, period = esNotOpen;
    DateTime exBegin, exEnd, exFirst, perBegin, perEnd, perFirst;
    // For journal type 403 on 2024-01-15, the year is open while the period, beginning 2024-01-01,
    // is closed.
    module->CheckTypeJourn(403, DateTime::encodeDate(2024, 1, 15), found, year, period, exBegin, exEnd, exFirst,
                           perBegin, perEnd, perFirst);
    EXPECT_TRUE(found);
    EXPECT_EQ(year, esNotClosed);
    EXPECT_EQ(period, esClosed);
    EXPECT_EQ(perBegin, DateTime::encodeDate(2024, 1, 1));
}

} // namespace
} // namespace rz::test
