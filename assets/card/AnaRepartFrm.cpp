/*
 * The history window of an asset's analytic distributions, over the datasets of its own
 * TAnaRepart_DM. The dates grid shows only DateEffet, and the date fields are bound to the current
 * date. The distribution frame shows that date's plans and sections, and only when the date is
 * distributed. The command table becomes one QAction per command, each with a button.
 * UpdateCommands recomputes their enabling and the buttons shown, after each command and on every
 * change signal of the three datasets. Enregistrer applies the module's updates and closes only on
 * success; any other close cancels the pending changes.
 */
#include "assets/card/AnaRepartFrm.h"

#include "assets/card/AnaRepartAddDateFrm.h"
#include "assets/card/AnalyticDistributionFrame.h"
#include "assets/module/AnaRepartDM.h"
#include "assets/module/ModuleFields.h"
#include "assets/module/VazorDM.h"
#include "framework/forms/KVDBConfirmMsg.h"
#include "framework/forms/WindowCommands.h"
#include "platform/core/Exception.h"
#include "platform/core/FloatFormat.h"
#include "platform/data/DataSet.h"
#include "platform/databind/DBControls.h"
#include "platform/databind/DBGrid.h"
#include "platform/databind/DBLookupComboBox.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/HelpFile.h"
#include "ui_AnaRepartFrm.h"

#include <QtGui/QAction>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLayout>
#include <QtWidgets/QPushButton>

using rz::DataSet;

namespace {

constexpr int HelpContext = 2220100;

struct CommandInfo
{
    TAnaRepart_Frm::Command command;
    const char *name;
    const char *caption;
    QKeyCombination key;
};

// Commands whose key is an empty QKeyCombination get no shortcut; the two Ctrl+A and the two
// Ctrl+S entries are told apart by the grid they are attached to.
const CommandInfo Commands[] = {
    {TAnaRepart_Frm::AjouterDate, "aAjouterDate", "Ajouter une date de répartition", Qt::CTRL | Qt::Key_A},
    {TAnaRepart_Frm::SupprimerDate, "aSupprimerDate", "Supprimer la date de répartition", Qt::CTRL | Qt::Key_S},
    {TAnaRepart_Frm::SupprimerPlan, "aSupprimerPlan", "Supprimer toutes les sections du plan", QKeyCombination()},
    {TAnaRepart_Frm::AjouterSection, "aAjouterSection", "Ajouter une section", Qt::CTRL | Qt::Key_A},
    {TAnaRepart_Frm::SupprimerSection, "aSupprimerSection", "Supprimer la section", Qt::CTRL | Qt::Key_S},
    {TAnaRepart_Frm::ValiderSection, "aValiderSection", "OK", QKeyCombination()},
    {TAnaRepart_Frm::AnnulerSection, "aAnnulerSection", "Annuler", QKeyCombination()},
    {TAnaRepart_Frm::Rafraichir, "aRafraichir", "Rafraichir les données", QKeyCombination(Qt::Key_F5)},
    {TAnaRepart_Frm::Enregistrer, "aEnregistrer", "Enregistrer", QKeyCombination()},
    {TAnaRepart_Frm::AnnulerTout, "aAnnulerTout", "Annuler", QKeyCombination()},
    {TAnaRepart_Frm::Fermer, "aFermer", "Fermer", QKeyCombination()},
    {TAnaRepart_Frm::Aide, "aAide", "Aide", QKeyCombination()},
};

// True while the dataset's current record is being changed or inserted, i.e. not yet posted or
// cancelled.
bool editing(const DataSet &dataSet)
{
    const rz::DataSetState state = dataSet.state();
    return state == rz::DataSetState::Edit || state == rz::DataSetState::Insert;
}

} // namespace

