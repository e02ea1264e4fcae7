#include "platform/db/SqlValues.h"

#include "platform/db/Connection.h"

#include <cmath>
#include <limits>
#include <string_view>

namespace rz {

ColumnType columnTypeOfDeclaredType(QStringView declared)
{
    const QString t = declared.toString().toUpper();
    if (t.contains(u"INT"))
        return ColumnType::Integer;
    if (t.startsWith(u"NUMERIC") || t.startsWith(u"DECIMAL") || t.startsWith(u"MONEY"))
        return ColumnType::Currency;
    if (t.contains(u"DATE") || t.contains(u"TIME"))
        return ColumnType::DateTime;
    if (t.contains(u"CHAR") || t.contains(u"CLOB") || t.contains(u"TEXT"))
        return ColumnType::Text;
    if (t.contains(u"BLOB") || t.contains(u"BYTEA") || t.contains(u"BINARY"))
        return ColumnType::Blob;
    if (t.contains(u"REAL") || t.contains(u"FLOA") || t.contains(u"DOUB"))
        return ColumnType::Float;
    if (t.startsWith(u"BOOL"))
        return ColumnType::Integer;
    return ColumnType::Text;
}

bool isMemoDeclaredType(QStringView declared)
{
    const QString t = declared.toString().toUpper();
    return columnTypeOfDeclaredType(t) == ColumnType::Text && !t.contains(u"CHAR")
           && (t.contains(u"TEXT") || t.contains(u"CLOB"));
}

namespace {

template<typename Ch>
void putDigits(Ch *&out, int value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        out[i] = Ch('0' + value % 10);
        value /= 10;
    }
    out += count;
}

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm);
// used in place of QDate on the bulk read path.
constexpr qint64 daysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

constexpr qint64 SerialOfUnixEpoch = -daysFromCivil(1899, 12, 30);
constexpr double MsecPerDay = 86400000.0;

template<typename Ch>
void writeDateTime(DateTime value, Ch *out)
{
    // Only the years 1 to 9999 decode: four digits always suffice.
    int y, mo, d, h, mi, s, ms;
    value.decodeDate(y, mo, d);
    value.decodeTime(h, mi, s, ms);
    putDigits(out, y, 4);
    *out++ = Ch('-');
    putDigits(out, mo, 2);
    *out++ = Ch('-');
    putDigits(out, d, 2);
    *out++ = Ch(' ');
    putDigits(out, h, 2);
    *out++ = Ch(':');
    putDigits(out, mi, 2);
    *out++ = Ch(':');
    putDigits(out, s, 2);
    *out++ = Ch('.');
    putDigits(out, ms, 3);
}

} // namespace

QString dateTimeToSqlText(DateTime value)
{
    char16_t buffer[DateTimeSqlTextLength];
    writeDateTime(value, buffer);
    return QString(reinterpret_cast<const QChar *>(buffer), DateTimeSqlTextLength);
}

void dateTimeToSqlText(DateTime value, char (&out)[DateTimeSqlTextLength])
{
    writeDateTime(value, out);
}

namespace {

// The parsers below read UTF-16 texts (QStringView) and the ASCII texts
// that libpq hands over (std::string_view) alike.
inline char16_t unitAt(QStringView text, qsizetype i) { return text[i].unicode(); }
inline char16_t unitAt(std::string_view text, qsizetype i) { return char16_t(uchar(text[std::size_t(i)])); }
inline qsizetype sizeOf(QStringView text) { return text.size(); }
inline qsizetype sizeOf(std::string_view text) { return qsizetype(text.size()); }
inline QStringView slice(QStringView text, qsizetype from, qsizetype length) { return text.mid(from, length); }
inline std::string_view slice(std::string_view text, qsizetype from, qsizetype length)
{
    return text.substr(std::size_t(from), std::size_t(length));
}
inline bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
inline bool isSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

template<typename View>
bool readDigits(View text, qsizetype &pos, int count, int &out)
{
    if (pos + count > sizeOf(text))
        return false;
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = unitAt(text, pos + i);
        if (!isDigit(c))
            return false;
        v = v * 10 + (c - u'0');
    }
    pos += count;
    out = v;
    return true;
}

