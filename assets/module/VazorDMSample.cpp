#include "assets/module/VazorDM.h"

#include "assets/module/ModuleFields.h"

#include "platform/data/XmlDataPacket.h"
#include "shell/GlobalDM.h"

#include <QtCore/QScopedValueRollback>

using rz::fields::intOf;

// The sample asset of the rules editor: the values its formulas are checked on.

/// What the evaluators read outside a plan computation: the sample asset's
/// accounting plan and its first annuity. Kept by the module as long as the
/// evaluators may read it.
struct TVazor_DM::SampleAsset
{
    SampleAsset(const rz::FinancialYears &years, int decimals, rz::PlanAsset sample, const TDotsObject &dots)
        : engine(years, decimals), asset(std::move(sample)), context{engine, asset, dots, dots.CurDot()}
    {
    }

    const rz::PlanEngine engine;
    const rz::PlanAsset asset;
    const rz::PlanFormulaContext context;
};

void TVazor_DM::OpenDSDefaultRiza()
{
    const QString path = m_globalData.FormulaFolder() + QStringLiteral("/immodefault.xml");
    m_formulas->SetStandingContext(nullptr);
    m_sampleAsset.reset();
    // An empty family first: the sample's rows then come as read, never as changes.
    LoadCldsMain(0, 0);
    {
        const QScopedValueRollback<bool> loading(FbInLoadingMain, true);
        rz::XmlDataPacket::loadFromFile(path, cldsMain,
                                        {{QStringLiteral("cldsAnnuite"), &cldsAnnuite},
                                         {QStringLiteral("cldsProv"), &cldsProv},
                                         {QStringLiteral("cldsReval"), &cldsReval}});
    }

    // The accounting plan's parameters without loading a rule: the life of
    // the sample, the prorata of the current rule, the acquisition date as
    // reference date; no closed months.
    const rz::PlanAsset asset = planAsset();
    const rz::Field *prorata = cldsRgCalc.isActive() ? cldsRgCalc.findField(rz::col::ExerciceProratise) : nullptr;
    const rz::PlanRule rule{double(asset.DureeVieComptable), asset.DateAcquisition,
                            prorata && !cldsRgCalc.isEmpty() && prorata->asBoolean()};
    const rz::PlanEngine engine(m_years, m_globalData.nbDecDossier());
    engine.LoadPlanParams(*FDotsObject, asset, rule, *m_formulas);
    FDotsObject->LoadFromDataSet(annuityRows(), TExeStates(esClosed) | esNotClosed, dtComptable);
    FDotsObject->First();

    m_sampleAsset = std::make_shared<SampleAsset>(m_years, m_globalData.nbDecDossier(), asset, *FDotsObject);
    m_formulas->SetStandingContext(&m_sampleAsset->context);
}
