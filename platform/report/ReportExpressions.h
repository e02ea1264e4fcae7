#pragma once

#include "platform/report/ReportDataSource.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <memory>
#include <optional>

namespace rz::report {

/// The totals a layout may ask for over the rows of a data band.
enum class AggregateKind { Sum, Count, Min, Max, Avg };

/// One total inside an expression: its kind and the expression totalled per row.
struct AggregateCall
{
    AggregateKind kind = AggregateKind::Sum;
    QString argument;
};

/// A field an expression reads: its source and field as the layout names them; an
/// empty field stands for any field of the source.
struct FieldUse
{
    QString source;
    QString field;
};

/// What the engine knows while it evaluates an expression: the page, the row of each
/// source and the totals it keeps. The host reads field values through it, never
/// from the sources themselves, since a group footer sees the row before the break.
class ExpressionScope
{
public:
    virtual ~ExpressionScope() = default;
    /// The 1-based page being prepared.
    virtual int page() const = 0;
    /// The number of pages: 0 in a first pass, known in the second.
    virtual int totalPages() const = 0;
    /// The 1-based row number of the data band being printed.
    virtual int line() const = 0;
    virtual QVariant fieldValue(const QString &source, const QString &field) const = 0;
    /// The value of a field that the host resolved when it compiled: a source of the
    /// registry and a position in its fields() (ReportDataSource::fieldIndex).
    virtual QVariant fieldValueAt(const ReportDataSource &source, int field) const { return source.valueAt(field); }
    /// The value of the aggregate of this index in the expression's aggregates():
    /// an rz::Currency for Sum, Min, Max and Avg, an int for Count.
    virtual QVariant aggregate(int index) const = 0;
};

/// An expression compiled once by the host and evaluated for each row.
class CompiledExpression
{
public:
    virtual ~CompiledExpression() = default;
    /// Raises rz::Exception with the host's message when the value cannot be had.
    virtual QVariant evaluate(const ExpressionScope &scope) const = 0;
    /// True when the expression reads TotalPages (the engine then prepares twice).
    virtual bool usesTotalPages() const = 0;
    /// The totals the expression reads, in the order of ExpressionScope::aggregate.
    virtual QList<AggregateCall> aggregates() const = 0;
    /// The fields the expression reads (its totals' arguments apart), or nullopt when
    /// the host cannot tell. The engine keeps, of each row before a break, only the
    /// fields its footers read; a host that cannot tell has every field kept.
    virtual std::optional<QList<FieldUse>> fieldsRead() const { return std::nullopt; }
};

/// The expression language of the host. The engine compiles through it every
/// expression of a layout (texts' "[...]" parts, visibility, group conditions)
/// before it prepares anything; the language itself is never in the engine.
class ReportExpressions
{
public:
    virtual ~ReportExpressions() = default;
    /// Gives nullptr and the reason in error when the text does not parse or names a
    /// source or field that the registry does not hold.
    virtual std::unique_ptr<CompiledExpression> compile(const QString &text, const DataSourceRegistry &sources,
                                                        QString &error) const = 0;
    /// The fields that \a text would read once compiled (as fieldsRead() gives them,
    /// its totals' arguments included), found from the text alone, without asking any
    /// source for its fields; nullopt when the host cannot tell. The engine tells the
    /// sources with it before it compiles, so that they read only what is used.
    virtual std::optional<QList<FieldUse>> fieldsNamed(const QString &text) const
    {
        Q_UNUSED(text)
        return std::nullopt;
    }
};

} // namespace rz::report