template<typename View>
bool expect(View text, qsizetype &pos, char16_t c)
{
    if (pos >= sizeOf(text) || unitAt(text, pos) != c)
        return false;
    ++pos;
    return true;
}

template<typename View>
View trimmedView(View text)
{
    qsizetype from = 0;
    qsizetype to = sizeOf(text);
    while (from < to && isSpace(unitAt(text, from)))
        ++from;
    while (to > from && isSpace(unitAt(text, to - 1)))
        --to;
    return slice(text, from, to - from);
}

template<typename View>
bool parseDateTime(View text, DateTime &out)
{
    text = trimmedView(text);
    const qsizetype n = sizeOf(text);
    qsizetype p = 0;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    if (!readDigits(text, p, 4, y) || !expect(text, p, u'-') || !readDigits(text, p, 2, mo)
        || !expect(text, p, u'-') || !readDigits(text, p, 2, d))
        return false;
    if (p < n) {
        if (unitAt(text, p) != u' ' && unitAt(text, p) != u'T')
            return false;
        ++p;
        if (!readDigits(text, p, 2, h) || !expect(text, p, u':') || !readDigits(text, p, 2, mi))
            return false;
        if (p < n && unitAt(text, p) == u':') {
            ++p;
            if (!readDigits(text, p, 2, s))
                return false;
            if (p < n && unitAt(text, p) == u'.') {
                ++p;
                // Fraction of a second: the first three digits are milliseconds,
                // a fourth rounds (PostgreSQL may print microseconds).
                int digits = 0;
                int frac = 0;
                int next = 0;
                while (p < n && isDigit(unitAt(text, p))) {
                    const int dv = unitAt(text, p) - u'0';
                    if (digits < 3)
                        frac = frac * 10 + dv;
                    else if (digits == 3)
                        next = dv;
                    ++digits;
                    ++p;
                }
                if (digits == 0)
                    return false;
                for (int i = digits; i < 3; ++i)
                    frac *= 10;
                ms = frac + (next >= 5 ? 1 : 0);
            }
        }
        if (p != n)
            return false;
    }
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo))
        return false;
    if (ms == 1000) // a rounded fraction that reaches the next second
        ms = 999;
    if (h > 23 || mi > 59 || s > 59)
        return false;
    // The same arithmetic as DateTime::encodeDateTime, so equal dates give
    // equal serials.
    const double date = static_cast<double>(daysFromCivil(y, mo, d) + SerialOfUnixEpoch);
    const double time = (((h * 60.0 + mi) * 60.0 + s) * 1000.0 + ms) / MsecPerDay;
    out = DateTime::combine(DateTime::fromSerial(date), DateTime::fromSerial(time));
    return true;
}

QString toQString(QStringView text) { return text.toString(); }
QString toQString(std::string_view text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

template<typename View>
bool parseCurrency(View text, Currency &out)
{
    qsizetype i = 0;
    const qsizetype n = sizeOf(text);
    bool negative = false;
    if (i < n && (unitAt(text, i) == u'-' || unitAt(text, i) == u'+')) {
        negative = unitAt(text, i) == u'-';
        ++i;
    }
    std::int64_t whole = 0;
    bool any = false;
    for (; i < n && isDigit(unitAt(text, i)); ++i) {
        if (whole > (std::numeric_limits<std::int64_t>::max() / Currency::Scale - 9) / 10)
            return false;
        whole = whole * 10 + (unitAt(text, i) - u'0');
        any = true;
    }
    std::int64_t frac = 0;
    int fracDigits = 0;
    if (i < n && unitAt(text, i) == u'.') {
        ++i;
        const qsizetype start = i;
        for (; i < n && isDigit(unitAt(text, i)); ++i) {
            if (fracDigits < 4) {
                frac = frac * 10 + (unitAt(text, i) - u'0');
                ++fracDigits;
            } else {
                // More than four decimals: leave the rounding to the general parser.
                return Currency::tryParse(toQString(text), out);
            }
        }
        any = any || i > start;
    }
    if (!any || i != n)
        return false;
    for (int k = fracDigits; k < 4; ++k)
        frac *= 10;
    const std::int64_t ticks = whole * Currency::Scale + frac;
    out = Currency::fromTicks(negative ? -ticks : ticks);
    return true;
}

} // namespace

