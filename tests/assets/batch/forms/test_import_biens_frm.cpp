// The import wizard's pages, offscreen, over a folder of either engine.
#include "tests/assets/batch/BatchTestSupport.h"

#include "assets/batch/ImportBiensFrm.h"
#include "platform/core/MessageBox.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTableWidget>

namespace rz::test {
namespace {

// Builds wizards offscreen over the asset module fixture; each wizard is given a temporary program
// folder, removed with the fixture, to keep its profiles in.
class ImportBiensFrmTest : public AssetModuleTest
{
protected:
    /// The wizard, its profiles kept in a folder of the test's own.
    std::unique_ptr<TImportBiens_Frm> wizard()
    {
        // Set before each wizard is built, so both wizards of the profile test share one temporary
        // folder.
        global().SetProgramDir(m_programDir.path());
        return std::make_unique<TImportBiens_Frm>(global());
    }
    // The match's index in jvmMatch, which is also its row in the columns grid (the test checks
    // the field name at that row); -1 when the field has no match.
    static int rowOf(TImportBiens_Frm &frm, const char *field)
    {
        const QList<TImportBiens_DM::Match> &matches = frm.DataModule().jvmMatch();
        for (int r = 0; r < matches.size(); ++r)
            if (matches.at(r).FieldName == QString::fromUtf8(field))
                return r;
        return -1;
    }

    /// The control named \a name of the wizard's pages.
    template <typename W> static W &control(TImportBiens_Frm &frm, const char *name)
    {
        // Looks the control up by object name; a missing one is reported with its name.
        W *widget = frm.findChild<W *>(QString::fromLatin1(name));
        EXPECT_TRUE(widget) << name;
        return *widget;
    }