TAnaRepart_Frm::TAnaRepart_Frm(TVazor_DM &vazor, QWidget *parent)
    : QDialog(parent), m_vazor(vazor), m_dm(std::make_unique<TAnaRepart_DM>(vazor)),
      m_ui(std::make_unique<Ui::AnaRepartFrm>())
{
    m_ui->setupUi(this);
    rz::setHelpContext(this, HelpContext);
    TAnaRepart_DM &dm = *m_dm;

    // The dates, guarded by the application options' confirmations.
    m_confirm = new TKVDBConfirmMsg(this);
    // The confirmations watch only the dates' dataset.
    m_confirm->SetDataSet(&dm.cldsAnaRepartDate);
    DataSet &dates = dm.cldsAnaRepartDate;
    for (int i = 0; i < dates.fieldCount(); ++i)
        dates.field(i).setVisible(dates.field(i).fieldName() == QStringLiteral("DateEffet"));
    m_ui->grdDates->setDataSet(&dates);
    // Dates are read-only in the grid: they are added only through the date dialog.
    m_ui->grdDates->setReadOnly(true);
    m_ui->grdDates->horizontalHeader()->setStretchLastSection(true);
    m_ui->txDateEffet->setDataSet(&dates);
    m_ui->txDateEffet->setDataField(QStringLiteral("DateEffet"));
    m_ui->chkRepartie->setDataSet(&dates);
    m_ui->chkRepartie->setDataField(QStringLiteral("Repartie"));

    // The plan and its sections; a section is chosen by its code among the plan's.
    rz::AnalyticDistributionFrame &frame = *m_ui->frmRepartition;
    TAnaRepart_DM *module = m_dm.get();
    // The first callback marks, in the plans' combo, the plans the module reports as used. The
    // second gives the total of AnEPourcent over the sections, formatted "#0.00%". With an
    // inactive or empty dataset, the sum is skipped and a default Currency is formatted.
    frame.setUp(
        dm.cldsAnaPlans, dm.cldsAnaRepartSections,
        {{QStringLiteral("Id_Section"), QStringLiteral("Section")},
         {QStringLiteral("LibSection"), QStringLiteral("Intitulé section")},
         {QStringLiteral("AnEPourcent"), QStringLiteral("Pourcentage")}},
        [module](const QString &code) { return module->IsUsedPlan(code); },
        [module] {
            const DataSet &sections = module->cldsAnaRepartSections;
            const QVariant total = sections.isActive() && !sections.isEmpty()
                                       ? sections.aggregate(rz::AggregateKind::Sum, QStringLiteral("AnEPourcent"))
                                       : QVariant();
            return rz::FormatFloat(QStringLiteral("#0.00%"),
                                   total.isValid() ? total.value<rz::Currency>() : rz::Currency());
        });
    frame.sectionsGrid()->setObjectName(QStringLiteral("grdSections"));
    // The section column shows the code, and takes a code typed, of the plan's sections.
    rz::Field &section = dm.cldsAnaRepartSections.fieldByName(QStringLiteral("Id_Section"));
    section.setAlignment(Qt::AlignLeft | Qt::AlignVCenter); // a code, not a number
    // Shows, for the stored ANSID, the ANSCODE found in cldsAnaSections.
    section.onGetText = [module](const rz::Field &, const QVariant &value, bool) {
        return module->cldsAnaSections.lookup(QStringLiteral("ANSID"), {value}, QStringLiteral("ANSCODE")).toString();
    };
    // The typed text is trimmed and upper-cased before lookup. For example, " ab1 " is looked up
    // as "AB1". An empty text clears the field, and a code not found raises, leaving the field's
    // value as it was.
    section.onSetText = [module](rz::Field &field, const QString &text) {
        const QString code = text.trimmed().toUpper();
        if (code.isEmpty()) {
            field.clear();
            return;
        }
        const QVariant id = module->cldsAnaSections.lookup(QStringLiteral("ANSCODE"), {code}, QStringLiteral("ANSID"));
        if (!id.isValid() || id.isNull())
            throw rz::Exception(QStringLiteral("Section inexistante en comptabilité"));
        field.setValue(id);
    };

    // The actions and buttons must exist before UpdateCommands, which uses both arrays without
    // checks.
    CreateActions();
    ShowFrames();
    // Any move, state change, reset, field change, insert or removal in any of the three datasets
    // refreshes the commands.
    for (DataSet *d : {&dm.cldsAnaRepartDate, &dm.cldsAnaRepartPlans, &dm.cldsAnaRepartSections}) {
        connect(d, &DataSet::currentChanged, this, &TAnaRepart_Frm::UpdateCommands);
        connect(d, &DataSet::stateChanged, this, &TAnaRepart_Frm::UpdateCommands);
        connect(d, &DataSet::dataReset, this, &TAnaRepart_Frm::UpdateCommands);
        connect(d, &DataSet::fieldChanged, this, &TAnaRepart_Frm::UpdateCommands);
        connect(d, &DataSet::rowInserted, this, &TAnaRepart_Frm::UpdateCommands);
        connect(d, &DataSet::rowRemoved, this, &TAnaRepart_Frm::UpdateCommands);
    }
    UpdateCommands();
}