bool dateTimeFromSqlText(QStringView text, DateTime &out) { return parseDateTime(text, out); }

bool dateTimeFromSqlText(std::string_view text, DateTime &out) { return parseDateTime(text, out); }

bool currencyFromSqlText(QStringView text, Currency &out) { return parseCurrency(text, out); }

bool currencyFromSqlText(std::string_view text, Currency &out) { return parseCurrency(text, out); }

QVariant toDriverValue(const QVariant &value, Engine engine)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<Currency>()) {
        const Currency c = value.value<Currency>();
        // SQLite keeps decimals as REAL: 13 significant digits survive exactly
        // in a double. PostgreSQL gets the exact decimal text.
        if (engine == Engine::SQLite)
            return QVariant(c.toDouble());
        return QVariant(c.toString());
    }
    if (type == QMetaType::fromType<DateTime>())
        return QVariant(dateTimeToSqlText(value.value<DateTime>()));
    switch (type.id()) {
    case QMetaType::QDateTime:
        return QVariant(dateTimeToSqlText(DateTime::fromDateTime(value.toDateTime())));
    case QMetaType::QDate:
        return QVariant(dateTimeToSqlText(DateTime::fromDate(value.toDate())));
    case QMetaType::Bool:
        return QVariant(value.toBool() ? 1 : 0);
    default:
        return value;
    }
}

Currency currencyOfReal(double value)
{
    // Within 2^50 ticks the scaled double is within far less than half a
    // tick of the amount, so the short path is exact.
    const double scaled = value * Currency::Scale;
    if (std::fabs(scaled) < 1125899906842624.0)
        return Currency::fromTicks(static_cast<std::int64_t>(std::nearbyint(scaled)));
    return Currency::fromDouble(value);
}

QVariant fromDriverValue(const QVariant &raw, ColumnType type)
{
    if (!raw.isValid() || raw.isNull())
        return QVariant();
    switch (type) {
    case ColumnType::Integer:
        switch (raw.metaType().id()) {
        case QMetaType::LongLong:
            return raw;
        case QMetaType::Double: {
            // An integer column may hold a decimal on SQLite (no type checks):
            // keep the value rather than cutting it.
            const double d = raw.toDouble();
            if (d != std::trunc(d))
                return raw;
            return QVariant(static_cast<qlonglong>(d));
        }
        default:
            return QVariant(raw.toLongLong());
        }
    case ColumnType::Float:
        return QVariant(raw.toDouble());
    case ColumnType::Currency:
        switch (raw.metaType().id()) {
        case QMetaType::Double:
            return QVariant::fromValue(currencyOfReal(raw.toDouble()));
        case QMetaType::LongLong:
        case QMetaType::Int:
            return QVariant::fromValue(Currency::fromUnits(raw.toLongLong()));
        case QMetaType::QString: {
            Currency c;
            if (currencyFromSqlText(raw.toString(), c) || Currency::tryParse(raw.toString(), c))
                return QVariant::fromValue(c);
            return raw;
        }
        default:
            return raw;
        }
    case ColumnType::DateTime:
        switch (raw.metaType().id()) {
        case QMetaType::QString: {
            DateTime d;
            if (dateTimeFromSqlText(*static_cast<const QString *>(raw.constData()), d))
                return QVariant::fromValue(d);
            return raw;
        }
        case QMetaType::QDateTime:
            return QVariant::fromValue(DateTime::fromDateTime(raw.toDateTime()));
        case QMetaType::QDate:
            return QVariant::fromValue(DateTime::fromDate(raw.toDate()));
        case QMetaType::QTime:
            return QVariant::fromValue(DateTime::fromTime(raw.toTime()));
        default:
            return raw;
        }
    case ColumnType::Text:
        if (raw.metaType().id() == QMetaType::QString)
            return raw;
        return QVariant(raw.toString());
    case ColumnType::Blob:
        if (raw.metaType().id() == QMetaType::QByteArray)
            return raw;
        return QVariant(raw.toByteArray());
    }
    return raw;
}

} // namespace rz
