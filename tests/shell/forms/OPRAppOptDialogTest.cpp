/*
 * Tests the folder preferences dialog over a laid test folder: which pages and controls it shows
 * for an independent, an integrated or no folder, when the folder's decimal precision may be
 * changed, and how OK stores typed values or refuses them. The fixture keeps one data module and
 * one options object that share a settings file in a temporary folder. A test lays a folder, then
 * calls connectModule() before a dialog is filled, since filling reads the module. Forms are
 * registered by name as the main window would register them, and clearing openForms between cases
 * destroys them.
 */
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/FindChild.h"

#include "framework/forms/KVAppOptions.h"
#include "platform/core/MessageBox.h"
#include "platform/db/Query.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/ColorComboBox.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/PercentEdit.h"
#include "shell/GlobalDM.h"
#include "shell/forms/OPRAppOptDialogFrm.h"

#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QValidator>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace rz::test {
namespace {

/// True while the page of that name is one of the dialog's pages.
bool tabShown(TOPRAppOptDialog_Frm &dialog, const char *page)
{
    // indexOf gives -1 for a widget that is not a page, so this tells a removed page from a
    // present one whichever tab is current.
    return child<QTabWidget>(&dialog, "pcMain")->indexOf(child<QWidget>(&dialog, page)) >= 0;
}

class FolderPreferencesDialog : public ShellDatabaseTest
{
protected:
    void SetUp() override
    {
        ShellDatabaseTest::SetUp();
        // absolutePath() of the scripts directory's file info is its parent folder, which becomes
        // the module's program folder.
        module.SetProgramDir(QFileInfo(QStringLiteral(RIZA_TEST_SCRIPTS_DIR)).absolutePath());
        module.SetSettingsStore(&settings);
        options.SetAppStorage(&settings);
    }
    void TearDown() override
    {
        // The options drop their pointer to the settings member before the fixture's members are
        // destroyed.
        options.SetAppStorage(nullptr);
        openForms.clear();
        // The module's connection is closed before the base class tears the test server down.
        module.SQLConnection().close();
        ShellDatabaseTest::TearDown();
    }

    void connectModule()
    {
        database().configure(module.SQLConnection());
        module.SQLConnection().open();
        // The version check runs after open(), on the connection just opened.
        module.CheckBaseVersion();
    }

    /// Opens (registers) a form of the given name, as the main window would.
    void openForm(const char *name)
    {
        auto form = std::make_unique<QWidget>();
        form->setObjectName(QString::fromLatin1(name));
        // The registry is given the widget's address while openForms keeps ownership.
        FormRegistry::instance().add(form.get());
        openForms.push_back(std::move(form));
    }

    /// A dialog filled from the options and the folder.
    std::unique_ptr<TOPRAppOptDialog_Frm> filledDialog()
    {
        auto dialog = std::make_unique<TOPRAppOptDialog_Frm>(module);
        // Filling reads both the options and the connected module, so a folder must be laid and
        // connected first.
        dialog->SetValuesToControls(&options, {});
        return dialog;
    }

    void addAsset()
    {
        // A single asset with a fixed id; callers empty IM_Biens first or call it once per folder.
        Query::run(db(), QStringLiteral("INSERT INTO IM_Biens (Id_Bien, Code, Id_TypeRiza) VALUES (1, 'B1', 1001)"));
    }

    QTemporaryDir settingsDir;
    SettingsStore settings{settingsDir.filePath(QStringLiteral("riza.ini"))};
    TKVApplicationOptions options;
    TGlobalDataModule module;
    std::vector<std::unique_ptr<QWidget>> openForms;
};

TEST_F(FolderPreferencesDialog, DecimalsListOfAnIndependentFolder)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    // A single year is left so that the one UPDATE in the loop decides whether the folder has a
    // closed year.
    Query::run(db(), QStringLiteral("DELETE FROM IM_Exercices"));
    Query::run(db(), QStringLiteral("INSERT INTO IM_Exercices (Id_Exercice, Début, Fin) VALUES (1, ?, ?)"),
               {QVariant::fromValue(DateTime::encodeDate(2024, 1, 1)),
                QVariant::fromValue(DateTime::encodeDate(2024, 12, 31))});
    connectModule();

