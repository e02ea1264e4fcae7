// The closing wizard on the offscreen platform: its first page, and the
// three clicks of "Terminer" on the log page.
#include "BatchTestSupport.h"

#include "assets/batch/ClosExercFrm.h"
#include "platform/core/MessageBox.h"
#include "tests/support/FindChild.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>

namespace rz::test {
namespace {

using ClosExercFrmTest = AssetModuleTest;
using IntegratedClosExercFrmTest = IntegratedAssetModuleTest;

// Nothing to close: the warning says so and the user cannot leave page 1.
// Years to close in a folder without a closed year: the question on a year
// closed elsewhere is asked.
TEST_F(ClosExercFrmTest, TheFirstPage)
{
    Query::run(db(), U("DELETE FROM IM_Exercices"));
    addYears(2022, 2, 2);
    {
        TClosExerc_Frm form(global());
        form.show();
        EXPECT_EQ(child<QComboBox>(&form, "edExercice")->count(), 0);
        EXPECT_EQ(child<QLabel>(&form, "lbSavewarning")->text(), U("IL N'Y A AUCUN EXERCICE A CLOTURER!!"));
        EXPECT_FALSE(form.button(QWizard::NextButton)->isEnabled());
        EXPECT_TRUE(child<QCheckBox>(&form, "cbLastClos")->isHidden());
    }
    Query::run(db(), U("UPDATE IM_Exercices SET Clos = 0"));
    TClosExerc_Frm form(global());
    form.show();
    EXPECT_EQ(child<QComboBox>(&form, "edExercice")->count(), 2);
    EXPECT_TRUE(form.button(QWizard::NextButton)->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(&form, "cbLastClos")->isHidden());
    form.next();
    EXPECT_EQ(form.currentId(), form.logPageId());
}

// An integrated folder takes its closed years from the accounting: the
// question is never asked there, even before its first close.
TEST_F(IntegratedClosExercFrmTest, NoQuestionOnAYearClosedElsewhere)
{
    TClosExerc_Frm form(global());
    form.show();
    EXPECT_GT(child<QComboBox>(&form, "edExercice")->count(), 0);
    EXPECT_TRUE(child<QCheckBox>(&form, "cbLastClos")->isHidden());
}

// "Vérifier" takes the way back away; "Non" to the confirmation keeps
// "Clôturer"; "Oui" closes and leaves "Fermer".
TEST_F(ClosExercFrmTest, VerifyThenCloseOnConfirmation)
{
    Query::run(db(), U("DELETE FROM IM_Exercices"));
    addYears(2022, 2);
    ScriptedMessageBoxes boxes({MessageButton::No, MessageButton::Yes});
    TClosExerc_Frm form(global());
    form.show();
    form.next();
    QAbstractButton *finish = form.button(QWizard::FinishButton);
    EXPECT_EQ(finish->text(), U("Vérifier"));
    finish->click();
    EXPECT_FALSE(form.button(QWizard::BackButton)->isVisible());
    EXPECT_EQ(finish->text(), U("Clôturer"));
    finish->click();
    EXPECT_EQ(finish->text(), U("Clôturer"));
    EXPECT_EQ(Query::scalar(db(), U("SELECT COUNT(*) FROM IM_Exercices WHERE Clos = 1")).toInt(), 0);
    finish->click();
    EXPECT_EQ(boxes.texts(), (QStringList{U("Confirmez-vous la clôture de l'exercice 01/01/2022 - 31/12/2022 ?"),
                                          U("Confirmez-vous la clôture de l'exercice 01/01/2022 - 31/12/2022 ?")}));
    EXPECT_EQ(Query::scalar(db(), U("SELECT COUNT(*) FROM IM_Exercices WHERE Clos = 1")).toInt(), 1);
    EXPECT_EQ(finish->text(), U("Fermer"));
}

// A verification that fails (its view is gone) proves nothing: "Clôturer"
// stays disabled, the log ending "CLOTURE IMPOSSIBLE".
TEST_F(ClosExercFrmTest, AFailedVerificationForbidsTheClose)
{
    Query::run(db(), U("DELETE FROM IM_Exercices"));
    addYears(2022, 2);
    Query::run(db(), U("DROP VIEW IMV_EcrStatus"));
    ScriptedMessageBoxes boxes;
    TClosExerc_Frm form(global());
    form.show();
    form.next();
    form.button(QWizard::FinishButton)->click();
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(form.button(QWizard::FinishButton)->text(), U("Clôturer"));
    EXPECT_FALSE(form.button(QWizard::FinishButton)->isEnabled());
    form.button(QWizard::CancelButton)->click();
    EXPECT_FALSE(form.isVisible());
}

} // namespace
} // namespace rz::test
