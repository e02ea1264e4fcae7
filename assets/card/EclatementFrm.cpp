/*
 * Runs the split dialog that divides the current asset of cldsMain into component rows in
 * JvMdEclComponents, with the split settings and totals in JvMdEclComposite. The constructor binds
 * the controls, builds the commands from the Commands table, and links every change of the two
 * working tables, and every focus change, to UpdateCommands. UMOptionsChanged, reached through a
 * window message on first show, adapts the labels and grid columns to amounts typed with VAT and
 * to the business-tax flag. ShowEclatementFrm runs PrepareSplit before building the dialog.
 */
#include "assets/card/EclatementFrm.h"

#include "assets/card/CardGridModel.h"
#include "assets/card/EclPercentFrm.h"
#include "assets/module/ModuleFields.h"
#include "assets/module/VazorDM.h"
#include "framework/forms/KVAppOptions.h"
#include "framework/forms/WindowCommands.h"
#include "framework/forms/ZEPHFormsUtils.h"
#include "platform/core/Format.h"
#include "platform/data/DataSet.h"
#include "platform/databind/DBControls.h"
#include "platform/databind/DBGrid.h"
#include "platform/databind/DBLineEdits.h"
#include "platform/databind/DBLookupComboBox.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/HelpFile.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/WindowPlacement.h"
#include "shell/GlobalDM.h"
#include "ui_EclatementFrm.h"

#include <QtGui/QAction>
#include <QtGui/QValidator>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>

using rz::DataSet;
using namespace rz::fields;

namespace {

// The settings key that done writes the placement under and RestorePlacement reads it from.
const QString PlacementPath = QStringLiteral("Eclatement_Frm\\");
// rz::Format fills it with the default VAT rate in UMOptionsChanged, and the result becomes the
// AppliquerTVA caption.
const QString VatCaptionFormat = QStringLiteral("Appliquer la TVA à %2.2f");

// One command of the dialog. A default QKeyCombination has Qt::Key_unknown as its key, which
// CreateActions takes to mean no shortcut.
struct CommandInfo
{
    TEclatement_Frm::Command command;
    const char *name;
    const char *caption;
    QKeyCombination key;
};

// The order of this table does not matter: CreateActions files each action under its Command in
// m_actions.
const CommandInfo Commands[] = {
    {TEclatement_Frm::Ajouter, "aAjouter", "Ajouter", Qt::CTRL | Qt::Key_A},
    {TEclatement_Frm::Modifier, "aModifier", "Modifier", Qt::CTRL | Qt::Key_M},
    {TEclatement_Frm::Supprimer, "aSupprimer", "Supprimer", Qt::CTRL | Qt::Key_S},
    {TEclatement_Frm::Valider, "aValider", "Valider", Qt::CTRL | Qt::Key_E},
    {TEclatement_Frm::AnnulerLigne, "aAnnulerLigne", "Annuler", QKeyCombination()},
    {TEclatement_Frm::AppliquerTVA, "aAppliquerTVA", "Appliquer la TVA", Qt::CTRL | Qt::Key_T},
    {TEclatement_Frm::Pourcent, "aPourcent", "Appliquer un %...", Qt::CTRL | Qt::Key_P},
    {TEclatement_Frm::Eclater, "aEclater", "&Eclater", QKeyCombination()},
    {TEclatement_Frm::Annuler, "aAnnuler", "Annuler", QKeyCombination()},
    {TEclatement_Frm::Aide, "aAide", "Aide", QKeyCombination()},
};

// The grid's columns: field and title.
const std::pair<const char *, const char *> Columns[] = {
    {"Code", "Code"},
    {"Intitulé", "Intitulé"},
    {"Quantité", "Quantité"},
    {"ValeurHT", "Montant HT"},
    {"MontantTVA", "Montant TVA"},
    {"ValeurRésiduelle", "Valeur résiduelle"},
    {"BaseTaxeProf", "Base taxe pro."},
    {"BaseComptable", "Base comptable"},
    {"LibRegleComptable", "Règle comptable"},
    {"DurCptStr", "Durée comptable"},
    {"BaseFiscale", "Base fiscale"},
    {"LibRegleFiscale", "Règle fiscale"},
    {"DurFiscStr", "Durée fiscale"},
};

// The grid's model is built from Columns in this order, so the index is the grid column.
// "ValeurHT" gives 3, "BaseTaxeProf" gives 6, and a name not listed gives -1.
int columnOf(const char *field)
{
    for (size_t i = 0; i < std::size(Columns); ++i)
        if (qstrcmp(Columns[i].first, field) == 0)
            return int(i);
    return -1;
}

template <typename Control> void bind(Control *control, DataSet &dataSet, const QString &field)
{
    control->setDataSet(&dataSet);
    control->setDataField(field);
}

bool editing(const DataSet &dataSet)
{
    const rz::DataSetState state = dataSet.state();
    return state == rz::DataSetState::Edit || state == rz::DataSetState::Insert;
}

/// Codes are upper case, whatever the keyboard gives.
class UpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Every input is accepted once upper-cased, so typing "ab1" leaves "AB1" and nothing is
    // refused.
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

} // namespace

