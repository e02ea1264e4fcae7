/*
 * Builds and drives the record card of one leased or rented good on top of rz::RecordCard. The
 * constructor creates the data module first, then the uic-generated content, the commands, the
 * field bindings and the help list, and only then hands the module's datasets to the card's
 * record, code box and navigation pieces. Each command runs its handler wrapped by rz::guarded and
 * then calls UpdateCommands. UpdateCommands also runs whenever the event loop is about to block or
 * focus moves, so the enabled states follow the datasets. Option and record messages relabel and
 * show or hide the editors, and the destructor deletes the editors before the module.
 */
#include "accounting/leases/CreditsBailsFrm.h"

#include "accounting/leases/CreditsBailsDM.h"
#include "framework/forms/KVAppOptions.h"
#include "framework/forms/WindowCommands.h"
#include "framework/forms/ZEPHFormsUtils.h"
#include "framework/lists/CardHelpLists.h"
#include "framework/lists/ZEPHList.h"
#include "platform/core/Format.h"
#include "platform/data/DataSet.h"
#include "platform/databind/DBControls.h"
#include "platform/databind/DBLineEdits.h"
#include "platform/databind/DBLookupComboBox.h"
#include "platform/databind/DBRichEdit.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/HelpFile.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WindowMessage.h"
#include "shell/GlobalDM.h"
#include "ui_CreditsBailsFrm.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QScopeGuard>
#include <QtGui/QAction>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

using rz::DataSet;

namespace {

// ShowRecordCaption fills the two %s placeholders when the record changes.
const QString CaptionFormat = QStringLiteral("Fiche bien en crédit bail ou location: %s - %s");
// Filled with the folder's default VAT rate in UMOptionsChanged; a rate of 20 gives "Appliquer la
// TVA à 20.00".
const QString VatCaptionFormat = QStringLiteral("Appliquer la TVA à %2.2f");
// Sort orders for the navigation boxes and arrows, given as a semicolon-separated field list.
const QString CodeOrder = QStringLiteral("Code");
const QString LabelOrder = QStringLiteral("Intitulé;Code");

// One row of the command table in CreateActions; an empty QKeySequence leaves the command without
// a shortcut.
struct CommandInfo
{
    const char *name;
    const char *caption;
    QKeySequence keys;
};

} // namespace

TCreditsBails_Frm::TCreditsBails_Frm(TGlobalDataModule &globals, QWidget *parent)
    : rz::RecordCard(parent), m_globals(globals), m_ui(std::make_unique<Ui::TCreditsBails_Frm>())
{
    setObjectName(QStringLiteral("CreditsBails_Frm"));
    // The module comes first: every editor binds to one of its datasets. No
    // year, no card.
    FDataModule = std::make_unique<TCreditsBails_DM>(globals, this);
    // The module reports a refused field by name, and the card answers by showing the page and
    // editor of that field.
    FDataModule->onFieldRefused = [this](const QString &field) { FocusRefusedField(field); };

    // Created without a parent and passed to SetCardContent; a null m_content also makes
    // UpdateCommands, UMRecordChanged and UMOptionsChanged return at once.
    m_content = new QWidget;
    m_ui->setupUi(m_content);
    ScrollTabPages(m_ui->pcMain);
    SetCardContent(m_content);
    rz::setHelpContext(this, HelpContext);
    rz::setHelpContext(m_ui->tsDescription, DescriptionHelpContext);
    rz::setHelpContext(m_ui->tsNote, NoteHelpContext);

    // CreateActions must come before SetUpNavigation and CreateValidToolWindow, which look the
    // commands up by name through Action. CreateHelpList must come before UMOptionsChanged, which
    // sets the help list's SQL.
    CreateActions();
    BindControls();
    CreateHelpList();

    // cldsMain holds the edited lease, and cldsCreditBailBrowse is the list that Précédent and
    // Suivant walk.
    SetUpRecord(&FDataModule->cldsMain());
    SetUpCodeBox(m_ui->edCodeExit);
    SetUpNavigation(&FDataModule->cldsCreditBailBrowse(), Action(QStringLiteral("aPrecedent")),
                    Action(QStringLiteral("aSuivant")));
    AddNavigationBox(m_ui->edIntitule, LabelOrder);
    AddNavigationBox(m_ui->edOrganisme, LabelOrder);
    AddNavigationArrows(m_ui->sbCodePrior, m_ui->sbCodeNext, CodeOrder);
    AddNavigationArrows(m_ui->sbIntPrior, m_ui->sbIntNext, LabelOrder);
    CreateValidToolWindow(Action(QStringLiteral("aOK")), Action(QStringLiteral("aAnnuler")),
                          Action(QStringLiteral("aAide")));
    // Small enough for the desk of a 1024 x 768 screen with "Profil" on any side.
    SetContentMinimumSize(QSize(620, 400));
    m_ui->pcMain->setCurrentWidget(m_ui->tsDescription);

    // The commands follow the card whenever it falls idle.
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TCreditsBails_Frm::UpdateCommands);
    connect(qApp, &QApplication::focusChanged, this, &TCreditsBails_Frm::UpdateCommands);

    // Both handlers are called once here so that labels, visibility, captions and commands match
    // the options and the current record before the card first shows.
    UMOptionsChanged();
    UMRecordChanged(0);
}

