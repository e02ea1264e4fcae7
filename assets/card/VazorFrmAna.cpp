/*
 * Sets up the card's "Analytique" page and lets its commands see the analytic state.
 * SetUpAnalyticPage binds the page's editors to the module's main record and to the analytic
 * module's section, template, plan and distribution datasets, then wires the section commands.
 * AdaptAnaTabset shows the panels that fit the record's analytic type, and AnalyticState gives
 * UpdateCommands the facts it needs. All three look the analytic module up through analyticsOf and
 * do nothing, or report no module, when it is absent.
 */
#include "assets/card/AnaRepartFrm.h"
#include "assets/card/AnalyticDistributionFrame.h"
#include "assets/card/VazorFrm.h"
#include "assets/module/ModuleFields.h"
#include "assets/module/VazorAnaDM.h"
#include "assets/module/VazorDM.h"
#include "framework/forms/WindowCommands.h"
#include "platform/core/FloatFormat.h"
#include "platform/core/Format.h"
#include "platform/data/DataSet.h"
#include "platform/databind/DBControls.h"
#include "platform/databind/DBGrid.h"
#include "platform/databind/DBLineEdits.h"
#include "platform/databind/DBLookupComboBox.h"
#include "platform/ui/ExceptionGuard.h"
#include "shell/GlobalDM.h"
#include "ui_VazorAnalytiquePage.h"

#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

// The card's page "Analytique" and its commands.

using rz::DataSet;
using rz::VazorCommand;
using rz::fields::intOf;

namespace {

// These are the codes that Id_TypeAnalytique of the main record is compared against.
constexpr int AnaByTemplate = rz::AssetAnalytics::ByTemplate;
constexpr int AnaBySection = rz::AssetAnalytics::BySection;
constexpr int AnaOwnDistribution = rz::AssetAnalytics::OwnDistribution;

// Returns null when the module has no analytic module or when that module is not a TVazorAna_DM.
TVazorAna_DM *analyticsOf(const TVazor_DM &dm)
{
    return dynamic_cast<TVazorAna_DM *>(dm.AnaModule());
}

// Serves any data-aware editor that has setDataSet and setDataField, binding it to one field of
// dataSet.
template <typename Editor> void bindTo(Editor *editor, DataSet &dataSet, const char *field)
{
    editor->setDataSet(&dataSet);
    editor->setDataField(QString::fromUtf8(field));
}

} // namespace

// The asset module owns the returned analytics object, which is built on the same global data as
// the module itself.
std::unique_ptr<rz::AssetAnalytics> TVazor_Frm::createAnaModule(TVazor_DM &module)
{
    return std::make_unique<TVazorAna_DM>(module.globalData());
}

void TVazor_Frm::analyticTypeChanged()
{
    AdaptAnaTabset();
}