TEclatement_Frm::TEclatement_Frm(TVazor_DM &module, QWidget *parent)
    : QDialog(parent), m_module(module), m_ui(std::make_unique<Ui::TEclatement_Frm>())
{
    m_ui->setupUi(this);
    // The smallest size keeps every group of the form usable when the dialog is shrunk.
    setMinimumSize(712, 504);
    rz::setHelpContext(this, HelpContext);
    const DataSet &main = m_module.cldsMain;
    setWindowTitle(rz::Format(QStringLiteral("Eclatement de l'immobilisation [%s] [%s]"),
                              {main.fieldByName(QStringLiteral("Code")).asString(),
                               main.fieldByName(QStringLiteral("Intitulé")).asString()}));
    // These three texts are read once, so they show the module's values at the time the dialog is
    // built.
    m_ui->txNature->setText(m_module.SplitNatureText());
    m_ui->txRegleCpt->setText(m_module.SplitRuleText(dtComptable));
    m_ui->txRegleFisc->setText(m_module.SplitRuleText(dtFiscale));
    BindControls();
    // BindControls comes first because the actions and UpdateCommands work on controls it sets up.
    CreateActions();
    // Every change that can alter what a command may do, in either working table, refreshes the
    // commands.
    for (DataSet *d : {&m_module.JvMdEclComponents, &m_module.JvMdEclComposite}) {
        connect(d, &DataSet::currentChanged, this, &TEclatement_Frm::UpdateCommands);
        connect(d, &DataSet::stateChanged, this, &TEclatement_Frm::UpdateCommands);
        connect(d, &DataSet::dataReset, this, &TEclatement_Frm::UpdateCommands);
        connect(d, &DataSet::fieldChanged, this, &TEclatement_Frm::UpdateCommands);
        connect(d, &DataSet::rowInserted, this, &TEclatement_Frm::UpdateCommands);
        connect(d, &DataSet::rowRemoved, this, &TEclatement_Frm::UpdateCommands);
    }
    // "Appliquer la TVA" follows the focus of the VAT edit.
    connect(qApp, &QApplication::focusChanged, this, &TEclatement_Frm::UpdateCommands);
    // Sets the commands for the tables' state at opening, before any signal has come.
    UpdateCommands();
}

TEclatement_Frm::~TEclatement_Frm()
{
    // The working rows outlive the dialog: they tell it nothing more. Nor
    // does the focus, which moves while the base class hides the dialog.
    m_module.JvMdEclComponents.disconnect(this);
    m_module.JvMdEclComposite.disconnect(this);
    disconnect(qApp, nullptr, this, nullptr);
}

