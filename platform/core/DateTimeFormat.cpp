#include "platform/core/DateTimeFormat.h"

#include "platform/core/Exception.h"

#include <algorithm>

namespace rz {

namespace {

struct Parts
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    int dayOfWeek = 0; // 0 = Sunday
};

Parts partsOf(DateTime value)
{
    Parts p;
    value.decodeDate(p.year, p.month, p.day);
    value.decodeTime(p.hour, p.minute, p.second, p.msec);
    p.dayOfWeek = value.dayOfWeek();
    return p;
}

QString number(int v, int width)
{
    return QString::number(v).rightJustified(width, u'0');
}

QChar upper(QChar c)
{
    return c.toUpper();
}

bool startsWithCI(const QString &s, qsizetype pos, QStringView what)
{
    return QStringView(s).mid(pos).startsWith(what, Qt::CaseInsensitive);
}

// True when an am/pm marker follows (outside quotes) in the rest of the format.
bool twelveHourAhead(const QString &f, qsizetype pos)
{
    QChar quote;
    for (qsizetype i = pos; i < f.size(); ++i) {
        const QChar c = f[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        if (startsWithCI(f, i, u"am/pm") || startsWithCI(f, i, u"a/p") || startsWithCI(f, i, u"ampm"))
            return true;
    }
    return false;
}

void formatInto(QString &out, const QString &format, DateTime value, const FormatSettings &fs, int depth)
{
    const Parts p = partsOf(value);
    QChar lastToken;
    bool twelveHour = false;
    qsizetype i = 0;
    const qsizetype n = format.size();
    while (i < n) {
        const QChar start = format[i];
        QChar token = upper(start);
        if (token.isLetter() && token.unicode() < 128) {
            if (token == u'M' && lastToken == u'H')
                token = u'N';
            lastToken = token;
        }
        int count = 1;
        auto countRun = [&]() {
            while (i + count < n && upper(format[i + count]) == upper(start))
                ++count;
        };
        if (token == u'\'' || token == u'"') {
            qsizetype j = i + 1;
            while (j < n && format[j] != start)
                out += format[j++];
            i = j < n ? j + 1 : j;
            continue;
        }
        switch (token.unicode()) {
        case 'Y':
            countRun();
            out += count <= 2 ? number(p.year % 100, 2) : number(p.year, 4);
            break;
        case 'M':
            countRun();
            if (count <= 2)
                out += number(p.month, count);
            else if (count == 3)
                out += fs.shortMonthNames.value(p.month - 1);
            else
                out += fs.longMonthNames.value(p.month - 1);
            break;
        case 'D':
            countRun();
            if (count <= 2)
                out += number(p.day, count);
            else if (count == 3)
                out += fs.shortDayNames.value(p.dayOfWeek);
            else if (count == 4)
                out += fs.longDayNames.value(p.dayOfWeek);
            else if (depth < 2)
                formatInto(out, count == 5 ? fs.shortDateFormat : fs.longDateFormat, value, fs, depth + 1);
            break;
        case 'H': {
            countRun();
            twelveHour = twelveHourAhead(format, i + count);
            int h = p.hour;
            if (twelveHour) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += number(h, count > 2 ? 2 : count);
            break;
        }
        case 'N':
            countRun();
            out += number(p.minute, count > 2 ? 2 : count);
            break;
        case 'S':
            countRun();
            out += number(p.second, count > 2 ? 2 : count);
            break;
        case 'Z':
            countRun();
            out += number(p.msec, count > 1 ? 3 : 1);
            break;
        case 'T':
            countRun();
            if (depth < 2)
                formatInto(out, count == 1 ? fs.shortTimeFormat : fs.longTimeFormat, value, fs, depth + 1);
            break;
        case 'C':
            countRun();
            if (depth < 2) {
                formatInto(out, fs.shortDateFormat, value, fs, depth + 1);
                if (value.timePart().serial() != 0) {
                    out += u' ';
                    formatInto(out, fs.longTimeFormat, value, fs, depth + 1);
                }
            }
            break;
        case 'A':
            if (startsWithCI(format, i, u"am/pm")) {
                const bool lower = format[i].isLower();
                const QString s = p.hour >= 12 ? QStringLiteral("pm") : QStringLiteral("am");
                out += lower ? s : s.toUpper();
                count = 5;
            } else if (startsWithCI(format, i, u"a/p")) {
                const bool lower = format[i].isLower();
                const QChar c = p.hour >= 12 ? u'p' : u'a';
                out += lower ? c : c.toUpper();
                count = 3;
            } else if (startsWithCI(format, i, u"ampm")) {
                out += p.hour >= 12 ? fs.timePMString : fs.timeAMString;
                count = 4;
            } else {
                out += start;
            }
            break;
        case '/':
            out += fs.dateSeparator;
            break;
        case ':':
            out += fs.timeSeparator;
            break;
        default:
            out += start;
            break;
        }
        i += count;
    }
}

// Reads an unsigned number of at most \a maxDigits digits.
bool readNumber(QStringView s, qsizetype &pos, int &value, int maxDigits = 4)
{
    int digits = 0;
    int v = 0;
    while (pos < s.size() && s[pos].unicode() >= '0' && s[pos].unicode() <= '9' && digits < maxDigits) {
        v = v * 10 + (s[pos].unicode() - '0');
        ++pos;
        ++digits;
    }
    if (digits == 0)
        return false;
    value = v;
    return true;
}

// Order of day, month and year in the short date format: "DMY", "MDY" or "YMD".
QString dateOrder(const FormatSettings &fs)
{
    QString order;
    for (const QChar c : fs.shortDateFormat) {
        const QChar u = c.toUpper();
        if ((u == u'D' || u == u'M' || u == u'Y') && !order.contains(u))
            order += u;
    }
    return order.size() == 3 ? order : QStringLiteral("DMY");
}

} // namespace

QString FormatDateTime(const QString &format, DateTime value, const FormatSettings &settings)
{
    QString out;
    formatInto(out, format.isEmpty() ? QStringLiteral("c") : format, value, settings, 0);
    return out;
}

QString FormatDateTime(const QString &format, DateTime value)
{
    return FormatDateTime(format, value, currentFormatSettings());
}

QString DateTimeToStr(DateTime value, const FormatSettings &settings)
{
    if (value.datePart().serial() == 0 && value.serial() != 0)
        return FormatDateTime(settings.longTimeFormat, value, settings);
    return FormatDateTime(QStringLiteral("c"), value, settings);
}

QString DateTimeToStr(DateTime value)
{
    return DateTimeToStr(value, currentFormatSettings());
}

QString DateToStr(DateTime value)
{
    const FormatSettings &fs = currentFormatSettings();
    return FormatDateTime(fs.shortDateFormat, value, fs);
}

QString TimeToStr(DateTime value)
{
    const FormatSettings &fs = currentFormatSettings();
    return FormatDateTime(fs.longTimeFormat, value, fs);
}

bool TryStrToDate(const QString &text, DateTime &out, const FormatSettings &settings)
{
    QString t = text.trimmed();
    // Eight digits alone are the date without its separators: the year on
    // four digits, the day and the month on two, in the format's order.
    if (t.size() == 8 && std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        QString separated;
        qsizetype at = 0;
        for (const QChar part : dateOrder(settings)) {
            const qsizetype size = part == u'Y' ? 4 : 2;
            if (!separated.isEmpty())
                separated += settings.dateSeparator;
            separated += t.mid(at, size);
            at += size;
        }
        t = separated;
    }
    QStringView s(t);
    qsizetype pos = 0;
    int values[3] = {0, 0, 0};
    int digitsOf[3] = {0, 0, 0};
    int count = 0;
    while (count < 3) {
        const qsizetype before = pos;
        if (!readNumber(s, pos, values[count]))
            return false;
        digitsOf[count] = static_cast<int>(pos - before);
        ++count;
        if (pos < s.size() && s[pos] == settings.dateSeparator)
            ++pos;
        else
            break;
    }
    if (pos != s.size() || count < 2)
        return false;
    const QString order = dateOrder(settings);
    int year = 0, month = 0, day = 0;
    bool yearGiven = true;
    bool twoDigitYear = false;
    if (count == 2) {
        // Day and month only, in their order of the format: this year.
        const QString dm = QString(order).remove(u'Y');
        day = values[dm.indexOf(u'D')];
        month = values[dm.indexOf(u'M')];
        yearGiven = false;
    } else {
        day = values[order.indexOf(u'D')];
        month = values[order.indexOf(u'M')];
        year = values[order.indexOf(u'Y')];
        twoDigitYear = digitsOf[order.indexOf(u'Y')] <= 2;
    }
    const int thisYear = QDate::currentDate().year();
    if (!yearGiven) {
        year = thisYear;
    } else if (twoDigitYear) {
        // Within 50 years of the current year.
        const int century = thisYear - thisYear % 100;
        year += century;
        if (year > thisYear + 50)
            year -= 100;
        else if (year <= thisYear - 50)
            year += 100;
    }
    return DateTime::tryEncodeDate(year, month, day, out);
}

bool TryStrToDate(const QString &text, DateTime &out)
{
    return TryStrToDate(text, out, currentFormatSettings());
}

bool TryStrToTime(const QString &text, DateTime &out, const FormatSettings &settings)
{
    const QString t = text.trimmed();
    QStringView s(t);
    qsizetype pos = 0;
    int h = 0, m = 0, sec = 0, ms = 0;
    if (!readNumber(s, pos, h, 2))
        return false;
    if (pos >= s.size() || s[pos] != settings.timeSeparator)
        return false;
    ++pos;
    if (!readNumber(s, pos, m, 2))
        return false;
    if (pos < s.size() && s[pos] == settings.timeSeparator) {
        ++pos;
        if (!readNumber(s, pos, sec, 2))
            return false;
        if (pos < s.size() && (s[pos] == u'.' || s[pos] == settings.decimalSeparator)) {
            ++pos;
            if (!readNumber(s, pos, ms, 3))
                return false;
        }
    }
    while (pos < s.size() && s[pos] == u' ')
        ++pos;
    const QStringView rest = s.mid(pos);
    if (!rest.isEmpty()) {
        const bool pm =
            rest.compare(u"pm", Qt::CaseInsensitive) == 0 ||
            (!settings.timePMString.isEmpty() && rest.compare(settings.timePMString, Qt::CaseInsensitive) == 0);
        const bool am =
            rest.compare(u"am", Qt::CaseInsensitive) == 0 ||
            (!settings.timeAMString.isEmpty() && rest.compare(settings.timeAMString, Qt::CaseInsensitive) == 0);
        if (!pm && !am)
            return false;
        if (h < 1 || h > 12)
            return false;
        h %= 12;
        if (pm)
            h += 12;
    }
    return DateTime::tryEncodeTime(h, m, sec, ms, out);
}

bool TryStrToTime(const QString &text, DateTime &out)
{
    return TryStrToTime(text, out, currentFormatSettings());
}

bool TryStrToDateTime(const QString &text, DateTime &out)
{
    const QString t = text.trimmed();
    if (TryStrToDate(t, out) || TryStrToTime(t, out))
        return true;
    const qsizetype blank = t.indexOf(u' ');
    if (blank < 0)
        return false;
    DateTime date, time;
    if (!TryStrToDate(t.left(blank), date) || !TryStrToTime(t.mid(blank + 1), time))
        return false;
    out = DateTime::combine(date, time);
    return true;
}

DateTime StrToDate(const QString &text)
{
    DateTime d;
    if (!TryStrToDate(text, d))
        throw ConvertError(QStringLiteral("'%1' n'est pas une date correcte").arg(text));
    return d;
}

DateTime StrToTime(const QString &text)
{
    DateTime d;
    if (!TryStrToTime(text, d))
        throw ConvertError(QStringLiteral("'%1' n'est pas une heure correcte").arg(text));
    return d;
}

} // namespace rz
