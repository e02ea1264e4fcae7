#include "shell/forms/OPRAppOptDialogFrm.h"
#include "ui_OPRAppOptDialogFrm.h"

#include "framework/ZEPHException.h"
#include "platform/core/Format.h"
#include "platform/ui/ColorComboBox.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/HelpFile.h"
#include "platform/ui/PercentEdit.h"
#include "platform/ui/SystemColors.h"
#include "shell/GlobalDM.h"

#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QTabWidget>

#include <array>

// The folder's colour defaults are the system's green, yellow and red.
static_assert(rz::FolderPreferences::DefaultForcedDotEditColor == rz::TColors::clGreen);
static_assert(rz::FolderPreferences::DefaultForcedDotBackColor == rz::TColors::clYellow);
static_assert(rz::FolderPreferences::DefaultClosedAnTextColor == rz::TColors::clRed);

namespace {

constexpr int kHelpFicheImmo = 1910020;
constexpr int kHelpDevise = 1910025;
/// The tax types are the enumeration range 900, from 901 on.
constexpr int kTaxEnumRange = 9;
constexpr int kFirstTaxType = 901;
/// The three captions of a grouping share one label of 255 characters.
constexpr int kCaptionLength = 80;

const QString kStandingWarning =
    QStringLiteral("ATTENTION: Le nombre de décimales ne peut être modifié que s'il s'agit d'un dossier non intégré et "
                   "qu'aucun exercice n'est clos. En outre, en cas de changement et si des immobilisations sont "
                   "présentes, il faudra recalculer les dotations.");

/// The caption edits of groupings 1 to 3: label, menu item and form title.
std::array<std::array<QLineEdit *, 3>, 3> groupingEdits(const Ui::OPRAppOptDialog_Frm &ui)
{
    return {{{ui.edRgLabel1, ui.edRgMenu1, ui.edRgForm1},
             {ui.edRgLabel2, ui.edRgMenu2, ui.edRgForm2},
             {ui.edRgLabel3, ui.edRgMenu3, ui.edRgForm3}}};
}

} // namespace

TOPRAppOptDialog_Frm::TOPRAppOptDialog_Frm(TGlobalDataModule &module, QWidget *parent)
    : TKVAppOptDialog_Frm(parent), m_module(module), m_ui(std::make_unique<Ui::OPRAppOptDialog_Frm>())
{
    setObjectName(QStringLiteral("OPRAppOptDialog_Frm"));
    // The form holds the check box of the page "Fiche" and the folder's
    // pages; each goes to its place in the dialog, the holder goes.
    auto holder = std::make_unique<QWidget>();
    m_ui->setupUi(holder.get());
    FicheLayout()->addRow(m_ui->chkTabImageVisible);
    // The folder's pages need the folder; "Analytique" also an accounting.
    // A page not shown is out of the page control (a hidden tab would still
    // be reached with Ctrl+Tab), kept by the dialog.
    for (QWidget *page : {m_ui->tsFicheImmo, m_ui->tsDevise, m_ui->tsAnalytique}) {
        page->setParent(this);
        page->hide();
    }
    rz::setHelpContext(m_ui->tsFicheImmo, kHelpFicheImmo);
    rz::setHelpContext(m_ui->tsDevise, kHelpDevise);

    // Widths that follow the font: the longest text each edit is made for.
    rz::PercentEdit *rate = m_ui->edDefaultTauxTVA;
    rate->setFixedWidth(rate->fontMetrics().horizontalAdvance(QStringLiteral("99,99")) + 24);
    QLineEdit *code = m_ui->edDeviseCode;
    code->setFixedWidth(code->fontMetrics().horizontalAdvance(QStringLiteral("WWWWW")) + 16);
    // A "|" would split the stored grouping captions at the next reading: it
    // cannot be typed.
    auto *noSeparator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^|]*")), this);
    for (const auto &grouping : groupingEdits(*m_ui)) {
        for (QLineEdit *caption : grouping) {
            caption->setMaxLength(kCaptionLength);
            caption->setValidator(noSeparator);
            caption->setMinimumWidth(
                caption->fontMetrics().horizontalAdvance(QStringLiteral("Regroupements de type 3...")) + 16);
        }
    }

    const bool connected = FolderPagesShown();
    SetPageShown(m_ui->tsFicheImmo, connected);
    SetPageShown(m_ui->tsDevise, connected);
}

