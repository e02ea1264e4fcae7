/*
 * Compiles report expressions that use <Source."Field"> references into evaluator programs, and
 * converts them back and forth for the expression builder. An expression that is one field alone
 * becomes a FieldReference read straight through the engine's scope. Any other expression has its
 * one-argument SUM, COUNT, MIN, MAX and AVG calls replaced by RZTOTALn variables and each field
 * rewritten as RZSOURCEn.Field over a ScopeSource, then goes to TZEPHEval. During evaluate(), a
 * ScopeHolder shared by the Compiled object, its sources and its variable callbacks points at the
 * current scope, so each value the evaluator pulls comes from it. toValue() and toVariant()
 * convert values between QVariant and expr::Value.
 */
#include "reports/binding/ReportEvalExpressions.h"

#include "framework/expressions/DataSource.h"
#include "framework/expressions/ZEPHEval.h"
#include "framework/expressions/ZEPHParser.h"
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/report/ReportDataSource.h"

#include <QtCore/QRegularExpression>

#include <array>
#include <vector>

namespace rz {

using report::AggregateKind;

namespace {

// Invalid and null both give the null value. Currency and DateTime are tested by meta type before
// the switch, and Qt dates go through DateTime. The listed integer types widen to qint64, and any
// type not listed becomes its toString() text.
expr::Value toValue(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return expr::Value::null();
    if (v.metaType() == QMetaType::fromType<Currency>())
        return expr::Value(v.value<Currency>());
    if (v.metaType() == QMetaType::fromType<DateTime>())
        return expr::Value(v.value<DateTime>());
    switch (v.typeId()) {
    case QMetaType::QDate:
        return expr::Value(DateTime::fromDate(v.toDate()));
    case QMetaType::QDateTime:
        return expr::Value(DateTime::fromDateTime(v.toDateTime()));
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
        return expr::Value(static_cast<qint64>(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return expr::Value(v.toDouble());
    case QMetaType::Bool:
        return expr::Value(v.toBool());
    default:
        return expr::Value(v.toString());
    }
}

// Empty and Null both give an invalid QVariant. Currency and DateTime are wrapped with
// fromValue(), so those types reach the engine as they are.
QVariant toVariant(const expr::Value &v)
{
    switch (v.kind()) {
    case expr::Value::Kind::Empty:
    case expr::Value::Kind::Null:
        return {};
    case expr::Value::Kind::Integer:
        return v.toInteger();
    case expr::Value::Kind::Float:
        return v.toFloat();
    case expr::Value::Kind::Currency:
        return QVariant::fromValue(v.toCurrency());
    case expr::Value::Kind::Boolean:
        return v.toBoolean();
    case expr::Value::Kind::DateTime:
        return QVariant::fromValue(v.toDateTime());
    case expr::Value::Kind::String:
        return v.toString();
    }
    return {};
}

// Blob, and any value not listed, map to Other.
expr::FieldCategory categoryOf(report::FieldType type)
{
    switch (type) {
    case report::FieldType::Text:
        return expr::FieldCategory::Text;
    case report::FieldType::Integer:
        return expr::FieldCategory::Integer;
    case report::FieldType::Amount:
        return expr::FieldCategory::Currency;
    case report::FieldType::Float:
        return expr::FieldCategory::Float;
    case report::FieldType::Date:
        return expr::FieldCategory::DateTime;
    case report::FieldType::Boolean:
        return expr::FieldCategory::Boolean;
    case report::FieldType::Blob:
        return expr::FieldCategory::Other;
    }
    return expr::FieldCategory::Other;
}

/// What the evaluator reads while the engine evaluates: set around each evaluation.
struct ScopeHolder
{
    // Null outside an evaluation; the source and the variable callbacks then give null or 0.
    const report::ExpressionScope *scope = nullptr;
};

/// A report source as the evaluator sees it: its values come through the engine's
/// scope, so that a group footer reads the row before the break.
class ScopeSource : public expr::DataSource
{
public:
    /// \a cursor: the registry's source, read by the positions of its fields.
    ScopeSource(QString name, const report::ReportDataSource *cursor, std::shared_ptr<ScopeHolder> holder)
        : m_name(std::move(name)), m_cursor(cursor), m_fields(cursor->fields()),
          m_cursorIndex(static_cast<size_t>(m_fields.size()), Unresolved), m_holder(std::move(holder))
    {
    }
    QString dataSetName() const override { return m_name; }
    int fieldCount() const override { return static_cast<int>(m_fields.size()); }
    QString fieldName(int index) const override { return m_fields[index].name; }
    expr::FieldCategory fieldCategory(int index) const override { return categoryOf(m_fields[index].type); }
    // Names are compared case-insensitively first, then by their upper-case forms. The first match
    // in the field list is returned, or -1 when none matches.
    int fieldIndex(const QString &name) const override
    {
        for (int i = 0; i < m_fields.size(); ++i) {
            if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0 ||
                m_fields[i].name.toUpper() == name.toUpper())
                return i;
        }
        return -1;
    }
    expr::Value fieldValue(int index) const override
    {
        // Outside an evaluation, every field reads as null.
        if (!m_holder->scope)
            return expr::Value::null();
        // The source's own position of the field, asked once.
        int &at = m_cursorIndex[static_cast<size_t>(index)];
        // Each field's position starts as Unresolved and is resolved on its first read. A field
        // the source lacks resolves to -1, which is kept, so it is not looked up again.
        if (at == Unresolved)
            at = m_cursor->fieldIndex(m_fields[index].name);
        return toValue(m_holder->scope->fieldValueAt(*m_cursor, at));
    }

private:
    // -1 is already what fieldIndex returns for a missing field, so "not yet asked" needs a
    // different value.
    static constexpr int Unresolved = -2;
    QString m_name;
    const report::ReportDataSource *m_cursor;
    QList<report::SourceField> m_fields;
    mutable std::vector<int> m_cursorIndex;
    std::shared_ptr<ScopeHolder> m_holder;
};

class Compiled : public report::CompiledExpression
{
public:
    // The holder is set for this one evaluation and cleared both on return and when an exception
    // passes. Evaluations of one Compiled must therefore not overlap.
    QVariant evaluate(const report::ExpressionScope &scope) const override
    {
        holder->scope = &scope;
        try {
            const expr::Value v = eval->Value();
            holder->scope = nullptr;
            return toVariant(v);
        } catch (...) {
            holder->scope = nullptr;
            throw;
        }
    }
    bool usesTotalPages() const override { return totalPages; }
    QList<report::AggregateCall> aggregates() const override { return calls; }
    /// Any field of the sources it names: the language also reads a bare field
    /// name in the first of them.
    std::optional<QList<report::FieldUse>> fieldsRead() const override
    {
        // Each named source gives one use with an empty field, meaning any of its fields. An
        // expression naming no source gives an empty list, not nullopt.
        QList<report::FieldUse> read;
        for (const auto &source : sources)
            read.append({source->dataSetName(), QString()});
        return read;
    }

    // This holder is shared with each ScopeSource and each RZTOTAL and report-variable callback,
    // so all of them see the scope evaluate() sets.
    std::shared_ptr<ScopeHolder> holder = std::make_shared<ScopeHolder>();
    std::vector<std::shared_ptr<ScopeSource>> sources;
    std::unique_ptr<TZEPHEval> eval;
    QList<report::AggregateCall> calls;
    bool totalPages = false;
};

/// A bare field reference, most of a list's expressions: its value read through the
/// scope and converted as the evaluator converts it, without running the evaluator.
class FieldReference : public report::CompiledExpression
{
public:
    /// \a cursor: the registry's source named \a source; \a index: the field's position in it.
    FieldReference(QString source, QString field, const report::ReportDataSource &cursor, int index)
        : m_source(std::move(source)), m_field(std::move(field)), m_cursor(cursor), m_index(index)
    {
    }
    QVariant evaluate(const report::ExpressionScope &scope) const override
    {
        // The field is read at the position resolved at compile time, without running the
        // evaluator.
        QVariant v = scope.fieldValueAt(m_cursor, m_index);
        // The types the evaluator gives back pass as they are.
        if (v.isNull())
            return {};
        // Other types make the round trip through expr::Value. A QDate, for example, comes back as
        // a DateTime.
        switch (v.typeId()) {
        case QMetaType::QString:
        case QMetaType::LongLong:
        case QMetaType::Double:
        case QMetaType::Bool:
            return v;
        default:
            if (v.metaType() == QMetaType::fromType<Currency>() || v.metaType() == QMetaType::fromType<DateTime>())
                return v;
            return toVariant(toValue(v));
        }
    }
    bool usesTotalPages() const override { return false; }
    QList<report::AggregateCall> aggregates() const override { return {}; }
    std::optional<QList<report::FieldUse>> fieldsRead() const override
    {
        // Unlike Compiled, it names the one field, so the source need keep only that column.
        return QList<report::FieldUse>{{m_source, m_field}};
    }

private:
    QString m_source;
    QString m_field;
    const report::ReportDataSource &m_cursor;
    int m_index;
};

constexpr std::array<std::pair<const char *, AggregateKind>, 5> aggregateNames{{
    {"SUM", AggregateKind::Sum},
    {"COUNT", AggregateKind::Count},
    {"MIN", AggregateKind::Min},
    {"MAX", AggregateKind::Max},
    {"AVG", AggregateKind::Avg},
}};

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

/// Replaces each total of one argument by a variable of its own (RZTOTAL1...) and
/// gives the calls; MIN and MAX with two arguments stay the language's functions.
QString takeAggregates(const QString &text, QList<report::AggregateCall> &calls)
{
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        // A quoted string is copied whole up to its closing quote, or to the end when unclosed. A
        // total's name inside quotes therefore stays text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = text.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? text.size() : end + 1;
            out += text.mid(i, stop - i);
            i = stop;
            continue;
        }
        bool replaced = false;
        // A name is matched only at a word start, so "XSUM(a)" is copied as text.
        if (isWordChar(c) && (i == 0 || !isWordChar(text[i - 1]))) {
            for (const auto &[name, kind] : aggregateNames) {
                const QLatin1String word(name);
                if (text.mid(i, word.size()).compare(word, Qt::CaseInsensitive) != 0)
                    continue;
                qsizetype open = i + word.size();
                while (open < text.size() && text[open].isSpace())
                    ++open;
                // The name must be followed, after optional blanks, by an opening parenthesis.
                // "SUM (x)" is taken; "SUMMARY(x)" is not.
                if (open >= text.size() || text[open] != QLatin1Char('(') ||
                    (open == i + word.size() && open < text.size() && isWordChar(text[i + word.size()])))
                    continue;
                // The scan runs from the opening parenthesis to its match, skipping quoted text.
                // Only a comma at depth 1 counts: "MAX(a, b)" stays the language's function, while
                // "SUM(f(a, b))" is taken whole.
                int depth = 0;
                bool comma = false;
                QChar quote;
                qsizetype close = open;
                for (; close < text.size(); ++close) {
                    const QChar k = text[close];
                    if (!quote.isNull()) {
                        if (k == quote)
                            quote = QChar();
                    } else if (k == QLatin1Char('\'') || k == QLatin1Char('"')) {
                        quote = k;
                    } else if (k == QLatin1Char('(')) {
                        ++depth;
                    } else if (k == QLatin1Char(')')) {
                        if (--depth == 0)
                            break;
                    } else if (k == QLatin1Char(',') && depth == 1) {
                        comma = true;
                    }
                }
                // An unclosed call, or one with two arguments, is left in place, and its first
                // character is copied like any other.
                if (close >= text.size() || comma)
                    continue;
                // Example: SUM(<A."x">) / COUNT(<A."x">) becomes " RZTOTAL1 " / " RZTOTAL2 " with
                // calls Sum and Count of <A."x">. The padding blanks keep each variable apart from
                // the words around it.
                calls.append({kind, text.mid(open + 1, close - open - 1).trimmed()});
                out += QStringLiteral(" RZTOTAL%1 ").arg(calls.size());
                i = close + 1;
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            out += c;
            ++i;
        }
    }
    return out;
}

/// The name under which the language knows the expression's source of this index.
QString languageName(qsizetype index)
{
    // Index 0 gives "RZSOURCE1".
    return QStringLiteral("RZSOURCE%1").arg(index + 1);
}

/// The variables of the report's expressions: Page, TotalPages, Line and Now.
void addReportVariables(TZEPHEval &eval, const std::shared_ptr<ScopeHolder> &holder)
{
    // Page, TotalPages and Line read the holder each time they are evaluated, giving 0 outside an
    // evaluation. Now does not use the scope.
    const QString category = QStringLiteral("Etat");
    eval.UserVars().AddVar(
        QStringLiteral("Page"), category,
        [holder](expr::Value &v) { v = expr::Value(holder->scope ? holder->scope->page() : 0); },
        QStringLiteral("Le numéro de la page"));
    eval.UserVars().AddVar(
        QStringLiteral("TotalPages"), category,
        [holder](expr::Value &v) { v = expr::Value(holder->scope ? holder->scope->totalPages() : 0); },
        QStringLiteral("Le nombre de pages"));
    eval.UserVars().AddVar(
        QStringLiteral("Line"), category,
        [holder](expr::Value &v) { v = expr::Value(holder->scope ? holder->scope->line() : 0); },
        QStringLiteral("Le numéro de la ligne"));
    eval.UserVars().AddVar(
        QStringLiteral("Now"), category, [](expr::Value &v) { v = expr::Value(DateTime::now()); },
        QStringLiteral("La date et l'heure"));
}

/// Fields written <Source."Field"> in a layout.
const QRegularExpression &layoutField()
{
    // Group 1 is the source name, which cannot hold <, >, . or "; the lazy match and the \s* leave
    // out blanks before the dot. Group 2 is the quoted field name. Example: < Lines . "Qty" >
    // gives "Lines" and "Qty".
    static const QRegularExpression field(QStringLiteral(R"re(<\s*([^<>."]+?)\s*\.\s*"([^"]+)"\s*>)re"));
    return field;
}

