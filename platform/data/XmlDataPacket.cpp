/*
 * Reads and writes XML data packets for DataSet objects. Loading runs in two passes. Reader first
 * parses the whole text into PacketField metadata and PacketRow values kept as raw strings.
 * loadRows then opens each dataset, converts each attribute through parseValue and
 * value::tryCoerce, and recurses into nested fields for the detail datasets. Saving walks the
 * datasets instead: writeFields emits the metadata of each data field plus one nested FIELD per
 * detail, and writeRows moves through the rows, writing each non-null value as an attribute and
 * the detail's rows inside each master row.
 */
#include "platform/data/XmlDataPacket.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Exception.h"
#include "platform/data/DataSet.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

#include <map>
#include <vector>

namespace rz {

namespace {

// One FIELD of the metadata; a nested field has no type of its own and carries its sub-fields in
// fields instead.
struct PacketField
{
    QString name;
    FieldType type = FieldType::String;
    // The WIDTH attribute, 0 when absent or not a number; it is used only for string fields when a
    // dataset takes the packet's fields.
    int size = 0;
    bool required = false;
    bool nested = false;
    std::vector<PacketField> fields; // of a nested field
};

// One row as raw attribute text, parsed only once valuesOf knows the target field.
struct PacketRow
{
    QHash<QString, QString> values;                   // by lower-case field name; absent = null
    std::map<QString, std::vector<PacketRow>> nested; // by lower-case nested field name
};

// Every packet error raises rz::Exception with this French prefix.
[[noreturn]] void fail(const QString &message)
{
    throw Exception(QStringLiteral("Paquet de données XML incorrect : %1").arg(message));
}

FieldType typeOf(const QString &fieldType, const QString &subType, const QString &name)
{
    static const QStringList integers{QStringLiteral("i1"),  QStringLiteral("i2"),  QStringLiteral("i4"),
                                      QStringLiteral("i8"),  QStringLiteral("ui1"), QStringLiteral("ui2"),
                                      QStringLiteral("ui4"), QStringLiteral("ui8")};
    if (integers.contains(fieldType))
        return FieldType::Integer;
    if (fieldType == u"r4" || fieldType == u"r8")
        return subType.compare(u"Money", Qt::CaseInsensitive) == 0 ? FieldType::Currency : FieldType::Float;
    if (fieldType == u"fixed" || fieldType == u"fixedFMT")
        return FieldType::Currency;
    if (fieldType == u"boolean")
        return FieldType::Boolean;
    if (fieldType == u"date")
        return FieldType::Date;
    if (fieldType == u"time" || fieldType == u"dateTime" || fieldType == u"SQLdateTime" ||
        fieldType == u"SQLdateTimeOffset")
        return FieldType::DateTime;
    if (fieldType == u"string" || fieldType == u"string.uni")
        return FieldType::String;
    if (fieldType == u"bin.hex") {
        const bool text = subType.compare(u"Text", Qt::CaseInsensitive) == 0 ||
                          subType.compare(u"WideText", Qt::CaseInsensitive) == 0 ||
                          subType.compare(u"Formatted", Qt::CaseInsensitive) == 0;
        return text ? FieldType::Memo : FieldType::Blob;
    }
    // Any other fieldtype, an empty one included, aborts the load; nested never reaches here
    // because readFields handles it first.
    fail(QStringLiteral("le champ '%1' a un type inconnu '%2'").arg(name, fieldType));
}

// yyyymmdd, optionally followed by Thh:nn:ss and milliseconds (the packet's
// form), or the ISO form yyyy-mm-dd[Thh:nn:ss].
bool parseDate(const QString &text, DateTime &out)
{
    QString s = text.trimmed();
    // Dropping every '-' brings the ISO form to the packet's fixed-width form, so yyyy-mm-dd
    // becomes yyyymmdd before the same slicing.
    s.remove(u'-');
    const qsizetype t = s.indexOf(u'T');
    const QString day = t < 0 ? s : s.left(t);
    // The day part must be exactly 8 characters; toInt on each slice then rejects non-digits.
    if (day.size() != 8)
        return false;
    bool ok1, ok2, ok3;
    const int y = day.left(4).toInt(&ok1);
    const int m = day.mid(4, 2).toInt(&ok2);
    const int d = day.mid(6, 2).toInt(&ok3);
    if (!ok1 || !ok2 || !ok3)
        return false;
    int h = 0, mi = 0, sec = 0, ms = 0;
    if (t >= 0) {
        const QStringList parts = s.mid(t + 1).split(u':');
        // A time needs at least hours and minutes; seconds are optional.
        if (parts.size() < 2)
            return false;
        h = parts.at(0).toInt(&ok1);
        mi = parts.at(1).toInt(&ok2);
        ok3 = true;
        if (parts.size() > 2) {
            // "ss" then the milliseconds, written "sszzz" or "ss.zzz".
            QString rest = parts.at(2);
            // Removing the dot makes ss.zzz and sszzz alike: 12.5 gives rest 125, so seconds 12,
            // and the 5 padded right to 500 milliseconds.
            rest.remove(u'.');
            sec = rest.left(2).toInt(&ok3);
            if (rest.size() > 2)
                ms = rest.mid(2, 3).leftJustified(3, u'0').toInt();
        }
        if (!ok1 || !ok2 || !ok3)
            return false;
    }
    DateTime date, time;
    // Out-of-range parts such as month 13 or hour 25 are caught by DateTime's encoders, which make
    // the whole parse fail.
    if (!DateTime::tryEncodeDate(y, m, d, date) || !DateTime::tryEncodeTime(h, mi, sec, ms, time))
        return false;
    out = DateTime::combine(date, time);
    return true;
}

// Converts one attribute's text to a QVariant of the packet's declared type; a text the type
// rejects raises, naming the value and the field.
QVariant parseValue(const QString &text, FieldType type, const QString &fieldName)
{
    bool ok = true;
    QVariant v;
    switch (type) {
    case FieldType::Integer:
        v = text.trimmed().toLongLong(&ok);
        break;
    case FieldType::Float:
        v = text.trimmed().toDouble(&ok);
        break;
    case FieldType::Currency: {
        Currency c;
        ok = Currency::tryParse(text, c);
        v = QVariant::fromValue(c);
        break;
    }
    case FieldType::Boolean: {
        const QString t = text.trimmed();
        // Only TRUE or FALSE in any case, 1 or 0 are accepted.
        ok = t.compare(u"TRUE", Qt::CaseInsensitive) == 0 || t.compare(u"FALSE", Qt::CaseInsensitive) == 0 ||
             t == u"1" || t == u"0";
        v = t.compare(u"TRUE", Qt::CaseInsensitive) == 0 || t == u"1";
        break;
    }
    case FieldType::Date:
    case FieldType::DateTime: {
        DateTime d;
        ok = parseDate(text, d);
        // A date field keeps only the date part, so a time in the text is dropped.
        v = QVariant::fromValue(type == FieldType::Date ? d.datePart() : d);
        break;
    }
    case FieldType::String:
    case FieldType::Memo:
        // Strings and memos are kept verbatim, blanks included.
        v = text;
        break;
    case FieldType::Blob:
        // ok stays true here, so a blob value is never rejected by this function.
        v = QByteArray::fromBase64(text.toLatin1());
        break;
    }
    if (!ok)
        fail(QStringLiteral("la valeur '%1' du champ '%2' ne convient pas à son type").arg(text, fieldName));
    return v;
}

// The nested field of that name among \a fields, at their level or below.
const PacketField *findNested(const std::vector<PacketField> &fields, const QString &name, bool below)
{
    // Depth-first: each nested field is matched, then searched inside when below is true, before
    // its next sibling; so a deeper match in an earlier field wins.
    for (const PacketField &f : fields) {
        if (!f.nested)
            continue;
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
        if (const PacketField *inner = below ? findNested(f.fields, name, true) : nullptr)
            return inner;
    }
    return nullptr;
}

// Walks the packet once, filling fields from METADATA and rows from ROWDATA; it skips unknown
// elements along with their content.
class Reader
{
public:
    explicit Reader(const QByteArray &xml) : m_xml(xml) {}