    // The warning built with no form names; a case expects it whenever no open form blocks the
    // change.
    const QString standing = TOPRAppOptDialog_Frm::DecimalsWarning({});
    // Each row sets the open forms, whether an asset or a lease exists, whether the year is
    // closed, then whether the precision list is enabled and which warning shows. For example,
    // "asset card beside other assets" keeps the list enabled although Vazor_Frm is open, while
    // "first asset being typed" disables it with the same form open and no asset. A closed year
    // disables the list but keeps the standing text, even with Plafonds_Frm open.
    const struct
    {
        const char *what;
        QList<const char *> forms;
        bool asset;
        bool lease;
        bool closedYear;
        bool enabled;
        QString warning;
    } cases[] = {
        {"nothing open", {}, false, false, false, true, standing},
        {"first asset being typed",
         {"Vazor_Frm"},
         false,
         false,
         false,
         false,
         QStringLiteral("ATTENTION: Le nombre de décimales ne peut pas être modifié pour l'instant. Pour le modifier, "
                        "vous devez quitter ce dialogue et fermer le formulaire immobilisations.")},
        {"asset card beside other assets", {"Vazor_Frm"}, true, false, false, true, standing},
        {"ceilings and first lease",
         {"CreditsBails_Frm", "Plafonds_Frm", "Societe_Frm"},
         true,
         false,
         false,
         false,
         QStringLiteral("ATTENTION: Le nombre de décimales ne peut pas être modifié pour l'instant. Pour le modifier, "
                        "vous devez quitter ce dialogue et fermer les formulaires plafonds, crédits-bails.")},
        {"lease card beside other leases", {"CreditsBails_Frm"}, false, true, false, true, standing},
        {"closed year", {}, false, false, true, false, standing},
        {"closed year and ceilings", {"Plafonds_Frm"}, false, false, true, false, standing},
    };
    // Each case starts from empty asset and lease tables and a freshly opened set of forms, so no
    // row or form leaks into the next case.
    for (const auto &c : cases) {
        Query::run(db(), QStringLiteral("DELETE FROM IM_Biens"));
        Query::run(db(), QStringLiteral("DELETE FROM IM_CreditsBails"));
        Query::run(db(), QStringLiteral("UPDATE IM_Exercices SET Clos = ?"), {c.closedYear ? 1 : 0});
        if (c.asset)
            addAsset();
        if (c.lease)
            Query::run(db(), QStringLiteral("INSERT INTO IM_CreditsBails (Id_CreditBail, Code) VALUES (1, 'CB1')"));
        openForms.clear();
        for (const char *form : c.forms)
            openForm(form);

        auto dialog = filledDialog();
        auto *decimals = child<QComboBox>(dialog.get(), "cbNbDecDossierRequired");
        EXPECT_EQ(decimals->isEnabled(), c.enabled) << c.what;
        // The index is the number of decimals: the laid folder holds 2, and in the next test index
        // 3 gives 3 and index 0 gives 0. Blocking only disables the list, it never moves the
        // choice.
        EXPECT_EQ(decimals->currentIndex(), 2) << c.what;
        EXPECT_EQ(child<QLabel>(dialog.get(), "lblDecimalsWarning")->text(), c.warning) << c.what;
        // The prices-with-tax choice is locked once any asset exists.
        EXPECT_EQ(child<QCheckBox>(dialog.get(), "chkEditTTC")->isEnabled(), !c.asset) << c.what;
        EXPECT_TRUE(tabShown(*dialog, "tsFicheImmo")) << c.what;
        EXPECT_TRUE(tabShown(*dialog, "tsDevise")) << c.what;
        EXPECT_FALSE(tabShown(*dialog, "tsAnalytique")) << c.what;
    }
}

