#pragma once

// A workbook (.xlsx) read back by the tests of the exports: a zip of XML files,
// inflated through zlib (a test using it links ZLIB::ZLIB), and its first sheet
// as cells with their values and number formats.

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QtEndian>

#include <zlib.h>

namespace rz::test {

/// The files of a zip archive, inflated, by name.
inline QMap<QString, QByteArray> unzip(const QByteArray &zip)
{
    QMap<QString, QByteArray> files;
    qsizetype at = 0;
    while (at + 30 <= zip.size() && qFromLittleEndian<quint32>(zip.constData() + at) == 0x04034b50) {
        const auto u16 = [&](qsizetype o) { return qFromLittleEndian<quint16>(zip.constData() + at + o); };
        const auto u32 = [&](qsizetype o) { return qFromLittleEndian<quint32>(zip.constData() + at + o); };
        const quint16 method = u16(8);
        const quint16 flags = u16(6);
        quint32 compressed = u32(18);
        const quint32 size = u32(22);
        const quint16 nameLength = u16(26);
        const quint16 extraLength = u16(28);
        const QString name = QString::fromUtf8(zip.mid(at + 30, nameLength));
        const qsizetype data = at + 30 + nameLength + extraLength;
        QByteArray out;
        if (method == 0) {
            out = zip.mid(data, size);
        } else {
            z_stream stream{};
            inflateInit2(&stream, -MAX_WBITS);
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zip.constData() + data));
            stream.avail_in = static_cast<uInt>(zip.size() - data);
            QByteArray buffer(8 << 20, '\0');
            stream.next_out = reinterpret_cast<Bytef *>(buffer.data());
            stream.avail_out = static_cast<uInt>(buffer.size());
            inflate(&stream, Z_FINISH);
            out = buffer.left(static_cast<qsizetype>(stream.total_out));
            compressed = static_cast<quint32>(stream.total_in);
            inflateEnd(&stream);
        }
        files.insert(name, out);
        at = data + compressed;
        if (flags & 8) // sizes in a descriptor after the data
            at += qFromLittleEndian<quint32>(zip.constData() + at) == 0x08074b50 ? 16 : 12;
    }
    return files;
}

/// One cell of a sheet: a text, or a number shown in a number format.
struct XlsxCell
{
    QString text;
    bool number = false;
    double value = 0;
    QString format; // the number format's code; empty for the general one
};

/// The first sheet of a workbook: its cells by row and column (both from 0).
struct XlsxSheet
{
    QMap<int, QMap<int, XlsxCell>> rows;

    static XlsxSheet read(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QMap<QString, QByteArray> files = unzip(file.readAll());
        QStringList strings;
        {
            QXmlStreamReader xml(files.value(QStringLiteral("xl/sharedStrings.xml")));
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == QLatin1String("si"))
                    strings.append(QString());
                else if (xml.isStartElement() && xml.name() == QLatin1String("t"))
                    strings.last() += xml.readElementText();
            }
        }
        // The formats of the cells' styles; the built-in ones that the writer uses.
        QMap<int, QString> codes{{0, QString()},
                                 {1, QStringLiteral("0")},
                                 {2, QStringLiteral("0.00")},
                                 {3, QStringLiteral("#,##0")},
                                 {4, QStringLiteral("#,##0.00")}};
        QList<int> styles;
        {
            QXmlStreamReader xml(files.value(QStringLiteral("xl/styles.xml")));
            bool cellStyles = false;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == QLatin1String("numFmt")) {
                    codes.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                                 xml.attributes().value(QLatin1String("formatCode")).toString());
                } else if (xml.isStartElement() && xml.name() == QLatin1String("cellXfs")) {
                    cellStyles = true;
                } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
                    cellStyles = false;
                } else if (cellStyles && xml.isStartElement() && xml.name() == QLatin1String("xf")) {
                    styles.append(xml.attributes().value(QLatin1String("numFmtId")).toInt());
                }
            }
        }
        XlsxSheet sheet;
        QXmlStreamReader xml(files.value(QStringLiteral("xl/worksheets/sheet1.xml")));
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement() || xml.name() != QLatin1String("c"))
                continue;
            const QString reference = xml.attributes().value(QLatin1String("r")).toString();
            const QString type = xml.attributes().value(QLatin1String("t")).toString();
            const int style = xml.attributes().value(QLatin1String("s")).toInt();
            int column = 0;
            qsizetype i = 0;
            while (i < reference.size() && reference[i].isLetter())
                column = column * 26 + (reference[i++].unicode() - 'A' + 1);
            const int row = QStringView(reference).mid(i).toInt() - 1;
            XlsxCell cell;
            QString value;
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("v"))
                    value = xml.readElementText();
                else
                    xml.skipCurrentElement();
            }
            if (type == QLatin1String("s")) {
                cell.text = strings.value(value.toInt());
            } else if (!value.isEmpty()) {
                cell.number = true;
                cell.value = value.toDouble();
                cell.text = value;
                cell.format = codes.value(styles.value(style));
            }
            sheet.rows[row].insert(column - 1, cell);
        }
        return sheet;
    }
};

} // namespace rz::test
