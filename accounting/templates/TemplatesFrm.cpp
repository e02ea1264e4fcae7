#include "accounting/templates/TemplatesFrm.h"

#include "accounting/analytics/AnaModelesDM.h"
#include "accounting/analytics/AnalyticTable.h"
#include "accounting/templates/TemplatesDM.h"
#include "framework/forms/KVAppOptions.h"
#include "framework/forms/WindowCommands.h"
#include "framework/forms/ZEPHDBActions.h"
#include "framework/lists/AccountHelpList.h"
#include "framework/lists/CardHelpLists.h"
#include "framework/lists/ZEPHList.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/databind/DBControls.h"
#include "platform/databind/DBGrid.h"
#include "platform/databind/DBLineEdits.h"
#include "platform/databind/DBLookupComboBox.h"
#include "platform/ui/DataAwareControl.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/HelpFile.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WindowMessage.h"
#include "shell/GlobalDM.h"
#include "ui_TemplatesFrm.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QScopeGuard>
#include <QtGui/QAction>
#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>

using rz::DataSet;

namespace {

const QString CaptionFormat = QStringLiteral("Modèle d'immobilisation: %s - %s");
const QString CodeOrder = QStringLiteral("Code");
const QString LabelOrder = QStringLiteral("Intitulé;Code");

int intOf(const rz::Field &field)
{
    return field.isNull() ? 0 : int(field.asInteger());
}

template <typename Editor> void bind(Editor *editor, DataSet &dataSet, const QString &field)
{
    editor->setDataSet(&dataSet);
    editor->setDataField(field);
}

void bindLookup(rz::DBLookupComboBox *combo, DataSet &dataSet, const char *field, DataSet &list, const char *key,
                const char *shown)
{
    combo->setLookup(&list, QString::fromUtf8(key), QString::fromUtf8(shown));
    bind(combo, dataSet, QString::fromUtf8(field));
}

void setUpDistributionGrid(rz::DBGrid *grid, DataSet &dataSet, const QList<rz::ShownColumn> &columns)
{
    rz::showColumns(dataSet, columns);
    grid->setDataSet(&dataSet);
    grid->setReadOnly(true);
    grid->setWordWrap(false);
    // The label takes what the codes and the amounts leave.
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setSectionResizeMode(
        grid->dataSetModel()->columnOf(&dataSet.fieldByName(columns.value(1).first)), QHeaderView::Stretch);
}

} // namespace

TTemplates_Frm::TTemplates_Frm(TGlobalDataModule &globals, QWidget *parent)
    : rz::RecordCard(parent), m_globals(globals), m_ui(std::make_unique<Ui::TTemplates_Frm>())
{
    setObjectName(QStringLiteral("Templates_Frm"));
    // The module comes first: every editor binds to one of its datasets.
    FDataModule = std::make_unique<TTemplates_DM>(globals, this);

    m_content = new QWidget;
    m_ui->setupUi(m_content);
    ScrollTabPages(m_ui->pcMain);
    SetCardContent(m_content);
    rz::setHelpContext(this, HelpContext);

    CreateActions();
    BindControls();
    CreateHelpLists();

    SetUpRecord(&FDataModule->cldsMain());
    SetUpCodeBox(m_ui->edCodeExit);
    SetUpNavigation(&FDataModule->cldsMain(), Action(QStringLiteral("aPrecedent")), Action(QStringLiteral("aSuivant")));
    AddNavigationBox(m_ui->edIntitule, LabelOrder);
    AddNavigationArrows(m_ui->sbCodePrior, m_ui->sbCodeNext, CodeOrder);
    AddNavigationArrows(m_ui->sbIntPrior, m_ui->sbIntNext, LabelOrder);
    CreateValidToolWindow(Action(QStringLiteral("aOK")), Action(QStringLiteral("aAnnuler")),
                          Action(QStringLiteral("aAide")));
    // Small enough for the desk of a 1024 x 768 screen with "Profil" on any side.
    SetContentMinimumSize(QSize(600, 400));

    // The analytic distribution is the accounting's.
    if (!globals.KVIntegrated())
        m_ui->pcMain->removeTab(m_ui->pcMain->indexOf(m_ui->tsAnalytique));
    m_ui->pcMain->setCurrentIndex(0);

    // Changing the type, the model or the section shows its panels at once.
    DataSet &main = FDataModule->cldsMain();
    const QList<int> analytic = {main.fieldByName(QStringLiteral("Id_TypeAnalytique")).index(),
                                 main.fieldByName(QStringLiteral("Id_AnaModele")).index(),
                                 main.fieldByName(QStringLiteral("Id_AnaSection")).index()};
    connect(&main, &DataSet::fieldChanged, this, [this, analytic](int field) {
        if (analytic.contains(field))
            rz::runGuarded([this] { FDataModule->SynchroFrmCode(); });
    });
    FDataModule->SynchroFrmCode(true);
    UMOptionsChanged();
}