void TOPRAppOptDialog_Frm::SetPageShown(QWidget *page, bool shown)
{
    QTabWidget *pages = PageControl();
    const int index = pages->indexOf(page);
    if (shown == (index >= 0))
        return;
    if (!shown) {
        pages->removeTab(index);
        return;
    }
    // After "Affichage" and the folder's pages that come before it.
    int position = 1;
    for (QWidget *other : {m_ui->tsFicheImmo, m_ui->tsDevise, m_ui->tsAnalytique}) {
        if (other == page)
            break;
        if (pages->indexOf(other) >= 0)
            ++position;
    }
    pages->insertTab(position, page, page->windowTitle());
}

bool TOPRAppOptDialog_Frm::PageShown(QWidget *page) const
{
    return PageControl()->indexOf(page) >= 0;
}

TOPRAppOptDialog_Frm::~TOPRAppOptDialog_Frm() = default;

bool TOPRAppOptDialog_Frm::FolderPagesShown() const
{
    return m_module.SQLConnection().isConnected();
}

void TOPRAppOptDialog_Frm::ActivatePage(int index)
{
    if (index == 1 && PageShown(m_ui->tsFicheImmo))
        PageControl()->setCurrentWidget(m_ui->tsFicheImmo);
    else
        PageControl()->setCurrentWidget(DisplayPage());
}

QStringList TOPRAppOptDialog_Frm::BlockingForms() const
{
    bool ceilings = false;
    bool leases = false;
    bool assets = false;
    for (const QWidget *form : rz::FormRegistry::instance().forms()) {
        const QString name = form->objectName();
        ceilings = ceilings || name == u"Plafonds_Frm";
        leases = leases || name == u"CreditsBails_Frm";
        assets = assets || name == u"Vazor_Frm";
    }
    // A lease or asset card blocks only while the folder holds none: it may
    // then be typing the first one at the current precision.
    QStringList words;
    if (ceilings)
        words << QStringLiteral(" plafonds");
    if (leases && m_module.CreditsBailsCount() == 0)
        words << QStringLiteral(" crédits-bails");
    if (assets && m_module.VazorCount() == 0)
        words << QStringLiteral(" immobilisations");
    return words;
}

QString TOPRAppOptDialog_Frm::DecimalsWarning(const QStringList &words)
{
    if (words.isEmpty())
        return kStandingWarning;
    const QString forms =
        words.size() == 1 ? QStringLiteral("fermer le formulaire") : QStringLiteral("fermer les formulaires");
    return QStringLiteral("ATTENTION: Le nombre de décimales ne peut pas être modifié pour l'instant. Pour le "
                          "modifier, vous devez quitter ce dialogue et %1%2.")
        .arg(forms, words.join(u','));
}

