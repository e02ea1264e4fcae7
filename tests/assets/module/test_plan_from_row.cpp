// The plans of many assets computed from the rows of one read of the assets
// view, as report data and the closing compute them, without an asset
// module per asset: each asset's values, its rules and formulas, the
// folder's years and rates, and nothing else. Both plans come out as the
// module computes them, asset kind by asset kind.
#include "AssetModuleTestSupport.h"

#include "assets/engine/AnnuityRow.h"
#include "assets/engine/AssetColumns.h"
#include "assets/engine/AssetValues.h"
#include "assets/engine/DataSetAnnuityRows.h"
#include "assets/engine/PlanRebuild.h"
#include "platform/dataprovider/QueryRowSource.h"
#include "shell/FolderRuleRates.h"

#include <array>
#include <vector>

namespace rz::test {
namespace {

constexpr int LinearAccounting = 1;
constexpr int LinearTax = 3;
constexpr int DecliningTax = 4;
constexpr int CappedCarTax = 6;

/// A read of the folder into a dataset, its rows walked as a report walks them.
class ReadRows
{
public:
    ReadRows(Connection &connection, const QString &sql) : m_source(connection, sql)
    {
        rows.setRowSource(&m_source);
        rows.open();
    }

    DataSet rows;

private:
    QueryRowSource m_source;
};

/// What a plan computation from a row gives of one asset.
struct RowPlans
{
    AnnuityRowList annuities;
    PlanRebuildResult result;
};

/// The plans of the asset of the current row of \a assets: its values read
/// by column name, its rules located among \a rules, its formulas reading
/// the row. No stored annuity is read: the assets here have none before
/// their first computation.
RowPlans plansOfRow(DataSet &assets, CalculationRules &rules, std::array<ExpressionPlanFormulas, 2> &formulas,
                    const PlanEngine &engine, int typeImpot)
{
    const AssetValues values = [&assets](const QString &column) {
        const Field *field = assets.findField(column);
        return field ? field->value() : QVariant();
    };
    const PlanAsset asset = planAssetOf(values);
    DisposalFacts disposal = disposalFactsOf(values);
    disposal.TypeImpot = typeImpot;
    std::vector<PlanToBuild> plans;
    for (TDotType type : {dtComptable, dtFiscale}) {
        const PlanRule rule = rules.LoadRuleFormulas(asset, type, formulas[type]).value_or(PlanRule{});
        plans.push_back(PlanToBuild{type, rule, &formulas[type], DateTime()});
    }
    RowPlans out;
    TDotsObject dots;
    out.result = PlanRebuild(engine).BuildPlans(out.annuities, dots, asset, disposal, plans, false, false);
    for (int id : out.result.EmptyAnnuities)
        out.annuities.remove(out.annuities.locate(id));
    return out;
}

/// The parts of one plan of an annuity that a computation writes.
void expectSamePlan(const AnnuityPlanColumns &fromRow, const AnnuityPlanColumns &module, const std::string &where)
{
    EXPECT_EQ(fromRow.Duree, module.Duree) << where;
    EXPECT_EQ(fromRow.VNCDebut, module.VNCDebut) << where;
    EXPECT_EQ(fromRow.DotAcquisition, module.DotAcquisition) << where;
    EXPECT_EQ(fromRow.DotValResid, module.DotValResid) << where;
    EXPECT_EQ(fromRow.DotReeval, module.DotReeval) << where;
    EXPECT_EQ(fromRow.DotProv, module.DotProv) << where;
}

std::optional<Currency> amountOrNull(const Field &field)
{
    return field.isNull() ? std::nullopt : std::optional<Currency>(field.asCurrency());
}

class PlanFromRowTest : public AssetModuleTest
{
};

// Linear and declining plans, a passenger car whose tax base its ceiling
// caps, a derogatory plan shorter than the accounting one, an asset sold
// in its third year with that year's annuity, and an asset carried in with
// what its two closed years depreciated. The closed totals and the
// disposal gain agree too.
TEST_F(PlanFromRowTest, EachAssetKindGivesTheModulesAnnuitiesFromOneReadRow)
{
    addYear(90, 2021, true);
    addYear(91, 2022, true);
    addYears(2023, 8);
    const struct
    {
        int id;
        const char *kind;
        DateTime acquisition;
        const char *value;
        int plafond;
        int accountingRule, accountingLife, taxRule, taxLife;
    } assets[] = {
        {1, "linéaire", D(2023, 4, 1), "12000", 0, LinearAccounting, 60, LinearTax, 60},
        {2, "dégressif", D(2023, 4, 1), "12000", 0, LinearAccounting, 60, DecliningTax, 60},
        {3, "véhicule plafonné", D(2023, 7, 15), "30000", 801, LinearAccounting, 60, CappedCarTax, 60},
        {4, "dérogatoire", D(2023, 10, 1), "9000", 0, LinearAccounting, 84, LinearTax, 36},
        {5, "cédé", D(2023, 4, 1), "12000", 0, LinearAccounting, 60, DecliningTax, 60},
        {6, "repris avec ses exercices clos", D(2021, 1, 1), "12000", 0, LinearAccounting, 60, LinearTax, 60},
    };
    for (const auto &a : assets) {
        addAsset({.id = a.id,
                  .code = QStringLiteral("R%1").arg(a.id),
                  .acquisition = a.acquisition,
                  .service = a.acquisition,
                  .valeurHT = C(a.value),
                  .plafond = a.plafond});
        setPlans(a.id, a.value, a.accountingRule, a.accountingLife, a.taxRule, a.taxLife);
    }
    Query::run(db(), U("UPDATE IM_Biens SET Dérogatoire = 1 WHERE Id_Bien IN (2, 4)"));
    setDisposal(5, 301, D(2025, 6, 30), "7000");
    Query::run(db(), U("UPDATE IM_Biens SET DotationComp = 1 WHERE Id_Bien = 5"));
    Query::run(db(), U("UPDATE IM_Biens SET ExClosStockDotCpt = 4400, ExClosStockDotFisc = 4800, Dérogatoire = 1 "
                       "WHERE Id_Bien = 6"));

    // One read of each: the assets, the rules, the years; the details are
    // empty, as these assets have none.
    ReadRows assetRows(db(), U("SELECT * FROM IMV_Biens ORDER BY Id_Bien"));
    ReadRows ruleRows(db(), U("SELECT * FROM IM_RèglesCalcul"));
    ReadRows yearRows(db(), U("SELECT * FROM IM_Exercices ORDER BY Début"));
    ReadRows noRevaluation(db(), U("SELECT * FROM IM_Revalorisations WHERE Id_Bien = 0"));
    ReadRows noProvision(db(), U("SELECT * FROM IM_Provisions WHERE Id_Bien = 0"));
    std::array<ExpressionPlanFormulas, 2> formulas;
    FolderRuleRates rates(db());
    for (ExpressionPlanFormulas &f : formulas) {
        f.SetDataSets(assetRows.rows, noRevaluation.rows, noProvision.rows);
        f.SetRates(&rates);
    }
    CalculationRules rules(ruleRows.rows, formulas[dtComptable]);
    const FinancialYears years = financialYearsOf(yearRows.rows);
    const PlanEngine engine(years, global().nbDecDossier());

    int walked = 0;
    for (assetRows.rows.first(); !assetRows.rows.eof(); assetRows.rows.next(), ++walked) {
        const auto &a = assets[walked];
        ASSERT_EQ(assetRows.rows.fieldByName(col::Id_Bien).asInteger(), a.id);
        const RowPlans fromRow = plansOfRow(assetRows.rows, rules, formulas, engine, global().TypeImpot());

        TVazor_DM dm(global());
        dm.OpenDataSets(true);
        ASSERT_TRUE(dm.LoadCldsMain(a.id, 0));
        dm.ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);
        const DataSetAnnuityRows module(dm.cldsAnnuite);

        ASSERT_GT(module.rowCount(), 0) << a.kind;
        ASSERT_EQ(fromRow.annuities.rowCount(), module.rowCount()) << a.kind;
        for (int i = 0; i < module.rowCount(); ++i) {
            const AnnuityRow m = module.row(i);
            const AnnuityRow &r = fromRow.annuities.at(i);
            const std::string where = std::string(a.kind) + " " + std::to_string(m.DebutEx.year());
            EXPECT_EQ(r.DebutEx, m.DebutEx) << where;
            EXPECT_EQ(r.FinEx, m.FinEx) << where;
            expectSamePlan(r.plan(dtComptable), m.plan(dtComptable), where + " comptable");
            expectSamePlan(r.plan(dtFiscale), m.plan(dtFiscale), where + " fiscal");
        }
        const Field &closedCpt = dm.cldsMain.fieldByName(col::ExClosComputedDotCpt);
        const Field &closedFisc = dm.cldsMain.fieldByName(col::ExClosComputedDotFisc);
        EXPECT_EQ(fromRow.result.ExClosComputedDotCpt.value_or(Currency()),
                  amountOrNull(closedCpt).value_or(Currency()))
            << a.kind;
        EXPECT_EQ(fromRow.result.ExClosComputedDotFisc.value_or(Currency()),
                  amountOrNull(closedFisc).value_or(Currency()))
            << a.kind;
        ASSERT_TRUE(fromRow.result.Gain) << a.kind;
        EXPECT_EQ(fromRow.result.Gain->PlusOuMoinsValueCT,
                  amountOrNull(dm.cldsMain.fieldByName(col::PlusOuMoinsValueCT)))
            << a.kind;
        EXPECT_EQ(fromRow.result.Gain->PlusOuMoinsValueLT,
                  amountOrNull(dm.cldsMain.fieldByName(col::PlusOuMoinsValueLT)))
            << a.kind;
    }
    EXPECT_EQ(walked, int(std::size(assets)));
}

} // namespace
} // namespace rz::test
