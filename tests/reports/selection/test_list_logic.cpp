// What a list keeps in its profile text and how it checks, normalises and
// describes the rows of its classic filter.
#include "framework/ZEPHBlobIniFile.h"
#include "framework/lists/ZEPHList.h"
#include "reports/selection/ListColumns.h"
#include "reports/selection/ListFieldKinds.h"
#include "reports/selection/ListFilter.h"
#include "reports/selection/ListProfile.h"
#include "tests/support/ThrowsWithMessage.h"

#include <gtest/gtest.h>

namespace {

using rz::ListFilterRow;

// Every section is written into one ini, then its text is copied into a second ini and read back.
// Values holding a quote and a semicolon survive the trip.
TEST(ListProfile, EverySectionComesBackFromItsText)
{
    rz::MemIniFile ini;
    rz::ListProfile written(ini);
    written.writeFormSize(QSize(812, 455));
    written.writeTreePos(rz::ListProfile::TreeRight);
    written.writeTreeWidth(240);
    const QList<rz::ListTreeLevel> levels{{QStringLiteral("LibRegr_1"), QString()},
                                          {QStringLiteral("DateAcquisition"), QStringLiteral("An")},
                                          {QStringLiteral("Intitulé"), QStringLiteral("3 car")}};
    written.writeLevels(levels);
    const QList<rz::ListColumnWidth> columns{{QStringLiteral("Code"), 90},
                                             {QStringLiteral("Intitulé"), 230},
                                             {QStringLiteral("ValeurHT"), 100}};
    written.writeVisibleColumns(columns);
    // Rewriting the width of a listed column keeps its position (Intitulé 230 becomes 250). An
    // unlisted column is appended (Nature, 120).
    written.writeColumnWidth(QStringLiteral("Intitulé"), 250); // keeps its place
    written.writeColumnWidth(QStringLiteral("Nature"), 120);   // added at the end
    const rz::GridSortFields sort{{QStringLiteral("DateAcquisition"), false}, {QStringLiteral("Code"), true}};
    written.writeSortedColumns(sort);
    written.writeEvenRowColor(16446186);
    written.writeOddRowColor(0x00FF00);
    QList<ListFilterRow> filter(2);
    filter[0] = {1, QStringLiteral("Intitulé"), ListFilterRow::Contient, QStringLiteral("l'a;b"), ListFilterRow::Ou, 1};
    filter[1] = {2,         QStringLiteral("DateCession"), ListFilterRow::NonRenseigne,
                 QString(), ListFilterRow::NoConnector,    5};
    written.writeFilterRows(filter);

    rz::MemIniFile reread;
    reread.setText(ini.text());
    const rz::ListProfile profile(reread);
    EXPECT_EQ(profile.formWidth(), 812);
    EXPECT_EQ(profile.formHeight(), 455);
    EXPECT_EQ(profile.treePos(), rz::ListProfile::TreeRight);
    EXPECT_EQ(profile.treeWidth(), 240);
    EXPECT_EQ(profile.levels(), levels);
    EXPECT_EQ(profile.visibleColumns(), (QList<rz::ListColumnWidth>{{QStringLiteral("Code"), 90},
                                                                    {QStringLiteral("Intitulé"), 250},
                                                                    {QStringLiteral("ValeurHT"), 100},
                                                                    {QStringLiteral("Nature"), 120}}));
    EXPECT_EQ(profile.sortedColumns(), sort);
    EXPECT_EQ(profile.evenRowColor(), 16446186);
    EXPECT_EQ(profile.oddRowColor(), 0x00FF00);
    EXPECT_EQ(profile.filterRows(), filter);

    // Rewriting a section replaces it whole.
    written.writeLevels({{QStringLiteral("Code"), QStringLiteral("1 car")}});
    // Writing an empty list clears the section rather than leaving the old rows.
    written.writeFilterRows({});
    reread.setText(ini.text());
    EXPECT_EQ(profile.levels(), (QList<rz::ListTreeLevel>{{QStringLiteral("Code"), QStringLiteral("1 car")}}));
    EXPECT_TRUE(profile.filterRows().isEmpty());
}

TEST(ListProfile, DefaultsAndNamesInAnyCase)
{
    rz::MemIniFile ini;
    // With no text, each reader falls back to its default. The form width is an empty optional
    // rather than a number.
    const rz::ListProfile empty(ini);
    EXPECT_FALSE(empty.formWidth().has_value());
    EXPECT_EQ(empty.treePos(), rz::ListProfile::TreeLeft);
    EXPECT_EQ(empty.treeWidth(), 150);
    EXPECT_TRUE(empty.levels().isEmpty());
    EXPECT_EQ(empty.evenRowColor(), 16777215);
    EXPECT_EQ(empty.oddRowColor(), 16777215);

    // Sections and keys as another writer spelled them; the filter rows stop
    // at the first missing number.
    ini.setText(QStringLiteral("[treeview]\npos=2\n[TREEVIEWLAYOUT]\nlevelscount=1\nlevel0_fieldname=Code\n"
                               "[classicfilter]\nrownum1=1\nfieldname1=Code\noperateur1=7\nvaleur1=A\nlogique1=-1\n"
                               "rownum3=3\nfieldname3=Nature\n"));
    EXPECT_EQ(empty.treePos(), rz::ListProfile::NoTree);
    EXPECT_EQ(empty.levels(), (QList<rz::ListTreeLevel>{{QStringLiteral("Code"), QString()}}));
    ASSERT_EQ(empty.filterRows().size(), 1);
    EXPECT_EQ(empty.filterRows().first().op, ListFilterRow::CommencePar);
}

// Five columns, one of each type the checks cover, each with a quoted form of its name.
rz::ListColumns sampleColumns()
{
    return rz::ListColumns(
        {{QStringLiteral("Code"), QStringLiteral("\"Code\""), rz::FieldType::String},
         {QStringLiteral("Quantité"), QStringLiteral("\"Quantité\""), rz::FieldType::Integer},
         {QStringLiteral("ValeurHT"), QStringLiteral("\"ValeurHT\""), rz::FieldType::Currency},
         {QStringLiteral("DateAcquisition"), QStringLiteral("\"DateAcquisition\""), rz::FieldType::Date},
         {QStringLiteral("Actif"), QStringLiteral("\"Actif\""), rz::FieldType::Boolean}});
}

TEST(ListFilterRowCheck, RefusesWhatTheColumnCannotTakeAndNormalisesTheRest)
{
    // An empty error means the row is accepted; the row's value is then expected to become the
    // expected text.
    const struct
    {
        const char *field;
        int op;
        const char *value;
        const char *error;    // empty: accepted
        const char *expected; // the value kept
    } cases[] = {
        {"", ListFilterRow::Egale, "x", "Veuillez renseigner la colonne à filtrer!", ""},
        {"Inconnue", ListFilterRow::Egale, "x", "La colonne à filtrer n'est pas valide!", ""},
        {"Code\" FROM IM_Biens --", ListFilterRow::Egale, "x", "La colonne à filtrer n'est pas valide!", ""},
        {"Code", ListFilterRow::Renseigne, "x", "L'opérateur 'Renseigné' n'accepte pas de valeur!", ""},
        {"Code", ListFilterRow::NonRenseigne, "  ", "", ""},
        {"code", ListFilterRow::Contient, " l'a;b ", "", "l'a;b"},
        {"Quantité", ListFilterRow::Egale, "1,5", "La valeur doit être de type entier!", ""},
        {"Quantité", ListFilterRow::SuperieurA, " 12 ", "", "12"},
        {"ValeurHT", ListFilterRow::Egale, "12,5", "", "12.5"},
        {"ValeurHT", ListFilterRow::Egale, "douze",
         "La valeur doit être de type décimal (avec séparateur décimal '.')!", ""},
        // Beyond what an amount holds: refused by the row, not by the query.
        {"ValeurHT", ListFilterRow::SuperieurA, "1e30",
         "Le montant doit être compris entre -922 337 203 685 477 et 922 337 203 685 477!", ""},
        {"ValeurHT", ListFilterRow::Egale, "-99999999999999999999",
         "Le montant doit être compris entre -922 337 203 685 477 et 922 337 203 685 477!", ""},
        {"ValeurHT", ListFilterRow::Egale, "922337203685477", "", "922337203685477"},
        {"DateAcquisition", ListFilterRow::Egale, "5/3/07", "", "05/03/2007"},
        {"DateAcquisition", ListFilterRow::Egale, "32/13/2007",
         "La valeur doit être de type date (avec séparateur '/')!", ""},
        {"Actif", ListFilterRow::SuperieurA, "oui",
         "Pour un booléen, seuls les opérateurs 'Egale' et 'Différent de' sont valides", ""},
        {"Actif", ListFilterRow::Egale, "peut-être", "La valeur doit être 'Vrai', 'Faux', 'Oui' ou 'Non'!", ""},
        {"Actif", ListFilterRow::DifferentDe, "Faux", "", "Faux"},
        // Control characters inside a value, whatever the column; the
        // blanks around it are trimmed as before.
        {"Code", ListFilterRow::Contient, "a\x01b", "La valeur ne doit pas contenir de caractère de contrôle!", ""},
        {"Code", ListFilterRow::Egale, "ligne 1\r\nligne 2", "La valeur ne doit pas contenir de caractère de contrôle!",
         ""},
        {"Code", ListFilterRow::CommencePar, "a\tb", "La valeur ne doit pas contenir de caractère de contrôle!", ""},
        {"Code", ListFilterRow::Egale, "a\x7f", "La valeur ne doit pas contenir de caractère de contrôle!", ""},
        {"Code", ListFilterRow::Egale, "a\xc2\x9b", "La valeur ne doit pas contenir de caractère de contrôle!", ""},
        {"Quantité", ListFilterRow::Egale, "1\x1b", "La valeur ne doit pas contenir de caractère de contrôle!", ""},
        {"Code", ListFilterRow::Egale, "\t A1 \r\n", "", "A1"},
    };
    const rz::ListColumns columns = sampleColumns();
    for (const auto &c : cases) {
        // Labels any failure with the field and value of the case that produced it.
        SCOPED_TRACE(std::string(c.field) + " / " + c.value);
        ListFilterRow row;
        row.fieldName = QString::fromUtf8(c.field);
        row.op = c.op;
        row.value = QString::fromUtf8(c.value);
        const QString error = QString::fromUtf8(c.error);
        // A refused row must throw EZEPHFullList with exactly this message. continue skips the
        // checks that apply only to accepted rows.
        if (!error.isEmpty()) {
            EXPECT_TRUE(
                rz::test::throwsWithMessage<EZEPHFullList>([&] { rz::checkListFilterRow(row, columns); }, error));
            continue;
        }
        // An accepted row is changed in place. The value is trimmed and normalised ("12,5" becomes
        // "12.5", "5/3/07" becomes "05/03/2007"). The field name takes the column's own spelling
        // ("code" becomes "Code"), and fieldType is filled in from the column.
        rz::checkListFilterRow(row, columns);
        EXPECT_EQ(row.value, QString::fromUtf8(c.expected));
        EXPECT_EQ(row.fieldName, columns.find(row.fieldName)->name);
        EXPECT_EQ(row.fieldType, int(columns.find(row.fieldName)->type));
    }

    // A NUL, which the database would refuse only when the list is read.
    ListFilterRow withNul;
    withNul.fieldName = QStringLiteral("Code");
    withNul.op = ListFilterRow::Contient;
    withNul.value = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    EXPECT_TRUE(rz::test::throwsWithMessage<EZEPHFullList>(
        [&] { rz::checkListFilterRow(withNul, columns); },
        QStringLiteral("La valeur ne doit pas contenir de caractère de contrôle!")));
}

TEST(ListFilterRowCheck, BooleanTexts)
{
    // True texts are Vrai, True and Oui in any case, with blanks around them ignored. "1" and the
    // empty text are false.
    for (const char *yes : {"VRAI", "vrai", "True", "oui", " OUI "})
        EXPECT_TRUE(ListFilterRow::isTrueText(QString::fromUtf8(yes))) << yes;
    for (const char *no : {"FAUX", "non", "false", "1", ""})
        EXPECT_FALSE(ListFilterRow::isTrueText(QString::fromUtf8(no))) << no;
}

TEST(ListFilterConnectors, LastRowHasNoneAndAMissingOneBecomesEt)
{
    // Three rows: the first lacks a connector and the last has one. Both need normalising.
    QList<ListFilterRow> rows(3);
    rows[0].logic = ListFilterRow::NoConnector;
    rows[1].logic = ListFilterRow::Ou;
    rows[2].logic = ListFilterRow::Et;
    // The first row's missing connector becomes Et, the Ou is kept, and the last row loses its
    // connector. The true result reports that something changed.
    EXPECT_TRUE(rz::normaliseListFilterConnectors(rows));
    EXPECT_EQ(rows[0].logic, ListFilterRow::Et);
    EXPECT_EQ(rows[1].logic, ListFilterRow::Ou);
    EXPECT_EQ(rows[2].logic, ListFilterRow::NoConnector);
    // A second OK finds nothing to change.
    EXPECT_FALSE(rz::normaliseListFilterConnectors(rows));
}

TEST(ListFilterDescription, InWordsForPrintedLists)
{
    const QList<ListFilterRow> rows{
        {1, QStringLiteral("Intitulé"), ListFilterRow::Contient, QStringLiteral("bureau"), ListFilterRow::Et, 0},
        {2, QStringLiteral("ValeurHT"), ListFilterRow::SuperieurOuEgal, QStringLiteral("100"), ListFilterRow::Ou, 0},
        {3, QStringLiteral("DateCession"), ListFilterRow::Renseigne, QString(), ListFilterRow::NoConnector, 0}};
    // The callback supplies each field's label. Each row reads as label, operator in words and
    // quoted value, then its connector. The connector is followed by two spaces, and Renseigné
    // shows no value.
    const QString text =
        rz::listFilterDescription(rows, [](const QString &field) { return QStringLiteral("[") + field + u']'; });
    EXPECT_EQ(text, QStringLiteral("[Intitulé] Contient 'bureau' Et  [ValeurHT] Supérieur ou égal '100' Ou  "
                                   "[DateCession] Renseigné"));
}

TEST(ListFieldKinds, PartsOfEachKind)
{
    using rz::ListFieldKind;
    // Integer and Currency both count as Number, DateTime as Date, Memo as Text. Blob cannot be
    // used.
    EXPECT_EQ(rz::listFieldKind(rz::FieldType::Integer), ListFieldKind::Number);
    EXPECT_EQ(rz::listFieldKind(rz::FieldType::Currency), ListFieldKind::Number);
    EXPECT_EQ(rz::listFieldKind(rz::FieldType::DateTime), ListFieldKind::Date);
    EXPECT_EQ(rz::listFieldKind(rz::FieldType::Boolean), ListFieldKind::Boolean);
    EXPECT_EQ(rz::listFieldKind(rz::FieldType::Memo), ListFieldKind::Text);
    EXPECT_EQ(rz::listFieldKind(rz::FieldType::Blob), ListFieldKind::Unusable);

    // These part names are the ones a tree level stores as its second text, such as "An" or "3
    // car" in the first profile test.
    EXPECT_EQ(rz::listFieldParts(ListFieldKind::Number).size(), 13);
    EXPECT_EQ(rz::listFieldParts(ListFieldKind::Number).last(), QStringLiteral("1000Milliards"));
    EXPECT_EQ(rz::listFieldParts(ListFieldKind::Text).size(), 64);
    EXPECT_TRUE(rz::listFieldParts(ListFieldKind::Boolean).isEmpty());
    // The index is the part's position in its kind's list. The last two calls show it is 0 for a
    // name not of that kind and for a kind with no parts.
    EXPECT_EQ(rz::listFieldPartIndex(ListFieldKind::Date, QStringLiteral("Semaine")), 4);
    EXPECT_EQ(rz::listFieldPartIndex(ListFieldKind::Text, QStringLiteral("3 car")), 3);
    EXPECT_EQ(rz::listFieldPartIndex(ListFieldKind::Number, QStringLiteral("Centaines")), 3);
    EXPECT_EQ(rz::listFieldPartIndex(ListFieldKind::Date, QStringLiteral("3 car")), 0); // not of its kind
    EXPECT_EQ(rz::listFieldPartIndex(ListFieldKind::Boolean, QString()), 0);
}

} // namespace