TCreditsBails_Frm::~TCreditsBails_Frm()
{
    // The editors go before the datasets they show.
    delete m_content;
    // Nulled before the module is reset, so any UpdateCommands or message handler reached during
    // teardown returns at once instead of touching deleted editors.
    m_content = nullptr;
    FDataModule.reset();
}

QAction *TCreditsBails_Frm::Action(const QString &name) const
{
    // Only direct children are searched, and the actions from CreateActions are created as such;
    // an unknown name yields nullptr.
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

void TCreditsBails_Frm::CreateActions()
{
    const CommandInfo commands[] = {
        {"aAjouter", "Ajouter un nouveau bien", QKeySequence(Qt::CTRL | Qt::Key_A)},
        {"aSupprimer", "Supprimer le bien", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"aOK", "OK", QKeySequence(Qt::Key_F8)},
        {"aAnnuler", "Annuler", {}},
        {"aRafraichir", "Rafraichir les données", QKeySequence(Qt::Key_F5)},
        {"aPrecedent", "Bien précédent", {}},
        {"aSuivant", "Bien suivant", {}},
        {"aListeAide", "Liste d'aide à la saisie", {}},
        {"aAppliquerTVA", "Appliquer la TVA", QKeySequence(Qt::CTRL | Qt::Key_T)},
        {"aRecoder", "Recoder le bien...", {}},
        {"aAide", "Aide", {}},
    };
    for (const CommandInfo &info : commands) {
        // Parented to the card, so Action can find it by its object name.
        auto *action = new QAction(this);
        action->setObjectName(QString::fromUtf8(info.name));
        rz::setUpWindowCommand(action, this, QString::fromUtf8(info.caption), {}, info.keys);
    }
    // Connects a named command to its handler. After the handler returns, UpdateCommands refreshes
    // the states at once instead of waiting for the next idle moment.
    const auto on = [this](const char *name, auto handler) {
        connect(Action(QString::fromUtf8(name)), &QAction::triggered, this, rz::guarded([this, handler] {
                    handler();
                    UpdateCommands();
                }));
    };
    on("aAjouter", [this] { aAjouterExecute(); });
    on("aSupprimer", [this] { aSupprimerExecute(); });
    on("aOK", [this] { aOKExecute(); });
    on("aAnnuler", [this] { aAnnulerExecute(); });
    on("aRafraichir", [this] { aRafraichirExecute(); });
    // Précédent and Suivant only move the browse cursor, and UpdateCommands disables them at bof
    // or eof.
    on("aPrecedent", [this] { FDataModule->cldsCreditBailBrowse().prior(); });
    on("aSuivant", [this] { FDataModule->cldsCreditBailBrowse().next(); });
    on("aListeAide", [this] { aListeAideExecute(); });
    on("aAppliquerTVA", [this] { aAppliquerTVAExecute(); });
    on("aRecoder", [this] { aRecoderExecute(); });
    on("aAide", [] { rz::HelpFile::showContext(HelpContext); });
}

void TCreditsBails_Frm::BindControls()
{
    TCreditsBails_DM &dm = *FDataModule;
    DataSet &main = dm.cldsMain();
    Ui::TCreditsBails_Frm &u = *m_ui;
    // Each editor is bound by name to a cldsMain field; the names must match the dataset's field
    // names exactly, accents included.
    const std::pair<rz::BoundControl *, const char *> fields[] = {
        {u.edIntitule, "Intitulé"},         {u.edRegr1, "LibRegr_1"},
        {u.edRegr2, "LibRegr_2"},           {u.edRegr3, "LibRegr_3"},
        {u.edCodeBarre, "CodeBarre"},       {u.edOrganisme, "OrganismeFinancier"},
        {u.edDebutContrat, "DébutContrat"}, {u.edFinContrat, "FinContrat"},
        {u.edValeurHT, "ValeurHT"},         {u.edTVA, "MontantTVA"},
        {u.edValeurTTC, "ValeurTTC"},       {u.edSoumisTaxeProf, "SoumisTaxeProf"},
        {u.edBaseTaxeProf, "BaseTaxeProf"}, {u.edNote, "Note"},
    };
    for (const auto &[control, field] : fields) {
        control->setDataSet(&main);
        control->setDataField(QString::fromUtf8(field));
    }
    // The bar code is digits only.
    u.edCodeBarre->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), this));
    // The nature combo stores Id_Enum of cldsNatures into Id_Nature and shows its Libellé.
    u.cbNature->setLookup(&dm.cldsNatures(), QStringLiteral("Id_Enum"), QStringLiteral("Libellé"));
    u.cbNature->setDataSet(&main);
    u.cbNature->setDataField(QStringLiteral("Id_Nature"));
    // With no establishment dataset the combo stays unbound, yet UMOptionsChanged still shows or
    // hides it by KVIntegrated.
    if (DataSet *establishments = dm.cldsEtablissements()) {
        u.cbEtablissement->setLookup(establishments, QStringLiteral("Id_Etablissement"), QStringLiteral("Nom"));
        u.cbEtablissement->setDataSet(&main);
        u.cbEtablissement->setDataField(QStringLiteral("Id_Etablissement"));
    }
    // Every amount with the folder's decimals.
    for (rz::DBDecimalEdit *amount : m_content->findChildren<rz::DBDecimalEdit *>())
        amount->setDecimals(m_globals.nbDecDossier());
    // The TTC value is shown but can't be typed here.
    u.edValeurTTC->setReadOnly(true);
}

