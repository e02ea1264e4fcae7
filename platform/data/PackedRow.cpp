#include "platform/data/PackedRow.h"

#include <QtCore/QByteArray>
#include <QtCore/QVarLengthArray>

#include <cstdlib>
#include <cstring>
#include <new>

namespace rz {

namespace {

// Block layout: count (4 bytes), 4 spare bytes, ceil(count / 64) words of
// null bits (set = null), count slots of 8 bytes, then the texts.
constexpr size_t HeaderSize = 8;
constexpr quint64 Latin1Flag = quint64(1) << 63;

size_t bitmapWords(size_t count)
{
    return (count + 63) / 64;
}

size_t slotsOffset(size_t count)
{
    return HeaderSize + bitmapWords(count) * 8;
}

bool isText(FieldType type)
{
    return type == FieldType::String || type == FieldType::Memo;
}

bool isVariable(FieldType type)
{
    return isText(type) || type == FieldType::Blob;
}

bool fitsLatin1(QStringView s)
{
    for (const QChar c : s)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

template <typename T> int order(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

/// A canonical value read in place (a conversion otherwise): packing reads
/// every value of every row read.
template <typename T> T held(const QVariant &v)
{
    return v.metaType() == QMetaType::fromType<T>() ? *static_cast<const T *>(v.constData()) : v.value<T>();
}

/// A text as UTF-16, widened into \a buffer when it is held in Latin-1.
using WideBuffer = QVarLengthArray<char16_t, 128>;

} // namespace

PackedRow::PackedRow(const RowValues &values, const FieldTypes &types)
{
    static const QVariant Null;
    const size_t n = types.size();
    // Texts that are not canonical QStrings (never expected) are converted once.
    std::vector<QString> converted;
    QVarLengthArray<QStringView, 32> texts;
    QVarLengthArray<char, 32> latin1;
    texts.resize(qsizetype(n));
    latin1.resize(qsizetype(n));
    size_t bytes = slotsOffset(n) + n * 8;
    for (size_t i = 0; i < n; ++i) {
        const QVariant &v = i < values.size() ? values[i] : Null;
        latin1[qsizetype(i)] = 0;
        if (!v.isValid() || !isVariable(types[i]))
            continue;
        if (types[i] == FieldType::Blob) {
            bytes += size_t(v.toByteArray().size());
            continue;
        }
        QStringView s;
        if (v.userType() == QMetaType::QString) {
            s = value::textOf(v);
        } else {
            converted.reserve(n);
            converted.push_back(v.toString());
            s = converted.back();
        }
        texts[qsizetype(i)] = s;
        latin1[qsizetype(i)] = fitsLatin1(s) ? 1 : 0;
        if (latin1[qsizetype(i)])
            bytes += size_t(s.size());
        else
            bytes += (bytes & 1) + size_t(s.size()) * 2;
    }

    m_block = static_cast<char *>(std::malloc(bytes));
    if (!m_block)
        throw std::bad_alloc();
    std::memset(m_block, 0, slotsOffset(n));
    const quint32 count = quint32(n);
    std::memcpy(m_block, &count, sizeof count);
    char *const bitmap = m_block + HeaderSize;
    char *const slotArea = m_block + slotsOffset(n);
    size_t end = slotsOffset(n) + n * 8;
    for (size_t i = 0; i < n; ++i) {
        const QVariant &v = i < values.size() ? values[i] : Null;
        quint64 s = 0;
        if (!v.isValid()) {
            bitmap[i / 8] = char(uchar(bitmap[i / 8]) | (1u << (i % 8)));
        } else {
            switch (types[i]) {
            case FieldType::Integer: {
                const qint64 x = held<qint64>(v);
                std::memcpy(&s, &x, 8);
                break;
            }
            case FieldType::Currency: {
                const qint64 x = held<Currency>(v).ticks();
                std::memcpy(&s, &x, 8);
                break;
            }
            case FieldType::Float: {
                const double x = held<double>(v);
                std::memcpy(&s, &x, 8);
                break;
            }
            case FieldType::Date:
            case FieldType::DateTime: {
                const double x = held<DateTime>(v).serial();
                std::memcpy(&s, &x, 8);
                break;
            }
            case FieldType::Boolean:
                s = held<bool>(v) ? 1 : 0;
                break;
            case FieldType::Blob: {
                const QByteArray b = v.toByteArray();
                std::memcpy(m_block + end, b.constData(), size_t(b.size()));
                s = quint64(end) | (quint64(b.size()) << 32);
                end += size_t(b.size());
                break;
            }
            case FieldType::String:
            case FieldType::Memo: {
                const QStringView t = texts[qsizetype(i)];
                if (latin1[qsizetype(i)]) {
                    char *out = m_block + end;
                    for (const QChar c : t)
                        *out++ = char(uchar(c.unicode()));
                    s = quint64(end) | (quint64(t.size()) << 32) | Latin1Flag;
                    end += size_t(t.size());
                } else {
                    end += end & 1; // UTF-16 is read in place: keep it aligned
                    std::memcpy(m_block + end, t.utf16(), size_t(t.size()) * 2);
                    s = quint64(end) | (quint64(t.size()) << 32);
                    end += size_t(t.size()) * 2;
                }
                break;
            }
            }
        }
        std::memcpy(slotArea + i * 8, &s, 8);
    }
}

PackedRow &PackedRow::operator=(PackedRow &&other) noexcept
{
    if (this != &other) {
        std::free(m_block);
        m_block = std::exchange(other.m_block, nullptr);
    }
    return *this;
}

PackedRow::~PackedRow()
{
    std::free(m_block);
}

quint32 PackedRow::count() const
{
    quint32 n = 0;
    if (m_block)
        std::memcpy(&n, m_block, sizeof n);
    return n;
}

bool PackedRow::isNull(int field) const
{
    if (!m_block || quint32(field) >= count())
        return true;
    return (uchar(m_block[HeaderSize + size_t(field) / 8]) >> (field % 8)) & 1u;
}

quint64 PackedRow::slot(int field) const
{
    quint64 s = 0;
    std::memcpy(&s, m_block + slotsOffset(count()) + size_t(field) * 8, 8);
    return s;
}

PackedRow::Text PackedRow::text(int field) const
{
    const quint64 s = slot(field);
    return Text{m_block + (s & 0xFFFFFFFFu), qsizetype((s >> 32) & 0x7FFFFFFFu), (s & Latin1Flag) != 0};
}

QString PackedRow::toString(const Text &t)
{
    if (t.latin1)
        return QString::fromLatin1(t.data, t.size);
    return QStringView(reinterpret_cast<const char16_t *>(t.data), t.size).toString();
}

QVariant PackedRow::value(int field, FieldType type) const
{
    if (isNull(field))
        return {};
    const quint64 s = slot(field);
    switch (type) {
    case FieldType::Integer: {
        qint64 x = 0;
        std::memcpy(&x, &s, 8);
        return QVariant(x);
    }
    case FieldType::Currency: {
        qint64 x = 0;
        std::memcpy(&x, &s, 8);
        return QVariant::fromValue(Currency::fromTicks(x));
    }
    case FieldType::Float: {
        double x = 0;
        std::memcpy(&x, &s, 8);
        return QVariant(x);
    }
    case FieldType::Date:
    case FieldType::DateTime: {
        double x = 0;
        std::memcpy(&x, &s, 8);
        return QVariant::fromValue(DateTime::fromSerial(x));
    }
    case FieldType::Boolean:
        return QVariant(s != 0);
    case FieldType::String:
    case FieldType::Memo:
        return QVariant(toString(text(field)));
    case FieldType::Blob: {
        const Text t = text(field);
        return QVariant(QByteArray(t.data, t.size));
    }
    }
    return {};
}

RowValues PackedRow::values(const FieldTypes &types) const
{
    RowValues out(types.size());
    for (size_t i = 0; i < types.size(); ++i)
        out[i] = value(int(i), types[i]);
    return out;
}

int PackedRow::compare(const PackedRow &a, const PackedRow &b, int field, FieldType type, bool caseInsensitive)
{
    const bool an = a.isNull(field), bn = b.isNull(field);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    const quint64 sa = a.slot(field), sb = b.slot(field);
    switch (type) {
    case FieldType::Integer:
    case FieldType::Currency: {
        qint64 x = 0, y = 0;
        std::memcpy(&x, &sa, 8);
        std::memcpy(&y, &sb, 8);
        return order(x, y);
    }
    case FieldType::Float:
    case FieldType::Date:
    case FieldType::DateTime: {
        double x = 0, y = 0;
        std::memcpy(&x, &sa, 8);
        std::memcpy(&y, &sb, 8);
        return order(x, y);
    }
    case FieldType::Boolean:
        return order(int(sa != 0), int(sb != 0));
    case FieldType::String:
    case FieldType::Memo: {
        WideBuffer wa, wb;
        auto widen = [](const Text &t, WideBuffer &buffer) {
            if (!t.latin1)
                return QStringView(reinterpret_cast<const char16_t *>(t.data), t.size);
            buffer.resize(t.size);
            for (qsizetype i = 0; i < t.size; ++i)
                buffer[i] = char16_t(uchar(t.data[i]));
            return QStringView(buffer.constData(), t.size);
        };
        return value::compareText(widen(a.text(field), wa), widen(b.text(field), wb), caseInsensitive);
    }
    case FieldType::Blob: {
        const Text x = a.text(field), y = b.text(field);
        return order(QByteArray::fromRawData(x.data, x.size), QByteArray::fromRawData(y.data, y.size));
    }
    }
    return 0;
}

int PackedRow::compareTo(int field, FieldType type, const QVariant &v, bool caseInsensitive) const
{
    return value::compare(value(field, type), v, type, caseInsensitive);
}

bool PackedRow::holds(int field, FieldType type, const QVariant &v) const
{
    const bool an = isNull(field), bn = !v.isValid();
    if (an || bn)
        return an == bn;
    const quint64 s = slot(field);
    switch (type) {
    case FieldType::Integer:
    case FieldType::Currency: {
        qint64 x = 0;
        std::memcpy(&x, &s, 8);
        // Canonical values are compared in place: a locate may look at every row.
        if (type == FieldType::Currency && v.userType() == QMetaType::fromType<Currency>().id())
            return x == static_cast<const Currency *>(v.constData())->ticks();
        if (type == FieldType::Integer && v.userType() == QMetaType::LongLong)
            return x == *static_cast<const qint64 *>(v.constData());
        return value::same(value(field, type), v, type);
    }
    case FieldType::Float:
    case FieldType::Date:
    case FieldType::DateTime:
    case FieldType::Boolean:
    case FieldType::Blob:
        return value::same(value(field, type), v, type);
    case FieldType::String:
    case FieldType::Memo:
        break;
    }
    const Text t = text(field);
    const QString other = v.userType() == QMetaType::QString ? value::textOf(v) : v.toString();
    if (t.latin1)
        return QLatin1StringView(t.data, t.size) == other;
    return QStringView(reinterpret_cast<const char16_t *>(t.data), t.size) == QStringView(other);
}

bool PackedRow::textMatches(int field, QStringView want, Qt::CaseSensitivity cs, bool partial) const
{
    if (isNull(field))
        return false;
    const Text t = text(field);
    if (t.latin1) {
        const QLatin1StringView have(t.data, t.size);
        return partial ? have.startsWith(want, cs) : have.compare(want, cs) == 0;
    }
    const QStringView have(reinterpret_cast<const char16_t *>(t.data), t.size);
    return partial ? have.startsWith(want, cs) : have.compare(want, cs) == 0;
}

} // namespace rz