void TEclatement_Frm::BindControls()
{
    TVazor_DM &dm = m_module;
    DataSet &main = dm.cldsMain;
    DataSet &composite = dm.JvMdEclComposite;
    DataSet &rows = dm.JvMdEclComponents;
    Ui::TEclatement_Frm &u = *m_ui;

    // The working rows' amounts read as the asset's do.
    const QString amountFormat = dm.globalData().MtMaskFormat();
    // Only currency fields take the mask: quantities and durations keep their own display.
    for (DataSet *table : {&rows, &composite})
        for (int i = 0; i < table->fieldCount(); ++i)
            if (table->field(i).dataType() == rz::FieldType::Currency)
                table->field(i).setDisplayFormat(amountFormat);

    // The asset's starting values.
    bind(u.txOrigDateAcqu, main, rz::col::DateAcquisition);
    bind(u.txOrigDateMES, main, rz::col::DateMiseEnService);
    bind(u.txOrigQuantite, main, rz::col::Quantite);
    bind(u.txOrigTaxePro, main, rz::col::BaseTaxeProf);
    bind(u.txOrigMontant, main, rz::col::ValeurHT);
    bind(u.txOrigTVA, main, rz::col::MontantTVA);
    bind(u.txOrigTTC, main, rz::col::ValeurTTC);
    // Unlike the other starting values, the residual value comes from the composite's VREclat
    // field, not from the asset.
    bind(u.txOrigVR, composite, QStringLiteral("VREclat"));
    bind(u.txOrigBaseCpt, main, rz::col::BaseComptable);
    bind(u.txOrigBaseFisc, main, rz::col::BaseFiscale);

    // The split.
    bind(u.edDateEclatement, composite, rz::col::DateEclatement);
    bind(u.cbRetrospectif, composite, rz::col::CalculRetrospectif);

    // The rows.
    QList<QPair<QString, QString>> columns;
    for (const auto &[field, title] : Columns)
        columns << qMakePair(QString::fromUtf8(field), QString::fromUtf8(title));
    // The grid is the model's parent and deletes it with itself. The empty Facts leaves the cells
    // unstyled.
    auto *model = new rz::CardGridModel(&rows, columns, {}, u.grdComposants);
    u.grdComposants->setDataSetModel(model);
    // A reset gives the columns their designed titles again and shows them all.
    connect(model, &QAbstractItemModel::modelReset, this, &TEclatement_Frm::LayGridColumns);
    u.grdComposants->setReadOnly(true);
    u.grdComposants->setWrappedTitles(true);
    u.grdComposants->setWordWrap(false);

    // The current row. The ranges go before the binding: a value a range clamps is written.
    u.edQuantite->setRange(1, 99999999);
    for (QSpinBox *years : {u.edDureeCptAn, u.edDureeFiscAn})
        years->setRange(0, 99);
    for (QSpinBox *months : {u.edDureeCptMois, u.edDureeFiscMois})
        months->setRange(0, 11);
    // The validator upper-cases the code while it is typed, before the text reaches the bound
    // field.
    u.edCode->setValidator(new UpperCaseValidator(u.edCode));
    bind(u.edCode, rows, rz::col::Code);
    bind(u.edIntitule, rows, rz::col::Intitule);
    bind(u.edQuantite, rows, rz::col::Quantite);
    bind(u.edValeurHT, rows, rz::col::ValeurHT);
    bind(u.edMontantTVA, rows, rz::col::MontantTVA);
    bind(u.edValeurTTC, rows, rz::col::ValeurTTC);
    bind(u.edValResid, rows, rz::col::ValeurResiduelle);
    bind(u.edBaseTaxePro, rows, rz::col::BaseTaxeProf);
    bind(u.edBaseCpt, rows, rz::col::BaseComptable);
    bind(u.edBaseFisc, rows, rz::col::BaseFiscale);
    bind(u.edDureeCptAn, rows, rz::col::DureeVieComptableAn);
    bind(u.edDureeCptMois, rows, rz::col::DureeVieComptableMois);
    bind(u.edDureeFiscAn, rows, rz::col::DureeVieFiscaleAn);
    bind(u.edDureeFiscMois, rows, rz::col::DureeVieFiscaleMois);
    const std::pair<rz::DBLookupComboBox *, DataSet *> rules[] = {{u.cbRegleCpt, &dm.cldsRgCalc},
                                                                  {u.cbRegleFisc, &dm.cldsRgCalcFisc}};
    // Each combo lists rules by Id_RègleCalcul showing Libellé. The empty item "<Pas de calcul>"
    // stands for a row with no rule.
    for (const auto &[combo, list] : rules) {
        combo->setLookup(list, QStringLiteral("Id_RègleCalcul"), QStringLiteral("Libellé"));
        combo->setEmptyItemShown(true);
        combo->setEmptyText(QStringLiteral("<Pas de calcul>"));
    }
    bind(u.cbRegleCpt, rows, rz::col::Id_RegleCalculComptable);
    bind(u.cbRegleFisc, rows, rz::col::Id_RegleCalculFiscale);

    // The totals.
    bind(u.txCumHT, composite, QStringLiteral("CumValeurHT"));
    bind(u.txCumTVA, composite, QStringLiteral("CumMontantTVA"));
    bind(u.txCumBaseCpt, composite, QStringLiteral("CumBaseComptable"));
    bind(u.txCumBaseFisc, composite, QStringLiteral("CumBaseFiscale"));
    bind(u.txCumTaxePro, composite, QStringLiteral("CumBaseTaxeProf"));
    bind(u.txCumVR, composite, QStringLiteral("CumVREclat"));

    // Runs last, so every decimal edit bound above, however deeply nested, takes the folder's
    // number of decimals.
    for (rz::DBDecimalEdit *amount : findChildren<rz::DBDecimalEdit *>())
        amount->setDecimals(dm.globalData().nbDecDossier());
}

