// The company: created by its first edit, every column written; the
// accounting's company of an integrated folder, read-only.
#include "accounting/references/SocieteDM.h"
#include "accounting/references/SocieteFrm.h"
#include "platform/data/DataSet.h"
#include "platform/databind/DBLineEdits.h"
#include "tests/accounting/RecordsTestSupport.h"

#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace rz::test {
namespace {

// Adds only a count of stored company rows to the shared records fixture.
class Company : public RecordsTest
{
protected:
    int companies() { return countRows(QStringLiteral("SELECT COUNT(*) FROM IM_Sociétés")); }
};

// A new folder has no company, so the first EditSociete starts an insert with a positive key.
// Every column set here is read back through the other connection. The second EditSociete then
// edits that row instead of adding another.
TEST_F(Company, TheFirstEditCreatesTheCompanyWithEveryColumn)
{
    // The column names are UTF-8 text because several of them carry accents. The values are
    // compared as text after the round trip.
    const QList<std::pair<const char *, QString>> columns{
        {"TypeSociété", QStringLiteral("SARL")},
        {"RaisonSociale", QStringLiteral("Menuiserie Lefèvre")},
        {"SIREN", QStringLiteral("412345678")},
        {"SIRET", QStringLiteral("00021")},
        {"NAF", QStringLiteral("1623Z")},
        {"NIF", QStringLiteral("FR12412345678")},
        {"Capital", QStringLiteral("50 000 €")},
        {"Adresse1", QStringLiteral("12 rue des Tanneurs")},
        {"Adresse2", QStringLiteral("Bâtiment B")},
        {"Adresse3", QStringLiteral("BP 12")},
        {"CodePostal", QStringLiteral("69002")},
        {"Ville", QStringLiteral("Lyon")},
        {"Pays", QStringLiteral("France")},
        {"Téléphone", QStringLiteral("04 78 00 00 00")},
        {"Télécopie", QStringLiteral("04 78 00 00 01")},
        {"Telex", QStringLiteral("TLX 123")},
    };
    ASSERT_EQ(companies(), 0) << "a new folder has no company";
    TSociete_DM module(globals());
    DataSet &ds = module.cldsMain();
    // With no stored row, this must start an insert, not an edit.
    module.EditSociete();
    EXPECT_EQ(ds.state(), DataSetState::Insert);
    EXPECT_GT(ds.fieldByName(QStringLiteral("Id_Société")).asInteger(), 0);
    for (const auto &[column, value] : columns)
        ds.fieldByName(QString::fromUtf8(column)).setAsString(value);
    ASSERT_TRUE(module.ApplyUpdates());

    // The row is read through the other user's connection, so the check shows what the save
    // actually stored.
    Query read(other(), QStringLiteral("SELECT * FROM IM_Sociétés"));
    read.exec();
    ASSERT_TRUE(read.next());
    for (const auto &[column, value] : columns)
        EXPECT_EQ(read.value(QString::fromUtf8(column)).toString(), value) << column;
    // Exactly one company row exists after the first save.
    EXPECT_FALSE(read.next());
    read.finish();
    // One lookup with code 19 follows the insert.
    ASSERT_EQ(lookups.size(), 1);
    EXPECT_EQ(lookups[0].code, 19);

    // The next edit changes that row.
    module.EditSociete();
    EXPECT_EQ(ds.state(), DataSetState::Edit);
    ds.fieldByName(QStringLiteral("Ville")).setAsString(QStringLiteral("Villeurbanne"));
    ASSERT_TRUE(module.ApplyUpdates());
    EXPECT_EQ(companies(), 1);
    // The globals' company city follows the saved row, not just the table.
    EXPECT_EQ(globals().SocVille(), QStringLiteral("Villeurbanne"));
}

// On a folder that is not integrated, the window hides the integrated label and offers no new or
// delete button. Editing starts from the keyboard, and OK saves the one company.
TEST_F(Company, TheWindowEditsTheOneCompany)
{
    QPointer<TSociete_Frm> form = new TSociete_Frm(globals());
    form->show();
    // Activating the window lets focus and the Ctrl+M shortcut reach the form.
    QApplication::setActiveWindow(form);
    EXPECT_FALSE(form->findChild<QLabel *>(QStringLiteral("lbIntegre"))->isVisible());
    EXPECT_FALSE(form->newButton()->isVisible());
    EXPECT_FALSE(form->deleteButton()->isVisible());
    EXPECT_TRUE(form->closeButton()->isVisible());
    ASSERT_TRUE(form->editButton()->isEnabled());

    // The window opens on its first edit, where Ctrl+M ("Modifier la société") is heard.
    auto *first = form->findChild<DBLineEdit *>(QStringLiteral("edTypeSociete"));
    // The first edit must hold the focus as the window opens; otherwise the key click below would
    // go elsewhere.
    ASSERT_EQ(QApplication::focusWidget(), first);
    QTest::keyClick(first, Qt::Key_M, Qt::ControlModifier);
    // No company is stored yet, so Ctrl+M starts an insert.
    EXPECT_EQ(form->Societe_DM().cldsMain().state(), DataSetState::Insert);
    EXPECT_FALSE(form->closeButton()->isVisible()) << "Annuler stands where Fermer was";
    EXPECT_TRUE(form->cancelButton()->isVisible());
    EXPECT_TRUE(form->okButton()->isVisible());
    auto *name = form->findChild<DBLineEdit *>(QStringLiteral("edRaisonSociale"));
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, QStringLiteral("Atelier Morel"));
    form->okButton()->click();
    // OK saves, and the window returns to browsing, with Fermer back in place.
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM IM_Sociétés WHERE RaisonSociale = 'Atelier Morel'")), 1);
    EXPECT_TRUE(form->closeButton()->isVisible());
    EXPECT_TRUE(boxes.shown().isEmpty());
    // The QPointer is only read here: deleting through it removes the form before the fixture
    // tears the folder down.
    delete form.data();
}

// The same fixture with integrated() answering true. Here the shown company carries values already
// held by the accounting (Menuiserie Lefèvre, SIRET 00021).
class IntegratedCompany : public Company
{
protected:
    bool integrated() const override { return true; }
};

// The accounting's company is shown with the integrated label. Its edits are read-only, and both
// the edit button and the edit action are disabled.
TEST_F(IntegratedCompany, TheAccountingsCompanyIsReadOnly)
{
    QPointer<TSocieteKV_Frm> form = new TSocieteKV_Frm(globals());
    form->show();
    EXPECT_TRUE(form->findChild<QLabel *>(QStringLiteral("lbIntegre"))->isVisible());
    EXPECT_EQ(form->findChild<DBLineEdit *>(QStringLiteral("edRaisonSociale"))->text(),
              QStringLiteral("Menuiserie Lefèvre"));
    EXPECT_EQ(form->findChild<DBLineEdit *>(QStringLiteral("edSiret"))->text(), QStringLiteral("00021"));
    EXPECT_TRUE(form->findChild<DBLineEdit *>(QStringLiteral("edVille"))->isReadOnly());
    EXPECT_FALSE(form->editButton()->isEnabled());
    EXPECT_FALSE(form->editAction()->isEnabled());
    delete form.data();
}

} // namespace
} // namespace rz::test
