/*
 * Writes and reads the prepared-report file: a fixed mark, a version and the XML length, then the
 * pages' XML compressed with zlib. Saving serializes with writePreparedReport, checks the size
 * limit and compresses into a buffer sized by compressBound. Reading checks the mark, size,
 * version and length before inflating, and parses the XML only after that. Each failure becomes an
 * rz::Exception whose French message names the file. loadPreparedReportFile limits how much it
 * reads, so the same limits hold for a file on disk.
 */
#include "platform/report/PreparedReportFile.h"

#include "platform/core/Exception.h"
#include "platform/report/ReportXml.h"

#include <QtCore/QFile>
#include <QtCore/QtEndian>

#include <zlib.h>

namespace rz::report {

namespace {
using namespace preparedfile;

// 256 MiB divided by 1 MiB gives 256, the figure shown in the messages.
constexpr int MaxMegabytes = static_cast<int>(MaxBytes / (1024 * 1024));

QByteArray mark()
{
    return QByteArray(Mark, MarkSize);
}

[[noreturn]] void refuse(const QString &path, const QString &why)
{
    throw Exception(QStringLiteral("Le fichier « %1 » %2").arg(path, why));
}

[[noreturn]] void damaged(const QString &path)
{
    refuse(path, QStringLiteral("est endommagé ou incomplet : il ne peut pas être ouvert."));
}

[[noreturn]] void tooLarge(const QString &path)
{
    refuse(path, QStringLiteral("dépasse la taille permise pour un état préparé (%1 Mo).").arg(MaxMegabytes));
}

quint32 readBigEndian(const QByteArray &bytes, qsizetype offset)
{
    return qFromBigEndian<quint32>(bytes.constData() + offset);
}

void appendBigEndian(QByteArray &bytes, quint32 value)
{
    char buffer[4];
    qToBigEndian(value, buffer);
    bytes.append(buffer, 4);
}

/// Inflates the zlib stream \a compressed into exactly \a length bytes: the stream
/// must end there, its checksum right, with nothing after it.
bool inflateExactly(const char *compressed, qsizetype compressedSize, qsizetype length, QByteArray &out)
{
    out.resize(length);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed));
    stream.avail_in = static_cast<uInt>(compressedSize);
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(length);
    // A single inflate call with Z_FINISH fills a buffer of exactly length bytes. A stream that
    // inflates to more than that fills the buffer without reaching Z_STREAM_END. A shorter one
    // leaves total_out below length. Both are refused.
    const int result = inflate(&stream, Z_FINISH);
    const bool whole = result == Z_STREAM_END && stream.total_out == static_cast<uLong>(length) && stream.avail_in == 0;
    inflateEnd(&stream);
    return whole;
}
} // namespace

QByteArray preparedReportFileBytes(const PreparedReport &report)
{
    const QByteArray xml = writePreparedReport(report);
    if (xml.size() > MaxBytes) {
        throw Exception(QStringLiteral("L'état préparé dépasse la taille permise pour un état préparé (%1 Mo) : "
                                       "il ne peut pas être enregistré.")
                            .arg(MaxMegabytes));
    }
    // compressBound gives the worst-case size. The buffer is trimmed to the real compressed size
    // once compress2 has set compressedSize.
    uLongf compressedSize = compressBound(static_cast<uLong>(xml.size()));
    QByteArray bytes = mark();
    // Mark (8 bytes), version (4) and length (4) make up the 16 bytes of HeaderSize, which is
    // where the compressed data is written.
    appendBigEndian(bytes, xml::PreparedReportVersion);
    appendBigEndian(bytes, static_cast<quint32>(xml.size()));
    bytes.resize(HeaderSize + static_cast<qsizetype>(compressedSize));
    const int result = compress2(reinterpret_cast<Bytef *>(bytes.data() + HeaderSize), &compressedSize,
                                 reinterpret_cast<const Bytef *>(xml.constData()), static_cast<uLong>(xml.size()),
                                 Z_DEFAULT_COMPRESSION);
    if (result != Z_OK)
        throw Exception(QStringLiteral("L'état préparé n'a pas pu être compressé (zlib %1).").arg(result));
    bytes.resize(HeaderSize + static_cast<qsizetype>(compressedSize));
    return bytes;
}