TTemplates_Frm::~TTemplates_Frm()
{
    // The editors and grids go before the datasets they show.
    delete m_content;
    m_content = nullptr;
    FDataModule.reset();
}

QAction *TTemplates_Frm::Action(const QString &name) const
{
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

void TTemplates_Frm::CreateActions()
{
    DataSet *main = &FDataModule->cldsMain();
    const auto dataSetCommand = [this, main](TZEPHDataSetAction *action, const char *name, const char *caption,
                                             const char *hint, const QKeySequence &keys) {
        action->setObjectName(QString::fromUtf8(name));
        rz::setUpWindowCommand(action, this, QString::fromUtf8(caption), QString::fromUtf8(hint), keys);
        action->setDataSet(main);
        return action;
    };
    // A new template starts in the code box, empty.
    for (TZEPHDataSetAction *add :
         {dataSetCommand(new TZEPHDataSetAppend(this), "aAjouter", "Ajouter un nouveau profil", "",
                         QKeySequence(Qt::CTRL | Qt::Key_A)),
          dataSetCommand(new TZEPHDataSetInsert(this), "aInserer", "Insérer un nouveau profil", "",
                         QKeySequence(Qt::CTRL | Qt::Key_I))}) {
        add->SetFocusToControl(m_ui->edCodeExit);
        connect(add, &QAction::triggered, this, [this] { rz::runGuarded([this] { FDataModule->SynchroFrmCode(); }); });
    }
    dataSetCommand(new TZEPHDataSetEdit(this), "aModifier", "Modifier le profil", "",
                   QKeySequence(Qt::CTRL | Qt::Key_M))
        ->SetFocusToControl(m_ui->edIntitule);
    dataSetCommand(new TZEPHDataSetDelete(this), "aSupprimer", "Supprimer le profil", "",
                   QKeySequence(Qt::CTRL | Qt::Key_S));
    dataSetCommand(new TZEPHDataSetRefresh(this), "aRafraichir", "Rafraichir les données", "",
                   QKeySequence(Qt::Key_F5));
    dataSetCommand(new TZEPHDataSetPrior(this), "aPrecedent", "Profil précédent", "", {});
    dataSetCommand(new TZEPHDataSetNext(this), "aSuivant", "Profil suivant", "", {});

    auto *apply = new TZEPHClientDataSetSetApply(this);
    apply->setObjectName(QStringLiteral("aOK"));
    rz::setUpWindowCommand(apply, this, QStringLiteral("OK"), QStringLiteral("Valider la saisie"),
                           QKeySequence(Qt::Key_F8));
    apply->onExecute = [this](DataSet &) {
        // A code typed for a new template is its code, even before the box is left.
        if (IsNewRecord())
            ExitCodeBoxIfFocused();
        const rz::WaitCursor wait;
        FDataModule->ApplyUpdates();
    };
    apply->setDataSet(main);

    auto *revert = new TZEPHClientDataSetRevert(this);
    revert->setObjectName(QStringLiteral("aAnnuler"));
    rz::setUpWindowCommand(revert, this, QStringLiteral("Annuler"),
                           QStringLiteral("Annuler les modifications en cours"), {});
    revert->setDataSet(main);
    connect(revert, &QAction::triggered, this, [this] { rz::runGuarded([this] { aAnnulerExecute(); }); });

    auto *help = new QAction(this);
    help->setObjectName(QStringLiteral("aAide"));
    rz::setUpWindowCommand(help, this, QStringLiteral("Aide"), {}, {});
    connect(help, &QAction::triggered, this, [] { rz::HelpFile::showContext(HelpContext); });
    // The program installs its help once started: looked at whenever idle.
    help->setEnabled(rz::HelpFile::available());
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, help,
                [help] { help->setEnabled(rz::HelpFile::available()); });

    auto *helpList = new QAction(this);
    helpList->setObjectName(QStringLiteral("aListeAide"));
    rz::setUpWindowCommand(helpList, this, QStringLiteral("Liste d'aide à la saisie"), {}, {});
    connect(helpList, &QAction::triggered, this, [this] { rz::runGuarded([this] { aListeAideExecute(); }); });
}