void TEclatement_Frm::CreateActions()
{
    for (const CommandInfo &info : Commands) {
        auto *action = new QAction(this);
        action->setObjectName(QString::fromUtf8(info.name));
        rz::setUpWindowCommand(action, this, QString::fromUtf8(info.caption), QString(),
                               info.key.key() == Qt::Key_unknown ? QKeySequence() : QKeySequence(info.key));
        // m_actions is indexed by Command, and every other method reaches the actions through it.
        m_actions[info.command] = action;
    }
    // Ctrl+A and the others are the dialog's, not the editors'.
    new rz::WindowShortcutsFirst(this);

    // Modifier, AppliquerTVA and Pourcent have no button: they are reached by shortcut or by the
    // context menu.
    const std::pair<QPushButton *, Command> buttons[] = {{m_ui->bbAjouter, Ajouter},
                                                         {m_ui->bbValider, Valider},
                                                         {m_ui->bbSupprimer, Supprimer},
                                                         {m_ui->bbAnnulerLigne, AnnulerLigne},
                                                         {m_ui->bbEclater, Eclater},
                                                         {m_ui->bbAnnuler, Annuler},
                                                         {m_ui->bbAide, Aide}};
    for (const auto &[button, command] : buttons)
        rz::bindButtonToAction(button, m_actions[command]);
    m_ui->bbEclater->setDefault(true);

    // A handler runs guarded, and UpdateCommands follows one that returns normally, so the enabled
    // commands match the new state.
    const auto on = [this](Command command, auto handler) {
        connect(m_actions[command], &QAction::triggered, this, rz::guarded([this, handler] {
                    handler();
                    UpdateCommands();
                }));
    };
    DataSet &rows = m_module.JvMdEclComponents;
    on(Ajouter, [this, &rows] {
        // The focus goes to the code before the row opens, so typing starts there.
        m_ui->edCode->setFocus();
        rows.append();
    });
    on(Modifier, [this, &rows] {
        m_ui->edCode->setFocus();
        rows.edit();
    });
    on(Supprimer, [this] { m_module.MdEclComponentsDelete(); });
    on(Valider, [&rows] { rows.post(); });
    on(AnnulerLigne, [&rows] { rows.cancel(); });
    on(AppliquerTVA, [this] { aAppliquerTVAExecute(); });
    on(Pourcent, [this] { aPourcentExecute(); });
    on(Eclater, [this] { aEclaterExecute(); });
    on(Annuler, [this] { reject(); });
    on(Aide, [] { rz::HelpFile::showContext(HelpContext); });

    // Both the row's group box and the grid open the same menu at the point clicked.
    for (QWidget *area : {static_cast<QWidget *>(m_ui->gbComposant), static_cast<QWidget *>(m_ui->grdComposants)}) {
        area->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(area, &QWidget::customContextMenuRequested, this,
                [this, area](const QPoint &at) { PopupMenu()->popup(area->mapToGlobal(at)); });
    }
}

QMenu *TEclatement_Frm::PopupMenu()
{
    // The commands are brought up to date first, so the menu lists what is visible now.
    UpdateCommands();
    // The menu is made once and refilled at each call. Hidden actions are left out, and disabled
    // ones show greyed.
    if (!m_popup)
        m_popup = new QMenu(this);
    m_popup->clear();
    for (Command command : {Ajouter, Modifier, Supprimer, AppliquerTVA, Pourcent})
        if (m_actions[command]->isVisible())
            m_popup->addAction(m_actions[command]);
    return m_popup;
}

bool TEclatement_Frm::SplitPending() const
{
    // A split is pending when the module reports changes or a row is still being typed.
    return m_module.EclModified() || editing(m_module.JvMdEclComponents);
}

