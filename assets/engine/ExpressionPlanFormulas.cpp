/*
 * Evaluates the user formulas of a depreciation rule, with one TZEPHEval per formula kind, and
 * exposes plan and annuity figures to them as named variables and functions. The constructor
 * registers the names: the evaluator of RuleFormula::VO gets only DATEREF, NBDEC, PARTDEC and
 * PLAFOND, and every other one gets the full set. setFormula compiles a formula's text and
 * SetDataSets binds the asset, revaluation and provision datasets. evaluate then runs a formula
 * with a PlanFormulaContext installed for the call, which every variable and handler reads through
 * context(). Ceiling and declining-coefficient lookups are cached until beginComputation clears
 * them.
 */
#include "assets/engine/ExpressionPlanFormulas.h"

#include "assets/engine/AssetColumns.h"
#include "assets/engine/DotsObject.h"
#include "assets/engine/EVazor_DM.h"
#include "assets/engine/PlanEngine.h"
#include "framework/ZEPHUtils.h"
#include "framework/expressions/ZEPHEval.h"
#include "platform/core/Exception.h"
#include "platform/data/DataSet.h"

#include <algorithm>
#include <cmath>

namespace rz {

using expr::Value;

namespace {

// Builder categories: variables go under VariableCategory, their function entries and the plan
// functions under PlanCategory, and the month and span helpers under DateCategory.
const QString VariableCategory = QStringLiteral("Paramètres de calcul");
const QString PlanCategory = QStringLiteral("Amortissement");
const QString DateCategory = QStringLiteral("Date et heure");

int flag(bool b)
{
    return b ? 1 : 0;
}

// An integer loop keeps the result exact: n = 2 gives 100, and n <= 0 gives 1.
qint64 powerOfTen(int n)
{
    qint64 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// A null date comes back unchanged; any other date moves to the 1st of its month, so the 15th
// gives the 1st.
DateTime firstMonthDay(DateTime d)
{
    if (d.isNull())
        return d;
    return DateTime::encodeDate(d.year(), d.month(), 1);
}

// The last day comes from daysInMonth, so February ends on the 28th or the 29th depending on the
// year; a null date comes back unchanged.
DateTime lastMonthDay(DateTime d)
{
    if (d.isNull())
        return d;
    const int y = d.year();
    const int m = d.month();
    return DateTime::encodeDate(y, m, daysInMonth(y, m));
}

// The months of the current annuity and those counted before it; 0 without one.
double duree(const PlanFormulaContext &c)
{
    return c.dot ? c.dot->Duree() : 0.0;
}

double dureeCumul(const PlanFormulaContext &c)
{
    return c.dot ? c.dot->DureeCumul() : 0.0;
}

// DureeCumul already includes the current annuity, so its months are added back to get the life
// left at its start: a 60-month life with 24 months cumulated and 12 current gives 48.
double dvr(const PlanFormulaContext &c)
{
    return c.plan.Longevity() - dureeCumul(c) + duree(c);
}

// Longevity is in months: 60 months is 5 years, which gives a 20 % rate.
double linearRate(const PlanFormulaContext &c)
{
    const double dv = c.plan.Longevity() / 12;
    if (dv == 0)
        throw DivideByZero(); // a life of 0 has no rate
    return 100 / dv;
}

// Rate over the life left at the annuity's start: 48 months gives 25 %. When no month is left, it
// returns 100 instead of dividing.
double remainingRate(const PlanFormulaContext &c)
{
    const double months = dvr(c);
    return months > 0 ? 100 / (months / 12) : 100.0;
}

// Calls the given TDotObject getter on the current annuity; without an annuity, the value is a
// default-constructed Currency.
Value amount(const PlanFormulaContext &c, Currency (TDotObject::*get)() const)
{
    return Value(c.dot ? (c.dot->*get)() : Currency());
}

/// Sets a dataset's index for a walk and brings back its index, position and
/// controls afterwards.
class WalkInOrder
{
public:
    // Saves the index name and field list before changing anything. The index changes only when
    // the wanted fields differ, so a dataset already in that order is left alone and the
    // destructor has nothing to restore.
    WalkInOrder(DataSet &dataSet, const QString &fields)
        : m_dataSet(dataSet), m_name(dataSet.indexName()), m_fields(dataSet.indexFieldNames()),
          m_controls(dataSet, true)
    {
        if (m_fields != fields) {
            m_dataSet.setIndexFieldNames(fields);
            m_switched = true;
        }
    }
    // Puts back the named index when there was one, otherwise the field list. An error here is
    // swallowed, because an exception leaving a destructor would end the program.
    ~WalkInOrder()
    {
        if (!m_switched)
            return;
        try {
            if (!m_name.isEmpty())
                m_dataSet.setIndexName(m_name);
            else
                m_dataSet.setIndexFieldNames(m_fields);
        } catch (...) {
            // the walk's order stays; the position comes back all the same
        }
    }
    // A copy would restore the index a second time.
    WalkInOrder(const WalkInOrder &) = delete;
    WalkInOrder &operator=(const WalkInOrder &) = delete;

private:
    DataSet &m_dataSet;
    QString m_name;
    QString m_fields;
    bool m_switched = false;
    ControlsDisabler m_controls; // last: the position comes back once the index is restored
};

} // namespace

// Every kind except VO gets a part evaluator, with the annuity-level names and the dataset sums.
ExpressionPlanFormulas::ExpressionPlanFormulas()
{
    for (std::size_t i = 0; i < m_evals.size(); ++i) {
        m_evals[i] = std::make_unique<TZEPHEval>();
        registerNames(*m_evals[i], i != index(RuleFormula::VO));
    }
}

ExpressionPlanFormulas::~ExpressionPlanFormulas() = default;

// m_hasFormula is set even when compiling is skipped, so a blank text makes evaluate return an
// empty value. m_compiled is cleared before SetSourceString: if compiling throws, the next call
// compiles again instead of trusting the cache.
void ExpressionPlanFormulas::setFormula(RuleFormula kind, const QString &text)
{
    const std::size_t i = index(kind);
    m_hasFormula[i] = !text.trimmed().isEmpty();
    // Plan after plan on the same rule compiles each formula once.
    if (m_compiled[i] && m_evals[i]->SourceString() == text)
        return;
    m_compiled[i] = false;
    m_evals[i]->SetSourceString(text);
    m_compiled[i] = true;
}

QString ExpressionPlanFormulas::formula(RuleFormula kind) const
{
    return m_evals[index(kind)]->SourceString();
}

// The VO evaluator sees only the asset row, as Riza; the others also see Reval and Provision. The
// two row datasets are kept for SUMREVAL and SUMPROVI.
void ExpressionPlanFormulas::SetDataSets(DataSet &main, DataSet &revaluations, DataSet &provisions)
{
    for (std::size_t i = 0; i < m_evals.size(); ++i) {
        TZEPHEval &eval = *m_evals[i];
        eval.AddDataSet(&main, QStringLiteral("Riza"));
        if (i == index(RuleFormula::VO))
            continue;
        eval.AddDataSet(&revaluations, QStringLiteral("Reval"));
        eval.AddDataSet(&provisions, QStringLiteral("Provision"));
    }
    m_revaluations = &revaluations;
    m_provisions = &provisions;
    m_compiled.fill(false); // names now resolve against these datasets
}

// Adds one more named source to every evaluator, VO included, and forces every formula to compile
// again.
void ExpressionPlanFormulas::addDataSet(rz::expr::DataSource *dataSet, const QString &name)
{
    for (auto &eval : m_evals)
        eval->AddDataSet(dataSet, name);
    m_compiled.fill(false);
}

bool ExpressionPlanFormulas::hasFormula(RuleFormula kind) const
{
    return m_hasFormula[index(kind)];
}

// A blank formula returns an empty FormulaValue without running the evaluator. Otherwise,
// ContextScope puts the previous context pointer back on every exit, including an exception, so
// evaluations that nest or fail leave the earlier context current.
FormulaValue ExpressionPlanFormulas::evaluate(RuleFormula kind, const PlanFormulaContext &context)
{
    if (!m_hasFormula[index(kind)])
        return FormulaValue();
    struct ContextScope
    {
        const PlanFormulaContext *&slot;
        const PlanFormulaContext *saved;
        ~ContextScope() { slot = saved; }
    } scope{m_context, m_context};
    m_context = &context;
    const Value v = m_evals[index(kind)]->Value();
    // Currency stays currency; an integer becomes Currency::fromUnits of it; empty and null give
    // no value; any other kind goes through toFloat as a plain number.
    switch (v.kind()) {
    case Value::Kind::Currency:
        return FormulaValue::fromCurrency(v.currencyValue());
    case Value::Kind::Integer:
        return FormulaValue::fromCurrency(rz::Currency::fromUnits(v.integerValue()));
    case Value::Kind::Empty:
    case Value::Kind::Null:
        return FormulaValue();
    default:
        return FormulaValue::fromNumber(v.toFloat());
    }
}

// Empties both caches, so the lookups of a new computation go back to m_rates instead of reusing
// answers kept from the previous one.
void ExpressionPlanFormulas::beginComputation()
{
    m_ceilings.clear();
    m_coefficients.clear();
}

// No category, a null date or no rate source gives a default Currency. Answers are cached per
// category and date serial, so PLAFOND called on every annuity asks m_rates once for each distinct
// pair.
Currency ExpressionPlanFormulas::GetPlafond(int idCateg, DateTime date)
{
    if (idCateg == 0 || date.isNull() || !m_rates)
        return Currency();
    const auto key = std::make_pair(idCateg, date.serial());
    if (const auto it = m_ceilings.find(key); it != m_ceilings.end())
        return it->second;
    const Currency ceiling = m_rates->ceiling(idCateg, date);
    m_ceilings.emplace(key, ceiling);
    return ceiling;
}

// Returns 1, which leaves a rate unchanged, for a duration of 0 or less, a null date or no rate
// source; other answers are cached per months and date serial.
double ExpressionPlanFormulas::GetCoeffDeg(int months, DateTime date)
{
    if (months <= 0 || date.isNull() || !m_rates)
        return 1;
    const auto key = std::make_pair(months, date.serial());
    if (const auto it = m_coefficients.find(key); it != m_coefficients.end())
        return it->second;
    const double coefficient = m_rates->coefficient(months, date);
    m_coefficients.emplace(key, coefficient);
    return coefficient;
}

void ExpressionPlanFormulas::registerNames(TZEPHEval &eval, bool partEvaluator)
{
    registerVariables(eval, partEvaluator);
    registerFunctions(eval, partEvaluator);
}

// The handler writes result only when a context exists.
void ExpressionPlanFormulas::registerVariables(TZEPHEval &eval, bool partEvaluator)
{
    TZEPHVarsList &vars = eval.UserVars();
    TZEPHFunctionsList &funcs = eval.UserFuncs();
    // Each variable reads the context of the evaluation in progress (or the
    // standing one); without any it reads 0. Each is also a function entry
    // without handler, listed by the builder's function picker.
    const auto add = [&](const char *name, const char *description, auto read) {
        const QString varName = QString::fromLatin1(name);
        vars.AddVar(
            varName, VariableCategory,
            [this, read](Value &result) {
                if (const PlanFormulaContext *c = context())
                    result = read(*c);
            },
            QString::fromUtf8(description));
        // The entry text is the name, a slash and the description, the same
        // "signature/description" form that registerFunctions splits.
        funcs.AddFunction(true, varName, PlanCategory, varName + u'/' + QString::fromUtf8(description), {});
    };
    using Ctx = PlanFormulaContext;

    add("DATEREF", "Date de référence (acquisition ou mise en service comme indiqué dans la règle de calcul)",
        [](const Ctx &c) { return Value(c.plan.DateRef()); });
    // Only part evaluators get these, so a VO formula can use DATEREF, NBDEC and PARTDEC but no
    // annuity figure.
    if (partEvaluator) {
        add("VO", "Valeur d'origine", [](const Ctx &c) { return Value(c.plan.VO()); });
        add("DV", "Durée d'utilisation en mois", [](const Ctx &c) { return Value(c.plan.Longevity()); });
        add("DVA", "Durée d'utilisation en mois dans l'annuité en cours", [](const Ctx &c) { return Value(duree(c)); });
        // Subtracting the current annuity from the cumulated months gives the months before it: 36
        // cumulated with 12 current gives 24.
        add("DVE", "Durée d'utilisation en mois écoulée depuis le début de l'amortissement jusqu'au début de l'annuité",
            [](const Ctx &c) { return Value(dureeCumul(c) - duree(c)); });
        add("DVR", "Durée d'utilisation moins la durée déja amortie au début de l'annuité",
            [](const Ctx &c) { return Value(dvr(c)); });
        // DVClos counts the months of the closed years; nothing is divided here, so a remainder of
        // 0 is returned as is.
        add("DVRNC", "Durée d'utilisation moins la durée déja amortie au début de la première annuité non close",
            [](const Ctx &c) { return Value(c.plan.Longevity() - c.plan.DVClos()); });
        add("DVEC",
            "Durée d'utilisation en mois écoulée depuis le début de l'amortissement jusqu'au début de la première "
            "annuité non close",
            [](const Ctx &c) { return Value(c.plan.DVClos()); });
        add("TL", "Taux d'amortissement linéaire (sur durée de vie totale)",
            [](const Ctx &c) { return Value(linearRate(c)); });
        add("TLR", "Taux d'amortissement linéaire (sur durée de vie restant au début de l'annuité)",
            [](const Ctx &c) { return Value(remainingRate(c)); });
        // Same as TLR but over the months left after the closed years. A remainder of 0 raises
        // EVazor_DM with a message, where TL raises DivideByZero.
        add("TLRNC",
            "Taux d'amortissement linéaire (sur durée de vie restant au début de la première annuité non close)",
            [](const Ctx &c) {
                const double dvrnc = c.plan.Longevity() - c.plan.DVClos();
                if (dvrnc == 0)
                    throw EVazor_DM(QStringLiteral("Impossible de déterminer TLRNC, la durée de vie restant sur les "
                                                   "annuités non closes étant nulle"));
                return Value(100 / (dvrnc / 12));
            });
        // The life in months, truncated to int, and the 1st of the reference date's month select
        // the coefficient, through the cache of GetCoeffDeg.
        add("CDA", "Coefficient dégressif en vigueur au premier jour du mois d'acquisition", [this](const Ctx &c) {
            return Value(GetCoeffDeg(static_cast<int>(c.plan.Longevity()), firstMonthDay(c.plan.DateRef())));
        });
        add("TDA",
            "Taux dégressif à appliquer pour l'annuité en cours. Le coefficient utilisé est celui en vigueur au "
            "premier jour du mois d'acquisition. Ce taux vaut TL * CDA tant qur TL * CDA < TLR, sinon il vaut TLR.",
            [this](const Ctx &c) {
                // Takes the larger of linear rate times coefficient and the remaining-life rate: a
                // 60-month life with coefficient 1.75 gives 35 %, until 24 months are left and the
                // remaining-life rate of 50 % takes over.
                const double declining =
                    linearRate(c) * GetCoeffDeg(static_cast<int>(c.plan.Longevity()), firstMonthDay(c.plan.DateRef()));
                const double remaining = remainingRate(c);
                return Value(remaining > declining ? remaining : declining);
            });
        add("NBJAN", "Nombre de jours dans l'année", [](const Ctx &c) { return Value(c.plan.NBJ()); });
        add("DATEEX1", "Date de début du premier exercice", [](const Ctx &c) { return Value(c.plan.DateFirstEx()); });
        add("DATEEX1NC", "Date de début du premier exercice non clos",
            [](const Ctx &c) { return Value(c.engine.FirstNotClosedEx()); });
        // 1 only when the asset is disposed of and the disposal date falls in the annuity's
        // period, both bounds included; without a current annuity it is 0.
        add("ANCESSION", "Retourne <True> si la cession a été effectuée dans l'annuité en cours", [](const Ctx &c) {
            const DateTime d = c.plan.DateCession();
            return Value(flag(c.plan.Cede() && c.dot && c.dot->debutPer() <= d && d <= c.dot->finPer()));
        });
        add("BIENCEDE", "Retourne <True> si le bien est cédé", [](const Ctx &c) { return Value(flag(c.plan.Cede())); });
        add("DEBUTEX", "Date de début de l'exercice en cours",
            [](const Ctx &c) { return Value(c.dot ? c.dot->debutPer() : DateTime()); });
        add("FINEX", "Date de fin de l'exercice en cours",
            [](const Ctx &c) { return Value(c.dot ? c.dot->finPer() : DateTime()); });
        add("RETRO", "Retourne <True> si  le calcul des annuités closes a été demandé",
            [](const Ctx &c) { return Value(flag(c.plan.Retrospective())); });
        // These read the current TDotObject, while the CLOS and DEBNC names below read the plan's
        // stored closed-year figures.
        add("VR", "Valeur résiduelle en cours de validité au début de l'annuité",
            [](const Ctx &c) { return amount(c, &TDotObject::VR); });
        add("REVALANT", "Cumul des réévaluations des exercices antérieurs",
            [](const Ctx &c) { return amount(c, &TDotObject::ReevalAnt); });
        add("PROVANT", "Cumul des provisions des exercices antérieurs",
            [](const Ctx &c) { return amount(c, &TDotObject::ProvisionAnt); });
        add("DOTVOANT", "Cumul des dotations sur valeur d'origine des exercices antérieurs",
            [](const Ctx &c) { return amount(c, &TDotObject::DotVOAnt); });
        add("DOTVRANT", "Cumul des dotations sur valeur résiduelle des exercices antérieurs",
            [](const Ctx &c) { return amount(c, &TDotObject::DotVRAnt); });
        add("DOTREVALANT", "Cumul des dotations sur réévaluations des exercices antérieurs",
            [](const Ctx &c) { return amount(c, &TDotObject::DotRevalAnt); });
        add("DOTPROVANT", "Cumul des dotations sur provisions des exercices antérieurs",
            [](const Ctx &c) { return amount(c, &TDotObject::DotProvAnt); });
        add("VNCVODEB", "Valeur nette comptable basée sur la valeur d'origine au début de l'exercice",
            [](const Ctx &c) { return amount(c, &TDotObject::GetVNCVO); });
        add("VNCVRDEB", "Valeur nette comptable basée sur la valeur résiduelle au début de l'exercice",
            [](const Ctx &c) { return amount(c, &TDotObject::GetVNCVR); });
        add("VNCREVALDEB", "Valeur nette comptable basée sur les réévaluations au début de l'exercice",
            [](const Ctx &c) { return amount(c, &TDotObject::GetVNCReval); });
        add("VNCPROVDEB", "Valeur nette comptable basée sur les provisions au début de l'exercice",
            [](const Ctx &c) { return amount(c, &TDotObject::GetVNCProv); });
        add("REVALCLOS", "Cumul des réévaluations des exercices clos",
            [](const Ctx &c) { return Value(c.plan.StoredClosedCumReval()); });
        add("PROVCLOS", "Cumul des provisions des exercices clos",
            [](const Ctx &c) { return Value(c.plan.StoredClosedCumProv()); });
        add("DOTVOCLOS", "Cumul des dotations sur valeur d'origine des exercices clos",
            [](const Ctx &c) { return Value(c.plan.StoredClosedCumDotVO()); });
        add("DOTVRCLOS", "Cumul des dotations sur valeur résiduelle des exercices clos",
            [](const Ctx &c) { return Value(c.plan.StoredClosedCumDotVR()); });
        add("DOTREVALCLOS", "Cumul des dotations sur réévaluations des exercices clos",
            [](const Ctx &c) { return Value(c.plan.StoredClosedCumDotReval()); });
        add("DOTPROVCLOS", "Cumul des dotations sur provisions des exercices clos",
            [](const Ctx &c) { return Value(c.plan.StoredClosedCumDotProv()); });
        add("VNCVODEBNC", "Valeur nette comptable basée sur la valeur d'origine au début du premier exercice non clos",
            [](const Ctx &c) { return Value(c.plan.getVNCVODEBNC()); });
        add("VNCVRDEBNC", "Valeur nette comptable basée sur la valeur résiduelle au début du premier exercice non clos",
            [](const Ctx &c) { return Value(c.plan.getVNCVRDEBNC()); });
        add("VNCREVALDEBNC", "Valeur nette comptable basée sur les réévaluations au début du premier exercice non clos",
            [](const Ctx &c) { return Value(c.plan.getVNCREVALDEBNC()); });
        add("VNCPROVDEBNC", "Valeur nette comptable basée sur les provisions au début du premier exercice non clos",
            [](const Ctx &c) { return Value(c.plan.getVNCPROVDEBNC()); });
    }
    // Registered outside the part block, so the VO evaluator has them as well.
    add("NBDEC", "Nombre de décimales appliquées aux montants pour le dossier",
        [](const Ctx &c) { return Value(c.engine.decimals()); });
    // A negative decimal count is clamped to 0, which gives 1.
    add("PARTDEC", "10^NBDEC Exemple : si NBDEC vaux 2 alors PARTDEC = 100",
        [](const Ctx &c) { return Value(powerOfTen(std::max(c.engine.decimals(), 0))); });
}

// A function's name is its description up to the first '(', trimmed, so "FIRSTMONTHDAY (<Date>)"
// registers as FIRSTMONTHDAY. PLAFOND goes to every evaluator; the others go only to part
// evaluators.
void ExpressionPlanFormulas::registerFunctions(TZEPHEval &eval, bool partEvaluator)
{
    TZEPHFunctionsList &funcs = eval.UserFuncs();
    const auto add = [&](const QString &category, const char *description, bool autoCalc, auto handler) {
        const QString text = QString::fromUtf8(description);
        funcs.AddFunction(autoCalc, text.section(u'(', 0, 0).trimmed(), category, text, std::move(handler));
    };

    // The ceiling category comes from the plan in context; without a context it is 0, which
    // GetPlafond answers with a default Currency.
    add(PlanCategory, "PLAFOND(<Date>)/Plafond en vigueur à la <Date>", true,
        [this](const Value &date, const Value &, const Value &, Value &result) {
            const PlanFormulaContext *c = context();
            result = Value(GetPlafond(c ? c->plan.IDPlafond() : 0, date.toDateTime()));
        });
    if (!partEvaluator)
        return;

    // Without a context the duration is 0, so GetCoeffDeg gives 1.
    add(PlanCategory, "COEFFDEG(<Date>)/Coefficient dégressif en vigueur à <Date>", true,
        [this](const Value &date, const Value &, const Value &, Value &result) {
            const PlanFormulaContext *c = context();
            result = Value(GetCoeffDeg(c ? static_cast<int>(c->plan.Longevity()) : 0, date.toDateTime()));
        });
    // The sum handlers capture their own evaluator, so sumOverRows calculates the bounds and the
    // expression with the parser that compiled the formula.
    TZEPHEval *owner = &eval;
    add(PlanCategory,
        "SUMREVAL(<Debut>,<Fin>,<Expression>)/Somme des <Expression> pour les réevaluations comprises entre la "
        "date <Debut> et la date <Fin>",
        false, [this, owner](const Value &from, const Value &to, const Value &expression, Value &result) {
            result = sumOverRows(*owner, m_revaluations, col::DateReval, col::Id_Revalorisation, from, to, expression);
        });
    add(PlanCategory,
        "SUMPROVI(<Debut>,<Fin>,<Expression>)/Somme des <Expression> pour les provisions comprises entre la date "
        "<Debut> et la date <Fin>",
        false, [this, owner](const Value &from, const Value &to, const Value &expression, Value &result) {
            result = sumOverRows(*owner, m_provisions, col::DateProvision, col::Id_Provision, from, to, expression);
        });
    add(DateCategory, "FIRSTMONTHDAY (<Date>)/Retourne la date de début de mois pour <Date>", true,
        [](const Value &date, const Value &, const Value &, Value &result) {
            result = Value(firstMonthDay(date.toDateTime().datePart()));
        });
    add(DateCategory, "LASTMONTHDAY (<Date>)/Retourne la date de fin de mois pour <Date>", true,
        [](const Value &date, const Value &, const Value &, Value &result) {
            result = Value(lastMonthDay(date.toDateTime().datePart()));
        });
    add(DateCategory,
        "MONTHSPAN (<FirstDate>, <LastDate>, <FullMonth>)/ Retourne la durée en mois entre <FirstDate> et "
        "<LastDate>, si <FullMonth> vaut True les mois non complets comptent pour un mois entier. Le calcul prend en "
        "compte NBJA pour la partie décimale.",
        true, [this](const Value &first, const Value &last, const Value &fullMonth, Value &result) {
            // Only the date parts are compared, and reversed dates give 0 instead of a negative
            // span. Without a context, the year is taken as 360 days.
            const DateTime a = first.toDateTime();
            const DateTime b = last.toDateTime();
            if (a.datePart() > b.datePart()) {
                result = Value(0.0);
                return;
            }
            const PlanFormulaContext *c = context();
            const int nbj = c ? c->plan.NBJ() : 360;
            result = Value(fnMonthSpan(fullMonth.toBoolean(), a, b, nbj));
        });
    add(PlanCategory, "EXDEBDE(<Date>)/Date de début de l'exercice contenant la date <Date>", true,
        [this](const Value &date, const Value &, const Value &, Value &result) {
            // Without a context, the bounds keep their default-constructed DateTime values, and
            // that is what the function returns.
            DateTime start, end;
            if (const PlanFormulaContext *c = context())
                c->engine.years().GetExerciceBounds(date.toDateTime().datePart(), start, end);
            result = Value(start);
        });
    add(PlanCategory, "EXFINDE(<Date>)/Date de fin de l'exercice contenant la date <Date>", true,
        [this](const Value &date, const Value &, const Value &, Value &result) {
            DateTime start, end;
            if (const PlanFormulaContext *c = context())
                c->engine.years().GetExerciceBounds(date.toDateTime().datePart(), start, end);
            result = Value(end);
        });
}

// Adds up the expression over the rows whose date part lies between the two bounds, both included.
// The bounds and the expression arrive as strings and are calculated here with CalcOPZ, each bound
// once and the expression once per row in range.
Value ExpressionPlanFormulas::sumOverRows(TZEPHEval &eval, DataSet *rows, const QString &dateField,
                                          const QString &keyField, const Value &from, const Value &to,
                                          const Value &expression)
{
    Value result(0);
    if (!rows || !rows->isActive() || rows->isEmpty())
        return result; // most assets have none: the bounds are not even read
    // The bounds are evaluated once, with the parser that compiled them.
    TZEPHParser &parser = eval.Parser();
    const DateTime first = parser.CalcOPZ(from.stringValue()).toDateTime().datePart();
    const DateTime last = parser.CalcOPZ(to.stringValue()).toDateTime().datePart();
    // The Field is looked up once; its value is read again on each row of the walk.
    const Field &date = rows->fieldByName(dateField);
    QStringList order;
    // The order is asset, date, then key, keeping only the fields the dataset has.
    for (const QString &name : {col::Id_Bien, dateField, keyField})
        if (rows->findField(name))
            order << name;
    // The walk's destructor restores the previous index when the sum returns or the expression
    // throws.
    WalkInOrder walk(*rows, order.join(u';'));
    for (rows->first(); !rows->eof(); rows->next()) {
        const DateTime d = date.asDateTime().datePart();
        // A row dated on either bound counts; rows outside the bounds are skipped without
        // calculating the expression.
        if (d < first || last < d)
            continue;
        // The expression reads the row made current here (Reval.Montant ...).
        result = result + parser.CalcOPZ(expression.stringValue());
    }
    return result;
}

} // namespace rz
