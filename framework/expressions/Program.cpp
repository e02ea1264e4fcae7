#include "framework/expressions/Program.h"

#include "framework/expressions/ParserError.h"
#include "framework/expressions/Scanner.h"

#include <cmath>
#include <cstdlib>

namespace rz::expr {

namespace {

// A number as compilation leaves it: digits, either decimal separator, an
// optional exponent, nothing else.
bool parseNumber(const QString &word, double &out)
{
    QByteArray c;
    c.reserve(word.size());
    for (const QChar ch : word) {
        if (ch.unicode() > 127)
            return false;
        c.append(ch == u',' ? '.' : static_cast<char>(ch.unicode()));
    }
    qsizetype i = 0;
    const qsizetype n = c.size();
    int digits = 0;
    while (i < n && c[i] >= '0' && c[i] <= '9') {
        ++i;
        ++digits;
    }
    if (i < n && c[i] == '.') {
        ++i;
        while (i < n && c[i] >= '0' && c[i] <= '9') {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (c[i] == 'e' || c[i] == 'E')) {
        ++i;
        if (i < n && (c[i] == '+' || c[i] == '-'))
            ++i;
        int expDigits = 0;
        while (i < n && c[i] >= '0' && c[i] <= '9') {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    out = std::strtod(c.constData(), nullptr);
    return std::isfinite(out);
}

// INT and FRAC first snap a value lying within 1e-10 of an integer.
long double snapped(long double v)
{
    const long double r = std::nearbyint(v);
    return std::fabs(r - v) < 1e-10L ? r : v;
}

long double numberOf(const Value &v)
{
    return v.kind() == Value::Kind::Currency ? v.currencyValue().toLongDouble() : static_cast<long double>(v.toFloat());
}

Value intPart(const Value &v)
{
    if (v.kind() == Value::Kind::Integer)
        return v;
    const long double r = std::trunc(snapped(numberOf(v)));
    if (v.kind() == Value::Kind::Currency)
        return Value(Currency::fromLongDouble(r));
    return Value(static_cast<double>(r));
}

Value fracPart(const Value &v)
{
    if (v.kind() == Value::Kind::Integer)
        return Value(qint64(0));
    if (v.kind() == Value::Kind::Currency)
        return Value(Currency::fromTicks(v.integerValue() % Currency::Scale));
    const long double s = snapped(numberOf(v));
    return Value(static_cast<double>(s - std::trunc(s)));
}

Value roundHalfEven(const Value &v)
{
    const long double r = std::nearbyint(numberOf(v)); // default rounding mode: halves to even
    if (!(r >= -2147483648.0L && r <= 2147483647.0L))
        raiseParserError(IncompatibleTypes);
    return Value(static_cast<int>(r));
}

} // namespace

// ---------------------------------------------------------------- decoding

std::shared_ptr<const Program> Program::decode(const QString &compiled)
{
    return decode(compiled, 0);
}

std::shared_ptr<const Program> Program::decode(const QString &compiled, int callDepth)
{
    auto p = std::make_shared<Program>();
    if (callDepth > MaxCallDepth)
        p->m_tooDeep = true; // deeper than compilation produces: never read further
    else
        p->decodeInto(compiled, callDepth);
    return p;
}

void Program::decodeInto(const QString &s, int callDepth)
{
    const Scanner scanner(s, Scanner::Text::Compiled);
    const qsizetype n = s.size();
    int depth = 0;
    auto pushValue = [&](Op op, int index) {
        push(op, index);
        if (++depth > StackSize)
            m_valid = false;
        m_maxDepth = std::max(m_maxDepth, std::min(depth, StackSize));
    };
    auto binary = [&](Op op) {
        if (depth < 2)
            m_valid = false;
        else
            --depth;
        push(op);
    };
    auto unary = [&](Op op) {
        if (depth < 1)
            m_valid = false;
        push(op);
    };
    auto name = [&](const QString &text) {
        m_names.push_back(text);
        return static_cast<int>(m_names.size() - 1);
    };
    auto constant = [&](Value v) {
        m_constants.push_back(std::move(v));
        pushValue(PushConst, static_cast<int>(m_constants.size() - 1));
    };
    // Reads "(a1,a2,a3)" at i; returns the call's index (and moves i past it).
    auto readCall = [&](qsizetype &i, const QString &callName) {
        const qsizetype close = scanner.closingParenthesis(i);
        const qsizetype end = close < 0 ? n : close;
        const QStringList pieces = scanner.arguments(i + 1, end);
        CallInfo call;
        call.name = callName;
        for (int k = 0; k < 3 && k < pieces.size(); ++k) {
            call.args[size_t(k)].text = pieces[k];
            call.args[size_t(k)].program = decode(pieces[k], callDepth + 1);
            if (call.args[size_t(k)].program->m_tooDeep)
                m_tooDeep = true;
        }
        i = close < 0 ? n : close + 1;
        m_calls.push_back(std::move(call));
        return static_cast<int>(m_calls.size() - 1);
    };

    qsizetype i = 0;
    while (i < n) {
        const char16_t c = s[i].unicode();
        switch (c) {
        case u' ':
        case code::Plus:
            ++i;
            continue;
        case u'+':
            binary(Add);
            ++i;
            continue;
        case u'-':
            binary(Sub);
            ++i;
            continue;
        case u'*':
            binary(Mul);
            ++i;
            continue;
        case u'/':
            binary(Div);
            ++i;
            continue;
        case u'<':
            binary(Less);
            ++i;
            continue;
        case u'=':
            binary(Equal);
            ++i;
            continue;
        case u'>':
            binary(Greater);
            ++i;
            continue;
        case code::GreaterEq:
            binary(GreaterEq);
            ++i;
            continue;
        case code::LessEq:
            binary(LessEq);
            ++i;
            continue;
        case code::NotEqual:
            binary(NotEqual);
            ++i;
            continue;
        case code::Or:
            binary(Or);
            ++i;
            continue;
        case code::And:
            binary(And);
            ++i;
            continue;
        case code::Mod:
            binary(Mod);
            ++i;
            continue;
        case code::Neg:
            unary(Neg);
            ++i;
            continue;
        case code::Not:
            unary(Not);
            ++i;
            continue;
        case code::Int:
            unary(Int);
            ++i;
            continue;
        case code::Frac:
            unary(Frac);
            ++i;
            continue;
        case code::Round:
            unary(Round);
            ++i;
            continue;
        case code::Str:
            unary(Str);
            ++i;
            continue;
        default:
            break;
        }
        if (c == u'[') {
            const qsizetype end = scanner.bracketEnd(i);
            const qsizetype inner = end - i - (end <= n && s[end - 1] == u']' ? 2 : 1);
            pushValue(GetValue, name(s.mid(i + 1, inner)));
            i = end;
            continue;
        }
        if (c == u'\'') {
            const qsizetype end = scanner.quotedEnd(i);
            constant(Value(Scanner::unquote(s, i, end)));
            i = end;
            continue;
        }
        if (Scanner::isReference(QStringView(s).mid(i, code::ReferenceLength))) {
            const QString token = s.mid(i, code::ReferenceLength);
            i += code::ReferenceLength;
            if (i < n && s[i] == u'(') {
                const int call = readCall(i, token);
                if (token[0].unicode() == code::Function)
                    pushValue(Call, call);
                else // a variable or a field given arguments: its value, never a call
                    pushValue(GetValue, name(token));
            } else {
                pushValue(GetValue, name(token));
            }
            continue;
        }
        qsizetype end = scanner.wordEnd(i);
        if (end < n && s[end] == u'[')
            end = scanner.bracketEnd(end);
        if (end == i) { // a stray ")" or "," : nothing can use it
            m_valid = false;
            ++i;
            continue;
        }
        const QString word = s.mid(i, end - i);
        i = end;
        if (Scanner::startsNumber(word[0])) {
            double v = 0;
            bool whole = false;
            const qint64 integer = word.toLongLong(&whole);
            if (whole && Scanner::isAsciiDigit(word[0])) {
                // A whole number stays an integer, so that an amount multiplied
                // or compared by it stays exact.
                constant(Value(integer));
            } else if (parseNumber(word, v)) {
                constant(Value(v));
            } else {
                pushValue(BadNumber, name(word));
            }
            continue;
        }
        const QString upper = word.toUpper();
        if (upper == u"TRUE" || upper == u"FALSE") {
            constant(Value(upper == u"TRUE"));
            continue;
        }
        if (i < n && s[i] == u'(') {
            pushValue(Call, readCall(i, upper));
            continue;
        }
        pushValue(GetValue, name(upper));
    }
}

// ---------------------------------------------------------------- running

Value Program::runSingle(const ValueHandler &getValue, const CallHandler &call) const
{
    // Most arguments of a call are one name, one constant or one call: their
    // value comes without a stack.
    const Instruction &in = m_code.front();
    try {
        switch (in.op) {
        case PushConst:
            return m_constants[static_cast<size_t>(in.index)];
        case GetValue:
            return getValue ? getValue(m_names[static_cast<size_t>(in.index)]) : Value();
        case Call: {
            const CallInfo &info = m_calls[static_cast<size_t>(in.index)];
            Value v(0);
            if (call)
                call(info.name, info.args[0], info.args[1], info.args[2], v);
            return v;
        }
        default:
            break;
        }
    } catch (const ValueError &e) {
        raiseParserError(e.code() == ValueError::CodeIncompatible ? IncompatibleTypes : MissingOperands);
    }
    return runStack(getValue, call);
}

Value Program::run(const ValueHandler &getValue, const CallHandler &call) const
{
    if (m_tooDeep)
        raiseParserError(NestedTooDeep);
    if (!m_valid)
        raiseParserError(MissingOperands);
    if (m_code.empty())
        return Value(0);
    if (m_code.size() == 1)
        return runSingle(getValue, call);
    return runStack(getValue, call);
}

Value Program::runStack(const ValueHandler &getValue, const CallHandler &call) const
{
    // Only the slots this program can use are constructed.
    alignas(Value) unsigned char storage[StackSize * sizeof(Value)];
    Value *const st = reinterpret_cast<Value *>(storage);
    const int used = m_maxDepth;
    for (int k = 0; k < used; ++k)
        new (st + k) Value();
    struct Slots
    {
        Value *st;
        int count;
        ~Slots()
        {
            for (int k = 0; k < count; ++k)
                st[k].~Value();
        }
    } const guard{st, used};
    int sp = 0;
    try {
        for (const Instruction &in : m_code) {
            switch (in.op) {
            case PushConst:
                st[sp++] = m_constants[static_cast<size_t>(in.index)];
                break;
            case GetValue: {
                st[sp++] = getValue ? getValue(m_names[static_cast<size_t>(in.index)]) : Value();
                break;
            }
            case Call: {
                const CallInfo &info = m_calls[static_cast<size_t>(in.index)];
                Value &v = st[sp++];
                v = Value(0);
                if (call)
                    call(info.name, info.args[0], info.args[1], info.args[2], v);
                break;
            }
            case BadNumber:
                throw ConvertError(QStringLiteral("'%1' n'est pas une valeur en virgule flottante correcte")
                                       .arg(m_names[static_cast<size_t>(in.index)]));
            case Add:
                st[sp - 2] = st[sp - 2] + st[sp - 1];
                --sp;
                break;
            case Sub:
                st[sp - 2] = st[sp - 2] - st[sp - 1];
                --sp;
                break;
            case Mul:
            case And:
                st[sp - 2] = st[sp - 2] * st[sp - 1];
                --sp;
                break;
            case Div: {
                const Value &b = st[sp - 1];
                if (!b.isNull() && b.toFloat() == 0)
                    st[sp - 2] = Value(0);
                else
                    st[sp - 2] = st[sp - 2] / b;
                --sp;
                break;
            }
            case Or:
                st[sp - 2] = st[sp - 2] | st[sp - 1];
                --sp;
                break;
            case Mod:
                st[sp - 2] = st[sp - 2] % st[sp - 1];
                --sp;
                break;
            case Less:
            case Equal:
            case Greater:
            case GreaterEq:
            case LessEq:
            case NotEqual: {
                const int c = Value::compare(st[sp - 2], st[sp - 1]);
                bool r = false;
                switch (in.op) {
                case Less:
                    r = c < 0;
                    break;
                case Equal:
                    r = c == 0;
                    break;
                case Greater:
                    r = c > 0;
                    break;
                case GreaterEq:
                    r = c >= 0;
                    break;
                case LessEq:
                    r = c <= 0;
                    break;
                default:
                    r = c != 0;
                    break;
                }
                st[sp - 2] = Value(r ? 1 : 0);
                --sp;
                break;
            }
            case Neg:
                st[sp - 1] = -st[sp - 1];
                break;
            case Not:
                st[sp - 1] = Value(Value::equals(st[sp - 1], Value(0)) ? 1 : 0);
                break;
            case Int:
                st[sp - 1] = intPart(st[sp - 1]);
                break;
            case Frac:
                st[sp - 1] = fracPart(st[sp - 1]);
                break;
            case Round:
                st[sp - 1] = roundHalfEven(st[sp - 1]);
                break;
            case Str:
                st[sp - 1] = Value(st[sp - 1].toString());
                break;
            }
        }
    } catch (const ValueError &e) {
        // A broken formula must fail, never become a silent 0 amount.
        raiseParserError(e.code() == ValueError::CodeIncompatible ? IncompatibleTypes : MissingOperands);
    }
    return sp > 0 ? st[0] : Value(0);
}

} // namespace rz::expr
