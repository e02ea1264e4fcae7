#pragma once

#include "platform/report/PreparedReport.h"
#include "platform/report/ReportModel.h"

#include <QtCore/QVariant>

#include <functional>
#include <memory>

namespace rz::report {

class DataSourceRegistry;
class ReportExpressions;

/// The value of an expression as a report text: amounts and numbers through the
/// picture format, dates through the date format, the rest as text.
QString formatValue(const QVariant &value, const QString &format);

/// Tells each source of \a sources that the report's expressions name the fields
/// they read (ReportDataSource::expectFields), from their texts alone: before
/// anything is compiled, since compiling asks the sources for their fields and
/// some read their rows with them. prepare() does so first.
void expectFieldsRead(const Report &report, const DataSourceRegistry &sources, const ReportExpressions &expressions);

/// The first stage of the engine: a layout and its sources give prepared pages.
///
/// Every expression is compiled before the first page, so that a layout naming an
/// unknown source or field, or whose expression does not parse, ends here with a
/// message naming the object and the expression. The report is prepared a second
/// time only when an expression reads TotalPages. Totals run in rz::Currency.
class ReportPreparer
{
public:
    ReportPreparer(const Report &report, const DataSourceRegistry &sources, const ReportExpressions &expressions);
    ~ReportPreparer();

    /// Called as each page starts (its 1-based number and the pass, 1 or 2); returning
    /// false stops the preparation with rz::Abort.
    void setProgress(std::function<bool(int page, int pass)> progress);

    /// Raises rz::Exception (the French message) on a layout that cannot be prepared.
    PreparedReport prepare();

    /// The number of passes the last prepare() made.
    int passes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace rz::report
