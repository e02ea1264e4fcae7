/*
 * Hooks the rules dataset's events so that a calculation rule stays consistent while it is edited,
 * and reads the located rule for the plan computation. Attach installs the handlers, and the open
 * handler sets the required fields and the type's change handler. Every lookup locates the rule by
 * id and so moves the dataset's current record. The rule's formulas are copied into an
 * ExpressionPlanFormulas, and before a post the same evaluators check the record's formulas.
 */
#include "assets/engine/CalculationRules.h"

#include "assets/engine/AssetColumns.h"
#include "assets/engine/EVazor_DM.h"
#include "assets/engine/ExpressionPlanFormulas.h"
#include "assets/engine/PlanEngine.h"
#include "framework/expressions/ZEPHEval.h"
#include "platform/data/DataSet.h"

#include <array>

namespace rz {

namespace {

// Id_Type values: the first two fix the proration flag, and the third is given to new records.
constexpr int LinearType = 501;
constexpr int DecliningType = 502;
constexpr int NewRuleType = 503;

struct FormulaColumn
{
    RuleFormula kind;
    const QString *field;
    const char16_t *name; ///< what a check failure says first
};

// One table drives both loading and checking, so both walk the same formula columns in the same
// order.
const std::array<FormulaColumn, RuleFormulaCount> &formulaColumns()
{
    static const std::array<FormulaColumn, RuleFormulaCount> columns{{
        {RuleFormula::VO, &col::FormuleVO, u"Formule de calcul de la valeur d' origine: %s"},
        {RuleFormula::DotVO, &col::FormuleDOTAcqu,
         u"Formule de calcul de la dotation portant sur la valeur d'origine: %s"},
        {RuleFormula::DotVR, &col::FormuleDOTValRes,
         u"Formule de calcul de la dotation portant sur la valeur résiduelle: %s"},
        {RuleFormula::DotReval, &col::FormuleDOTReeval,
         u"Formule de calcul de la dotation portant sur la réévaluation: %s"},
        {RuleFormula::DotProv, &col::FormuleDOTProv, u"Formule de calcul de la dotation portant sur la provision: %s"},
    }};
    return columns;
}

QString text(const char16_t *s)
{
    return QString::fromUtf16(s);
}

} // namespace

CalculationRules::CalculationRules(DataSet &rules, ExpressionPlanFormulas &formulas)
    : m_rules(rules), m_formulas(formulas)
{
}

void CalculationRules::Attach()
{
    // Set at each open, so the required flags and the type handler sit on the open dataset's
    // fields.
    m_rules.afterOpen = [this](DataSet &ds) {
        for (const QString *name : {&col::Libelle, &col::Id_Type, &col::Id_DateRef})
            ds.fieldByName(*name).setRequired(true);
        ds.fieldByName(col::Id_Type).onChange = [this](Field &) { applyType(); };
    };
    m_rules.onNewRecord = [this](DataSet &ds) {
        // Without an id provider, the key is left to the dataset.
        if (m_nextId)
            ds.fieldByName(col::Id_RegleCalcul).setValue(m_nextId());
        ds.fieldByName(col::Id_Type).setValue(NewRuleType);
        ds.fieldByName(col::ExerciceProratise).setValue(false);
    };
    m_rules.afterScroll = [this](DataSet &) { applyType(); };
    // Returning early skips the formula check and the DureeMinimale computation, and the post goes
    // ahead.
    m_rules.beforePost = [this](DataSet &ds) {
        // A delivered rule is read-only for a user who does not administer
        // the server (only its note changes); an administrator's edit of it
        // is checked as any other.
        const bool administrator = m_isAdministrator && m_isAdministrator();
        if (ds.fieldByName(col::ReadOnly).asBoolean() && !administrator)
            return;
        // A failing formula throws, which stops the post before DureeMinimale is written.
        CheckRuleFormulas();
        const qint64 years = ds.fieldByName(col::DureeMinAn).asInteger();
        const qint64 months = ds.fieldByName(col::DureeMinMois).asInteger();
        // For example, 2 years and 3 months are stored as 27.
        ds.fieldByName(col::DureeMinimale).setValue(years * 12 + months);
    };
    // Only key violations get a new message; other errors keep theirs.
    m_rules.onPostError = [](DataSet &, DataSetError &error, DataAction &) {
        error.setMessage(PostErrorText(error.message(), error.errorCode()));
    };
}

// Does nothing on an inactive or empty dataset. Types 501 and 502 force the flag while editing, to
// true for 501 and false for 502, and then lock it. In browse state the flag is locked but not
// forced. Any other type leaves it unlocked with its value kept.
void CalculationRules::applyType()
{
    if (!m_rules.isActive() || m_rules.isEmpty())
        return;
    Field &prorata = m_rules.fieldByName(col::ExerciceProratise);
    const qint64 type = m_rules.fieldByName(col::Id_Type).asInteger();
    const bool locked = type == LinearType || type == DecliningType;
    const DataSetState state = m_rules.state();
    if (locked && (state == DataSetState::Edit || state == DataSetState::Insert)) {
        prorata.setReadOnly(false);
        prorata.setValue(type == LinearType);
    }
    prorata.setReadOnly(locked);
}

QString CalculationRules::PostErrorText(const QString &message, int errorCode)
{
    if (errorCode != DataSetError::KeyViolation)
        return message;
    return QStringLiteral("Libellé dupliqué (Error N° : %1)").arg(errorCode);
}

bool CalculationRules::locateRule(int idRule)
{
    // Id 0 means no rule and skips the locate.
    return idRule != 0 && m_rules.isActive() && m_rules.locate(col::Id_RegleCalcul, idRule);
}

std::optional<PlanRule> CalculationRules::LoadRuleFormulas(const PlanAsset &asset, TDotType type)
{
    return LoadRuleFormulas(asset, type, m_formulas);
}

// When no rule is found, every formula is cleared, so formulas from an earlier asset are not kept.
std::optional<PlanRule> CalculationRules::LoadRuleFormulas(const PlanAsset &asset, TDotType type,
                                                           ExpressionPlanFormulas &into)
{
    const std::optional<PlanRule> result = RuleOf(asset, type);
    for (const FormulaColumn &c : formulaColumns())
        into.setFormula(c.kind, result ? m_rules.fieldByName(*c.field).asString() : QString());
    return result;
}

std::optional<PlanRule> CalculationRules::RuleOf(const PlanAsset &asset, TDotType type)
{
    if (!locateRule(asset.RegleCalcul(type)))
        return std::nullopt;
    // The rule's reference-date id and proration flag come from the located record.
    return PlanRule::of(asset, type, int(m_rules.fieldByName(col::Id_DateRef).asInteger()),
                        m_rules.fieldByName(col::ExerciceProratise).asBoolean());
}

void CalculationRules::CheckRuleFormulas()
{
    // Stops at the first invalid formula. Its column's text gets the evaluator's message in place
    // of %s; only Exception is caught and rethrown this way.
    for (const FormulaColumn &c : formulaColumns()) {
        try {
            m_formulas.evaluator(c.kind).CheckExprValid(m_rules.fieldByName(*c.field).asString());
        } catch (const Exception &e) {
            throw EZEPHEval(text(c.name), {e.message()});
        }
    }
}

QString CalculationRules::GetRuleLabel(int idRule)
{
    // An unknown or zero id gives an empty label.
    return locateRule(idRule) ? m_rules.fieldByName(col::Libelle).asString() : QString();
}

bool CalculationRules::IsDerogatoryForbidden(int idRule)
{
    // An unknown or zero id counts as not forbidden.
    return locateRule(idRule) && m_rules.fieldByName(col::DerogatoireInterdit).asBoolean();
}

} // namespace rz
