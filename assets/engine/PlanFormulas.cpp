/*
 * Gives rounded values for the results of plan formulas, stores one callable per RuleFormula kind,
 * and builds a straight-line set of formulas.
 */
#include "assets/engine/PlanFormulas.h"

#include "assets/engine/DotsObject.h"
#include "framework/ZEPHUtils.h"

namespace rz {

Currency FormulaValue::rounded(int decimals) const
{
    // A currency result is rounded as a currency, and a number is rounded through long double.
    if (m_isCurrency)
        return fnArrondi(m_currency, decimals);
    return Currency::fromLongDouble(fnArrondi(m_number, decimals));
}

CallablePlanFormulas::CallablePlanFormulas(Formula vo, Formula dotVO, Formula dotVR, Formula dotReval, Formula dotProv)
    : m_formulas{std::move(vo), std::move(dotVO), std::move(dotVR), std::move(dotReval), std::move(dotProv)}
{
}

FormulaValue CallablePlanFormulas::evaluate(RuleFormula kind, const PlanFormulaContext &context)
{
    const Formula &f = m_formulas[index(kind)];
    // A kind with no formula gives a default FormulaValue.
    return f ? f(context) : FormulaValue();
}

CallablePlanFormulas CallablePlanFormulas::linear(Currency vo)
{
    CallablePlanFormulas formulas;
    formulas.setFormula(RuleFormula::VO, [vo](const PlanFormulaContext &) { return FormulaValue::fromCurrency(vo); });
    // VNCVODEB x DVA / DVR
    formulas.setFormula(RuleFormula::DotVO, [](const PlanFormulaContext &c) {
        const TDotObject &dot = *c.dot;
        // The months left, this annuity included: a life of 60 with 24 cumulated and 12 in this
        // annuity gives 48, so a VNC of 8000 yields 2000.
        const double dvr = c.plan.Longevity() - dot.DureeCumul() + dot.Duree();
        if (dvr <= 0)
            return FormulaValue::fromNumber(0);
        return FormulaValue::fromNumber(dot.GetVNCVO().toLongDouble() * dot.Duree() / dvr);
    });
    return formulas;
}

} // namespace rz