void TTemplates_Frm::BindControls()
{
    TTemplates_DM &dm = *FDataModule;
    DataSet &main = dm.cldsMain();
    Ui::TTemplates_Frm &u = *m_ui;
    const std::pair<rz::BoundControl *, const char *> fields[] = {
        {u.edIntitule, "Intitulé"},
        {u.edRegr1, "LibRegr_1"},
        {u.cbAppRegr1, "AppId_Regroupement_1"},
        {u.edRegr2, "LibRegr_2"},
        {u.cbAppRegr2, "AppId_Regroupement_2"},
        {u.edRegr3, "LibRegr_3"},
        {u.cbAppRegr3, "AppId_Regroupement_3"},
        {u.cbAppNature, "AppId_Nature"},
        {u.cbAppTypeAnnee, "AppId_TypeAnnée"},
        {u.cbAppPlafond, "AppId_Plafond"},
        {u.cbAppRegleCpt, "AppId_RègleCalculComptable"},
        {u.cbAppRegleFisc, "AppId_RègleCalculFiscale"},
        {u.edDureeCpt, "DuréeVieComptable"},
        {u.cbAppDureeCpt, "AppDuréeVieComptable"},
        {u.edDureeFisc, "DuréeVieFiscale"},
        {u.cbAppDureeFisc, "AppDuréeVieFiscale"},
        {u.edDerogatoire, "Dérogatoire"},
        {u.cbAppDerogatoire, "AppDérogatoire"},
        {u.cbAppCptRiza, "AppCompteRiza"},
        {u.cbAppCptAmort, "AppCompteAmortissement"},
        {u.cbAppCptDotation, "AppCompteDotation"},
        {u.cbAppCptAchat, "AppCompteAchat"},
        {u.cbAppCptProv, "AppCompteProvision"},
        {u.edGenAchat, "GénérerAchat"},
        {u.cbAppGenAchat, "AppGénérerAchat"},
        {u.edGenDotation, "GénérerDotation"},
        {u.cbAppGenDotation, "AppGénérerDotation"},
        {u.edGenCession, "GénérerCession"},
        {u.cbAppGenCession, "AppGénérerCession"},
        {u.edGenReval, "GénérerRéévaluation"},
        {u.cbAppGenReval, "AppGénérerRéévaluation"},
        {u.edGenProv, "GénérerProvision"},
        {u.cbAppGenProv, "AppGénérerProvision"},
        {u.edSoumisTaxeProf, "SoumisTaxeProf"},
        {u.cbAppSoumisTaxeProf, "AppSoumisTaxeProf"},
        {u.edDotComp, "DotationComp"},
        {u.cbAppDotComp, "AppDotationComp"},
        {u.cbAppTypeAna, "AppId_TypeAnalytique"},
        {u.edNote, "Note"},
        {u.cbAppNote, "AppNote"},
    };
    for (const auto &[control, field] : fields)
        bind(control, main, QString::fromUtf8(field));

    const std::pair<rz::DBLineEdit *, const QString &> accounts[] = {
        {u.edCptRiza, TTemplates_DM::AccountFields.at(0)},     {u.edCptAmort, TTemplates_DM::AccountFields.at(1)},
        {u.edCptDotation, TTemplates_DM::AccountFields.at(2)}, {u.edCptAchat, TTemplates_DM::AccountFields.at(3)},
        {u.edCptProv, TTemplates_DM::AccountFields.at(4)},
    };
    for (const auto &[edit, field] : accounts) {
        bind(edit, main, field);
        rz::setTag(edit, rz::AccountEditorTag);
        edit->installEventFilter(this);
    }

    bindLookup(u.cbNature, main, "Id_Nature", dm.cldsNatures(), "Id_Enum", "Libellé");
    bindLookup(u.cbTypeAnnee, main, "Id_TypeAnnée", dm.cldsTypesAnnee(), "Id_Enum", "Libellé");
    bindLookup(u.cbPlafond, main, "Id_Plafond", dm.cldsPlafonds(), "Id_Enum", "Libellé");
    bindLookup(u.cbRegleCpt, main, "Id_RègleCalculComptable", dm.cldsRegles(), "Id_RègleCalcul", "Libellé");
    bindLookup(u.cbRegleFisc, main, "Id_RègleCalculFiscale", dm.cldsRegles(), "Id_RègleCalcul", "Libellé");
    bindLookup(u.cbTypeAna, main, "Id_TypeAnalytique", dm.cldsTypesAnalytiques(), "Id_Enum", "Libellé");

    QPalette warning = u.txWarningSection->palette();
    warning.setColor(QPalette::WindowText, Qt::red);
    u.txWarningSection->setPalette(warning);
    u.txWarningNonActif->setPalette(warning);
    if (TAnaModeles_DM *models = dm.AnaModule()) {
        bindLookup(u.cbAnaModele, main, "Id_AnaModele", *dm.cldsAnaModeles(), "ANMID", "ANMCODE;ANMINTITULE");
        bindLookup(u.cbAnaSection, main, "Id_AnaSection", *dm.cldsAnaSections(), "ANSID", "ANSCODE;ANSINTITULE");
        setUpDistributionGrid(u.grdPlans, models->cldsPlans(),
                              {{QStringLiteral("ANPCODE"), QStringLiteral("Plan")},
                               {QStringLiteral("ANPINTITULE"), QStringLiteral("Intitulé")},
                               {QStringLiteral("TOTALREPART"), QStringLiteral("Total répartition")}});
        setUpDistributionGrid(u.grdSections, models->cldsSections(),
                              {{QStringLiteral("ANSCODE"), QStringLiteral("Section")},
                               {QStringLiteral("ANSINTITULE"), QStringLiteral("Intitulé")},
                               {QStringLiteral("ANMVALUEPCT"), QStringLiteral("%")}});
        // The plan chosen in the distribution says when it is inactive.
        DataSet &plans = models->cldsPlans();
        const auto showPlanWarning = [this, &plans] {
            m_ui->txWarningNonActif->setText(
                plans.isEmpty() ? QString() : plans.fieldByName(QStringLiteral("WarningNonActif")).asString());
        };
        connect(&plans, &DataSet::currentChanged, this, showPlanWarning);
        connect(&plans, &DataSet::dataReset, this, showPlanWarning);
    }
}

