#pragma once

#include "framework/expressions/Compiler.h"
#include "framework/expressions/ParserError.h"
#include "framework/expressions/Program.h"
#include "framework/expressions/ReferenceTable.h"
#include "framework/expressions/Scanner.h"
#include "framework/expressions/Value.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <memory>

/// The engine of the expression language: Str2OPZ compiles an infix text into
/// its postfix text (rz::expr::Compiler), CalcOPZ evaluates a postfix text
/// (rz::expr::Program). It knows no name by itself: its owner answers the
/// three events.
///
/// Compiled text: the operator codes of rz::expr::code; operands kept as
/// written followed by a space; "[name]" for a name resolved at evaluation;
/// resolved names as five-character reference tokens numbered in this
/// parser's table; function calls as name "(" arg1 "," arg2 "," arg3 ")".
class TZEPHParser
{
public:
    static constexpr int StackSize = rz::expr::Program::StackSize;

    using TZEPHParserGetValueEvent = rz::expr::ValueHandler;
    using TZEPHParserFunctionEvent = rz::expr::CallHandler;
    using TZEPHParserCheckItemEvent = rz::expr::NameResolver;

    TZEPHParserGetValueEvent OnGetValue;
    TZEPHParserFunctionEvent OnFunction;
    TZEPHParserCheckItemEvent OnCheckItem;

    TZEPHParser() = default;
    TZEPHParser(const TZEPHParser &) = delete;
    TZEPHParser &operator=(const TZEPHParser &) = delete;

    QString Str2OPZ(const QString &s);
    /// An empty text gives the integer 0.
    rz::expr::Value CalcOPZ(const QString &s) const;
    rz::expr::Value CalcOPZ(const rz::expr::Argument &arg) const;
    rz::expr::Value CalcOPZ(const rz::expr::Program &program) const { return program.run(OnGetValue, OnFunction); }
    rz::expr::Value Calc(const QString &s);

    /// The item a reference token stands for (none when unknown or forgotten);
    /// the reference lasts until the next name is resolved.
    const rz::expr::ItemReference &FindReference(QStringView token) const { return m_references.find(token); }
    /// Whether \a s is a five-character reference token.
    static bool IsReference(QStringView s) { return rz::expr::Scanner::isReference(s); }
    /// Stops references to an item being removed from resolving to it.
    void ForgetItem(const rz::expr::ItemReference &item) { m_references.forget(item); }

private:
    rz::expr::ReferenceTable m_references;
    // Compiled texts evaluated by text (function arguments read by a handler)
    // are decoded once; the cache is emptied when it grows large.
    mutable QHash<QString, std::shared_ptr<const rz::expr::Program>> m_programs;
};

/// Raises EZEPHParser "Parenthèse(s) manquante(s)!" (-5) unless every "("
/// outside single quotes has its ")".
void CheckParentheses(const QString &s);
