/*
 * Compiles a test expression into a Compiled object by trying its shapes in turn: an aggregate
 * call, a field reference, the Page, TotalPages and Line keywords, a quoted text, then an integer.
 * Anything else returns null with a French message in error. So does a field whose source or field
 * name the registry does not know. The Compiled object keeps its kind and the parsed parts. When
 * evaluated, it asks the scope for the field, page, total, line or aggregate value, or returns its
 * literal.
 */
#pragma once

// A small host language for the engine's tests: a field <Source."Field">, a number,
// a 'text', Page, TotalPages, Line, and SUM/COUNT/MIN/MAX/AVG of one of those. The
// program's own language is installed by the reports libraries.

#include "platform/core/Exception.h"
#include "platform/report/ReportDataSource.h"
#include "platform/report/ReportExpressions.h"

#include <QtCore/QRegularExpression>

namespace rz::test {

class TestExpressions : public report::ReportExpressions
{
public:
    std::unique_ptr<report::CompiledExpression> compile(const QString &text, const report::DataSourceRegistry &sources,
                                                        QString &error) const override
    {
        auto e = std::make_unique<Compiled>();
        const QString t = text.trimmed();
        static const QRegularExpression aggregate(QStringLiteral(R"re(^(SUM|COUNT|MIN|MAX|AVG)\((.*)\)$)re"),
                                                  QRegularExpression::CaseInsensitiveOption);
        // The match is case-insensitive, so sum(x) works too. The argument is kept as raw text and
        // is not checked. Because .* is greedy, the last closing parenthesis ends it, so
        // SUM(MAX(1)) gives the argument MAX(1).
        if (const auto m = aggregate.match(t); m.hasMatch()) {
            static const QStringList names{QStringLiteral("SUM"), QStringLiteral("COUNT"), QStringLiteral("MIN"),
                                           QStringLiteral("MAX"), QStringLiteral("AVG")};
            e->kind = Compiled::Aggregate;
            // The keyword's position in names becomes the AggregateKind: SUM gives 0 and AVG gives
            // 4.
            e->call.kind = static_cast<report::AggregateKind>(names.indexOf(m.captured(1).toUpper()));
            e->call.argument = m.captured(2);
            return e;
        }
        // The source is word characters and the field is any text without a double quote, so
        // <Lignes."Montant"> gives source Lignes and field Montant.
        static const QRegularExpression field(QStringLiteral(R"re(^<(\w+)\."([^"]+)">$)re"));
        if (const auto m = field.match(t); m.hasMatch()) {
            const report::ReportDataSource *source = sources.find(m.captured(1));
            if (!source) {
                error = QStringLiteral("la source « %1 » n'existe pas").arg(m.captured(1));
                return nullptr;
            }
            if (!source->hasField(m.captured(2))) {
                error = QStringLiteral("le champ « %1 » de « %2 » n'existe pas").arg(m.captured(2), m.captured(1));
                return nullptr;
            }
            e->kind = Compiled::Field;
            e->source = m.captured(1);
            e->field = m.captured(2);
            return e;
        }
        // Unlike the aggregates, these keywords match only in this exact case.
        if (t == QLatin1String("Page") || t == QLatin1String("TotalPages") || t == QLatin1String("Line")) {
            e->kind = t == QLatin1String("Page")   ? Compiled::Page
                      : t == QLatin1String("Line") ? Compiled::Line
                                                   : Compiled::TotalPages;
            return e;
        }
        // At least two characters are needed, so a lone quote is not a text. '' gives an empty
        // text, and quotes inside are kept as they are.
        if (t.size() >= 2 && t.startsWith(QLatin1Char('\'')) && t.endsWith(QLatin1Char('\''))) {
            e->kind = Compiled::Literal;
            e->literal = t.mid(1, t.size() - 2);
            return e;
        }
        bool ok = false;
        // Only whole integers are taken: 12 gives int 12, while 1.5 falls through to the syntax
        // error.
        const int n = t.toInt(&ok);
        if (ok) {
            e->kind = Compiled::Literal;
            e->literal = n;
            return e;
        }
        error = QStringLiteral("syntaxe incorrecte");
        return nullptr;
    }

private:
    struct Compiled : report::CompiledExpression
    {
        enum Kind { Field, Literal, Page, TotalPages, Line, Aggregate } kind = Literal;
        QString source, field;
        QVariant literal;
        report::AggregateCall call;

        QVariant evaluate(const report::ExpressionScope &scope) const override
        {
            switch (kind) {
            case Field:
                return scope.fieldValue(source, field);
            case Literal:
                return literal;
            case Page:
                return scope.page();
            case TotalPages:
                return scope.totalPages();
            case Line:
                return scope.line();
            case Aggregate:
                // aggregates() lists only this one call, so the value asked for is index 0.
                return scope.aggregate(0);
            }
            return {};
        }
        // Only a bare TotalPages reports that it needs the page total.
        bool usesTotalPages() const override { return kind == TotalPages; }
        QList<report::AggregateCall> aggregates() const override
        {
            return kind == Aggregate ? QList<report::AggregateCall>{call} : QList<report::AggregateCall>{};
        }
    };
};

} // namespace rz::test