void TTemplates_Frm::CreateHelpLists()
{
    const auto create = [this](const char *name, const char *title, const char *path) {
        auto *list = new TZEPHHelpList(this);
        list->setObjectName(QString::fromUtf8(name));
        list->SetTitle(QString::fromUtf8(title));
        list->SetAppStoragePath(QString::fromUtf8(path));
        list->SetSQLConnection(&m_globals.SQLConnection());
        list->SetModalShowing(true);
        return list;
    };
    m_helpListCpts = create("HelpListCpts", "Choisir un compte", "HelpListCpts\\");
    rz::setUpAccountHelpList(*m_helpListCpts);

    // The chosen template is shown by the card; a first failure reads the
    // templates again (another user's template) and tries once more.
    m_helpListProfils = create("HelpListProfils", "Liste d'aide modèles d'immobilisation", "HelpListProfils\\");
    m_helpListProfils->SetCommandText(QStringLiteral("SELECT Code,Intitulé FROM IM_Profils"));
    m_helpListProfils->SetResultDataFieldName(QStringLiteral("Code"));
    m_helpListProfils->SetTargetDataSource(&FDataModule->cldsMain());
    m_helpListProfils->OnTargetSynchroFail = [this](QObject *, int attempt, QString &, bool &displayed, bool &retry) {
        if (attempt > 0)
            return;
        FDataModule->RefreshData();
        displayed = true;
        retry = true;
    };

    // "Liste d'aide": the accounts on an account editor of an integrated
    // folder (those of an independent folder are typed freely), the
    // templates elsewhere.
    SetUpHelpLists(
        rz::cardHelpLists(*m_helpListProfils, m_helpListCpts, m_content, [this] { return m_globals.KVIntegrated(); }));
}