    QTemporaryDir m_programDir;
};

// Each asset column with what it holds and the unit a file value is read
// in; the required ones in red.
TEST_F(ImportBiensFrmTest, TheColumnsPageShowsEachColumnsCaptionAndUnit)
{
    auto frm = wizard();
    QTableWidget &grid = control<QTableWidget>(*frm, "gridMatch");
    // Each column with whether it is required, shown in red, and the caption with its unit.
    const struct
    {
        const char *field;
        bool red;
        const char *caption;
    } cases[] = {
        {"Code", true, "Code"},
        {"Intitulé", true, "Intitulé"},
        {"BaseFiscale", true, "Base fiscale (€)"},
        {"CodeBarre", false, "Code barre"},
        {"Note", false, "Note"},
        {"DuréeVieComptable", false, "Durée de vie comptable (mois)"},
        {"DuréeVieFiscale", false, "Durée de vie fiscale (mois)"},
        {"Id_Nature", true, "Nature (libellé)"},
        {"Id_Regroupement_2", false, "Regroupement 2 (libellé)"},
    };
    for (const auto &c : cases) {
        const int row = rowOf(*frm, c.field);
        ASSERT_GE(row, 0) << c.field;
        EXPECT_EQ(grid.item(row, TImportBiens_Frm::MatchNameColumn)->text(), QString::fromUtf8(c.field));
        EXPECT_EQ(grid.item(row, TImportBiens_Frm::MatchNameColumn)->foreground().color() == Qt::red, c.red) << c.field;
        EXPECT_EQ(grid.item(row, TImportBiens_Frm::MatchCaptionColumn)->text(), QString::fromUtf8(c.caption));
        EXPECT_TRUE(qobject_cast<QComboBox *>(grid.cellWidget(row, TImportBiens_Frm::MatchFileColumn))) << c.field;
    }
    // The asset's id and its photo get no row at all, so neither can be read from a file.
    EXPECT_EQ(rowOf(*frm, "Id_Bien"), -1);
    EXPECT_EQ(rowOf(*frm, "Photo"), -1);
}

TEST_F(ImportBiensFrmTest, MovesStopWhereSomethingIsMissing)
{
    auto frm = wizard();
    // Captures the texts of message boxes instead of showing them.
    ScriptedMessageBoxes boxes;
    // "Other" field separator chosen with its box empty: the move from formats to columns returns
    // PageProfil with a message, then passes once ";" is typed.
    control<QRadioButton>(*frm, "rbFieldSepOther").setChecked(true);
    EXPECT_EQ(frm->JvWizardSelectNextPage(TImportBiens_Frm::PageFormats, TImportBiens_Frm::PageColumns),
              TImportBiens_Frm::PageProfil);
    EXPECT_EQ(boxes.texts(), QStringList{U("Le séparateur de champs n'est pas défini")});
    control<QLineEdit>(*frm, "edFieldSep").setText(U(";"));
    EXPECT_EQ(frm->JvWizardSelectNextPage(TImportBiens_Frm::PageFormats, TImportBiens_Frm::PageColumns),
              TImportBiens_Frm::PageColumns);
    // A required column without file column keeps the columns page.
    EXPECT_EQ(frm->JvWizardSelectNextPage(TImportBiens_Frm::PageColumns, TImportBiens_Frm::PageEqui), -1);
    // The move from columns to equivalences returns -1 and the last message names the unassigned
    // required fields.
    EXPECT_EQ(boxes.texts().last(), U("Certains champs obligatoires ne sont pas affectés"));
}

TEST_F(ImportBiensFrmTest, EquivalencesListTheMatchedColumnsAndTakeANewLabel)
{
    auto frm = wizard();
    TImportBiens_DM &dm = frm->DataModule();
    // Every required field is read from file column 1, so only the extra matches below change what
    // the equivalences page lists.
    for (TImportBiens_DM::Match &m : dm.jvmMatch())
        if (m.Required)
            m.ImportFieldNum = 1;
    dm.findMatch(U("Id_Regroupement_2"))->ImportFieldNum = 2;
    dm.findMatch(U("CodeBarre"))->ImportFieldNum = 3; // matched, but without equivalences
    // Refreshes the grid from the matches before the page move checks them.
    frm->FillMatchGrid();
    ASSERT_EQ(frm->JvWizardSelectNextPage(TImportBiens_Frm::PageColumns, TImportBiens_Frm::PageEqui),
              TImportBiens_Frm::PageEqui);
    QStringList listed;
    for (int i = 0; i < control<QListWidget>(*frm, "lbFields").count(); ++i)
        listed << control<QListWidget>(*frm, "lbFields").item(i)->text();
    EXPECT_EQ(listed, (QStringList{U("Id_Regroupement_2"), U("Id_Nature"), U("Id_TypeAnnée")}));

    control<QListWidget>(*frm, "lbFields").setCurrentRow(0);
    // Fills the equivalences grid for row 0, Id_Regroupement_2, whose one value starts as
    // "<Vide>".
    frm->DefineOtherValues();
    auto *combo = qobject_cast<QComboBox *>(control<QTableWidget>(*frm, "gridEqui").cellWidget(0, 1));
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->currentText(), U("<Vide>"));
    // Stands in for the question asked for a new label: it checks the field and answers "Atelier
    // neuf".
    frm->SetNewValueAsker([](const QString &field, QString &value) {
        EXPECT_EQ(field, U("Id_Regroupement_2"));
        value = U("Atelier neuf");
        return true;
    });
    // Choosing "<Nouvelle valeur>" calls the asker; the combo then shows the answer and the pick
    // list holds it.
    combo->setCurrentText(U("<Nouvelle valeur>"));
    EXPECT_EQ(combo->currentText(), U("Atelier neuf"));
    EXPECT_TRUE(frm->PickList().contains(U("Atelier neuf")));
    // Writes the grid back into the match: "<Autres valeurs>" maps to "Atelier neuf", which sits
    // in RefList with id -1.
    frm->CheckEquiSaved();
    const TImportBiens_DM::Match &grouping = *dm.findMatch(U("Id_Regroupement_2"));
    EXPECT_EQ(grouping.OrgValues, QStringList{U("<Autres valeurs>")});
    EXPECT_EQ(grouping.DestValues, QStringList{U("Atelier neuf")});
    EXPECT_EQ(grouping.RefList.at(grouping.refIndex(U("Atelier neuf"))).id, -1);
}

// The values of the file proposed as the labels they stand for: equal, or
// ending the label as whole words; a required column falls back on the first
// label.
TEST_F(ImportBiensFrmTest, LoadedValuesProposeTheLabelTheyStandFor)
{
    auto frm = wizard();
    TImportBiens_DM &dm = frm->DataModule();
    // Loads the natures fixture with ";" between fields; Id_Nature is then read from file column
    // 2.
    dm.LoadImportFile(qEnvironmentVariable("RIZA_FIXTURES") + U("/import/natures/input.txt"), u';', true, QChar());
    for (TImportBiens_DM::Match &m : dm.jvmMatch())
        if (m.Required)
            m.ImportFieldNum = 1;
    dm.findMatch(U("Id_Nature"))->ImportFieldNum = 2;
    frm->FillMatchGrid();
    ASSERT_EQ(frm->JvWizardSelectNextPage(TImportBiens_Frm::PageColumns, TImportBiens_Frm::PageEqui),
              TImportBiens_Frm::PageEqui);
    QListWidget &fields = control<QListWidget>(*frm, "lbFields");
    const QList<QListWidgetItem *> nature = fields.findItems(U("Id_Nature"), Qt::MatchExactly);
    ASSERT_EQ(nature.size(), 1);
    fields.setCurrentItem(nature.first());
    // Proposes a label for each file value: "Corporelle" ends "Immobilisation corporelle" as a
    // whole word, "immobilisation financière" equals its label but for case, and "Meubles",
    // matching none, takes the first label, "Immobilisation incorporelle".
    frm->LoadEquiValues();
    frm->CheckEquiSaved();
    const TImportBiens_DM::Match &m = *dm.findMatch(U("Id_Nature"));
    EXPECT_EQ(m.OrgValues, (QStringList{U("Corporelle"), U("Incorporelle"), U("Meubles"),
                                        U("immobilisation financière"), U("participation")}));
    EXPECT_EQ(m.DestValues, (QStringList{U("Immobilisation corporelle"), U("Immobilisation incorporelle"),
                                         U("Immobilisation incorporelle"), U("Immobilisation financière"),
                                         U("Titres de participation")}));
}

TEST_F(ImportBiensFrmTest, AProfileSavedComesBackUnderItsCodeInAnyCase)
{
    {
        // Scoped so the first wizard is destroyed after saving, before the second one reads the
        // folder.
        auto frm = wizard();
        control<QComboBox>(*frm, "edProfilCode").setEditText(U("reprise"));
        control<QLineEdit>(*frm, "edProfilName").setText(U("Reprise du registre"));
        control<QRadioButton>(*frm, "rbFieldSepOther").setChecked(true);
        control<QLineEdit>(*frm, "edFieldSep").setText(U(";"));
        frm->DataModule().findMatch(U("Code"))->ImportFieldNum = 4;
        // Stores the code, name, separator and column numbers under the code "reprise".
        frm->SaveProfile();
    }
    auto frm = wizard();
    // The second wizard lists exactly the one saved profile.
    EXPECT_EQ(control<QComboBox>(*frm, "edProfilCode").count(), 1);
    // Typed as "Reprise", unlike the saved "reprise", it still loads the saved name, separator and
    // Code's column 4.
    control<QComboBox>(*frm, "edProfilCode").setEditText(U("Reprise"));
    EXPECT_EQ(control<QLineEdit>(*frm, "edProfilName").text(), U("Reprise du registre"));
    EXPECT_TRUE(control<QRadioButton>(*frm, "rbFieldSepOther").isChecked());
    EXPECT_EQ(control<QLineEdit>(*frm, "edFieldSep").text(), U(";"));
    EXPECT_EQ(frm->DataModule().findMatch(U("Code"))->ImportFieldNum, 4);
}

} // namespace
} // namespace rz::test