    void read(std::vector<PacketField> &fields, std::vector<PacketRow> &rows)
    {
        // The root must be DATAPACKET; its attributes, Version included, are not checked.
        if (!m_xml.readNextStartElement() || m_xml.name() != u"DATAPACKET")
            fail(QStringLiteral("l'élément DATAPACKET manque"));
        // readRows looks up nested fields in fields, so a ROWDATA placed before METADATA would
        // lose every nested row.
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == u"METADATA")
                readMetadata(fields);
            else if (m_xml.name() == u"ROWDATA")
                readRows(fields, QStringLiteral("ROW"), rows);
            else
                m_xml.skipCurrentElement();
        }
        // A parse error ends each readNextStartElement loop quietly and only surfaces here, after
        // the walk.
        if (m_xml.hasError())
            fail(m_xml.errorString());
    }

private:
    void readMetadata(std::vector<PacketField> &fields)
    {
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == u"FIELDS")
                readFields(fields);
            else
                m_xml.skipCurrentElement();
        }
    }

    void readFields(std::vector<PacketField> &fields)
    {
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != u"FIELD") {
                m_xml.skipCurrentElement();
                continue;
            }
            const QXmlStreamAttributes a = m_xml.attributes();
            PacketField f;
            f.name = a.value(QLatin1String("attrname")).toString();
            if (f.name.isEmpty())
                fail(QStringLiteral("un champ n'a pas de nom"));
            const QString fieldType = a.value(QLatin1String("fieldtype")).toString();
            // required holds only when the attribute is "true" in any case.
            f.required = a.value(QLatin1String("required")).compare(u"true", Qt::CaseInsensitive) == 0;
            f.size = a.value(QLatin1String("WIDTH")).toInt();
            f.nested = fieldType == u"nested";
            if (!f.nested)
                f.type = typeOf(fieldType, a.value(QLatin1String("SUBTYPE")).toString(), f.name);
            // The children of every FIELD are consumed so the reader ends past its end tag; only a
            // nested field reads its inner FIELDS, recursively, into f.fields.
            while (m_xml.readNextStartElement()) {
                if (f.nested && m_xml.name() == u"FIELDS")
                    readFields(f.fields);
                else
                    m_xml.skipCurrentElement();
            }
            fields.push_back(std::move(f));
        }
    }

    // Reads the elements named rowName at one level: master rows are ROW, rows of nested field X
    // are ROWX.
    void readRows(const std::vector<PacketField> &fields, const QString &rowName, std::vector<PacketRow> &rows)
    {
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != rowName) {
                m_xml.skipCurrentElement();
                continue;
            }
            PacketRow row;
            for (const QXmlStreamAttribute &a : m_xml.attributes())
                row.values.insert(a.name().toString().toLower(), a.value().toString());
            while (m_xml.readNextStartElement()) {
                // Only the nested fields of this level (below is false) name a child element; its
                // rows are read with that field's sub-fields and stored under its lower-cased
                // name.
                const PacketField *nested = findNested(fields, m_xml.name().toString(), false);
                if (!nested) {
                    m_xml.skipCurrentElement();
                    continue;
                }
                readRows(nested->fields, QStringLiteral("ROW") + nested->name, row.nested[nested->name.toLower()]);
            }
            rows.push_back(std::move(row));
        }
    }

    QXmlStreamReader m_xml;
};