/// An expression that is one field written <Source."Field"> alone.
const QRegularExpression &bareField()
{
    // The same pattern, anchored so that it matches only when nothing else surrounds the field.
    static const QRegularExpression field(QStringLiteral(R"re(^\s*<\s*([^<>."]+?)\s*\.\s*"([^"]+)"\s*>\s*$)re"));
    return field;
}

} // namespace

std::optional<QList<report::FieldUse>> ReportEvalExpressions::fieldsNamed(const QString &text) const
{
    // A single field gives exactly that use, so only that column need be kept.
    if (const QRegularExpressionMatch m = bareField().match(text); m.hasMatch())
        return QList<report::FieldUse>{{m.captured(1), m.captured(2)}};
    QList<report::AggregateCall> calls;
    const QString rest = takeAggregates(text, calls);
    // Outside its totals the expression may read any field of the sources it
    // names, as its compiled form tells: the language also reads a bare field
    // name in the first of them.
    QList<report::FieldUse> read;
    // Example: <A."x"> + SUM(<B."y">) gives {A, any field} from the rest, then {B, y} from the
    // total's argument, taken by the recursive call.
    for (auto it = layoutField().globalMatch(rest); it.hasNext();)
        read.append({it.next().captured(1), QString()});
    for (const report::AggregateCall &call : calls) {
        const std::optional<QList<report::FieldUse>> argument = fieldsNamed(call.argument);
        if (!argument)
            return std::nullopt;
        read += *argument;
    }
    return read;
}

