#pragma once

#include "assets/engine/AppConsts.h"
#include "assets/engine/PlanEngine.h"
#include "platform/core/DateTime.h"

#include <QtCore/QString>

#include <functional>
#include <optional>

namespace rz {

class DataSet;
class ExpressionPlanFormulas;

/// The behaviour of the rules dataset (cldsRgCalc of the asset module) and
/// the operations that read it: which fields are required, the defaults of a
/// new rule, the prorata box that the depreciation type ticks or clears and
/// locks, the minimum life rebuilt from years and months and the formulas
/// checked before a post (on every row its user may change: a delivered
/// rule only for an administrator), a post error reworded, and the rule of an asset
/// loaded into the evaluators. Applying the rows to the folder belongs to the
/// module that owns the datasets.
class CalculationRules
{
public:
    /// Neither the dataset nor \a formulas is owned. \a rules has the columns
    /// of IM_RèglesCalcul with DuréeMinAn and DuréeMinMois.
    CalculationRules(DataSet &rules, ExpressionPlanFormulas &formulas);

    /// Gives the key of a new rule (IM_spIncID on "IM_RèglesCalcul").
    void SetNextId(std::function<int()> nextId) { m_nextId = std::move(nextId); }
    /// Tells whether the user administers the server: a delivered rule
    /// (ReadOnly) is read-only for everybody else. Unset: nobody does.
    void SetIsAdministrator(std::function<bool()> isAdministrator) { m_isAdministrator = std::move(isAdministrator); }

    /// Installs the dataset's hooks; call once, before the dataset opens.
    void Attach();

    /// Locates the rule \a asset names for \a type and loads its five
    /// formulas into the evaluators; without one, the formulas become empty
    /// and there is no rule. Raises EVazor_DM "La date de référence
    /// n'est pas précisée au niveau de la règle de calcul" for a rule whose
    /// reference date is neither 601 nor 602.
    std::optional<PlanRule> LoadRuleFormulas(const PlanAsset &asset, TDotType type);
    /// The same into other evaluators (\a into, not owned), bound like the rules' own.
    std::optional<PlanRule> LoadRuleFormulas(const PlanAsset &asset, TDotType type, ExpressionPlanFormulas &into);
    /// What LoadRuleFormulas gives for \a type, the evaluators left as they are.
    std::optional<PlanRule> RuleOf(const PlanAsset &asset, TDotType type);
    /// Checks the five formulas of the current rule row; the first failure
    /// raises EZEPHEval with the formula's name before its message.
    void CheckRuleFormulas();
    /// The label of rule \a idRule, empty for 0 or an unknown rule.
    QString GetRuleLabel(int idRule);
    /// Whether rule \a idRule forbids derogatory depreciation (false for 0
    /// or an unknown rule).
    bool IsDerogatoryForbidden(int idRule);

    /// The text of a post error: a duplicate key reads "Libellé dupliqué
    /// (Error N° : n)"; any other error keeps its own message.
    static QString PostErrorText(const QString &message, int errorCode);

private:
    bool locateRule(int idRule);
    void applyType();

    DataSet &m_rules;
    ExpressionPlanFormulas &m_formulas;
    std::function<int()> m_nextId;
    std::function<bool()> m_isAdministrator;
};

} // namespace rz
