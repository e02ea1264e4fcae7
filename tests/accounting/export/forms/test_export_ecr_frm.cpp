// The export wizard's pages, offscreen, over a folder of either engine.
#include "accounting/export/ExportEcrFrm.h"
#include "framework/forms/SeparatorBox.h"
#include "tests/accounting/RecordsTestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>

namespace rz::test {
namespace {

QString U(const char *text)
{
    return QString::fromUtf8(text);
}

class ExportEcrFrmTest : public RecordsTest
{
protected:
    // Fills the folder with three entries and points the program folder at a fresh temporary
    // directory, so every wizard test here starts from the same state.
    void SetUp() override
    {
        RecordsTest::SetUp();
        // Without the base fixture's folder there is nothing to insert into, so the setup stops
        // here.
        if (HasFatalFailure())
            return;
        // Two entries on "Achats" (1), one on "Opérations d'inventaire" (3).
        const struct
        {
            int id, journal;
        } entries[] = {{1, 1}, {2, 1}, {3, 3}};
        // Each row is a debit of 10 on account 2183, dated 1 March 2024, still to transfer and not
        // canceled. The 2024 selection therefore reads two rows for journal 1, and three once
        // journal 3 is ticked too.
        for (const auto &e : entries)
            Query::run(other(),
                       U("INSERT INTO IM_Ecritures (Id_Ecriture, Id_Type, Id_Journal, DateEffet, Compte, Libellé, "
                         "Débit, Crédit, ATransferer, Annulée) VALUES (?, 401, ?, ?, '2183', 'Achat', 10, 0, 1, 0)"),
                       {e.id, e.journal, QVariant::fromValue(DateTime::encodeDate(2024, 3, 1))});
        // QTemporaryDir removes its folder with the fixture, so each test gets a program folder of
        // its own.
        globals().SetProgramDir(m_programDir.path());
    }

