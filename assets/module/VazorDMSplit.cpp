#include "assets/engine/AssetTexts.h"
#include "assets/module/ModuleFields.h"
#include "assets/module/VazorDM.h"

// Splitting an asset into components and undoing a split: the working rows
// of the split dialog, their totals, their checks, and the split applied to
// the family's datasets, which the one save of the family writes.

using rz::DataSet;
using rz::FieldKind;
using rz::FieldType;
namespace col = rz::col;

namespace {

/// A field of the working component rows: its name, type and size, and
/// whether a new row takes it from the asset being split (group 1).
struct WorkingField
{
    const char *Name;
    FieldType Type;
    int Size;
    bool FromAsset;
};

// The asset fields a component row carries, named as in IM_Biens.
const WorkingField ComponentFields[] = {
    {"Id_Bien", FieldType::Integer, 0, false},
    {"Code", FieldType::String, 20, false},
    {"Intitulé", FieldType::String, 80, false},
    {"CodeBarre", FieldType::String, 13, true},
    {"Id_Regroupement_1", FieldType::Integer, 0, true},
    {"Id_Regroupement_2", FieldType::Integer, 0, true},
    {"Id_Regroupement_3", FieldType::Integer, 0, true},
    {"Id_Nature", FieldType::Integer, 0, true},
    {"DateAcquisition", FieldType::DateTime, 0, true},
    {"DateMiseEnService", FieldType::DateTime, 0, true},
    {"Id_TypeAnnée", FieldType::Integer, 0, true},
    {"ValeurHT", FieldType::Currency, 0, false},
    {"MontantTVA", FieldType::Currency, 0, false},
    {"ValeurRésiduelle", FieldType::Currency, 0, false},
    {"Id_Plafond", FieldType::Integer, 0, false},
    {"DuréeVieComptable", FieldType::Integer, 0, true},
    {"DuréeVieComptableAn", FieldType::Integer, 0, true},
    {"DuréeVieComptableMois", FieldType::Integer, 0, true},
    {"DuréeVieFiscale", FieldType::Integer, 0, true},
    {"DuréeVieFiscaleAn", FieldType::Integer, 0, true},
    {"DuréeVieFiscaleMois", FieldType::Integer, 0, true},
    {"BaseComptable", FieldType::Currency, 0, false},
    {"Id_RègleCalculComptable", FieldType::Integer, 0, true},
    {"BaseFiscale", FieldType::Currency, 0, false},
    {"Id_RègleCalculFiscale", FieldType::Integer, 0, true},
    {"Dérogatoire", FieldType::Boolean, 0, true},
    {"CompteRiza", FieldType::String, 20, true},
    {"CompteAmortissement", FieldType::String, 20, true},
    {"CompteDotation", FieldType::String, 20, true},
    {"CompteAchat", FieldType::String, 20, true},
    {"CompteProvision", FieldType::String, 20, true},
    {"GénérerAchat", FieldType::Boolean, 0, false},
    {"GénérerDotation", FieldType::Boolean, 0, true},
    {"GénérerCession", FieldType::Boolean, 0, true},
    {"GénérerRéévaluation", FieldType::Boolean, 0, true},
    {"GénérerProvision", FieldType::Boolean, 0, true},
    {"SoumisTaxeProf", FieldType::Boolean, 0, true},
    {"BaseTaxeProf", FieldType::Currency, 0, false},
    {"Id_TypeCession", FieldType::Integer, 0, false},
    {"DateCession", FieldType::DateTime, 0, false},
    {"MontantCession", FieldType::Currency, 0, false},
    {"PlusOuMoinsValueCT", FieldType::Currency, 0, false},
    {"PlusOuMoinsValueLT", FieldType::Currency, 0, false},
    {"CompteCession", FieldType::String, 20, true},
    {"DotationComp", FieldType::Boolean, 0, true},
    {"TVAReversée", FieldType::Currency, 0, false},
    {"Note", FieldType::Memo, 0, false},
    {"DateModif", FieldType::DateTime, 0, false},
    {"Id_Etablissement", FieldType::Integer, 0, true},
    {"DateEclatement", FieldType::DateTime, 0, false},
    {"Id_TypeRiza", FieldType::Integer, 0, false},
    {"Id_Parent", FieldType::Integer, 0, false},
    {"ValHTInduite", FieldType::Currency, 0, false},
    {"TVAInduite", FieldType::Currency, 0, false},
    {"CessionInduite", FieldType::Currency, 0, false},
    {"TVAReversInduite", FieldType::Currency, 0, false},
    {"CalculRetrospectif", FieldType::Boolean, 0, false},
    {"ExClosStockDotCpt", FieldType::Currency, 0, false},
    {"ExClosComputedDotCpt", FieldType::Currency, 0, false},
    {"ExClosStockDotFisc", FieldType::Currency, 0, false},
    {"ExClosComputedDotFisc", FieldType::Currency, 0, false},
    {"Id_TypeAnalytique", FieldType::Integer, 0, true},
    {"Id_AnaModele", FieldType::Integer, 0, true},
    {"Id_AnaSection", FieldType::Integer, 0, true},
    {"DateModifAnalyt", FieldType::DateTime, 0, true},
    {"DateAppAnalyt", FieldType::DateTime, 0, true},
    {"Quantité", FieldType::Integer, 0, false},
};

const char *const CompositeAmounts[] = {
    "VREclat",           "CumValeurHT",        "CumMontantTVA",      "CumValeurRésiduelle",  "CumVREclat",
    "CumBaseTaxeProf",   "CumBaseComptable",   "CumBaseFiscale",     "CumCession",           "CumTVAReversee",
    "CumValHTCedeInduit", "CumNonEclValeurHT", "PlusOuMoinsValueCT", "PlusOuMoinsValueLT",  "ExClosComputedDotCpt",
    "ExClosComputedDotFisc"};

} // namespace