void TCreditsBails_Frm::CreateHelpList()
{
    // The chosen lease is shown by the card; a first failure reads the browse
    // list again (another user's lease) and tries once more.
    m_helpList = new TZEPHHelpList(this);
    m_helpList->setObjectName(QStringLiteral("HelpListCreditsBails"));
    m_helpList->SetTitle(QStringLiteral("Liste des biens en crédit bail ou location"));
    // The storage path ends with a backslash.
    m_helpList->SetAppStoragePath(QStringLiteral("HelpListCreditsBails\\"));
    m_helpList->SetSQLConnection(&m_globals.SQLConnection());
    m_helpList->SetDisplayNumFormat(m_globals.MtMaskFormat());
    // The help list returns the chosen row's Code to cldsCreditBailBrowse.
    m_helpList->SetResultDataFieldName(QStringLiteral("Code"));
    m_helpList->SetTargetDataSource(&FDataModule->cldsCreditBailBrowse());
    m_helpList->OnTargetSynchroFail = [this](QObject *, int attempt, QString &, bool &displayed, bool &retry) {
        // From the second attempt on, the handler returns without touching displayed or retry, so
        // at most one refresh is tried.
        if (attempt > 0)
            return;
        FDataModule->RefreshAll();
        displayed = true;
        retry = true;
    };
    SetUpHelpLists(rz::cardHelpLists(*m_helpList));
}

// ---------------------------------------------------------------- state of the commands