TEST_F(FolderPreferencesDialog, IntegratedFolderShowsTheAccountingSettingsReadOnly)
{
    ASSERT_TRUE(layFolder(true)) << layLog().toStdString();
    connectModule();
    ASSERT_TRUE(module.KVIntegrated());

    // Run once with no form open and once with the asset form open; an integrated folder keeps the
    // list disabled either way.
    for (bool blocking : {false, true}) {
        openForms.clear();
        if (blocking)
            openForm("Vazor_Frm");
        auto dialog = filledDialog();
        EXPECT_FALSE(child<QComboBox>(dialog.get(), "cbNbDecDossierRequired")->isEnabled()) << blocking;
        EXPECT_EQ(child<QLabel>(dialog.get(), "lblDecimalsWarning")->text(), TOPRAppOptDialog_Frm::DecimalsWarning({}))
            << blocking;
        auto *pages = child<QTabWidget>(dialog.get(), "pcMain");
        // With the analytic page present the currency page is third and the analytic page fourth.
        EXPECT_EQ(pages->indexOf(child<QWidget>(dialog.get(), "tsAnalytique")), 3);
        EXPECT_EQ(pages->indexOf(child<QWidget>(dialog.get(), "tsDevise")), 2);
        const struct
        {
            const char *name;
            bool checked;
        } flags[] = {{"chkAnalytAllowed", true}, {"chkAnalytLimited", false}, {"chkAnalytForced", true}};
        for (const auto &flag : flags) {
            auto *check = child<QCheckBox>(dialog.get(), flag.name);
            EXPECT_EQ(check->isChecked(), flag.checked) << flag.name;
            EXPECT_FALSE(check->isEnabled()) << flag.name;
        }
    }
}

TEST_F(FolderPreferencesDialog, OkStoresWhatWasTypedThenAdoptsIt)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    connectModule();
    auto dialog = filledDialog();
    // The values the freshly laid folder starts with.
    EXPECT_EQ(child<QComboBox>(dialog.get(), "cbTypeImpot")->currentText(), QStringLiteral("Impôt sur les sociétés"));
    EXPECT_EQ(child<QLineEdit>(dialog.get(), "edDeviseCode")->text(), QStringLiteral("€"));
    EXPECT_EQ(child<QLabel>(dialog.get(), "lblDecimalsInfo")->text(),
              QStringLiteral("Les montants en devises pour ce dossier sont actuellement exprimés avec une précision de "
                             "2 décimales."));

    child<QLineEdit>(dialog.get(), "edRgLabel1")->setText(QStringLiteral("Lieu d'affectation:"));
    child<QLineEdit>(dialog.get(), "edRgForm1")->setText(QStringLiteral("Lieu d'affectation"));
    child<QLineEdit>(dialog.get(), "edDeviseLibelle")->setText(QStringLiteral("Euro d'Europe"));
    child<PercentEdit>(dialog.get(), "edDefaultTauxTVA")->setValue(Currency::parse(QStringLiteral("5,5")));
    // Index 0 of the tax type list stores the code 901, checked below.
    child<QComboBox>(dialog.get(), "cbTypeImpot")->setCurrentIndex(0);
    child<QComboBox>(dialog.get(), "cbNbDecDossierRequired")->setCurrentIndex(3);
    child<ColorComboBox>(dialog.get(), "cbClosedAnTextColor")->setColorValue(TColors::clNavy);
    child<QCheckBox>(dialog.get(), "chkTabImageVisible")->setChecked(false);
    // Applying the controls stores the values in the module, the folder and the settings at once.
    dialog->SetControlsToValues(&options, {});

    EXPECT_EQ(module.RgLabels(1), QStringLiteral("Lieu d'affectation:"));
    EXPECT_EQ(module.TypeImpot(), 901);
    // Without assets or leases the new precision holds at once.
    EXPECT_EQ(module.nbDecDossierRequired(), 3);
    EXPECT_EQ(module.nbDecDossier(), 3);
    EXPECT_FALSE(module.TabImageVisible());

    // A second module that only loads preferences from the database and the shared settings proves
    // the values were written, not just held in memory.
    TGlobalDataModule other;
    other.SetProgramDir(QFileInfo(QStringLiteral(RIZA_TEST_SCRIPTS_DIR)).absolutePath());
    other.SetSettingsStore(&settings);
    database().configure(other.SQLConnection());
    other.SQLConnection().open();
    other.LoadPreferences();
    EXPECT_EQ(other.RgForms(1), QStringLiteral("Lieu d'affectation"));
    EXPECT_EQ(other.DeviseLibelle(), QStringLiteral("Euro d'Europe"));
    // The rate typed with a comma reads back equal to the same rate parsed with a point.
    EXPECT_EQ(other.DefaultTauxTVA(), Currency::parse(QStringLiteral("5.5")));
    EXPECT_EQ(other.nbDecDossier(), 3);
    EXPECT_EQ(other.ClosedAnTextColor(), TColors::clNavy);
    EXPECT_FALSE(other.TabImageVisible());

    // With an asset the stored amounts keep their precision until recomputed.
    addAsset();
    // A new dialog is filled so that it sees the asset just added.
    dialog = filledDialog();
    child<QComboBox>(dialog.get(), "cbNbDecDossierRequired")->setCurrentIndex(0);
    dialog->SetControlsToValues(&options, {});
    EXPECT_EQ(module.nbDecDossierRequired(), 0);
    // The required precision changes but the effective one stays 3 while the folder holds an
    // asset.
    EXPECT_EQ(module.nbDecDossier(), 3);
}

