#include "tests/transfer/TwoFoldersTest.h"

#include "platform/core/Exception.h"
#include "platform/db/Connection.h"
#include "transfer/forms/TrfBaseFrm.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

using namespace rz;
using namespace rz::test;

namespace {

QString qs(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

class TrfBaseFrmTest : public TwoFoldersTest
{
protected:
    void SetUp() override
    {
        TwoFoldersTest::SetUp();
        if (HasFatalFailure())
            return;
        frm = std::make_unique<TTrfBase_Frm>(nullptr);
        // The server of the test as the wizard's, without its login page.
        Connection &server = frm->serverConnection();
        server.setEngine(db().engine());
        server.setHostName(db().hostName());
        server.setUserName(db().userName());
        server.setPassword(db().password());
        server.setCatalogueDatabase(db().catalogueDatabase());
    }
    void TearDown() override
    {
        frm.reset();
        TwoFoldersTest::TearDown();
    }
    /// The wizard's buttons shown, in its layout.
    QStringList shownButtons() const
    {
        QStringList shown;
        for (QWizard::WizardButton b : {QWizard::HelpButton, QWizard::BackButton, QWizard::NextButton,
                                        QWizard::FinishButton, QWizard::CancelButton})
            if (frm->button(b)->isVisible())
                shown.append(frm->button(b)->text());
        return shown;
    }
    std::unique_ptr<TTrfBase_Frm> frm;
};

TEST_F(TrfBaseFrmTest, TheTargetWarningNamesTheTargetHoldingAssets)
{
    frm->targetList().addItems({m_targetName});
    frm->targetList().setCurrentIndex(0);
    EXPECT_TRUE(frm->targetWarning().isHidden());

    onTarget("INSERT INTO IM_Biens (Id_Bien, Code) VALUES (1, 'B1')");
    frm->targetList().addItems({m_sourceName});
    frm->targetList().setCurrentIndex(1);
    frm->targetList().setCurrentIndex(0);
    EXPECT_FALSE(frm->targetWarning().isHidden());
    EXPECT_EQ(frm->targetWarning().text(),
              qs("Le dossier Kestrova cible '%1' contient déja des immobilisations. Si vous effectuez le transfert, "
                 "TOUTES CES IMMOBILISATIONS SERONT PERDUES!")
                  .arg(m_targetName));
}

TEST_F(TrfBaseFrmTest, MissingFolderNamesAreToldTogether)
{
    struct Case
    {
        bool source;
        bool target;
        const char *expected;
    };
    const Case cases[] = {
        {false, false, "Le nom de la base source n'a pas été précisé.\nLe nom de la base cible n'a pas été précisé."},
        {true, false, "Le nom de la base cible n'a pas été précisé."},
        {false, true, "Le nom de la base source n'a pas été précisé."},
    };
    frm->sourceList().addItems({m_sourceName});
    frm->targetList().addItems({m_targetName});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        frm->sourceList().setCurrentIndex(c.source ? 0 : -1);
        frm->targetList().setCurrentIndex(c.target ? 0 : -1);
        try {
            frm->CheckDossNames();
            ADD_FAILURE() << "accepté";
        } catch (const ETrfBase_Frm &e) {
            EXPECT_EQ(e.message(), qs(c.expected));
        }
    }
    frm->sourceList().setCurrentIndex(0);
    frm->targetList().setCurrentIndex(0);
    EXPECT_NO_THROW(frm->CheckDossNames());
}

TEST_F(TrfBaseFrmTest, TheLastPageShowsOnlyItsThreeButtons)
{
    frm->setStartId(frm->logPageId());
    frm->show();
    frm->restart();
    EXPECT_EQ(shownButtons(), (QStringList{qs("< &Précédent"), qs("Vérifier"), qs("Annuler")}));
    frm->steps().SetBusy(true);
    EXPECT_FALSE(frm->button(QWizard::BackButton)->isEnabled());
    EXPECT_FALSE(frm->button(QWizard::FinishButton)->isEnabled());
    EXPECT_TRUE(frm->button(QWizard::CancelButton)->isEnabled());
    frm->steps().SetBusy(false);
    EXPECT_TRUE(frm->button(QWizard::FinishButton)->isEnabled());
}