void TCreditsBails_Frm::UpdateCommands()
{
    // Reached from the event loop and focus signals, which can fire before the content exists or
    // after the destructor has cleared it.
    if (!m_content)
        return;
    const TCreditsBails_DM &dm = *FDataModule;
    const bool record = HasRecord();
    const bool modified = dm.DataModified();
    // writable needs a current record and a main dataset that isn't read-only. Recoder and
    // Appliquer la TVA both hinge on it.
    const bool writable = record && !dm.cldsMain().isReadOnly();
    // Annuler is enabled only with pending changes and Rafraichir only without, so a refresh can't
    // be started over unsaved edits.
    Action(QStringLiteral("aAnnuler"))->setEnabled(modified);
    Action(QStringLiteral("aRafraichir"))->setEnabled(!modified);
    Action(QStringLiteral("aSupprimer"))->setEnabled(dm.CanDeleteMain());
    Action(QStringLiteral("aRecoder"))->setEnabled(writable);
    QAction *vat = Action(QStringLiteral("aAppliquerTVA"));
    // Visible only when amounts are typed without VAT and the default rate is above zero; a rate
    // of 0 hides the command.
    vat->setVisible(!m_globals.EditTTC() && m_globals.DefaultTauxTVA() > rz::Currency());
    // Enabled only while edTVA has focus, which is why focusChanged is connected in the
    // constructor.
    vat->setEnabled(writable && m_ui->edTVA->hasFocus() && !m_ui->edTVA->fieldReadOnly());
    const DataSet &browse = dm.cldsCreditBailBrowse();
    // Both arrows are disabled when the browse dataset is inactive or empty; Précédent is disabled
    // at bof and Suivant at eof.
    Action(QStringLiteral("aPrecedent"))->setEnabled(browse.isActive() && !browse.isEmpty() && !browse.bof());
    Action(QStringLiteral("aSuivant"))->setEnabled(browse.isActive() && !browse.isEmpty() && !browse.eof());
}

// ---------------------------------------------------------------- messages

bool TCreditsBails_Frm::CanClose()
{
    // saved becomes true only if ApplyPost returns true inside the lambda; otherwise it stays
    // false and the card stays open.
    bool saved = false;
    rz::runGuarded([&] {
        const rz::WaitCursor wait;
        saved = FDataModule->ApplyPost();
    });
    return saved;
}

void TCreditsBails_Frm::HandleMessage(rz::WindowMessage &message)
{
    // Handled here and not passed to the base class. wParam tells the module which lookup source
    // to reload.
    if (message.msg() == rz::UM_LOOKUP_CHANGED) {
        FDataModule->RefreshLookupSources(message.wParam());
        return;
    }
    rz::RecordCard::HandleMessage(message);
}

void TCreditsBails_Frm::SelectRecord(qint32 id)
{
    // An id of 0 selects nothing and raises nothing; a nonzero id that the module can't select
    // raises the card's error.
    if (id != 0 && !FDataModule->SelectCreditBail(id))
        throw ECreditsBails_DM(QStringLiteral("Le bien n'existe plus!"));
}

void TCreditsBails_Frm::UMRecordChanged(qint32 /*WParam*/)
{
    if (!m_content)
        return;
    ShowRecordCaption(CaptionFormat);
    ShowTaxBaseState();
    UpdateCommands();
}

void TCreditsBails_Frm::ShowTaxBaseState()
{
    // field() may be null when the editor is unbound; then the test is false and the editor is
    // made writable.
    const rz::Field *base = m_ui->edBaseTaxeProf->field();
    m_ui->edBaseTaxeProf->setReadOnly(base && base->isReadOnly());
}

void TCreditsBails_Frm::UMOptionsChanged()
{
    if (!m_content)
        return;
    // 1. The code box is a required field.
    PaintCodeBoxRequired();
    // 2. The groupings, by the folder's captions.
    Ui::TCreditsBails_Frm &u = *m_ui;
    const std::pair<QLabel *, QWidget *> groupings[] = {{u.lbRegr1, u.edRegr1},
                                                        {u.lbRegr2, u.edRegr2},
                                                        {u.lbRegr3, u.edRegr3}};
    // RgLabels and IsRgVisible count from 1 while the array counts from 0, so i = 2 handles
    // lbRegr2 and edRegr2.
    for (int i = 1; i <= 3; ++i) {
        const auto &[caption, edit] = groupings[i - 1];
        caption->setText(m_globals.RgLabels(i));
        caption->setVisible(m_globals.IsRgVisible(i));
        edit->setVisible(m_globals.IsRgVisible(i));
    }
    // 3. The help list's key and its query under the grouping captions.
    if (const TKVApplicationOptions *options = GetKVApplicationOptions())
        Action(QStringLiteral("aListeAide"))->setShortcut(options->HelpDataEntryKey());
    m_helpList->SetCommandText(FDataModule->HelpListSql());
    // 4. The establishment is the accounting's.
    u.lbEtablissement->setVisible(m_globals.KVIntegrated());
    u.cbEtablissement->setVisible(m_globals.KVIntegrated());
    // 5. Amounts with or without VAT.
    const bool ttc = m_globals.EditTTC();
    u.lbMontant->setText(ttc ? QStringLiteral("Montant TTC:") : QStringLiteral("Montant HT:"));
    // In TTC mode the VAT and TTC editors are hidden, leaving a single amount.
    for (QWidget *w : {static_cast<QWidget *>(u.lbTVA), static_cast<QWidget *>(u.edTVA),
                       static_cast<QWidget *>(u.lbValeurTTC), static_cast<QWidget *>(u.edValeurTTC)})
        w->setVisible(!ttc);
    Action(QStringLiteral("aAppliquerTVA"))->setText(rz::Format(VatCaptionFormat, {m_globals.DefaultTauxTVA()}));
    // 6. The business-tax base follows its switch.
    ShowTaxBaseState();
    UpdateCommands();
}

