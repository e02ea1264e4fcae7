#pragma once

#include "framework/expressions/Value.h"

#include <QtCore/QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace rz::expr {

class Program;

/// One argument of a function call: its compiled text, and the same text
/// decoded once for evaluation. An argument that was not written is empty.
struct Argument
{
    QString text;
    std::shared_ptr<const Program> program;
    bool isEmpty() const { return text.isEmpty(); }
};

/// Answers the value of a name at evaluation (a reference token, a name in
/// upper case, or the inner text of a bracketed name).
using ValueHandler = std::function<Value(const QString &name)>;
/// Answers a function call: its name (or reference token) and its three
/// arguments, compiled.
using CallHandler =
    std::function<void(const QString &name, const Argument &p1, const Argument &p2, const Argument &p3, Value &result)>;

/// A compiled text decoded once into instructions, so that a formula
/// evaluated for every period of every plan never reads its text again.
///
/// Evaluation: a whole number is an integer, any other number a float (either
/// decimal separator); a value stack of StackSize places, an operator short
/// of operands or a value beyond the stack raising -10; an operation the
/// values do not allow raising -9 (never a silent 0). Errors of the handlers
/// pass through.
class Program
{
public:
    static constexpr int StackSize = 32;

    /// Decodes a compiled text (reads it as the evaluation does).
    static std::shared_ptr<const Program> decode(const QString &compiled);

    /// The value of the text: the bottom of the stack once the text is used
    /// up, the integer 0 for an empty text.
    Value run(const ValueHandler &getValue, const CallHandler &call) const;

    /// False when the text needs more than the value stack holds or an
    /// operator lacks its operands; running it then raises -10.
    bool isValid() const { return m_valid; }
    /// True when calls nest deeper than compilation allows; running it then
    /// raises -11.
    bool isTooDeep() const { return m_tooDeep; }

private:
    enum Op : std::uint8_t {
        PushConst, // m_constants[index]
        GetValue,  // m_names[index] through the value handler
        Call,      // m_calls[index] through the call handler
        BadNumber, // m_names[index] is a malformed number: raises when reached
        Add,
        Sub,
        Mul,
        Div,
        And,
        Or,
        Mod,
        Less,
        Equal,
        Greater,
        GreaterEq,
        LessEq,
        NotEqual,
        Neg,
        Not,
        Int,
        Frac,
        Round,
        Str
    };
    struct Instruction
    {
        Op op;
        std::int32_t index = 0;
    };
    struct CallInfo
    {
        QString name;
        std::array<Argument, 3> args;
    };
    static std::shared_ptr<const Program> decode(const QString &compiled, int callDepth);
    Value runSingle(const ValueHandler &getValue, const CallHandler &call) const;
    Value runStack(const ValueHandler &getValue, const CallHandler &call) const;
    void decodeInto(const QString &s, int callDepth);
    void push(Op op, int index = 0) { m_code.push_back({op, index}); }

    std::vector<Instruction> m_code;
    std::vector<Value> m_constants;
    std::vector<QString> m_names;
    std::vector<CallInfo> m_calls;
    int m_maxDepth = 0;
    bool m_valid = true;
    bool m_tooDeep = false;
};

} // namespace rz::expr