std::unique_ptr<report::CompiledExpression>
ReportEvalExpressions::compile(const QString &text, const report::DataSourceRegistry &registry, QString &error) const
{
    // Lone fields get a FieldReference when the source and field are found. The source and field
    // names come from the registry's spelling, and the index is the source's own index for that
    // field.
    if (const QRegularExpressionMatch m = bareField().match(text); m.hasMatch()) {
        const report::DataSourceRegistry::Entry *entry = registry.entry(m.captured(1));
        if (entry && entry->source) {
            for (const report::SourceField &f : entry->source->fields()) {
                // The field name is matched as ScopeSource::fieldIndex matches it:
                // case-insensitively first, then by upper-case forms.
                if (f.name.compare(m.captured(2), Qt::CaseInsensitive) == 0 ||
                    f.name.toUpper() == m.captured(2).toUpper())
                    return std::make_unique<FieldReference>(entry->name, f.name, *entry->source,
                                                            entry->source->fieldIndex(f.name));
            }
        }
        // An unknown source or field: the general path below gives the message.
    }

    auto compiled = std::make_unique<Compiled>();
    // Totals are taken out first. Their arguments stay as text in calls and never reach the
    // evaluator, which reads them back through aggregate(i).
    QString source = takeAggregates(text, compiled->calls);

    // Fields: <Source."Field"> becomes Source.Field over a source read through the scope.
    const QRegularExpression &field = layoutField();
    QString translated;
    qsizetype last = 0;
    for (auto it = field.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString sourceName = m.captured(1);
        const QString fieldName = m.captured(2);
        const report::ReportDataSource *cursor = registry.find(sourceName);
        // An unknown source, or a field the source lacks, stops compilation: a French message goes
        // into error and nullptr is returned.
        if (!cursor) {
            error = QStringLiteral("la source de données « %1 » n'existe pas").arg(sourceName);
            return nullptr;
        }
        if (!cursor->hasField(fieldName)) {
            error = QStringLiteral("la source de données « %1 » n'a pas de champ « %2 »").arg(sourceName, fieldName);
            return nullptr;
        }
        // The registry's spelling is used, and ScopeSources are matched ignoring case. <a."x"> and
        // <A."y"> therefore share RZSOURCE1 when the registry resolves both spellings to one
        // source.
        const QString registered = registry.entry(sourceName)->name;
        auto known = std::find_if(compiled->sources.begin(), compiled->sources.end(), [&](const auto &s) {
            return s->dataSetName().compare(registered, Qt::CaseInsensitive) == 0;
        });
        if (known == compiled->sources.end()) {
            compiled->sources.push_back(std::make_shared<ScopeSource>(registered, cursor, compiled->holder));
            known = std::prev(compiled->sources.end());
        }
        // The language reads a source's name as one word: a name holding a
        // hyphen or a blank ("Détail-Annuités", "Ecritures centralisées") is
        // given to it under a word of its own.
        translated += source.mid(last, m.capturedStart() - last);
        // The index is the ScopeSource's position, the same index the later AddDataSet loop gives
        // to languageName().
        translated += languageName(known - compiled->sources.begin()) + QLatin1Char('.') + fieldName;
        last = m.capturedEnd();
    }
    translated += source.mid(last);

    static const QRegularExpression totalPages(QStringLiteral(R"re(\bTotalPages\b)re"),
                                               QRegularExpression::CaseInsensitiveOption);
    // usesTotalPages() reports whether the word appears anywhere in the translated text, ignoring
    // case.
    compiled->totalPages = totalPages.match(translated).hasMatch();

    compiled->eval = std::make_unique<TZEPHEval>();
    TZEPHEval &eval = *compiled->eval;
    for (size_t i = 0; i < compiled->sources.size(); ++i)
        eval.AddDataSet(compiled->sources[i].get(), languageName(static_cast<qsizetype>(i)));
    const std::shared_ptr<ScopeHolder> holder = compiled->holder;
    const QString category = QStringLiteral("Etat");
    addReportVariables(eval, holder);
    // RZTOTALn reads aggregate n - 1 from the scope, because i counts from 0 while the names count
    // from 1. Outside an evaluation it gives a default Currency.
    for (int i = 0; i < compiled->calls.size(); ++i) {
        eval.UserVars().AddVar(
            QStringLiteral("RZTOTAL%1").arg(i + 1), category,
            [holder, i](expr::Value &v) {
                v = holder->scope ? toValue(holder->scope->aggregate(i)) : expr::Value(Currency());
            },
            QString());
    }
    try {
        // Parentheses are checked before the evaluator takes the text. An Exception from either
        // step becomes the error message and nullptr is returned.
        CheckParentheses(translated);
        eval.SetSourceString(translated);
    } catch (const Exception &e) {
        error = e.message();
        return nullptr;
    }
    return compiled;
}