// ---------------------------------------------------------------- messages

bool TTemplates_Frm::CanClose()
{
    bool saved = false;
    rz::runGuarded([&] {
        const rz::WaitCursor wait;
        saved = FDataModule->ApplyUpdates();
    });
    return saved;
}

void TTemplates_Frm::HandleMessage(rz::WindowMessage &message)
{
    if (message.msg() == rz::UM_LOOKUP_CHANGED) {
        FDataModule->RefreshLookupSources(message.wParam());
        return;
    }
    rz::RecordCard::HandleMessage(message);
}

void TTemplates_Frm::UMRecordChanged(qint32 WParam)
{
    if (!m_content)
        return;
    ShowRecordCaption(CaptionFormat);
    ShowAnalyticPanels(WParam != 0);
}

void TTemplates_Frm::ShowAnalyticPanels(bool modelFound)
{
    const DataSet &main = FDataModule->cldsMain();
    const bool record = HasRecord();
    const int type = record ? intOf(main.fieldByName(QStringLiteral("Id_TypeAnalytique"))) : 0;
    for (QWidget *w : {static_cast<QWidget *>(m_ui->lbAnaModele), static_cast<QWidget *>(m_ui->cbAnaModele)})
        w->setVisible(type == ModelType);
    m_ui->gbRepartition->setVisible(type == ModelType && modelFound);
    for (QWidget *w : {static_cast<QWidget *>(m_ui->lbAnaSection), static_cast<QWidget *>(m_ui->cbAnaSection),
                       static_cast<QWidget *>(m_ui->txWarningSection)})
        w->setVisible(type == SectionType);
    const rz::Field *warning = main.findField(QStringLiteral("WarningAnaSection"));
    m_ui->txWarningSection->setText(record && warning ? warning->asString() : QString());
}

void TTemplates_Frm::UMOptionsChanged()
{
    PaintCodeBoxRequired();
    const std::array<std::tuple<QLabel *, QWidget *, QWidget *>, 3> groupings = {{
        {m_ui->lbRegr1, m_ui->edRegr1, m_ui->cbAppRegr1},
        {m_ui->lbRegr2, m_ui->edRegr2, m_ui->cbAppRegr2},
        {m_ui->lbRegr3, m_ui->edRegr3, m_ui->cbAppRegr3},
    }};
    for (int i = 1; i <= 3; ++i) {
        const auto &[caption, edit, apply] = groupings[size_t(i - 1)];
        const bool visible = m_globals.IsRgVisible(i);
        caption->setText(m_globals.RgLabels(i));
        for (QWidget *w : {static_cast<QWidget *>(caption), edit, apply})
            w->setVisible(visible);
    }
    if (const TKVApplicationOptions *options = GetKVApplicationOptions())
        Action(QStringLiteral("aListeAide"))->setShortcut(options->HelpDataEntryKey());
}

// ---------------------------------------------------------------- the code box

void TTemplates_Frm::StartRecord(const QString &code)
{
    TTemplates_DM &dm = *FDataModule;
    dm.SetDefaultCode(code);
    // The code goes to this template only: the next one starts empty.
    const auto forget = qScopeGuard([&dm] { dm.SetDefaultCode(QString()); });
    dm.cldsMain().append();
    dm.SynchroFrmCode();
}

// ---------------------------------------------------------------- the commands

void TTemplates_Frm::aAnnulerExecute()
{
    FDataModule->SynchroFrmCode();
}

bool TTemplates_Frm::eventFilter(QObject *watched, QEvent *event)
{
    // A double click on an account box opens the account list.
    if (event->type() == QEvent::MouseButtonDblClick && watched == FocusedAccountEditor()) {
        rz::runGuarded([this] { aListeAideExecute(); });
        return true;
    }
    return rz::RecordCard::eventFilter(watched, event);
}

void TTemplates_Frm::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    for (const char *name : {"aAjouter", "aInserer", "aModifier", "aSupprimer", "", "aRafraichir"}) {
        if (*name)
            menu.addAction(Action(QString::fromUtf8(name)));
        else
            menu.addSeparator();
    }
    menu.exec(event->globalPos());
}