PreparedReport preparedReportFromFileBytes(const QByteArray &bytes, const QString &path)
{
    if (bytes.isEmpty())
        refuse(path, QStringLiteral("est vide."));
    // A buffer that is a strict prefix of the mark counts as cut short. Anything else without the
    // mark is a foreign file.
    if (!bytes.startsWith(mark())) {
        // The beginning of the mark alone: a file cut short, not one of another kind.
        if (bytes.size() < MarkSize && mark().startsWith(bytes))
            damaged(path);
        refuse(path, QStringLiteral("n'est pas un état préparé : il ne peut pas être ouvert."));
    }
    // The size limit is checked before the header is read, so an oversized input is reported as
    // too large rather than as damaged.
    if (bytes.size() > HeaderSize + MaxBytes)
        tooLarge(path);
    if (bytes.size() < HeaderSize)
        damaged(path);
    const quint32 version = readBigEndian(bytes, MarkSize);
    // A version of 0 is treated as damage. Lower non-zero versions pass and are left to
    // readPreparedReport.
    if (version == 0)
        damaged(path);
    if (version > quint32(xml::PreparedReportVersion)) {
        refuse(path, QStringLiteral("est un état préparé au format version %1, plus récente que la version %2 "
                                    "que ce programme sait lire.")
                         .arg(version)
                         .arg(xml::PreparedReportVersion));
    }
    const quint32 length = readBigEndian(bytes, MarkSize + 4);
    // The length is checked before inflating, because inflateExactly allocates that many bytes up
    // front.
    if (length == 0 || length > MaxBytes)
        damaged(path);
    QByteArray xmlBytes;
    if (!inflateExactly(bytes.constData() + HeaderSize, bytes.size() - HeaderSize, length, xmlBytes))
        damaged(path);
    // Errors in the XML are raised again with the file's path in front.
    try {
        return readPreparedReport(xmlBytes);
    } catch (const Exception &error) {
        refuse(path, QStringLiteral("ne peut pas être ouvert : %1").arg(error.message()));
    }
}

void savePreparedReportFile(const QString &path, const PreparedReport &report)
{
    QByteArray bytes;
    // An encoding failure is raised before saveFile is called, so nothing is written in that case.
    try {
        bytes = preparedReportFileBytes(report);
    } catch (const Exception &error) {
        throw Exception(QStringLiteral("Impossible d'enregistrer le fichier « %1 » : %2").arg(path, error.message()));
    }
    saveFile(path, bytes);
}

PreparedReport loadPreparedReportFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Impossible de lire le fichier « %1 » : %2").arg(path, file.errorString()));
    // Read by pieces up to one byte beyond the limit: a file that grows meanwhile,
    // or a device without end, is refused too.
    QByteArray bytes;
    constexpr qint64 Piece = 1024 * 1024;
    // Reading stops once the bytes pass HeaderSize + MaxBytes, at most one piece (1 MiB) beyond
    // the limit. preparedReportFromFileBytes then refuses the file as too large.
    while (bytes.size() <= HeaderSize + MaxBytes) {
        const QByteArray piece = file.read(Piece);
        if (piece.isEmpty())
            break;
        bytes += piece;
        // Once eight bytes have been read, a missing mark ends the reading early. The foreign file
        // is then refused without reading the rest.
        if (bytes.size() >= MarkSize && !bytes.startsWith(mark()))
            break; // a file of another kind: its beginning tells
    }
    // An empty read can mean end of file or a failure. The device's error tells the two apart.
    if (file.error() != QFileDevice::NoError)
        throw Exception(QStringLiteral("Impossible de lire le fichier « %1 » : %2").arg(path, file.errorString()));
    return preparedReportFromFileBytes(bytes, path);
}

} // namespace rz::report
