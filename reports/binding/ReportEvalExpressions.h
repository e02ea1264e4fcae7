#pragma once

#include "platform/report/ReportExpressions.h"

namespace rz {

/// The report engine's expressions in the system's language (TZEPHEval):
/// fields written <Source."Field">, the variables Page, TotalPages and Line beside
/// the language's own (Date, Time...), its functions (IF...), and the totals
/// SUM, COUNT, MIN, MAX and AVG of one argument over the rows of a data band,
/// which the engine keeps in rz::Currency. The folder's formats apply through
/// the objects' display formats.
class ReportEvalExpressions : public report::ReportExpressions
{
public:
    std::unique_ptr<report::CompiledExpression> compile(const QString &text, const report::DataSourceRegistry &sources,
                                                        QString &error) const override;
    std::optional<QList<report::FieldUse>> fieldsNamed(const QString &text) const override;
};

/// Opens the expression builder (TZEPHEval::Edit) on an expression of a layout,
/// offering the fields of the registered sources and the report's variables; the
/// fields go in and come back written <Source."Field">. False when cancelled.
bool EditReportExpression(const report::DataSourceRegistry &sources, QString &text);

} // namespace rz