void TVazor_DM::openSplitTables()
{
    if (JvMdEclComponents.isActive())
        return;
    for (const WorkingField &f : ComponentFields)
        JvMdEclComponents.addField(QString::fromUtf8(f.Name), f.Type, f.Size);
    JvMdEclComponents.addField(QStringLiteral("Modified"), FieldType::Boolean);
    JvMdEclComponents.addField(QStringLiteral("Deleted"), FieldType::Boolean);
    JvMdEclComponents.addField(QStringLiteral("LibRegleComptable"), FieldType::String, 80, FieldKind::Lookup)
        .setLookup(&cldsRgCalc, col::Id_RegleCalculComptable, col::Id_RegleCalcul, col::Libelle);
    JvMdEclComponents.addField(QStringLiteral("LibRegleFiscale"), FieldType::String, 80, FieldKind::Lookup)
        .setLookup(&cldsRgCalc, col::Id_RegleCalculFiscale, col::Id_RegleCalcul, col::Libelle);
    JvMdEclComponents.addField(QStringLiteral("DurCptStr"), FieldType::String, 24, FieldKind::Calculated);
    JvMdEclComponents.addField(QStringLiteral("DurFiscStr"), FieldType::String, 24, FieldKind::Calculated);
    JvMdEclComponents.addField(QStringLiteral("ValeurTTC"), FieldType::Currency, 0, FieldKind::Calculated);
    JvMdEclComponents.open();

    JvMdEclComposite.addField(col::Id_Bien, FieldType::Integer);
    JvMdEclComposite.addField(QStringLiteral("DateEclatement"), FieldType::DateTime);
    JvMdEclComposite.addField(col::CalculRetrospectif, FieldType::Boolean);
    JvMdEclComposite.addField(col::Derogatoire, FieldType::Boolean);
    for (const char *name : CompositeAmounts)
        JvMdEclComposite.addField(QString::fromUtf8(name), FieldType::Currency);
    JvMdEclComposite.addField(QStringLiteral("ReadOnly"), FieldType::Boolean);
    JvMdEclComposite.addField(QStringLiteral("Modified"), FieldType::Boolean);
    JvMdEclComposite.open();
}

// The operations below are filled in with the split itself.

bool TVazor_DM::CanSplitMain() const
{
    return false;
}

bool TVazor_DM::CanUnSplitMain() const
{
    return IsComposite();
}

void TVazor_DM::PrepareSplit()
{
    openSplitTables();
}

void TVazor_DM::MdEclComponentsLoad(bool)
{
    openSplitTables();
}

void TVazor_DM::MdEclComponentsApplyCoeff(double) {}

void TVazor_DM::MdEclComponentsDelete() {}

bool TVazor_DM::EclModified() const
{
    return false;
}

void TVazor_DM::SplitComposite() {}

void TVazor_DM::UnSplitComposite() {}

QString TVazor_DM::SplitNatureText() const
{
    return {};
}

QString TVazor_DM::SplitRuleText(TDotType) const
{
    return {};
}