TAnaRepart_Frm::~TAnaRepart_Frm()
{
    // The editors go before the module they show, and its datasets tell the window nothing more.
    for (DataSet *d : {&m_dm->cldsAnaRepartDate, &m_dm->cldsAnaRepartPlans, &m_dm->cldsAnaRepartSections})
        d->disconnect(this);
    qDeleteAll(findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
}

void TAnaRepart_Frm::CreateActions()
{
    TAnaRepart_DM &dm = *m_dm;
    for (const CommandInfo &info : Commands) {
        auto *action = new QAction(QString::fromUtf8(info.caption), this);
        action->setObjectName(QString::fromUtf8(info.name));
        // A QKeyCombination() has Qt::Key_unknown as key, so those commands are left without a
        // shortcut.
        if (info.key.key() != Qt::Key_unknown)
            action->setShortcut(QKeySequence(info.key));
        // m_actions is indexed by Command, which is why the table must cover every value below
        // CommandCount that the code uses.
        m_actions[info.command] = action;
    }
    // Ctrl+A and Ctrl+S serve the dates and the sections: each pair is the
    // grid's own, so that both work.
    rz::DBGrid *sectionsGrid = m_ui->frmRepartition->sectionsGrid();
    for (const auto &[grid, commands] :
         {std::pair{static_cast<QWidget *>(m_ui->grdDates), std::pair{AjouterDate, SupprimerDate}},
          std::pair{static_cast<QWidget *>(sectionsGrid), std::pair{AjouterSection, SupprimerSection}}}) {
        for (Command command : {commands.first, commands.second}) {
            // With this context a shortcut fires only while the focus is inside that grid, so the
            // same key serves a different command in each grid.
            m_actions[command]->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            grid->addAction(m_actions[command]);
        }
    }
    // Refresh works from anywhere in the window.
    m_actions[Rafraichir]->setShortcutContext(Qt::WindowShortcut);
    addAction(m_actions[Rafraichir]);

    const auto button = [this](Command command, QLayout *layout) {
        // The button's name is "bb" plus the action's name without its leading letter, e.g.
        // "aAjouterDate" gives "bbAjouterDate".
        m_buttons[command] = rz::commandButton(m_actions[command], m_actions[command]->text(),
                                               QStringLiteral("bb") + m_actions[command]->objectName().mid(1), this);
        layout->addWidget(m_buttons[command]);
    };
    for (Command command : {AjouterDate, SupprimerDate})
        button(command, m_ui->layDateButtons);
    for (Command command : {AjouterSection, SupprimerSection, ValiderSection, AnnulerSection, SupprimerPlan})
        button(command, m_ui->frmRepartition->buttonsLayout());
    for (Command command : {Rafraichir, Enregistrer, AnnulerTout, Fermer, Aide})
        button(command, m_ui->layWindowButtons);

    // Every command goes through rz::guarded and is followed by UpdateCommands; if the handler
    // throws, that UpdateCommands is skipped and the dataset signals alone refresh the commands.
    const auto on = [this](Command command, auto handler) {
        connect(m_actions[command], &QAction::triggered, this, rz::guarded([this, handler] {
                    handler();
                    UpdateCommands();
                }));
    };
    DataSet &dates = dm.cldsAnaRepartDate;
    DataSet &plans = dm.cldsAnaRepartPlans;
    DataSet &sections = dm.cldsAnaRepartSections;
    on(AjouterDate, [this] { aAjouterDateExecute(); });
    on(SupprimerDate, [&dates] { dates.deleteRecord(); });
    on(SupprimerPlan, [&plans] { plans.deleteRecord(); });
    // The section lookup is filtered while a new section is typed; the connection below lifts the
    // filter once the sections leave Edit or Insert, by a post or a cancel.
    on(AjouterSection, [&dm, &sections] {
        dm.cldsAnaSections.setFiltered(true);
        sections.append();
    });
    on(SupprimerSection, [&sections] { sections.deleteRecord(); });
    on(ValiderSection, [&sections] { sections.post(); });
    on(AnnulerSection, [&sections] { sections.cancel(); });
    on(Rafraichir, [&dm] { dm.Refresh(); });
    on(Enregistrer, [this] { aEnregistrerExecute(); });
    on(AnnulerTout, [&dm] { dm.CancelUpdates(); });
    // Fermer goes through reject, which cancels the pending changes first.
    on(Fermer, [this] { reject(); });
    on(Aide, [] { rz::HelpFile::showContext(HelpContext); });
    connect(&sections, &DataSet::stateChanged, this, [&dm, &sections] {
        if (!editing(sections))
            dm.cldsAnaSections.setFiltered(false);
    });
}

void TAnaRepart_Frm::aAjouterDateExecute()
{
    // The current distribution's date bounds the dialog, so only an earlier date can be added.
    TAnaRepartAddDate_Frm dialog(m_dm->MaxDate(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A cancelled dialog adds nothing.
    m_dm->AddRepartDate(dialog.Date());
}

void TAnaRepart_Frm::aEnregistrerExecute()
{
    if (Save())
        accept();
}

// On failure, the module's errors are shown and the data is read again when the module asks for
// it. The false result keeps the window open so the user can correct and save again.
bool TAnaRepart_Frm::Save()
{
    if (m_dm->ApplyUpdates())
        return true;
    m_dm->Errors().DisplayErrors();
    if (m_dm->RefreshNeeded())
        m_dm->Refresh();
    return false;
}

// Every close by reject, including Escape and Fermer, drops the pending changes.
void TAnaRepart_Frm::reject()
{
    // Closing with pending changes drops them, as "Annuler" does.
    m_dm->CancelUpdates();
    QDialog::reject();
}

void TAnaRepart_Frm::ShowFrames()
{
    const DataSet &dates = m_dm->cldsAnaRepartDate;
    // The frame shows only when a current date exists and its Repartie flag is set.
    const bool distributed =
        dates.isActive() && !dates.isEmpty() && rz::fields::flagOf(dates.fieldByName(QStringLiteral("Repartie")));
    m_ui->frmRepartition->setVisible(distributed);
}

void TAnaRepart_Frm::UpdateCommands()
{
    const TAnaRepart_DM &dm = *m_dm;
    const DataSet &dates = dm.cldsAnaRepartDate;
    const DataSet &sections = dm.cldsAnaRepartSections;
    ShowFrames();
    const bool date = dates.isActive() && !dates.isEmpty();
    const bool distributed = date && rz::fields::flagOf(dates.fieldByName(QStringLiteral("Repartie")));
    // While a section is being typed, every add and delete command is disabled, so the edit must
    // be confirmed or cancelled first.
    const bool sectionEdited = sections.isActive() && editing(sections);
    const bool pending = m_dm->HasPendingChanges();
    // A date can be added only when no date and no section is being edited.
    m_actions[AjouterDate]->setEnabled(dates.isActive() && !editing(dates) && !sectionEdited);
    m_actions[SupprimerDate]->setEnabled(date && !sectionEdited);
    // Plan and section commands need a distributed date; deleting also needs a plan or a section
    // to delete.
    m_actions[SupprimerPlan]->setEnabled(distributed && !dm.cldsAnaRepartPlans.isEmpty() && !sectionEdited);
    m_actions[AjouterSection]->setEnabled(distributed && !sectionEdited);
    m_actions[SupprimerSection]->setEnabled(distributed && !sections.isEmpty() && !sectionEdited);
    m_actions[ValiderSection]->setEnabled(sectionEdited);
    m_actions[AnnulerSection]->setEnabled(sectionEdited);
    m_actions[Enregistrer]->setEnabled(pending);
    m_actions[AnnulerTout]->setEnabled(pending);
    m_actions[Rafraichir]->setEnabled(dates.isActive());
    // The add and delete buttons while no section is typed, OK and cancel while one is.
    m_buttons[AjouterSection]->setVisible(!sectionEdited);
    m_buttons[SupprimerSection]->setVisible(!sectionEdited);
    m_buttons[ValiderSection]->setVisible(sectionEdited);
    m_buttons[AnnulerSection]->setVisible(sectionEdited);
    // "Enregistrer" and "Annuler" while something is pending, "Fermer" otherwise.
    m_buttons[Enregistrer]->setVisible(pending);
    m_buttons[AnnulerTout]->setVisible(pending);
    m_buttons[Fermer]->setVisible(!pending);
}

void ShowAnaRepartFrm(TVazor_DM &vazor, QWidget *parent)
{
    // The history is refused while the asset card or its analytic data has unsaved changes.
    if (vazor.DataModified() || vazor.AnaDataModified())
        throw EAnaRepart_DM(QStringLiteral("L'immobilisation doit avoir été enregistrée avant de pouvoir visualiser "
                                           "l'historique des répartitions! Veuillez enregistrer la fiche"));
    vazor.CheckRefresh(true);
    TAnaRepart_Frm window(vazor, parent);
    const DataSet &main = vazor.cldsMain;
    // The module is filled from the asset's Id_Bien, FirstNotClosedEx() - 1 and DateAppAnalyt;
    // DateAppAnalyt is also the date that new dates must come before.
    window.AnaRepart_DM().SynchroAnaRepartDate(rz::fields::intOf(main.fieldByName(QStringLiteral("Id_Bien"))),
                                               vazor.FirstNotClosedEx() - 1,
                                               main.fieldByName(QStringLiteral("DateAppAnalyt")).asDateTime());
    // Needed because the constructor's UpdateCommands ran before this synchronisation filled the
    // module.
    window.UpdateCommands();
    window.exec();
}
