#pragma once

#include "assets/engine/PlanFormulas.h"
#include "platform/core/DateTime.h"

#include <QtCore/QString>
#include <array>
#include <map>
#include <memory>
#include <utility>

class TZEPHEval;
namespace rz {
class DataSet;
}
namespace rz::expr {
class DataSource;
class Value;
} // namespace rz::expr

namespace rz {

/// What the formula functions PLAFOND and COEFFDEG ask the folder: the
/// ceiling of a category and the declining-balance coefficient of a life,
/// each in force at a date (the folder procedures IM_spGetPlafond and
/// IM_spGetCoeff). Called only with a category above 0, a life above 0 and a
/// date that is not 0.
class RuleRates
{
public:
    virtual ~RuleRates() = default;
    virtual Currency ceiling(int idCateg, DateTime date) = 0;
    virtual double coefficient(int months, DateTime date) = 0;
};

/// The five evaluators of a calculation rule (ZEPHEvalVO, ZEPHEvalDOTVO,
/// ZEPHEvalDOTVR, ZEPHEvalDOTREVAL, ZEPHEvalDOTPROV), each holding one of the
/// rule's formulas, and the names these formulas know.
///
/// The VO evaluator knows the variables DATEREF, NBDEC and PARTDEC and the
/// function PLAFOND. The four part evaluators know the 44 variables of the
/// plan (durations, rates, dates, flags as the integers 1 or 0, cumulations
/// and net book values) and the functions PLAFOND, COEFFDEG, SUMREVAL,
/// SUMPROVI, FIRSTMONTHDAY, LASTMONTHDAY, MONTHSPAN, EXDEBDE and EXFINDE.
/// Every variable is also listed as a function without handler (category
/// "Amortissement") so that the builder's function picker shows it.
///
/// Variables and functions read the context of the evaluation in progress;
/// outside one they read the standing context (the rules editor's sample
/// asset), and without it 0.
///
/// The answers of PLAFOND and COEFFDEG are kept per (category or life, date)
/// from one beginComputation() to the next: a plan asks the same ones at
/// every period.
class ExpressionPlanFormulas : public PlanFormulas
{
public:
    ExpressionPlanFormulas();
    ~ExpressionPlanFormulas() override;
    ExpressionPlanFormulas(const ExpressionPlanFormulas &) = delete;
    ExpressionPlanFormulas &operator=(const ExpressionPlanFormulas &) = delete;

    /// Stores and compiles the text (a text already compiled is kept as it
    /// is); a faulty text raises the evaluator's error (the text stays
    /// stored, the part counts as depreciated or not by its trimmed text).
    void setFormula(RuleFormula kind, const QString &text);
    QString formula(RuleFormula kind) const;
    /// The evaluator of \a kind (owned here).
    TZEPHEval &evaluator(RuleFormula kind) const { return *m_evals[index(kind)]; }
    TZEPHEval &ZEPHEvalVO() const { return evaluator(RuleFormula::VO); }
    TZEPHEval &ZEPHEvalDOTVO() const { return evaluator(RuleFormula::DotVO); }
    TZEPHEval &ZEPHEvalDOTVR() const { return evaluator(RuleFormula::DotVR); }
    TZEPHEval &ZEPHEvalDOTREVAL() const { return evaluator(RuleFormula::DotReval); }
    TZEPHEval &ZEPHEvalDOTPROV() const { return evaluator(RuleFormula::DotProv); }

    /// Registers the asset's datasets (not owned): \a main as "Riza" in the
    /// five evaluators, first, so that its fields also answer unqualified;
    /// \a revaluations as "Reval" and \a provisions as "Provision" in the
    /// four part evaluators, read by SUMREVAL and SUMPROVI. Formulas compiled
    /// before must be set again.
    void SetDataSets(DataSet &main, DataSet &revaluations, DataSet &provisions);
    /// Registers \a dataSet (not owned) under \a name in the five evaluators.
    void addDataSet(rz::expr::DataSource *dataSet, const QString &name);

    /// Where PLAFOND and COEFFDEG find their answers (not owned; nullptr:
    /// no ceiling and a coefficient of 1).
    void SetRates(RuleRates *rates) { m_rates = rates; }
    /// The context read outside an evaluation (not owned; nullptr: none).
    void SetStandingContext(const PlanFormulaContext *context) { m_standing = context; }

    bool hasFormula(RuleFormula kind) const override;
    FormulaValue evaluate(RuleFormula kind, const PlanFormulaContext &context) override;
    void beginComputation() override;

    /// The ceiling of \a idCateg in force at \a date; 0 for a category or a
    /// date of 0, without asking.
    Currency GetPlafond(int idCateg, DateTime date);
    /// The coefficient for a life of \a months in force at \a date; 1 for a
    /// date of 0 or a life of 0 or less, without asking.
    double GetCoeffDeg(int months, DateTime date);

private:
    static std::size_t index(RuleFormula kind) { return static_cast<std::size_t>(kind); }
    const PlanFormulaContext *context() const { return m_context ? m_context : m_standing; }
    void registerNames(TZEPHEval &eval, bool partEvaluator);
    void registerVariables(TZEPHEval &eval, bool partEvaluator);
    void registerFunctions(TZEPHEval &eval, bool partEvaluator);
    /// SUMREVAL and SUMPROVI: \a expression summed over the rows of \a rows
    /// whose \a dateField lies from \a from to \a to, walked in date order.
    rz::expr::Value sumOverRows(TZEPHEval &eval, DataSet *rows, const QString &dateField, const QString &keyField,
                                const rz::expr::Value &from, const rz::expr::Value &to,
                                const rz::expr::Value &expression);

    std::array<std::unique_ptr<TZEPHEval>, RuleFormulaCount> m_evals;
    std::array<bool, RuleFormulaCount> m_hasFormula{};
    std::array<bool, RuleFormulaCount> m_compiled{}; // the evaluator holds setFormula's text compiled
    const PlanFormulaContext *m_context = nullptr;   // set while a formula is evaluated
    const PlanFormulaContext *m_standing = nullptr;  // not owned
    RuleRates *m_rates = nullptr;                    // not owned
    DataSet *m_revaluations = nullptr;               // not owned
    DataSet *m_provisions = nullptr;                 // not owned
    std::map<std::pair<int, double>, Currency> m_ceilings;
    std::map<std::pair<int, double>, double> m_coefficients;
};

} // namespace rz