// Without an analytic module the page stays unbound and no section command is connected.
void TVazor_Frm::SetUpAnalyticPage()
{
    TVazor_DM &dm = *FDataModule;
    TVazorAna_DM *ana = analyticsOf(dm);
    if (!ana)
        return;
    DataSet &main = dm.cldsMain;
    Ui::VazorAnalytiquePage &a = *m_analytique;
    a.cbTypeAnalytique->setLookup(&dm.cldsAnaParam, QStringLiteral("Id_Enum"), QStringLiteral("Libellé"));
    bindTo(a.cbTypeAnalytique, main, "Id_TypeAnalytique");
    bindTo(a.edDateAppAnalyt, main, "DateAppAnalyt");
    a.cbAnaSection->setLookup(&ana->cldsAnaSections, QStringLiteral("ANSID"), QStringLiteral("ANSCODE"));
    bindTo(a.cbAnaSection, main, "Id_AnaSection");
    bindTo(a.txLibAnaSection, main, "LibAnaSection");
    bindTo(a.txWarningAnaSection, main, "WarningAnaSection");
    a.cbAnaModele->setLookup(&ana->cldsAnaTemplates, QStringLiteral("ANMID"), QStringLiteral("ANMCODE"));
    bindTo(a.cbAnaModele, main, "Id_AnaModele");
    bindTo(a.txLibAnaModele, main, "LibAnaModele");
    // The frame receives the plans, the distribution buffer and its three columns. It also gets a
    // predicate that reports whether a plan code is in use, and a text for TotalRepart formatted
    // with "#0.00%".
    a.frmRepartition->setUp(
        ana->cldsAnaPlans, ana->cldsAnaRepartition,
        {{QStringLiteral("ANSCODE"), QStringLiteral("Code section")},
         {QStringLiteral("ANSINTITULE"), QStringLiteral("Intitulé section")},
         {QStringLiteral("ANEPOURCENT"), QStringLiteral("Pourcentage")}},
        [ana](const QString &code) { return ana->IsUsedPlan(code); },
        [ana] { return rz::FormatFloat(QStringLiteral("#0.00%"), ana->TotalRepart()); });
    // The section panel lies over the model panel: one shows at a time.
    a.gbRepartition->setFlat(true);
    // Each button mirrors its action and carries the given object name. Its parent is the page
    // widget.
    const std::pair<VazorCommand, const char *> buttons[] = {{VazorCommand::AjouterSection, "bbAjouterSection"},
                                                             {VazorCommand::SupprimerSection, "bbSupprimerSection"},
                                                             {VazorCommand::ValiderSection, "bbValiderSection"},
                                                             {VazorCommand::AnnulerSection, "bbAnnulerSection"}};
    for (const auto &[command, name] : buttons)
        a.frmRepartition->buttonsLayout()->addWidget(
            rz::commandButton(Action(command), Action(command)->text(), QString::fromUtf8(name), m_tsAnalytique));
    // Every handler runs inside rz::guarded and refreshes the commands afterwards, so their
    // enabling follows the buffer's new state. If the handler throws, UpdateCommands is skipped.
    const auto on = [this](VazorCommand command, auto handler) {
        connect(Action(command), &QAction::triggered, this, rz::guarded([this, handler] {
                    handler();
                    UpdateCommands();
                }));
    };
    DataSet &buffer = ana->cldsAnaRepartition;
    // The sections are filtered before the new row is appended.
    on(VazorCommand::AjouterSection, [ana, &buffer] {
        ana->SetFilterOnSections(true);
        buffer.append();
    });
    on(VazorCommand::SupprimerSection, [&buffer] { buffer.deleteRecord(); });
    on(VazorCommand::ValiderSection, [&buffer] { buffer.post(); });
    on(VazorCommand::AnnulerSection, [&buffer] { buffer.cancel(); });
    on(VazorCommand::HistoriqueAna, [this] { ShowAnaRepartFrm(*FDataModule, this); });
    // Lays the page out for the current record as soon as the editors are bound.
    AdaptAnaTabset();
}

// Returns early when there is no analytic module or the page's UI has not been created.
void TVazor_Frm::AdaptAnaTabset()
{
    TVazorAna_DM *ana = analyticsOf(*FDataModule);
    if (!ana || !m_analytique)
        return;
    const DataSet &main = FDataModule->cldsMain;
    // With no active record, or an empty one, the type is taken as 0.
    const bool record = main.isActive() && !main.isEmpty();
    const int type = record ? intOf(main.fieldByName(QStringLiteral("Id_TypeAnalytique"))) : 0;
    Ui::VazorAnalytiquePage &a = *m_analytique;
    // By template shows the model panel and the distribution box. By section shows only the
    // section panel, and own distribution only the distribution box.
    a.pnlModele->setVisible(type == AnaByTemplate);
    a.pnlSection->setVisible(type == AnaBySection);
    a.gbRepartition->setVisible(type == AnaByTemplate || type == AnaOwnDistribution);
    if (type == AnaByTemplate) {
        const rz::Field &modified = main.fieldByName(QStringLiteral("DateModifAnalyt"));
        a.gbRepartition->setTitle(rz::Format(QStringLiteral(" Répartition analytique définie dans le modèle au %s "),
                                             {modified.displayText()}));
    } else if (type == AnaOwnDistribution) {
        a.gbRepartition->setTitle(QStringLiteral(" Répartition analytique spécifique à l'immobilisation "));
    }
    // Sections can be edited only in an asset's own distribution. Otherwise they show the
    // distribution as read-only.
    a.frmRepartition->setSectionsReadOnly(type != AnaOwnDistribution);
    a.frmRepartition->refresh();
}

// Without an analytic module, only analyticModule is set, to false. The other fields keep whatever
// values they had.
void TVazor_Frm::AnalyticState(rz::VazorCardState &s) const
{
    const TVazorAna_DM *ana = analyticsOf(*FDataModule);
    s.analyticModule = ana != nullptr;
    if (!ana)
        return;
    const DataSet &main = FDataModule->cldsMain;
    s.analyticType =
        main.isActive() && !main.isEmpty() ? intOf(main.fieldByName(QStringLiteral("Id_TypeAnalytique"))) : 0;
    const DataSet &buffer = ana->cldsAnaRepartition;
    s.analyticSections.active = buffer.isActive();
    s.analyticSections.modifiable = buffer.isActive() && !buffer.isReadOnly();
    const rz::DataSetState state = buffer.state();
    s.analyticSections.editing = state == rz::DataSetState::Edit || state == rz::DataSetState::Insert;
    // analyticSectionRow tells the commands that there is a distribution row to act on.
    s.analyticSectionRow = buffer.isActive() && !buffer.isEmpty();
}