TEST_F(FolderPreferencesDialog, FailedSaveKeepsTheDialogOpenAndChangesNothing)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    connectModule();
    // Set beforehand so that finding it still true proves the unchecked box was not saved.
    options.SetConfirmDeleteRecord(true);
    TOPRAppOptDialog_Frm dialog(module);
    // Customize() shows this stack dialog instead of building its own.
    options.SetOnCustomizeDialogCreate([&](QObject *) { return rz::SuppliedDialog::lent(&dialog); });

    ScriptedMessageBoxes boxes;
    bool openAfterFailure = false;
    // Runs once Customize() has shown the dialog and its event loop turns, so the test drives it
    // from inside.
    QTimer::singleShot(0, [&] {
        child<QLineEdit>(&dialog, "edRgForm2")->setText(QStringLiteral("Atelier"));
        child<QLineEdit>(&dialog, "edDeviseCode")->setText(QStringLiteral("CHF"));
        child<QCheckBox>(&dialog, "chkConfirmDeleteRecord")->setChecked(false);
        try {
            // The grouping captions cannot be written any more.
            db().execute(QStringLiteral("ALTER TABLE IM_Enums RENAME TO IM_EnumsAilleurs"));
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
        // accept() tries to save; after the failure the dialog must still be visible, and reject()
        // then ends Customize().
        dialog.accept();
        openAfterFailure = dialog.isVisible();
        dialog.reject();
    });
    // Customize() returns false because the dialog was rejected; the rest checks that none of the
    // typed values reached the module, the folder or the options.
    EXPECT_FALSE(options.Customize());
    EXPECT_TRUE(openAfterFailure);
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(module.RgForms(2), QStringLiteral("Regroupement 2"));
    EXPECT_EQ(module.DeviseCode(), QStringLiteral("€"));
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT CodeDevise FROM IM_Params")).toString(), QStringLiteral("€"));
    EXPECT_TRUE(options.ConfirmDeleteRecord());
}