/// Gives a closed dataset the packet's fields and opens it as a table.
void openWithFields(DataSet &dataSet, const std::vector<PacketField> &fields)
{
    // An open dataset keeps its own fields; valuesOf later maps the packet onto them by name.
    if (dataSet.isActive())
        return;
    // A closed dataset that already declares fields just opens with them; one without fields gets
    // the packet's non-nested fields, sized only for strings.
    if (dataSet.fieldCount() == 0) {
        for (const PacketField &f : fields) {
            if (f.nested)
                continue;
            Field &field = dataSet.addField(f.name, f.type, f.type == FieldType::String ? f.size : 0);
            field.setRequired(f.required);
        }
    }
    dataSet.open();
}

// Builds one row sized to all the dataset's fields. A slot stays default when the packet has no
// value for it, no dataset field matches the name, or the match is not a data field.
RowValues valuesOf(const DataSet &dataSet, const std::vector<PacketField> &fields, const PacketRow &row)
{
    RowValues values(size_t(dataSet.fieldCount()));
    for (const PacketField &f : fields) {
        if (f.nested)
            continue;
        const auto it = row.values.constFind(f.name.toLower());
        if (it == row.values.cend())
            continue;
        const Field *target = dataSet.findField(f.name);
        if (!target || target->kind() != FieldKind::Data)
            continue;
        // The text is parsed with the packet's declared type, then coerced to the dataset field's
        // own type; a value value::tryCoerce refuses raises.
        const QVariant v = parseValue(*it, f.type, f.name);
        QVariant converted;
        if (!value::tryCoerce(v, target->dataType(), converted))
            fail(QStringLiteral("la valeur '%1' ne convient pas au champ '%2'").arg(*it, f.name));
        values[size_t(target->index())] = converted;
    }
    return values;
}

