#include "framework/ZEPHTokens.h"

#include "framework/ZEPHUtils.h"
#include "platform/core/Format.h"

#include <vector>

namespace {

bool sameTextAscii(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    auto upper = [](QChar c) {
        const char16_t u = c.unicode();
        return u >= u'a' && u <= u'z' ? char16_t(u - (u'a' - u'A')) : u;
    };
    for (qsizetype i = 0; i < a.size(); ++i)
        if (upper(a.at(i)) != upper(b.at(i)))
            return false;
    return true;
}

} // namespace

TDispatchTokens::TDispatchTokens(const QString &sSourceString, QChar cSepChar, QChar cFrameChar)
{
    SetSepChar(cSepChar);
    SetFrameChar(cFrameChar);
    SetSourceString(sSourceString);
}

void TDispatchTokens::SetSourceString(const QString &value)
{
    FsSourceString = value;
    FbNeedCompute = true;
}

void TDispatchTokens::SetSepChar(QChar value)
{
    FcSepChar = value;
    FbNeedCompute = true;
    checkChars();
}

void TDispatchTokens::SetFrameChar(QChar value)
{
    FcFrameChar = value;
    FbNeedCompute = true;
    checkChars();
}

void TDispatchTokens::checkChars() const
{
    if (FcFrameChar == FcSepChar)
        throw EDispatchTokens(QStringLiteral("Les caractères de séparation des champs et d'encadrement des chaines ne "
                                             "peuvent être identiques"),
                              3);
    if (FcFrameChar == u' ')
        throw EDispatchTokens(QStringLiteral("L'espace ne peut être utilisé comme caractère d'encadrement des chaines"),
                              4);
}

const QStringList &TDispatchTokens::tokens() const
{
    if (FbNeedCompute)
        compute();
    return m_tokens;
}

void TDispatchTokens::compute() const
{
    m_tokens.clear();
    m_framed.clear();
    if (!FsSourceString.isEmpty()) {
        if (FcFrameChar.isNull()) {
            m_tokens = FsSourceString.split(FcSepChar, Qt::KeepEmptyParts);
            m_framed.fill(false, m_tokens.size());
        } else {
            computeFramed();
        }
    }
    FbNeedCompute = false;
}

// One pass over the source in which the fields' starts are recorded and the
// characters that end a field (separators, closing frames, leading blanks)
// are marked; the fields are copied out at the end. The marks stand beside
// the text rather than in it, so that a NUL of the source stays in its field.
void TDispatchTokens::computeFramed() const
{
    const QString &buf = FsSourceString;
    const qsizetype n = buf.size();
    const QChar frame = FcFrameChar;
    const QChar sep = FcSepChar;
    std::vector<bool> cut(size_t(n), false);
    QList<qsizetype> starts;
    bool started = false;
    bool inFrame = false;
    auto startField = [&](qsizetype at) {
        if (!started) {
            starts.append(at);
            // A field that starts inside a frame was opened by it.
            m_framed.append(inFrame);
            started = true;
        }
    };

    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = buf.at(i);
        if (c == frame) {
            if (!inFrame) {
                if (!started)
                    inFrame = true; // the opening frame is not part of the field
                // after the field's start, an ordinary character
            } else if (i + 1 < n && buf.at(i + 1) == frame) {
                startField(i);
                ++i; // a doubled frame stays doubled in the field
            } else {
                qsizetype next = buf.indexOf(sep, i + 1);
                if (next < 0)
                    next = n;
                if (next != i + 1) {
                    startField(i);
                    i = next - 1; // resume at the separator
                }
                qsizetype back = next - 1;
                while (back >= 0 && buf.at(back) == u' ' && !cut[size_t(back)])
                    --back;
                if (back >= 0 && buf.at(back) == frame && !cut[size_t(back)])
                    cut[size_t(back)] = true;
                inFrame = false;
            }
        } else if (c == sep) {
            startField(i);
            if (!inFrame) {
                cut[size_t(i)] = true;
                started = false;
            }
        } else if (c == u' ') {
            if (started)
                continue;
            if (inFrame)
                startField(i);
            else
                cut[size_t(i)] = true;
        } else {
            startField(i);
        }
    }
    startField(n);

    for (const qsizetype start : std::as_const(starts)) {
        qsizetype end = start;
        while (end < n && !cut[size_t(end)])
            ++end;
        m_tokens.append(buf.mid(start, end - start));
    }
}