void TEclatement_Frm::UpdateCommands()
{
    const DataSet &rows = m_module.JvMdEclComponents;
    const DataSet &composite = m_module.JvMdEclComposite;
    const TGlobalDataModule &globals = m_module.globalData();
    const bool rowEdited = rows.isActive() && editing(rows);
    // Adding needs an active table that is neither being edited nor read-only. Modifier and
    // Supprimer also need a row.
    const bool browsing = rows.isActive() && !rowEdited && !rows.isReadOnly();
    const bool row = browsing && !rows.isEmpty();
    m_actions[Ajouter]->setEnabled(browsing);
    m_actions[Modifier]->setEnabled(row);
    m_actions[Supprimer]->setEnabled(row);
    m_actions[Valider]->setEnabled(rowEdited);
    m_actions[AnnulerLigne]->setEnabled(rowEdited);

    // Amounts typed including VAT have no VAT of their own.
    const bool vatShown = !globals.EditTTC() && globals.DefaultTauxTVA() > rz::Currency();
    QAction *vat = m_actions[AppliquerTVA];
    vat->setVisible(vatShown);
    // The fieldReadOnly check keeps the command off when the edit cannot take the computed VAT.
    vat->setEnabled(vatShown && m_ui->edMontantTVA->hasFocus() && !m_ui->edMontantTVA->fieldReadOnly());
    m_actions[Pourcent]->setEnabled(composite.isActive() && !composite.isEmpty());
    m_actions[Aide]->setEnabled(rz::HelpFile::available());

    // The paired buttons: add and delete while browsing, post and cancel while typing.
    m_ui->bbAjouter->setVisible(!rowEdited);
    m_ui->bbSupprimer->setVisible(!rowEdited);
    m_ui->bbValider->setVisible(rowEdited);
    m_ui->bbAnnulerLigne->setVisible(rowEdited);

    const bool pending = SplitPending();
    // With nothing pending the split button becomes "Fermer", and "Annuler" hides since both would
    // only close.
    const QString caption = pending ? QStringLiteral("&Eclater") : QStringLiteral("Fermer");
    m_actions[Eclater]->setText(caption);
    m_ui->bbEclater->setText(caption);
    m_ui->bbAnnuler->setVisible(pending);
}

void TEclatement_Frm::aAppliquerTVAExecute()
{
    const DataSet &rows = m_module.JvMdEclComponents;
    const rz::Currency ht = currencyOf(rows.fieldByName(QStringLiteral("ValeurHT")));
    const TGlobalDataModule &globals = m_module.globalData();
    // The VAT is computed from the row's ValeurHT and written through the edit's data link, so the
    // edit and its field change together.
    m_ui->edMontantTVA->dataLink().write([&](rz::Field &f) { f.setAsCurrency(globals.DefaultTVAOf(ht)); });
}

void TEclatement_Frm::aPourcentExecute()
{
    double percent = 0;
    // The percentage dialog opens just below the code edit.
    const QPoint at = m_ui->edCode->mapToGlobal(QPoint(0, m_ui->edCode->height()));
    if (EclPercentQuery(at, percent, this))
        m_module.MdEclComponentsApplyCoeff(percent / 100);
}

void TEclatement_Frm::aEclaterExecute()
{
    // With nothing pending the button reads "Fermer", and the dialog closes as rejected without
    // splitting.
    if (!SplitPending()) {
        reject();
        return;
    }
    m_module.SplitComposite();
    accept();
}

// ---------------------------------------------------------------- placement and options

bool TEclatement_Frm::event(QEvent *event)
{
    // Every window message is consumed here, but only UM_OPTIONS_CHANGED is acted on, and it runs
    // guarded.
    if (rz::WindowMessage *message = rz::WindowMessage::from(event)) {
        if (message->msg() == rz::UM_OPTIONS_CHANGED)
            rz::runGuarded([this] { UMOptionsChanged(); });
        return true;
    }
    return QDialog::event(event);
}

void TEclatement_Frm::showEvent(QShowEvent *event)
{
    // Restores the placement on the first show only. m_placed also lets done save the placement.
    if (!m_placed) {
        m_placed = true;
        RestorePlacement();
    }
    QDialog::showEvent(event);
}

void TEclatement_Frm::RestorePlacement()
{
    TKVApplicationOptions *options = GetKVApplicationOptions();
    bool placed = false;
    if (rz::SettingsStore *store = options ? options->AppStorage() : nullptr) {
        const rz::WindowPlacement placement = rz::WindowPlacement::read(*store, PlacementPath);
        placed = placement.isValid();
        if (placed)
            setGeometry(placement.bounds);
    }
    // The dialog is fitted to the desktop whether or not a saved placement was found.
    FitFormToDesktop(this, false);
    if (options)
        options->ApplyOptionsTo(this, true);
    // Sent after the options are applied, so the labels and grid columns follow them.
    rz::sendWindowMessage(this, rz::UM_OPTIONS_CHANGED);
    // The placement the user left stays as it is.
    if (!placed)
        WidenToColumns();
}

