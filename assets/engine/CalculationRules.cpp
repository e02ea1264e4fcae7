#include "assets/engine/CalculationRules.h"

#include "assets/engine/EVazor_DM.h"
#include "assets/engine/ExpressionPlanFormulas.h"
#include "assets/engine/PlanEngine.h"
#include "framework/expressions/ZEPHEval.h"
#include "platform/data/DataSet.h"

#include <array>

namespace rz {

namespace {

constexpr int LinearType = 501;
constexpr int DecliningType = 502;
constexpr int NewRuleType = 503;

struct FormulaColumn
{
    RuleFormula kind;
    const char16_t *field;
    const char16_t *name; ///< what a check failure says first
};

const std::array<FormulaColumn, RuleFormulaCount> &formulaColumns()
{
    static const std::array<FormulaColumn, RuleFormulaCount> columns{{
        {RuleFormula::VO, u"FormuleVO", u"Formule de calcul de la valeur d' origine: %s"},
        {RuleFormula::DotVO, u"FormuleDOTAcqu",
         u"Formule de calcul de la dotation portant sur la valeur d'origine: %s"},
        {RuleFormula::DotVR, u"FormuleDOTValRés",
         u"Formule de calcul de la dotation portant sur la valeur résiduelle: %s"},
        {RuleFormula::DotReval, u"FormuleDOTRééval",
         u"Formule de calcul de la dotation portant sur la réévaluation: %s"},
        {RuleFormula::DotProv, u"FormuleDOTProv", u"Formule de calcul de la dotation portant sur la provision: %s"},
    }};
    return columns;
}

QString text(const char16_t *s)
{
    return QString::fromUtf16(s);
}

} // namespace

CalculationRules::CalculationRules(DataSet &rules, DataSet &asset, ExpressionPlanFormulas &formulas)
    : m_rules(rules), m_asset(asset), m_formulas(formulas)
{
}

void CalculationRules::Attach()
{
    m_rules.afterOpen = [this](DataSet &ds) {
        for (const char16_t *name : {u"Libellé", u"Id_Type", u"Id_DateRef"})
            ds.fieldByName(text(name)).setRequired(true);
        ds.fieldByName(QStringLiteral("Id_Type")).onChange = [this](Field &) { applyType(); };
    };
    m_rules.onNewRecord = [this](DataSet &ds) {
        if (m_nextId)
            ds.fieldByName(QStringLiteral("Id_RègleCalcul")).setValue(m_nextId());
        ds.fieldByName(QStringLiteral("Id_Type")).setValue(NewRuleType);
        ds.fieldByName(QStringLiteral("ExerciceProratisé")).setValue(false);
    };
    m_rules.afterScroll = [this](DataSet &) { applyType(); };
    m_rules.beforePost = [this](DataSet &ds) {
        // A delivered rule is read-only for a user who does not administer
        // the server (only its note changes); an administrator's edit of it
        // is checked as any other.
        const bool administrator = m_isAdministrator && m_isAdministrator();
        if (ds.fieldByName(QStringLiteral("ReadOnly")).asBoolean() && !administrator)
            return;
        CheckRuleFormulas();
        const qint64 years = ds.fieldByName(QStringLiteral("DuréeMinAn")).asInteger();
        const qint64 months = ds.fieldByName(QStringLiteral("DuréeMinMois")).asInteger();
        ds.fieldByName(QStringLiteral("DuréeMinimale")).setValue(years * 12 + months);
    };
    m_rules.onPostError = [](DataSet &, DataSetError &error, DataAction &) {
        error.setMessage(PostErrorText(error.message(), error.errorCode()));
    };
}

void CalculationRules::applyType()
{
    if (!m_rules.isActive() || m_rules.isEmpty())
        return;
    Field &prorata = m_rules.fieldByName(QStringLiteral("ExerciceProratisé"));
    const qint64 type = m_rules.fieldByName(QStringLiteral("Id_Type")).asInteger();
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
    return idRule != 0 && m_rules.isActive() && m_rules.locate(QStringLiteral("Id_RègleCalcul"), idRule);
}

LoadedRule CalculationRules::LoadRuleFormulas(TDotType type)
{
    return LoadRuleFormulas(type, m_formulas);
}

LoadedRule CalculationRules::LoadRuleFormulas(TDotType type, ExpressionPlanFormulas &into)
{
    const LoadedRule result = RuleOf(type);
    for (const FormulaColumn &c : formulaColumns())
        into.setFormula(c.kind, result.found ? m_rules.fieldByName(text(c.field)).asString() : QString());
    return result;
}

LoadedRule CalculationRules::RuleOf(TDotType type)
{
    const bool accounting = type == dtComptable;
    const int idRule = int(m_asset
                               .fieldByName(accounting ? QStringLiteral("Id_RègleCalculComptable")
                                                       : QStringLiteral("Id_RègleCalculFiscale"))
                               .asInteger());
    LoadedRule result;
    if (!locateRule(idRule))
        return result;
    result.found = true;
    result.Longevity =
        double(m_asset.fieldByName(accounting ? QStringLiteral("DuréeVieComptable") : QStringLiteral("DuréeVieFiscale"))
                   .asInteger());
    result.Proratis = m_rules.fieldByName(QStringLiteral("ExerciceProratisé")).asBoolean();
    result.DateRef = PlanRule::referenceDate(int(m_rules.fieldByName(QStringLiteral("Id_DateRef")).asInteger()),
                                             m_asset.fieldByName(QStringLiteral("DateAcquisition")).asDateTime(),
                                             m_asset.fieldByName(QStringLiteral("DateMiseEnService")).asDateTime());
    return result;
}

void CalculationRules::CheckRuleFormulas()
{
    for (const FormulaColumn &c : formulaColumns()) {
        try {
            m_formulas.evaluator(c.kind).CheckExprValid(m_rules.fieldByName(text(c.field)).asString());
        } catch (const Exception &e) {
            throw EZEPHEval(text(c.name), {e.message()});
        }
    }
}

QString CalculationRules::GetRuleLabel(int idRule)
{
    return locateRule(idRule) ? m_rules.fieldByName(QStringLiteral("Libellé")).asString() : QString();
}

bool CalculationRules::IsDerogatoryForbidden(int idRule)
{
    return locateRule(idRule) && m_rules.fieldByName(QStringLiteral("DérogatoireInterdit")).asBoolean();
}

} // namespace rz