int TDispatchTokens::Count() const
{
    return static_cast<int>(tokens().size());
}

const QString &TDispatchTokens::tokenAt(int iIndex) const
{
    const QStringList &list = tokens();
    if (iIndex < 0 || iIndex >= list.size())
        throw EDispatchTokens(QStringLiteral("Index %d hors limite"), rz::FormatArgs{iIndex}, 1);
    return list.at(iIndex);
}

QString TDispatchTokens::getStringToken(int iIndex) const
{
    return tokenAt(iIndex);
}

bool TDispatchTokens::isFramedToken(int iIndex) const
{
    tokenAt(iIndex);
    return m_framed.at(iIndex);
}

int TDispatchTokens::getIntegerToken(int iIndex) const
{
    const QString &token = tokenAt(iIndex);
    int value = 0;
    if (!rz::tryStrToInt(token, value))
        throw EDispatchTokens(QStringLiteral("Conversion de '%s' en integer illicite!"), {token}, 2);
    return value;
}

double TDispatchTokens::getDoubleToken(int iIndex) const
{
    const QString &token = tokenAt(iIndex);
    double value = 0;
    if (!rz::tryStrToFloat(token, value))
        throw EDispatchTokens(QStringLiteral("Conversion de '%s' en double illicite!"), {token}, 2);
    return value;
}

bool TDispatchTokens::getBoolToken(int iIndex) const
{
    const QString &token = tokenAt(iIndex);
    int value = 0;
    if (!rz::tryStrToInt(token, value))
        throw EDispatchTokens(QStringLiteral("Conversion de '%s' en boolean illicite!"), {token}, 2);
    return value != 0;
}

template <typename Match> int TDispatchTokens::findIf(int iPos, Match match) const
{
    const QStringList &list = tokens();
    for (qsizetype i = std::max(iPos, 0); i < list.size(); ++i)
        if (match(list.at(i)))
            return static_cast<int>(i);
    return -1;
}

int TDispatchTokens::Find(const QString &Value, int iPos, bool bCaseSensitive) const
{
    return findIf(iPos,
                  [&](const QString &token) { return bCaseSensitive ? token == Value : sameTextAscii(token, Value); });
}

int TDispatchTokens::Find(int Value, int iPos) const
{
    const QString text = QString::number(Value);
    return findIf(iPos, [&](const QString &token) { return token == text; });
}

int TDispatchTokens::Find(bool Value, int iPos) const
{
    return findIf(iPos, [&](const QString &token) {
        if (!Value)
            return token == u"0";
        int v = 0;
        return rz::tryStrToInt(token, v) && v != 0;
    });
}

int TDispatchTokens::Find(double Value, int iPos) const
{
    const QString text = rz::FloatToStr(static_cast<long double>(Value));
    return findIf(iPos, [&](const QString &token) { return token == text; });
}

bool TDispatchTokens::dropAt(int iPos, int index)
{
    if (index < 0)
        return false;
    QStringList kept = tokens().mid(std::max(iPos, 0));
    kept.removeAt(index - std::max(iPos, 0));
    SetSourceString(kept.join(FcSepChar));
    return true;
}

bool TDispatchTokens::Drop(const QString &Value, int iPos, bool bCaseSensitive)
{
    return dropAt(iPos, Find(Value, iPos, bCaseSensitive));
}
bool TDispatchTokens::Drop(int Value, int iPos)
{
    return dropAt(iPos, Find(Value, iPos));
}
bool TDispatchTokens::Drop(bool Value, int iPos)
{
    return dropAt(iPos, Find(Value, iPos));
}
bool TDispatchTokens::Drop(double Value, int iPos)
{
    return dropAt(iPos, Find(Value, iPos));
}