void TEclatement_Frm::WidenToColumns()
{
    // Every column of the grid in sight while the screen has room for
    // them; beyond it the grid scrolls.
    if (!testAttribute(Qt::WA_Resized))
        adjustSize();
    // The layout is activated so the grid's width is current before it is compared.
    layout()->activate();
    const rz::DBGrid *grid = m_ui->grdComposants;
    // If the grid needs 900 pixels and has 760, missing is 140 and the dialog grows by 140 before
    // being fitted again.
    const int missing = grid->widthShowingAllColumns() - grid->width();
    if (missing <= 0)
        return;
    resize(width() + missing, height());
    FitFormToDesktop(this, false);
}

void TEclatement_Frm::done(int result)
{
    TKVApplicationOptions *options = GetKVApplicationOptions();
    // The placement is saved only when the dialog was shown and restored, so a dialog never shown
    // overwrites nothing.
    if (rz::SettingsStore *store = options ? options->AppStorage() : nullptr; store && m_placed)
        rz::WindowPlacement::of(this).write(*store, PlacementPath);
    // A row left half typed goes with the dialog; the rows posted stay until the next load.
    DataSet &rows = m_module.JvMdEclComponents;
    // Only a close other than Accepted cancels the row being typed.
    if (result != Accepted && rows.isActive() && editing(rows))
        rows.cancel();
    QDialog::done(result);
}

void TEclatement_Frm::UMOptionsChanged()
{
    const TGlobalDataModule &globals = m_module.globalData();
    Ui::TEclatement_Frm &u = *m_ui;
    const bool ttc = globals.EditTTC();
    const QString amount = ttc ? QStringLiteral("Montant TTC:") : QStringLiteral("Montant HT:");
    u.lbMontant->setText(amount);
    u.lbOrigMontant->setText(amount);
    for (QWidget *w :
         std::initializer_list<QWidget *>{u.lbTVA, u.edMontantTVA, u.lbValeurTTC, u.edValeurTTC, u.lbOrigTVA,
                                          u.txOrigTVA, u.lbOrigTTC, u.txOrigTTC, u.lbCumTVA, u.txCumTVA})
        w->setVisible(!ttc);
    u.lbCumHT->setText(ttc ? QStringLiteral("Cumul TTC:") : QStringLiteral("Cumul HT:"));
    m_actions[AppliquerTVA]->setText(rz::Format(VatCaptionFormat, {globals.DefaultTauxTVA()}));

    // The business-tax base, for an asset subject to it.
    const DataSet &main = m_module.cldsMain;
    const bool taxPro =
        main.isActive() && !main.isEmpty() && flagOf(main.fieldByName(QStringLiteral("SoumisTaxeProf")));
    for (QWidget *w : std::initializer_list<QWidget *>{u.lbBaseTaxePro, u.edBaseTaxePro, u.lbOrigTaxePro,
                                                       u.txOrigTaxePro, u.lbCumTaxePro, u.txCumTaxePro})
        w->setVisible(taxPro);
    // Kept so that LayGridColumns, which also runs after each model reset, can apply them again.
    m_amountsTTC = ttc;
    m_taxPro = taxPro;
    LayGridColumns();
    UpdateCommands();
}

void TEclatement_Frm::LayGridColumns()
{
    rz::DBGrid *grid = m_ui->grdComposants;
    // The column indices come from columnOf, so they rely on the grid being built from Columns in
    // order.
    grid->setTitleCaption(columnOf("ValeurHT"),
                          m_amountsTTC ? QStringLiteral("Montant TTC") : QStringLiteral("Montant HT"));
    grid->setColumnHidden(columnOf("MontantTVA"), m_amountsTTC);
    grid->setColumnHidden(columnOf("BaseTaxeProf"), !m_taxPro);
}

void ShowEclatementFrm(TVazor_DM &module, QWidget *parent)
{
    // Prepares the module before the dialog is built, since the constructor reads its texts and
    // binds its tables.
    module.PrepareSplit();
    TEclatement_Frm dialog(module, parent);
    dialog.exec();
}