    /// The wizard on page 2, the journal "Achats" ticked and the year 2024 chosen.
    std::unique_ptr<TExportEcr_Frm> wizard()
    {
        auto frm = std::make_unique<TExportEcr_Frm>(globals());
        frm->show();
        // One step leaves the first page for the selection page, where the journals and the dates
        // are set.
        frm->next();
        tick(*frm, U("Achats"), true);
        control<QLineEdit>(*frm, "edDateDeb").setText(U("01/01/2024"));
        control<QLineEdit>(*frm, "edDateFin").setText(U("31/12/2024"));
        return frm;
    }
    // Sets the check state of every row whose text equals the journal; a name with no row changes
    // nothing. Row 0 is skipped because it is the list's header, which cannot be checked.
    static void tick(TExportEcr_Frm &frm, const QString &journal, bool ticked)
    {
        QListWidget &list = control<QListWidget>(frm, "clbJournaux");
        for (int i = 1; i < list.count(); ++i)
            if (list.item(i)->text() == journal)
                list.item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
    /// The control named \a name of the wizard's pages.
    template <typename W> static W &control(TExportEcr_Frm &frm, const char *name)
    {
        // findChild searches every descendant by object name; a missing control records a failure
        // naming it.
        W *widget = frm.findChild<W *>(QString::fromLatin1(name));
        EXPECT_TRUE(widget) << name;
        return *widget;
    }
    // Maps the four required columns with no equivalences, so the columns page lets the wizard go
    // on.
    static void requiredColumns(TExportEcr_DM &dm)
    {
        for (const char *name : {"Compte", "DateEffet", "Débit", "Crédit"})
            dm.SetMatchedCol(QString::fromUtf8(name), {}, {});
    }

    QTemporaryDir m_programDir;
};

TEST_F(ExportEcrFrmTest, TheJournalsListHasItsHeaderFirst)
{
    auto frm = wizard();
    QListWidget &list = control<QListWidget>(*frm, "clbJournaux");
    EXPECT_EQ(list.item(0)->text(), U("Journaux"));
    // The header row is not checkable, which is why tick starts at row 1.
    EXPECT_FALSE(list.item(0)->flags() & Qt::ItemIsUserCheckable);
    QStringList labels;
    for (int i = 1; i < list.count(); ++i)
        labels << list.item(i)->text();
    // The list shows the journals by label, including "Opérations diverses", which has no entry in
    // this folder.
    EXPECT_EQ(labels, (QStringList{U("Achats"), U("Opérations d'inventaire"), U("Opérations diverses")}));
}

TEST_F(ExportEcrFrmTest, ThePageOfCalculatedColumnsIsSkippedBothWaysWithoutOne)
{
    auto frm = wizard();
    requiredColumns(frm->DataModule());
    frm->next(); // the format
    frm->next(); // the columns
    ASSERT_EQ(frm->currentId(), TExportEcr_Frm::PageColumns);
    // With no calculated column among the output columns, next jumps over the calculation page and
    // back jumps over it the other way.
    frm->next();
    EXPECT_EQ(frm->currentId(), TExportEcr_Frm::PageEqui);
    frm->back();
    EXPECT_EQ(frm->currentId(), TExportEcr_Frm::PageColumns);
    // With a calculated column the page comes.
    QListWidget &fields = control<QListWidget>(*frm, "lbFields");
    // The view's field list ends with the calculated field, so the last row picks it.
    fields.setCurrentRow(fields.count() - 1); // "ChampCalculé"
    frm->AddColumn();
    // The first calculated column added is named with the suffix _0.
    EXPECT_EQ(frm->DataModule().ExportCols().last(), U("ChampCalculé_0"));
    frm->next();
    EXPECT_EQ(frm->currentId(), TExportEcr_Frm::PageCalc);
    frm->next();
    EXPECT_EQ(frm->currentId(), TExportEcr_Frm::PageEqui);
    frm->back();
    EXPECT_EQ(frm->currentId(), TExportEcr_Frm::PageCalc);
}

TEST_F(ExportEcrFrmTest, AChangeOfJournalsAfterTheSelectionReadsItAgain)
{
    auto frm = wizard();
    frm->next();
    frm->next();
    ASSERT_EQ(frm->currentId(), TExportEcr_Frm::PageColumns);
    // Reaching the columns page reads the selection: the two entries of "Achats".
    EXPECT_EQ(frm->DataModule().SQLEcrToExp().rows.size(), 2);
    frm->back();
    frm->back();
    tick(*frm, U("Opérations d'inventaire"), true);
    // Ticking another journal marks the read selection stale, so the next pass reads it again and
    // also finds the entry of journal 3.
    EXPECT_FALSE(frm->DataModule().selectionRead());
    frm->next();
    frm->next();
    ASSERT_EQ(frm->currentId(), TExportEcr_Frm::PageColumns);
    EXPECT_EQ(frm->DataModule().SQLEcrToExp().rows.size(), 3);
}

TEST_F(ExportEcrFrmTest, MovesStopWhereSomethingIsMissing)
{
    auto frm = wizard();
    tick(*frm, U("Achats"), false);
    frm->next(); // the format
    // A quote equal to the separator is refused leaving the format, with the tokenizer's message.
    control<SeparatorBox>(*frm, "separators").setFieldSeparator(u';');
    control<SeparatorBox>(*frm, "separators").setQuoteCharacter(u';');
    // The format check's refusal keeps the wizard on the format page.
    frm->next();
    EXPECT_EQ(frm->currentId(), TExportEcr_Frm::PageFormat);
    ASSERT_FALSE(boxes.texts().isEmpty());
    EXPECT_TRUE(boxes.texts().last().startsWith(U("Les caractères de séparation des champs et d'encadrement")))
        << boxes.texts().last().toStdString();
    control<SeparatorBox>(*frm, "separators").setQuoteCharacter(u'"');
    // No journal: back to the page of the selection, with the message.
    frm->next();
    EXPECT_EQ(boxes.texts().last(), U("Aucun journal n'est séléctionné!"));
    // The return to the selection page shows only once pending events are served.
    QCoreApplication::processEvents();
    EXPECT_EQ(frm->currentId(), TExportEcr_Frm::PageProfil);
    tick(*frm, U("Achats"), true);
    frm->next();
    frm->next();
    ASSERT_EQ(frm->currentId(), TExportEcr_Frm::PageColumns);
    // A required column missing keeps the columns page.
    frm->next();
    EXPECT_EQ(frm->currentId(), TExportEcr_Frm::PageColumns);
    EXPECT_EQ(boxes.texts().last(), U("Certains champs obligatoires ne sont pas affectés"));
}

TEST_F(ExportEcrFrmTest, AFormulaIsCheckedOnTheFirstEntry)
{
    auto frm = wizard();
    requiredColumns(frm->DataModule());
    frm->DataModule().AddCalcField();
    // With a calculated column present, three steps from the selection reach the calculation page.
    frm->next();
    frm->next();
    frm->next();
    ASSERT_EQ(frm->currentId(), TExportEcr_Frm::PageCalc);
    control<QPlainTextEdit>(*frm, "edFormule").setPlainText(U("Compte + '-' + Libellé"));
    // A valid formula is reported and stored in the calculated field; an unknown name makes the
    // check fail.
    EXPECT_TRUE(frm->CheckFormula());
    EXPECT_EQ(boxes.texts().last(), U("L'expression est valide!"));
    EXPECT_EQ(frm->DataModule().jvmCalcFields().first().Formule, U("Compte + '-' + Libellé"));
    control<QPlainTextEdit>(*frm, "edFormule").setPlainText(U("Inconnu + 1"));
    EXPECT_FALSE(frm->CheckFormula());
}

} // namespace
} // namespace rz::test