// ---------------------------------------------------------------- the code box

void TCreditsBails_Frm::StartRecord(const QString &code)
{
    TCreditsBails_DM &dm = *FDataModule;
    dm.SetDefaultCode(code);
    // The code goes to this lease only: the next one starts empty.
    const auto forget = qScopeGuard([&dm] { dm.SetDefaultCode(QString()); });
    dm.NewCreditBail();
}

void TCreditsBails_Frm::FocusRefusedField(const QString &fieldName)
{
    // Only these three fields have editors here; any other refused name just switches to the
    // Description page.
    const std::pair<const char *, QWidget *> editors[] = {{"ValeurHT", m_ui->edValeurHT},
                                                          {"DébutContrat", m_ui->edDebutContrat},
                                                          {"FinContrat", m_ui->edFinContrat}};
    // The page is shown before focusing, because a widget on a hidden tab page can't take focus.
    m_ui->pcMain->setCurrentWidget(m_ui->tsDescription);
    for (const auto &[field, editor] : editors)
        if (fieldName == QString::fromUtf8(field))
            FocusWithoutCodeBoxExit(editor);
}

// ---------------------------------------------------------------- the commands

void TCreditsBails_Frm::contextMenuEvent(QContextMenuEvent *event)
{
    // Refreshes the enabled states before the menu is built from the same actions.
    UpdateCommands();
    QMenu menu(this);
    for (const char *name :
         {"aAjouter", "aSupprimer", "", "aRecoder", "aAppliquerTVA", "aListeAide", "", "aRafraichir"}) {
        // Empty names stand for separators.
        if (*name)
            menu.addAction(Action(QString::fromUtf8(name)));
        else
            menu.addSeparator();
    }
    // exec blocks until the menu closes, so the stack-allocated menu lives long enough.
    menu.exec(event->globalPos());
}

void TCreditsBails_Frm::aAjouterExecute()
{
    FDataModule->NewCreditBail();
    // The new lease starts with focus in an emptied code box, so its code is typed first.
    CodeBox()->setFocus();
    CodeBox()->clear();
}

void TCreditsBails_Frm::aSupprimerExecute()
{
    const rz::WaitCursor wait;
    FDataModule->ApplyDelete();
}

void TCreditsBails_Frm::aOKExecute()
{
    // A code typed for a new lease is its code, even before the box is left.
    if (IsNewRecord())
        ExitCodeBoxIfFocused();
    const rz::WaitCursor wait;
    FDataModule->ApplyPost();
}

void TCreditsBails_Frm::aAnnulerExecute()
{
    FDataModule->ApplyCancel();
}

void TCreditsBails_Frm::aRafraichirExecute()
{
    const rz::WaitCursor wait;
    FDataModule->RefreshAll();
}

void TCreditsBails_Frm::aAppliquerTVAExecute()
{
    // Written through edTVA's data link, so it lands in MontantTVA, the field that editor shows.
    const rz::Currency vat = FDataModule->DefaultTVA();
    m_ui->edTVA->dataLink().write([&](rz::Field &f) { f.setAsCurrency(vat); });
}

void TCreditsBails_Frm::aRecoderExecute()
{
    RecodeRecord();
}

TCreditsBails_Frm *ShowCreditsBailsFrm(TGlobalDataModule &globals, qint32 iID, qint32 iAction)
{
    // ShowSingleForm receives a factory for the case where no card is open; qobject_cast yields
    // null if the form returned is not a lease card.
    return qobject_cast<TCreditsBails_Frm *>(ShowSingleForm(
        TCreditsBails_Frm::staticMetaObject, [&globals] { return new TCreditsBails_Frm(globals); }, iID, iAction));
}
