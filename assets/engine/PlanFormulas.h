#pragma once

#include "platform/core/Currency.h"

#include <array>
#include <functional>

class TDotsObject;
class TDotObject;

namespace rz {

class PlanEngine;
struct PlanAsset;

/// The five formulas of a calculation rule.
enum class RuleFormula { VO, DotVO, DotVR, DotReval, DotProv };
inline constexpr int RuleFormulaCount = 5;

/// The value a formula gives: an amount (kept exact) or a floating number.
/// The two are rounded along different paths: an amount exactly, a number
/// with fnArrondi's rule for floats.
class FormulaValue
{
public:
    constexpr FormulaValue() = default;
    static constexpr FormulaValue fromCurrency(Currency v) { return FormulaValue(true, v, 0); }
    static constexpr FormulaValue fromNumber(long double v) { return FormulaValue(false, Currency(), v); }

    bool isCurrency() const { return m_isCurrency; }
    Currency currency() const { return m_currency; }
    long double number() const { return m_isCurrency ? m_currency.toLongDouble() : m_number; }

    /// The amount rounded with fnArrondi to \a decimals.
    Currency rounded(int decimals) const;

private:
    constexpr FormulaValue(bool isCurrency, Currency c, long double n)
        : m_isCurrency(isCurrency), m_currency(c), m_number(n)
    {
    }

    bool m_isCurrency = true;
    Currency m_currency;
    long double m_number = 0;
};

/// What a formula sees while it is evaluated: the plan, the annuity being
/// computed (nullptr when none), the asset and the engine (financial years,
/// folder decimals, open-year bounds).
struct PlanFormulaContext
{
    const PlanEngine &engine;
    const PlanAsset &asset;
    const TDotsObject &plan;
    const TDotObject *dot;
};

/// The formulas of the rule of one plan type.
class PlanFormulas
{
public:
    virtual ~PlanFormulas() = default;

    /// True when the formula, trimmed of blanks, is not empty: its part is depreciated.
    virtual bool hasFormula(RuleFormula kind) const = 0;
    /// The formula's value in \a context. Errors propagate as the formula's own exceptions.
    virtual FormulaValue evaluate(RuleFormula kind, const PlanFormulaContext &context) = 0;
    /// A computation starts: answers kept from an earlier one (ceilings,
    /// coefficients) may no longer hold.
    virtual void beginComputation() {}
};

/// Formulas written as C++ callables: an empty callable is an empty formula.
class CallablePlanFormulas : public PlanFormulas
{
public:
    using Formula = std::function<FormulaValue(const PlanFormulaContext &)>;

    CallablePlanFormulas() = default;
    CallablePlanFormulas(Formula vo, Formula dotVO, Formula dotVR, Formula dotReval, Formula dotProv);

    void setFormula(RuleFormula kind, Formula formula) { m_formulas[index(kind)] = std::move(formula); }

    bool hasFormula(RuleFormula kind) const override { return static_cast<bool>(m_formulas[index(kind)]); }
    FormulaValue evaluate(RuleFormula kind, const PlanFormulaContext &context) override;

    /// Linear depreciation as the delivered linear rules compute it: VO is
    /// \a vo; each annuity depreciates what remains of VO over what remains
    /// of the life, in proportion of its months.
    static CallablePlanFormulas linear(Currency vo);

private:
    static std::size_t index(RuleFormula kind) { return static_cast<std::size_t>(kind); }

    std::array<Formula, RuleFormulaCount> m_formulas;
};

} // namespace rz