bool EditReportExpression(const report::DataSourceRegistry &registry, QString &text)
{
    // The builder knows the fields as Source.Field: the text goes in in that form and
    // comes back in the layout's.
    const auto holder = std::make_shared<ScopeHolder>();
    std::vector<std::shared_ptr<ScopeSource>> sources;
    TZEPHEval eval;
    // Every source with a non-null pointer is offered to the builder under its registry name,
    // which is also the name the reverse rewrite looks for.
    for (const report::DataSourceRegistry::Entry &entry : registry.entries()) {
        if (!entry.source)
            continue;
        sources.push_back(std::make_shared<ScopeSource>(entry.name, entry.source, holder));
        eval.AddDataSet(sources.back().get(), entry.name);
    }
    addReportVariables(eval, holder);
    QString plain = text;
    // Each layout field loses its brackets and quotes: <A."x"> becomes A.x.
    plain.replace(layoutField(), QStringLiteral("\\1.\\2"));
    // When Edit returns false, text is left unchanged.
    if (!eval.Edit(plain))
        return false;
    for (const auto &source : sources) {
        for (int i = 0; i < source->fieldCount(); ++i) {
            // The lookbehind skips a match preceded by <, a word character, a dot or a quote, so a
            // reference already in layout form, or part of a longer dotted name, stays as it is.
            // Blanks around the dot are allowed: "A . x" becomes <A."x">.
            const QRegularExpression reference(QStringLiteral(R"re((?<![<\w."])\b%1\s*\.\s*%2\b)re")
                                                   .arg(QRegularExpression::escape(source->dataSetName()),
                                                        QRegularExpression::escape(source->fieldName(i))),
                                               QRegularExpression::CaseInsensitiveOption);
            // The registry's spelling of the source and field replaces whatever case was typed.
            plain.replace(reference, QStringLiteral("<%1.\"%2\">").arg(source->dataSetName(), source->fieldName(i)));
        }
    }
    text = plain;
    return true;
}

} // namespace rz