// Fills a dataset and then, recursively, each detail named in details; every level receives the
// whole list so deeper details are found too.
void loadRows(DataSet &dataSet, const std::vector<PacketField> &fields, const std::vector<PacketRow> &rows,
              const QList<NestedDataSet> &details)
{
    // openWithFields has already returned for an open dataset, so the rows are appended to
    // whatever it holds.
    openWithFields(dataSet, fields);
    for (const PacketRow &row : rows)
        dataSet.appendLoadedRow(valuesOf(dataSet, fields, row));
    // The details learn the master's first row before their rows arrive, so
    // that those of that row show at once.
    dataSet.first();
    for (const PacketField &f : fields) {
        if (!f.nested)
            continue;
        DataSet *detail = nullptr;
        // The last entry whose name matches, without regard to case, wins; a nested field with no
        // detail dataset is skipped along with its rows.
        for (const NestedDataSet &d : details)
            if (d.first.compare(f.name, Qt::CaseInsensitive) == 0)
                detail = d.second;
        if (!detail)
            continue;
        std::vector<PacketRow> detailRows;
        // The detail receives the nested rows of every master row, concatenated in master order.
        for (const PacketRow &row : rows) {
            const auto it = row.nested.find(f.name.toLower());
            if (it != row.nested.end())
                detailRows.insert(detailRows.end(), it->second.begin(), it->second.end());
        }
        loadRows(*detail, f.fields, detailRows, details);
    }
}

// Integers are always written as i4 and floats as r8; memos and blobs share bin.hex and are told
// apart by the SUBTYPE that writeFields adds.
QString fieldTypeText(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
        return QStringLiteral("i4");
    case FieldType::Float:
        return QStringLiteral("r8");
    case FieldType::Currency:
        return QStringLiteral("fixed");
    case FieldType::Boolean:
        return QStringLiteral("boolean");
    case FieldType::Date:
        return QStringLiteral("date");
    case FieldType::DateTime:
        return QStringLiteral("dateTime");
    case FieldType::String:
        return QStringLiteral("string.uni");
    case FieldType::Memo:
    case FieldType::Blob:
        break;
    }
    return QStringLiteral("bin.hex");
}

QString valueText(const QVariant &v, FieldType type)
{
    switch (type) {
    case FieldType::Integer:
        return QString::number(v.toLongLong());
    case FieldType::Float:
        // FloatingPointShortest writes the fewest digits that read back as the same double, with
        // '.' as QString::number always uses.
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case FieldType::Currency:
        return v.value<Currency>().toString();
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case FieldType::Date:
    case FieldType::DateTime: {
        const DateTime d = v.value<DateTime>();
        int y, m, day, h, mi, s, ms;
        d.decodeDate(y, m, day);
        d.decodeTime(h, mi, s, ms);
        // Zero-padded yyyymmdd, plus Thh:nn:sszzz for date-times with no dot: 9 h 5 min 7 s 30 ms
        // gives T09:05:07030, which parseDate reads back.
        QString text =
            QStringLiteral("%1%2%3").arg(y, 4, 10, QChar(u'0')).arg(m, 2, 10, QChar(u'0')).arg(day, 2, 10, QChar(u'0'));
        if (type == FieldType::DateTime)
            text += QStringLiteral("T%1:%2:%3%4")
                        .arg(h, 2, 10, QChar(u'0'))
                        .arg(mi, 2, 10, QChar(u'0'))
                        .arg(s, 2, 10, QChar(u'0'))
                        .arg(ms, 3, 10, QChar(u'0'));
        return text;
    }
    case FieldType::String:
    case FieldType::Memo:
        return value::textOf(v);
    case FieldType::Blob:
        return QString::fromLatin1(v.toByteArray().toBase64());
    }
    return QString();
}