TEST_F(FolderPreferencesDialog, ABlankCurrencyCodeIsRefusedOnItsPage)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    connectModule();
    TOPRAppOptDialog_Frm dialog(module);
    options.SetOnCustomizeDialogCreate([&](QObject *) { return rz::SuppliedDialog::lent(&dialog); });

    ScriptedMessageBoxes boxes;
    bool openAfterRefusal = false;
    QWidget *pageShown = nullptr;
    QTimer::singleShot(0, [&] {
        // A code of spaces only counts as blank.
        child<QLineEdit>(&dialog, "edDeviseCode")->setText(QStringLiteral("  "));
        child<QLineEdit>(&dialog, "edDeviseLibelle")->setText(QStringLiteral("Franc suisse"));
        // Starting from the first page shows that the refusal itself switches to the currency
        // page.
        child<QTabWidget>(&dialog, "pcMain")->setCurrentIndex(0);
        dialog.accept();
        openAfterRefusal = dialog.isVisible();
        pageShown = child<QTabWidget>(&dialog, "pcMain")->currentWidget();
        dialog.reject();
    });
    EXPECT_FALSE(options.Customize());
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(pageShown, child<QWidget>(&dialog, "tsDevise"));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Le code de la devise n'est pas renseigné")});
    // The currency name typed together with the blank code is not applied either.
    EXPECT_EQ(module.DeviseLibelle(), QStringLiteral("EURO"));
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT CodeDevise FROM IM_Params")).toString(), QStringLiteral("€"));
}

TEST_F(FolderPreferencesDialog, AVatRateAbove99IsRefusedAsItIsTyped)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    connectModule();
    auto dialog = filledDialog();
    auto *rate = child<PercentEdit>(dialog.get(), "edDefaultTauxTVA");
    rate->clear();
    ScriptedMessageBoxes boxes;
    // Typing 2, 5 then 0 one key at a time: 25 is within range, 250 is above 99, so the last key
    // is refused and one box names the range.
    for (const QChar digit : QStringLiteral("250")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(digit));
        QApplication::sendEvent(rate, &press);
        QCoreApplication::processEvents(); // the box shows after the key
    }
    EXPECT_EQ(rate->text(), QStringLiteral("25"));
    EXPECT_EQ(boxes.texts(), QStringList{PercentEdit::RangeMessage});
}

TEST_F(FolderPreferencesDialog, WithoutAFolderOnlyTheApplicationPagesShow)
{
    // The module is never connected, so the dialog has no folder to show.
    TOPRAppOptDialog_Frm dialog(module);
    dialog.SetValuesToControls(&options, {});
    EXPECT_FALSE(tabShown(dialog, "tsFicheImmo"));
    EXPECT_FALSE(tabShown(dialog, "tsDevise"));
    EXPECT_FALSE(tabShown(dialog, "tsAnalytique"));
    // Index 1 counts among the remaining pages, which makes it the display page.
    dialog.ActivatePage(1);
    EXPECT_EQ(child<QTabWidget>(&dialog, "pcMain")->currentWidget(), child<QWidget>(&dialog, "tsAffichage"));

    auto *pictures = child<QCheckBox>(&dialog, "chkTabImageVisible");
    EXPECT_TRUE(pictures->isChecked());
    pictures->setChecked(false);
    dialog.SetControlsToValues(&options, {});
    // Reading with a default of true returns false only if the dialog wrote the value.
    EXPECT_FALSE(settings.readBool(QStringLiteral("Options\\TabImageVisible"), true));
}

TEST_F(FolderPreferencesDialog, GroupingCaptionsRefuseTheSeparator)
{
    TOPRAppOptDialog_Frm dialog(module);
    // One edit each for the label, menu and form captions.
    for (const char *name : {"edRgLabel1", "edRgMenu3", "edRgForm2"}) {
        const QValidator *validator = child<QLineEdit>(&dialog, name)->validator();
        ASSERT_NE(validator, nullptr) << name;
        QString text = QStringLiteral("Sites|Usines");
        int position = 0;
        // A vertical bar makes the caption invalid, while the other punctuation below is accepted.
        EXPECT_EQ(validator->validate(text, position), QValidator::Invalid) << name;
        text = QStringLiteral("Lieu d'affectation : [usine]");
        EXPECT_EQ(validator->validate(text, position), QValidator::Acceptable) << name;
    }
}

} // namespace
} // namespace rz::test
