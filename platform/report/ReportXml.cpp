/*
 * Reads and writes report definitions, style sheets and prepared reports as XML, each under its
 * own root carrying a format version. Writing uses free functions nested like the model (page,
 * band, object, then font and frame); reading uses Reader, which reads the attributes of the
 * element it stands on before descending into its children and skips any element it does not know.
 * Enumerations cross the file as names from Names tables, and an unknown name throws. Prepared
 * texts XML cannot hold are stored as base64 UTF-16, and item values keep their type. Loading
 * refuses the old generator's file suffixes, and saving writes atomically.
 */
#include "platform/report/ReportXml.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

namespace rz::report {

namespace {
// The shortest text that reads back to the same double, always with '.' as decimal point: 0.1 is
// written "0.1", and very large or small values may take an exponent.
QString number(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Reader::flag takes only "1" as true, so a missing or other value reads as false.
QString boolText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// HexArgb keeps the alpha as "#AARRGGBB". An invalid colour is written empty, and Reader::color
// reads empty back as an invalid QColor.
QString colorText(const QColor &color)
{
    return color.isValid() ? color.name(QColor::HexArgb) : QString();
}

// A value paired with the name it is written as; the tables are searched linearly in both
// directions.
template <typename E> struct Names
{
    E value;
    const char *name;
};

const Names<ObjectKind> objectKinds[] = {
    {ObjectKind::Text, "Text"},           {ObjectKind::RichText, "RichText"}, {ObjectKind::Line, "Line"},
    {ObjectKind::Rectangle, "Rectangle"}, {ObjectKind::Picture, "Picture"},   {ObjectKind::CheckBox, "CheckBox"},
    {ObjectKind::Barcode, "Barcode"},
};
const Names<HAlign> hAligns[] = {
    {HAlign::Left, "Left"}, {HAlign::Center, "Center"}, {HAlign::Right, "Right"}, {HAlign::Justify, "Justify"}};
const Names<VAlign> vAligns[] = {{VAlign::Top, "Top"}, {VAlign::Center, "Center"}, {VAlign::Bottom, "Bottom"}};
const Names<LineStyle> lineStyles[] = {
    {LineStyle::Solid, "Solid"}, {LineStyle::Dash, "Dash"}, {LineStyle::Dot, "Dot"}, {LineStyle::DashDot, "DashDot"}};
const Names<Orientation> orientations[] = {{Orientation::Portrait, "Portrait"}, {Orientation::Landscape, "Landscape"}};

// A value missing from the table gives an empty name, which valueOf refuses when the file is read
// back.
template <typename E, size_t N> QString nameOf(const Names<E> (&table)[N], E value)
{
    for (const auto &entry : table) {
        if (entry.value == value)
            return QString::fromLatin1(entry.name);
    }
    return {};
}

// The match is exact and case-sensitive, and a missing attribute reads as empty, so both throw
// with the attribute's name in the message.
template <typename E, size_t N> E valueOf(const Names<E> (&table)[N], const QString &name, const QString &what)
{
    for (const auto &entry : table) {
        if (name == QLatin1String(entry.name))
            return entry.value;
    }
    throw Exception(QStringLiteral("La valeur « %1 » n'est pas permise pour « %2 ».").arg(name, what));
}

// Writing.
void writeFont(QXmlStreamWriter &w, const Font &font)
{
    w.writeStartElement(QStringLiteral("Font"));
    w.writeAttribute(QStringLiteral("family"), font.family);
    w.writeAttribute(QStringLiteral("sizePt"), number(font.sizePt));
    w.writeAttribute(QStringLiteral("bold"), boolText(font.bold));
    w.writeAttribute(QStringLiteral("italic"), boolText(font.italic));
    w.writeAttribute(QStringLiteral("underline"), boolText(font.underline));
    w.writeAttribute(QStringLiteral("strikeOut"), boolText(font.strikeOut));
    w.writeAttribute(QStringLiteral("color"), colorText(font.color));
    w.writeEndElement();
}

void writeFrame(QXmlStreamWriter &w, const Frame &frame)
{
    w.writeStartElement(QStringLiteral("Frame"));
    // The sides are written as the integer of their flags, and Reader::frame reads them back with
    // integer().
    w.writeAttribute(QStringLiteral("sides"), QString::number(frame.sides));
    w.writeAttribute(QStringLiteral("widthPt"), number(frame.widthPt));
    w.writeAttribute(QStringLiteral("color"), colorText(frame.color));
    w.writeAttribute(QStringLiteral("style"), nameOf(lineStyles, frame.style));
    w.writeEndElement();
}

void writeStyle(QXmlStreamWriter &w, const Style &style)
{
    w.writeStartElement(QStringLiteral("Style"));
    w.writeAttribute(QStringLiteral("name"), style.name);
    w.writeAttribute(QStringLiteral("fill"), colorText(style.fill));
    writeFont(w, style.font);
    writeFrame(w, style.frame);
    w.writeEndElement();
}

void writeStyles(QXmlStreamWriter &w, const StyleSheet &sheet)
{
    for (const Style &style : sheet.styles())
        writeStyle(w, style);
}

void writeObject(QXmlStreamWriter &w, const ReportObject &o)
{
    w.writeStartElement(QStringLiteral("Object"));
    w.writeAttribute(QStringLiteral("kind"), nameOf(objectKinds, o.kind));
    w.writeAttribute(QStringLiteral("name"), o.name);
    w.writeAttribute(QStringLiteral("leftMm"), number(o.rectMm.x()));
    w.writeAttribute(QStringLiteral("topMm"), number(o.rectMm.y()));
    w.writeAttribute(QStringLiteral("widthMm"), number(o.rectMm.width()));
    w.writeAttribute(QStringLiteral("heightMm"), number(o.rectMm.height()));
    w.writeAttribute(QStringLiteral("format"), o.format);
    w.writeAttribute(QStringLiteral("hAlign"), nameOf(hAligns, o.hAlign));
    w.writeAttribute(QStringLiteral("vAlign"), nameOf(vAligns, o.vAlign));
    w.writeAttribute(QStringLiteral("wordWrap"), boolText(o.wordWrap));
    w.writeAttribute(QStringLiteral("stretch"), boolText(o.stretch));
    w.writeAttribute(QStringLiteral("style"), o.style);
    w.writeAttribute(QStringLiteral("fill"), colorText(o.fill));
    w.writeAttribute(QStringLiteral("visibleIf"), o.visibleIf);
    // The barcode type is written only for a barcode object, the one case Reader::object checks
    // it.
    if (o.kind == ObjectKind::Barcode)
        w.writeAttribute(QStringLiteral("barcode"), barcodeTypeName(o.barcode));
    w.writeTextElement(QStringLiteral("Text"), o.text);
    writeFont(w, o.font);
    writeFrame(w, o.frame);
    // The picture's raw bytes are written as base64, and an empty picture writes no element.
    if (!o.picture.isEmpty())
        w.writeTextElement(QStringLiteral("Picture"), QString::fromLatin1(o.picture.toBase64()));
    w.writeEndElement();
}

void writeBand(QXmlStreamWriter &w, const Band &b)
{
    w.writeStartElement(QStringLiteral("Band"));
    w.writeAttribute(QStringLiteral("kind"), bandKindName(b.kind));
    w.writeAttribute(QStringLiteral("name"), b.name);
    w.writeAttribute(QStringLiteral("heightMm"), number(b.heightMm));
    w.writeAttribute(QStringLiteral("stretch"), boolText(b.stretch));
    w.writeAttribute(QStringLiteral("visibleIf"), b.visibleIf);
    w.writeAttribute(QStringLiteral("dataSource"), b.dataSource);
    w.writeAttribute(QStringLiteral("condition"), b.condition);
    w.writeAttribute(QStringLiteral("newPageOnBreak"), boolText(b.newPageOnBreak));
    // Reader::band reads a missing or non-numeric count as 1.
    w.writeAttribute(QStringLiteral("columns"), QString::number(b.columns));
    for (const ReportObject &o : b.objects)
        writeObject(w, o);
    w.writeEndElement();
}

void writePage(QXmlStreamWriter &w, const Page &p)
{
    w.writeStartElement(QStringLiteral("Page"));
    w.writeAttribute(QStringLiteral("paperWidthMm"), number(p.paperWidthMm));
    w.writeAttribute(QStringLiteral("paperHeightMm"), number(p.paperHeightMm));
    w.writeAttribute(QStringLiteral("orientation"), nameOf(orientations, p.orientation));
    w.writeAttribute(QStringLiteral("leftMarginMm"), number(p.leftMarginMm));
    w.writeAttribute(QStringLiteral("topMarginMm"), number(p.topMarginMm));
    w.writeAttribute(QStringLiteral("rightMarginMm"), number(p.rightMarginMm));
    w.writeAttribute(QStringLiteral("bottomMarginMm"), number(p.bottomMarginMm));
    for (const Band &b : p.bands)
        writeBand(w, b);
    w.writeEndElement();
}

/// XML holds no control character but tab and line feed as they are (a carriage
/// return reads back as a line feed), nor a lone surrogate: a text of the data
/// holding one is written as the base64 of its UTF-16, so that it reads back whole.
bool isXmlSafe(const QString &text)
{
    // A C0 control other than tab or line feed, U+FFFE, U+FFFF or a lone surrogate makes the text
    // unsafe: "a\rb" is unsafe because the carriage return would read back as a line feed.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20 && c != u'\t' && c != u'\n')
            return false;
        if (c == 0xFFFE || c == 0xFFFF)
            return false;
        // A high surrogate must be followed by a low one; the pair is then stepped over whole.
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 == text.size() || !QChar::isLowSurrogate(text[i + 1].unicode()))
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

// An unsafe text is marked utf16="base64" and written as base64 of its UTF-16 code units in the
// machine's byte order, which Reader::wholeText reverses. A 3-character text gives 6 bytes and 8
// base64 characters.
void writeWholeText(QXmlStreamWriter &w, const QString &element, const QString &text)
{
    w.writeStartElement(element);
    if (isXmlSafe(text)) {
        w.writeCharacters(text);
    } else {
        w.writeAttribute(QStringLiteral("utf16"), QStringLiteral("base64"));
        const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        w.writeCharacters(QString::fromLatin1(utf16.toBase64()));
    }
    w.writeEndElement();
}

/// The value of a prepared item: the types the preparation keeps (see
/// PreparedItem::value), each written so that it reads back exactly.
enum class ValueType { Currency, Date, Int, LongLong, UInt, ULongLong, Short, Double, Float };
// The names written in the type attribute of a Value element.
const Names<ValueType> valueTypes[] = {
    {ValueType::Currency, "Currency"}, {ValueType::Date, "Date"},     {ValueType::Int, "Int"},
    {ValueType::LongLong, "LongLong"}, {ValueType::UInt, "UInt"},     {ValueType::ULongLong, "ULongLong"},
    {ValueType::Short, "Short"},       {ValueType::Double, "Double"}, {ValueType::Float, "Float"},
};

// Currency and DateTime are matched by their meta type before the built-in numeric ids. Any other
// variant, including a null or a string, returns false.
bool valueTypeOf(const QVariant &value, ValueType &type)
{
    if (value.metaType() == QMetaType::fromType<Currency>())
        type = ValueType::Currency;
    else if (value.metaType() == QMetaType::fromType<DateTime>())
        type = ValueType::Date;
    else if (value.typeId() == QMetaType::Int)
        type = ValueType::Int;
    else if (value.typeId() == QMetaType::LongLong)
        type = ValueType::LongLong;
    else if (value.typeId() == QMetaType::UInt)
        type = ValueType::UInt;
    else if (value.typeId() == QMetaType::ULongLong)
        type = ValueType::ULongLong;
    else if (value.typeId() == QMetaType::Short)
        type = ValueType::Short;
    else if (value.typeId() == QMetaType::Double)
        type = ValueType::Double;
    else if (value.typeId() == QMetaType::Float)
        type = ValueType::Float;
    else
        return false;
    return true;
}

void writeValue(QXmlStreamWriter &w, const QVariant &value)
{
    ValueType type;
    // A value of another type writes no Value element, so reading it back leaves the item's value
    // as a default QVariant.
    if (!valueTypeOf(value, type))
        return;
    QString text;
    switch (type) {
    case ValueType::Currency:
        // Currency is written as its integer ticks and a date as its serial number, so both read
        // back exactly through fromTicks and fromSerial.
        text = QString::number(value.value<Currency>().ticks());
        break;
    case ValueType::Date:
        text = number(value.value<DateTime>().serial());
        break;
    case ValueType::UInt:
    // Unsigned values go through toULongLong, so a UInt of 4000000000 is written as "4000000000"
    // without passing through a signed type.
    case ValueType::ULongLong:
        text = QString::number(value.toULongLong());
        break;
    case ValueType::Double:
        text = number(value.toDouble());
        break;
    case ValueType::Float:
        // A float is widened to double and written shortest; Reader::value parses it as a double
        // and narrows it back to float.
        text = number(static_cast<double>(value.toFloat()));
        break;
    default:
        // Int, LongLong and Short all fit in a long long, so they share one decimal form and
        // differ only in their type attribute.
        text = QString::number(value.toLongLong());
        break;
    }
    w.writeStartElement(QStringLiteral("Value"));
    w.writeAttribute(QStringLiteral("type"), nameOf(valueTypes, type));
    w.writeCharacters(text);
    w.writeEndElement();
}

void writePreparedItem(QXmlStreamWriter &w, const PreparedItem &item)
{
    w.writeStartElement(QStringLiteral("Item"));
    w.writeAttribute(QStringLiteral("kind"), nameOf(objectKinds, item.kind));
    w.writeAttribute(QStringLiteral("bandKind"), bandKindName(item.bandKind));
    w.writeAttribute(QStringLiteral("band"), item.band);
    w.writeAttribute(QStringLiteral("name"), item.name);
    w.writeAttribute(QStringLiteral("leftMm"), number(item.rectMm.x()));
    w.writeAttribute(QStringLiteral("topMm"), number(item.rectMm.y()));
    w.writeAttribute(QStringLiteral("widthMm"), number(item.rectMm.width()));
    w.writeAttribute(QStringLiteral("heightMm"), number(item.rectMm.height()));
    w.writeAttribute(QStringLiteral("style"), item.style);
    w.writeAttribute(QStringLiteral("fill"), colorText(item.fill));
    w.writeAttribute(QStringLiteral("hAlign"), nameOf(hAligns, item.hAlign));
    w.writeAttribute(QStringLiteral("vAlign"), nameOf(vAligns, item.vAlign));
    w.writeAttribute(QStringLiteral("wordWrap"), boolText(item.wordWrap));
    w.writeAttribute(QStringLiteral("checked"), boolText(item.checked));
    // The barcode type is written for every item because Reader::preparedItem requires it whatever
    // the kind.
    w.writeAttribute(QStringLiteral("barcode"), barcodeTypeName(item.barcode));
    w.writeAttribute(QStringLiteral("format"), item.format);
    writeWholeText(w, QStringLiteral("Text"), item.text);
    writeFont(w, item.font);
    writeFrame(w, item.frame);
    if (!item.picture.isEmpty())
        w.writeTextElement(QStringLiteral("Picture"), QString::fromLatin1(item.picture.toBase64()));
    writeValue(w, item.value);
    w.writeEndElement();
}

// Reading.
class Reader
{
public:
    // Data that is only whitespace is reported as empty rather than as malformed.
    explicit Reader(const QByteArray &data) : r(data), empty(data.trimmed().isEmpty()) {}

    /// The reader's fault where it met it: Qt's own reason is English.
    QString unreadable(const QString &what) const
    {
        // The line and column are where the stream reader stopped, which is at or just after the
        // fault.
        return QStringLiteral("%1 n'est pas lisible : le texte est mal formé ligne %2, colonne %3.")
            .arg(what)
            .arg(r.lineNumber())
            .arg(r.columnNumber());
    }

    /// Checks the root element and its version.
    void open(const QString &root, int version, const QString &what)
    {
        // Checks run in this order: empty data, no root element (a parse error, or empty when the
        // data holds no element), a root from the old generator, a root of another format, a
        // missing or non-positive version, then a version newer than supported. Older versions
        // pass.
        if (empty)
            throw Exception(QStringLiteral("%1 est vide.").arg(what));
        if (!r.readNextStartElement()) {
            throw Exception(r.hasError() ? unreadable(what) : QStringLiteral("%1 est vide.").arg(what));
        }
        const QString name = r.name().toString();
        if (name.startsWith(QLatin1String("Tfrx"))) {
            throw Exception(QStringLiteral("%1 a été enregistré par l'ancien générateur d'états (« %2 ») : "
                                           "ce programme ne peut pas le lire.")
                                .arg(what, name));
        }
        if (name != root)
            throw Exception(
                QStringLiteral("%1 est au format « %2 », que ce programme ne connaît pas.").arg(what, name));
        bool ok = false;
        // The reader still stands on the root's start element, so its version attribute is read
        // here; readReport reads the root's fileName the same way after open returns.
        const int found = r.attributes().value(QStringLiteral("version")).toInt(&ok);
        if (!ok || found < 1)
            throw Exception(QStringLiteral("%1 n'indique pas la version de son format « %2 ».").arg(what, root));
        if (found > version) {
            throw Exception(QStringLiteral("%1 est au format « %2 » version %3, plus récente que la version %4 "
                                           "que ce programme sait lire.")
                                .arg(what, root)
                                .arg(found)
                                .arg(version));
        }
    }

    QXmlStreamReader r;
    bool empty;

    // These accessors read attributes of the start element the reader stands on, so they must be
    // called before it moves into the element's children.
    QString text(const char *name) const { return r.attributes().value(QLatin1String(name)).toString(); }
    bool flag(const char *name) const { return text(name) == QLatin1String("1"); }
    // A missing or non-numeric attribute gives the fallback: sizePt="abc" keeps the font's default
    // size.
    double real(const char *name, double fallback) const
    {
        bool ok = false;
        const double v = text(name).toDouble(&ok);
        return ok ? v : fallback;
    }
    int integer(const char *name, int fallback) const
    {
        bool ok = false;
        const int v = text(name).toInt(&ok);
        return ok ? v : fallback;
    }
    QColor color(const char *name) const
    {
        const QString t = text(name);
        return t.isEmpty() ? QColor() : QColor::fromString(t);
    }

    // skipCurrentElement moves past the Font's end element, so the caller's loop continues with
    // the next sibling instead of treating the rest of the file as the font's children.
    Font font()
    {
        Font f;
        f.family = text("family");
        f.sizePt = real("sizePt", f.sizePt);
        f.bold = flag("bold");
        f.italic = flag("italic");
        f.underline = flag("underline");
        f.strikeOut = flag("strikeOut");
        f.color = color("color");
        r.skipCurrentElement();
        return f;
    }

    Frame frame()
    {
        Frame f;
        // A missing sides attribute means no side is drawn; the style, in contrast, must be
        // present and named.
        f.sides = integer("sides", NoSide);
        f.widthPt = real("widthPt", f.widthPt);
        f.color = color("color");
        f.style = valueOf(lineStyles, text("style"), QStringLiteral("style"));
        r.skipCurrentElement();
        return f;
    }

    Style style()
    {
        Style s;
        s.name = text("name");
        s.fill = color("fill");
        // readNextStartElement returns false at the Style's own end element and consumes it, so
        // the caller's loop resumes after it.
        while (r.readNextStartElement()) {
            if (r.name() == QLatin1String("Font"))
                s.font = font();
            else if (r.name() == QLatin1String("Frame"))
                s.frame = frame();
            else
                r.skipCurrentElement();
        }
        return s;
    }

    ReportObject object()
    {
        ReportObject o;
        // The kind and both alignments are required; a missing rect attribute reads as 0.
        o.kind = valueOf(objectKinds, text("kind"), QStringLiteral("kind"));
        o.name = text("name");
        o.rectMm = QRectF(real("leftMm", 0), real("topMm", 0), real("widthMm", 0), real("heightMm", 0));
        o.format = text("format");
        o.hAlign = valueOf(hAligns, text("hAlign"), QStringLiteral("hAlign"));
        o.vAlign = valueOf(vAligns, text("vAlign"), QStringLiteral("vAlign"));
        o.wordWrap = flag("wordWrap");
        o.stretch = flag("stretch");
        o.style = text("style");
        o.fill = color("fill");
        o.visibleIf = text("visibleIf");
        // Only a barcode object must carry a known barcode type; other objects keep their default.
        if (o.kind == ObjectKind::Barcode && !barcodeTypeFromName(text("barcode"), o.barcode)) {
            throw Exception(
                QStringLiteral("La valeur « %1 » n'est pas permise pour « barcode ».").arg(text("barcode")));
        }
        while (r.readNextStartElement()) {
            if (r.name() == QLatin1String("Text"))
                o.text = r.readElementText();
            else if (r.name() == QLatin1String("Font"))
                o.font = font();
            else if (r.name() == QLatin1String("Frame"))
                o.frame = frame();
            else if (r.name() == QLatin1String("Picture"))
                o.picture = QByteArray::fromBase64(r.readElementText().toLatin1());
            else
                r.skipCurrentElement();
        }
        return o;
    }

    Band band()
    {
        Band b;
        // An unknown or missing band kind throws with the value met.
        if (!bandKindFromName(text("kind"), b.kind))
            throw Exception(QStringLiteral("La valeur « %1 » n'est pas permise pour « kind ».").arg(text("kind")));
        b.name = text("name");
        b.heightMm = real("heightMm", b.heightMm);
        b.stretch = flag("stretch");
        b.visibleIf = text("visibleIf");
        b.dataSource = text("dataSource");
        b.condition = text("condition");
        b.newPageOnBreak = flag("newPageOnBreak");
        // A missing or non-numeric column count reads as 1.
        b.columns = integer("columns", 1);
        while (r.readNextStartElement()) {
            if (r.name() == QLatin1String("Object"))
                b.objects.append(object());
            else
                r.skipCurrentElement();
        }
        return b;
    }

    Page page()
    {
        Page p;
        p.paperWidthMm = real("paperWidthMm", p.paperWidthMm);
        p.paperHeightMm = real("paperHeightMm", p.paperHeightMm);
        // The orientation is required; the sizes and margins keep the Page's defaults when
        // missing.
        p.orientation = valueOf(orientations, text("orientation"), QStringLiteral("orientation"));
        p.leftMarginMm = real("leftMarginMm", p.leftMarginMm);
        p.topMarginMm = real("topMarginMm", p.topMarginMm);
        p.rightMarginMm = real("rightMarginMm", p.rightMarginMm);
        p.bottomMarginMm = real("bottomMarginMm", p.bottomMarginMm);
        while (r.readNextStartElement()) {
            if (r.name() == QLatin1String("Band"))
                p.bands.append(band());
            else
                r.skipCurrentElement();
        }
        return p;
    }

    /// An element written by writeWholeText.
    QString wholeText()
    {
        // The marker is read before readElementText, which moves the reader past the element and
        // its attributes.
        const bool encoded = text("utf16") == QLatin1String("base64");
        const QString t = r.readElementText();
        if (!encoded)
            return t;
        const QByteArray utf16 = QByteArray::fromBase64(t.toLatin1());
        // UTF-16 needs an even byte count; an odd one is refused, quoting the first 40 characters
        // of the base64.
        if (utf16.size() % 2 != 0)
            throw Exception(QStringLiteral("La valeur « %1 » n'est pas permise pour « utf16 ».").arg(t.left(40)));
        return QString(reinterpret_cast<const QChar *>(utf16.constData()), utf16.size() / 2);
    }

    QVariant value()
    {
        // The type is required. Each conversion sets ok, so an empty text or one out of its type's
        // range, such as "40000" for a Short, throws.
        const ValueType type = valueOf(valueTypes, text("type"), QStringLiteral("type"));
        const QString t = r.readElementText();
        bool ok = false;
        QVariant v;
        switch (type) {
        case ValueType::Currency:
            v = QVariant::fromValue(Currency::fromTicks(t.toLongLong(&ok)));
            break;
        case ValueType::Date:
            v = QVariant::fromValue(DateTime::fromSerial(t.toDouble(&ok)));
            break;
        case ValueType::Int:
            v = t.toInt(&ok);
            break;
        case ValueType::LongLong:
            v = t.toLongLong(&ok);
            break;
        case ValueType::UInt:
            v = t.toUInt(&ok);
            break;
        case ValueType::ULongLong:
            v = t.toULongLong(&ok);
            break;
        case ValueType::Short:
            v = QVariant::fromValue(t.toShort(&ok));
            break;
        case ValueType::Double:
            v = t.toDouble(&ok);
            break;
        case ValueType::Float:
            v = static_cast<float>(t.toDouble(&ok));
            break;
        }
        if (!ok)
            throw Exception(QStringLiteral("La valeur « %1 » n'est pas permise pour « Value ».").arg(t.left(40)));
        return v;
    }

    PreparedItem preparedItem()
    {
        PreparedItem item;
        item.kind = valueOf(objectKinds, text("kind"), QStringLiteral("kind"));
        if (!bandKindFromName(text("bandKind"), item.bandKind)) {
            throw Exception(
                QStringLiteral("La valeur « %1 » n'est pas permise pour « bandKind ».").arg(text("bandKind")));
        }
        item.band = text("band");
        item.name = text("name");
        item.rectMm = QRectF(real("leftMm", 0), real("topMm", 0), real("widthMm", 0), real("heightMm", 0));
        item.style = text("style");
        item.fill = color("fill");
        item.hAlign = valueOf(hAligns, text("hAlign"), QStringLiteral("hAlign"));
        item.vAlign = valueOf(vAligns, text("vAlign"), QStringLiteral("vAlign"));
        item.wordWrap = flag("wordWrap");
        item.checked = flag("checked");
        // Unlike ReportObject, every prepared item must carry a known barcode type.
        if (!barcodeTypeFromName(text("barcode"), item.barcode))
            throw Exception(
                QStringLiteral("La valeur « %1 » n'est pas permise pour « barcode ».").arg(text("barcode")));
        item.format = text("format");
        while (r.readNextStartElement()) {
            if (r.name() == QLatin1String("Text"))
                item.text = wholeText();
            else if (r.name() == QLatin1String("Font"))
                item.font = font();
            else if (r.name() == QLatin1String("Frame"))
                item.frame = frame();
            else if (r.name() == QLatin1String("Picture"))
                item.picture = QByteArray::fromBase64(r.readElementText().toLatin1());
            else if (r.name() == QLatin1String("Value"))
                item.value = value();
            else
                r.skipCurrentElement();
        }
        return item;
    }

    PreparedPage preparedPage()
    {
        PreparedPage page;
        // A missing size keeps the PreparedPage defaults.
        page.widthMm = real("widthMm", page.widthMm);
        page.heightMm = real("heightMm", page.heightMm);
        while (r.readNextStartElement()) {
            if (r.name() == QLatin1String("Item"))
                page.items.append(preparedItem());
            else
                r.skipCurrentElement();
        }
        return page;
    }

    void checkEnd(const QString &what)
    {
        // A stream error ends the readNextStartElement loops as if the document had ended, so this
        // check must follow them, or a truncated file would load as a shorter one.
        if (r.hasError())
            throw Exception(unreadable(what));
    }
};

const QString reportWhat = QStringLiteral("L'état");
const QString sheetWhat = QStringLiteral("La feuille de styles");
const QString preparedWhat = QStringLiteral("L'état préparé");

// The suffix is compared lower-cased, so ".FR3" is refused like ".fr3", before the file is opened.
void refuseOldFile(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("fr3") || suffix == QLatin1String("fs3") || suffix == QLatin1String("rpe")) {
        throw Exception(QStringLiteral("Le fichier « %1 » est un fichier « .%2 » de l'ancien générateur d'états : "
                                       "ce programme ne peut pas le lire.")
                            .arg(QFileInfo(path).fileName(), suffix));
    }
}

QByteArray readFile(const QString &path)
{
    refuseOldFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Impossible de lire le fichier « %1 » : %2").arg(path, file.errorString()));
    return file.readAll();
}
} // namespace

QByteArray writeReport(const Report &report)
{
    QByteArray data;
    QXmlStreamWriter w(&data);
    // The report and the style sheet are indented; writePreparedReport leaves out auto-formatting.
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(xml::reportRoot());
    w.writeAttribute(QStringLiteral("version"), QString::number(xml::ReportVersion));
    w.writeAttribute(QStringLiteral("fileName"), report.fileName);
    w.writeStartElement(QStringLiteral("Styles"));
    writeStyles(w, report.styles);
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("Queries"));
    for (const ReportQuery &q : report.queries) {
        w.writeStartElement(QStringLiteral("Query"));
        w.writeAttribute(QStringLiteral("name"), q.name);
        w.writeTextElement(QStringLiteral("Sql"), q.sql);
        for (const ReportQuery::Parameter &p : q.parameters) {
            w.writeStartElement(QStringLiteral("Parameter"));
            w.writeAttribute(QStringLiteral("name"), p.name);
            w.writeAttribute(QStringLiteral("expression"), p.expression);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    for (const Page &p : report.pages)
        writePage(w, p);
    w.writeEndElement();
    w.writeEndDocument();
    return data;
}

Report readReport(const QByteArray &data)
{
    Reader reader(data);
    reader.open(xml::reportRoot(), xml::ReportVersion, reportWhat);
    Report report;
    // A default Report's pages are cleared so that the file's pages do not follow them; a file
    // holding no Page gets one default page back at the end.
    report.pages.clear();
    report.fileName = reader.text("fileName");
    QXmlStreamReader &r = reader.r;
    // Styles, Queries and Page elements are taken in any order, and any other element is skipped.
    // A second Styles element replaces the first.
    while (r.readNextStartElement()) {
        if (r.name() == QLatin1String("Styles")) {
            QList<Style> styles;
            while (r.readNextStartElement()) {
                if (r.name() == QLatin1String("Style"))
                    styles.append(reader.style());
                else
                    r.skipCurrentElement();
            }
            report.styles = StyleSheet(styles);
        } else if (r.name() == QLatin1String("Queries")) {
            while (r.readNextStartElement()) {
                if (r.name() != QLatin1String("Query")) {
                    r.skipCurrentElement();
                    continue;
                }
                ReportQuery q;
                q.name = reader.text("name");
                while (r.readNextStartElement()) {
                    if (r.name() == QLatin1String("Sql")) {
                        q.sql = r.readElementText();
                    } else if (r.name() == QLatin1String("Parameter")) {
                        // A Parameter's name and expression are attributes, so the element is
                        // skipped once they are read.
                        q.parameters.append({reader.text("name"), reader.text("expression")});
                        r.skipCurrentElement();
                    } else {
                        r.skipCurrentElement();
                    }
                }
                report.queries.append(q);
            }
        } else if (r.name() == QLatin1String("Page")) {
            report.pages.append(reader.page());
        } else {
            r.skipCurrentElement();
        }
    }
    reader.checkEnd(reportWhat);
    if (report.pages.isEmpty())
        report.pages.append(Page());
    return report;
}

QByteArray writeStyleSheet(const StyleSheet &sheet)
{
    QByteArray data;
    QXmlStreamWriter w(&data);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(xml::styleSheetRoot());
    w.writeAttribute(QStringLiteral("version"), QString::number(xml::StyleSheetVersion));
    writeStyles(w, sheet);
    w.writeEndElement();
    w.writeEndDocument();
    return data;
}

StyleSheet readStyleSheet(const QByteArray &data)
{
    Reader reader(data);
    reader.open(xml::styleSheetRoot(), xml::StyleSheetVersion, sheetWhat);
    QList<Style> styles;
    QXmlStreamReader &r = reader.r;
    while (r.readNextStartElement()) {
        if (r.name() == QLatin1String("Style"))
            styles.append(reader.style());
        else
            r.skipCurrentElement();
    }
    reader.checkEnd(sheetWhat);
    return StyleSheet(styles);
}

QByteArray writePreparedReport(const PreparedReport &report)
{
    QByteArray data;
    QXmlStreamWriter w(&data);
    w.writeStartDocument();
    w.writeStartElement(xml::preparedReportRoot());
    w.writeAttribute(QStringLiteral("version"), QString::number(xml::PreparedReportVersion));
    // The report name goes through writeWholeText like the item texts, and readPreparedReport
    // reads it back with wholeText.
    writeWholeText(w, QStringLiteral("Name"), report.name);
    for (const PreparedPage &page : report.pages) {
        w.writeStartElement(QStringLiteral("Page"));
        w.writeAttribute(QStringLiteral("widthMm"), number(page.widthMm));
        w.writeAttribute(QStringLiteral("heightMm"), number(page.heightMm));
        for (const PreparedItem &item : page.items)
            writePreparedItem(w, item);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return data;
}

PreparedReport readPreparedReport(const QByteArray &data)
{
    Reader reader(data);
    reader.open(xml::preparedReportRoot(), xml::PreparedReportVersion, preparedWhat);
    PreparedReport report;
    QXmlStreamReader &r = reader.r;
    while (r.readNextStartElement()) {
        if (r.name() == QLatin1String("Name"))
            report.name = reader.wholeText();
        else if (r.name() == QLatin1String("Page"))
            report.pages.append(reader.preparedPage());
        else
            r.skipCurrentElement();
    }
    reader.checkEnd(preparedWhat);
    return report;
}

void saveFile(const QString &path, const QByteArray &bytes)
{
    // A returned failure carries a reason that goes into the thrown message; success returns
    // nothing and saves silently.
    if (const auto failed = writeFileAtomically(path, bytes))
        throw Exception(QStringLiteral("Impossible d'enregistrer le fichier « %1 » : %2").arg(path, failed->reason));
}

Report loadReportFile(const QString &path)
{
    // readFile refuses the old suffixes and throws when the file cannot be opened, before any
    // parsing.
    return readReport(readFile(path));
}

void saveReportFile(const QString &path, const Report &report)
{
    saveFile(path, writeReport(report));
}

StyleSheet loadStyleSheetFile(const QString &path)
{
    return readStyleSheet(readFile(path));
}

void saveStyleSheetFile(const QString &path, const StyleSheet &sheet)
{
    saveFile(path, writeStyleSheet(sheet));
}

} // namespace rz::report