void TOPRAppOptDialog_Frm::SetValuesToControls(QObject *StdValue, const QVariant &SpecValue)
{
    TKVAppOptDialog_Frm::SetValuesToControls(StdValue, SpecValue);
    const bool connected = FolderPagesShown();
    SetPageShown(m_ui->tsFicheImmo, connected);
    SetPageShown(m_ui->tsDevise, connected);
    SetPageShown(m_ui->tsAnalytique, connected && m_module.KVIntegrated());

    m_module.LoadPreferences();
    const rz::FolderPreferences &prefs = m_module.Preferences();
    m_ui->chkTabImageVisible->setChecked(prefs.TabImageVisible);
    if (!connected)
        return;

    QStringList taxes;
    m_module.EnumLibs(kTaxEnumRange, taxes);
    m_ui->cbTypeImpot->clear();
    m_ui->cbTypeImpot->addItems(taxes);
    const int taxIndex = prefs.TypeImpot - kFirstTaxType;
    m_ui->cbTypeImpot->setCurrentIndex(taxIndex >= 0 && taxIndex < taxes.size() ? taxIndex : -1);

    m_ui->edDefaultTauxTVA->setValue(prefs.DefaultTauxTVA);
    m_ui->chkAskTemplateOnCreate->setChecked(prefs.AskTemplateOnCreate);
    m_ui->chkEditTTC->setChecked(prefs.EditTTC);
    m_ui->chkEclRetrospectif->setChecked(prefs.EclRetrospectif);
    const auto groupings = groupingEdits(*m_ui);
    for (size_t i = 0; i < groupings.size(); ++i) {
        groupings[i][0]->setText(prefs.RgLabels[i]);
        groupings[i][1]->setText(prefs.RgMenus[i]);
        groupings[i][2]->setText(prefs.RgForms[i]);
    }
    m_ui->cbForcedDotEditColor->setColorValue(prefs.ForcedDotEditColor);
    m_ui->cbForcedDotBackColor->setColorValue(prefs.ForcedDotBackColor);
    m_ui->cbClosedAnTextColor->setColorValue(prefs.ClosedAnTextColor);
    m_ui->edDeviseCode->setText(prefs.DeviseCode);
    m_ui->edDeviseLibelle->setText(prefs.DeviseLibelle);
    m_ui->chkAnalytAllowed->setChecked(prefs.AnalytAllowed);
    m_ui->chkAnalytLimited->setChecked(prefs.AnalytLimited);
    m_ui->chkAnalytForced->setChecked(prefs.AnalytForced);

    // The VAT choice is fixed by the first asset.
    m_ui->chkEditTTC->setEnabled(m_module.VazorCount() == 0);

    // The open forms are named only when closing them lets the decimals
    // change: the standing warning tells of an integrated folder or a closed year.
    const bool folderAllows = !m_module.KVIntegrated() && m_module.ClosedExercicesCount() == 0;
    const QStringList blocking = folderAllows ? BlockingForms() : QStringList();
    m_ui->cbNbDecDossierRequired->setCurrentIndex(prefs.nbDecDossierRequired);
    m_ui->cbNbDecDossierRequired->setEnabled(folderAllows && blocking.isEmpty());
    m_ui->lblDecimalsInfo->setText(
        rz::Format(QStringLiteral("Les montants en devises pour ce dossier sont actuellement "
                                  "exprimés avec une précision de %d décimales."),
                   {prefs.nbDecDossier}));
    m_ui->lblDecimalsWarning->setText(DecimalsWarning(blocking));
}

void TOPRAppOptDialog_Frm::CheckControls()
{
    // Every amount and the about box name the folder's currency by its code.
    if (m_ui->edDeviseCode->text().trimmed().isEmpty()) {
        PageControl()->setCurrentWidget(m_ui->tsDevise);
        m_ui->edDeviseCode->setFocus();
        throw EZEPHException(QStringLiteral("Le code de la devise n'est pas renseigné"));
    }
}

void TOPRAppOptDialog_Frm::SetControlsToValues(QObject *StdValue, const QVariant &SpecValue)
{
    rz::FolderPreferences edited = m_module.Preferences();
    edited.TabImageVisible = m_ui->chkTabImageVisible->isChecked();
    if (FolderPagesShown()) {
        CheckControls();
        edited.DefaultTauxTVA = m_ui->edDefaultTauxTVA->value();
        if (m_ui->cbTypeImpot->currentIndex() >= 0)
            edited.TypeImpot = kFirstTaxType + m_ui->cbTypeImpot->currentIndex();
        edited.AskTemplateOnCreate = m_ui->chkAskTemplateOnCreate->isChecked();
        edited.EditTTC = m_ui->chkEditTTC->isChecked();
        edited.EclRetrospectif = m_ui->chkEclRetrospectif->isChecked();
        const auto groupings = groupingEdits(*m_ui);
        for (size_t i = 0; i < groupings.size(); ++i) {
            edited.RgLabels[i] = groupings[i][0]->text();
            edited.RgMenus[i] = groupings[i][1]->text();
            edited.RgForms[i] = groupings[i][2]->text();
        }
        edited.ForcedDotEditColor = m_ui->cbForcedDotEditColor->colorValue();
        edited.ForcedDotBackColor = m_ui->cbForcedDotBackColor->colorValue();
        edited.ClosedAnTextColor = m_ui->cbClosedAnTextColor->colorValue();
        edited.DeviseCode = m_ui->edDeviseCode->text();
        edited.DeviseLibelle = m_ui->edDeviseLibelle->text();
        edited.nbDecDossierRequired =
            rz::FolderPreferences::ClampDecimals(m_ui->cbNbDecDossierRequired->currentIndex());
        // Without an asset or a lease no amount needs recomputing: the new
        // precision holds at once.
        if (m_module.VazorCount() == 0 && m_module.CreditsBailsCount() == 0)
            edited.nbDecDossier = edited.nbDecDossierRequired;
    }
    m_module.SavePreferences(edited);
    TKVAppOptDialog_Frm::SetControlsToValues(StdValue, SpecValue);
}