// Writes a FIELD for each data field only, then a nested FIELD per detail whose sub-fields come
// from that detail; the empty list passed down writes no deeper details.
void writeFields(QXmlStreamWriter &xml, const DataSet &dataSet, const QList<NestedDataSet> &nested)
{
    xml.writeStartElement(QStringLiteral("FIELDS"));
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        const Field &f = dataSet.field(i);
        if (f.kind() != FieldKind::Data)
            continue;
        xml.writeEmptyElement(QStringLiteral("FIELD"));
        xml.writeAttribute(QStringLiteral("attrname"), f.fieldName());
        xml.writeAttribute(QStringLiteral("fieldtype"), fieldTypeText(f.dataType()));
        if (f.dataType() == FieldType::Currency) {
            // Currency always declares width 18 and 4 decimals; fieldtype fixed reads back as
            // Currency.
            xml.writeAttribute(QStringLiteral("WIDTH"), QStringLiteral("18"));
            xml.writeAttribute(QStringLiteral("DECIMALS"), QStringLiteral("4"));
        } else if (f.dataType() == FieldType::String && f.size() > 0) {
            xml.writeAttribute(QStringLiteral("WIDTH"), QString::number(f.size()));
        } else if (f.dataType() == FieldType::Memo) {
            xml.writeAttribute(QStringLiteral("SUBTYPE"), QStringLiteral("Text"));
        } else if (f.dataType() == FieldType::Blob) {
            xml.writeAttribute(QStringLiteral("SUBTYPE"), QStringLiteral("Binary"));
        }
        if (f.isRequired())
            xml.writeAttribute(QStringLiteral("required"), QStringLiteral("true"));
    }
    for (const NestedDataSet &d : nested) {
        xml.writeStartElement(QStringLiteral("FIELD"));
        xml.writeAttribute(QStringLiteral("attrname"), d.first);
        xml.writeAttribute(QStringLiteral("fieldtype"), QStringLiteral("nested"));
        writeFields(xml, *d.second, {});
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

// Writes one element per row, moving the dataset through its rows from the first.
void writeRows(QXmlStreamWriter &xml, DataSet &dataSet, const QString &rowName, const QList<NestedDataSet> &nested)
{
    ControlsDisabler keep(dataSet, true);
    // Only non-null data fields become attributes, so a null reads back as an absent value.
    for (dataSet.first(); !dataSet.eof(); dataSet.next()) {
        xml.writeStartElement(rowName);
        for (int i = 0; i < dataSet.fieldCount(); ++i) {
            const Field &f = dataSet.field(i);
            if (f.kind() == FieldKind::Data && !f.isNull())
                xml.writeAttribute(f.fieldName(), valueText(f.value(), f.dataType()));
        }
        // Each detail is walked while the master sits on this row, so the rows it holds then are
        // written under an element named after the nested field, each as ROW plus that name.
        for (const NestedDataSet &d : nested) {
            xml.writeStartElement(d.first);
            writeRows(xml, *d.second, QStringLiteral("ROW") + d.first, {});
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
}

} // namespace

void XmlDataPacket::load(const QByteArray &xml, DataSet &dataSet, const QList<NestedDataSet> &details)
{
    std::vector<PacketField> fields;
    std::vector<PacketRow> rows;
    // Parsing finishes before any dataset is touched.
    Reader(xml).read(fields, rows);
    // A detail the packet does not fill would stay closed, and fail only
    // when it is next used: refuse the packet before anything is loaded.
    for (const NestedDataSet &d : details)
        if (!findNested(fields, d.first, true))
            fail(QStringLiteral("le champ imbriqué '%1' manque").arg(d.first));
    // A value that fails conversion here still raises, after earlier rows have been appended.
    loadRows(dataSet, fields, rows, details);
}

void XmlDataPacket::loadFromFile(const QString &path, DataSet &dataSet, const QList<NestedDataSet> &details)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Impossible d'ouvrir le fichier '%1'").arg(path));
    // The whole file is read into memory before parsing.
    load(file.readAll(), dataSet, details);
}

QByteArray XmlDataPacket::save(DataSet &dataSet, const QList<NestedDataSet> &details)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    // Indents the output; the reader skips the whitespace between elements.
    xml.setAutoFormatting(true);
    // Declares the document standalone; QXmlStreamWriter writes UTF-8 into a QByteArray.
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeStartElement(QStringLiteral("DATAPACKET"));
    xml.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
    xml.writeStartElement(QStringLiteral("METADATA"));
    writeFields(xml, dataSet, details);
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("ROWDATA"));
    writeRows(xml, dataSet, QStringLiteral("ROW"), details);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

void XmlDataPacket::saveToFile(const QString &path, DataSet &dataSet, const QList<NestedDataSet> &details)
{
    if (writeFileAtomically(path, save(dataSet, details)))
        throw Exception(QStringLiteral("Impossible d'écrire le fichier '%1'").arg(path));
}

} // namespace rz
