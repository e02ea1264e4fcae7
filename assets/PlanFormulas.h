#pragma once

#include "platform/core/Currency.h"

#include <array>
#include <functional>

class PlanEngine;
class TDotsObject;
class TDotObject;
struct PlanAsset;

/// The five formulas of a calculation rule.
enum class TPlanFormula { VO, DotVO, DotVR, DotReval, DotProv };
inline constexpr int PlanFormulaCount = 5;

/// The value a formula gives: an amount (kept exact) or a floating number.
/// The two are rounded along different paths, as the stored plans expect:
/// an amount exactly, a number in extended precision.
class FormulaValue
{
public:
    constexpr FormulaValue() = default;
    static constexpr FormulaValue fromCurrency(rz::Currency v) { return FormulaValue(true, v, 0); }
    static constexpr FormulaValue fromNumber(long double v) { return FormulaValue(false, rz::Currency(), v); }

    bool isCurrency() const { return m_isCurrency; }
    rz::Currency currency() const { return m_currency; }
    long double number() const { return m_isCurrency ? m_currency.toLongDouble() : m_number; }

    /// The amount rounded with fnArrondi to \a decimals.
    rz::Currency rounded(int decimals) const;

private:
    constexpr FormulaValue(bool isCurrency, rz::Currency c, long double n)
        : m_isCurrency(isCurrency), m_currency(c), m_number(n)
    {
    }

    bool m_isCurrency = true;
    rz::Currency m_currency;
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
class IPlanFormulas
{
public:
    virtual ~IPlanFormulas() = default;

    /// True when the formula, trimmed of blanks, is not empty: its part is depreciated.
    virtual bool hasFormula(TPlanFormula kind) const = 0;
    /// The formula's value in \a context. Errors propagate as the formula's own exceptions.
    virtual FormulaValue evaluate(TPlanFormula kind, const PlanFormulaContext &context) = 0;
};

/// Formulas written as C++ callables: an empty callable is an empty formula.
class CallablePlanFormulas : public IPlanFormulas
{
public:
    using Formula = std::function<FormulaValue(const PlanFormulaContext &)>;

    CallablePlanFormulas() = default;
    CallablePlanFormulas(Formula vo, Formula dotVO, Formula dotVR, Formula dotReval, Formula dotProv);

    void setFormula(TPlanFormula kind, Formula formula) { m_formulas[index(kind)] = std::move(formula); }

    bool hasFormula(TPlanFormula kind) const override { return static_cast<bool>(m_formulas[index(kind)]); }
    FormulaValue evaluate(TPlanFormula kind, const PlanFormulaContext &context) override;

    /// Linear depreciation as the delivered linear rules compute it: VO is
    /// \a vo; each annuity depreciates what remains of VO over what remains
    /// of the life, in proportion of its months.
    static CallablePlanFormulas linear(rz::Currency vo);

private:
    static std::size_t index(TPlanFormula kind) { return static_cast<std::size_t>(kind); }

    std::array<Formula, PlanFormulaCount> m_formulas;
};
