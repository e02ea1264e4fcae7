#pragma once

#include "assets/engine/ExpressionPlanFormulas.h"
#include "assets/engine/FinancialYears.h"

#include <QtCore/QString>

#include <array>
#include <vector>

namespace testsupport {

/// The Scripts tree delivered with the program.
QString scriptsDir();

/// One row of the delivered calculation rules, with the texts of the five
/// formula files it names (empty for an empty cell).
struct DeliveredRule
{
    int id = 0;
    QString label;
    int type = 0;    ///< 501 linear, 502 declining
    int dateRef = 0; ///< 601 acquisition, 602 entry into service
    bool prorata = false;
    bool derogatoryForbidden = false;
    int minimumLife = 0;
    std::array<QString, rz::RuleFormulaCount> formulas; ///< VO, DotVO, DotVR, DotReval, DotProv
    std::array<QString, rz::RuleFormulaCount> files;
    QString note;
    bool readOnly = false;
};

/// The rules of the data file of \a version (its formula texts read from the
/// same version's Formules folder).
std::vector<DeliveredRule> deliveredRules(const QString &version = QStringLiteral("1.0"));
/// The rule of that label; fails the test when there is none.
DeliveredRule deliveredRule(const QString &label);

/// Coefficients and ceilings as the delivered tables give them (the same
/// rows as Coefficients.dat and Plafonds.dat of version 1.0), counting the
/// questions asked.
class DeliveredRates : public rz::RuleRates
{
public:
    rz::Currency ceiling(int idCateg, rz::DateTime date) override;
    double coefficient(int months, rz::DateTime date) override;
    int questions = 0;
};

} // namespace testsupport
