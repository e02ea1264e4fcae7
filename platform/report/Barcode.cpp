/*
 * Turns a text into the bar and space widths of a Code 39 or Code 128 symbol, and paints such a
 * symbol into a rectangle. encodeBarcode empties the symbol and hands the text to encode39 or
 * encode128, which append widths in modules. drawBarcode then scales those modules, with a quiet
 * zone on each side, to the rectangle's width. The type names map the enum to a fixed string and
 * back.
 */
#include "platform/report/Barcode.h"

#include <QtCore/QRectF>
#include <QtGui/QColor>
#include <QtGui/QPainter>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace rz::report {

namespace {

// Code 39: the characters in the order of the symbology's table, and for each
// its nine elements (bar, space, bar...), 1 for a wide one.
constexpr char Code39Characters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*";
constexpr const char *Code39Patterns[] = {
    "000110100", "100100001", "001100001", "101100000", "000110001", "100110000", "001110000", "000100101", "100100100",
    "001100100", "100001001", "001001001", "101001000", "000011001", "100011000", "001011000", "000001101", "100001100",
    "001001100", "000011100", "100000011", "001000011", "101000010", "000010011", "100010010", "001010010", "000000111",
    "100000110", "001000110", "000010110", "110000001", "011000001", "111000000", "010010001", "110010000", "011010000",
    "010000101", "110000100", "011000100", "010101000", "010100010", "010001010", "000101010", "010010100",
};
constexpr int Code39Wide = 3; // modules of a wide element

// Code 128: the widths of the six elements of each symbol value 0 to 106 (the
// stop has seven).
constexpr const char *Code128Patterns[] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312",  "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211",  "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",  "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113",  "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113",  "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",  "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112",  "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112",  "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113",  "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};
constexpr int Code128StartB = 104;
constexpr int Code128StartC = 105;
constexpr int Code128Stop = 106;

// Each character of the pattern is one element's width in modules, read as a single digit.
void appendWidths(QList<int> &modules, const char *pattern)
{
    for (const char *c = pattern; *c; ++c)
        modules.append(*c - '0');
}

bool encode39(const QString &text, BarcodeSymbol &symbol, QString &error)
{
    // The start and stop characters are added here, so the caller's text never holds them.
    const QString framed = QLatin1Char('*') + text + QLatin1Char('*');
    for (qsizetype i = 0; i < framed.size(); ++i) {
        const QChar c = framed[i];
        // NUL is excluded because strchr would match the table's terminator. Characters outside
        // ASCII, and lower-case letters, which the table lacks, give no match and are refused.
        const char *found = c.unicode() < 128 && c != QChar(0) ? std::strchr(Code39Characters, c.toLatin1()) : nullptr;
        const bool inner = i > 0 && i < framed.size() - 1;
        // "*" is accepted only as the first or last character of the framed text, where it serves
        // as start and stop.
        if (!found || (inner && c == QLatin1Char('*'))) {
            error =
                QStringLiteral("Le code-barres Code 39 ne peut pas coder le caractère « %1 » de « %2 ».").arg(c, text);
            return false;
        }
        // The gap before each character after the first is a narrow space. Each character has nine
        // elements, an odd count, so it ends on a bar, and the gap keeps bars and spaces
        // alternating.
        if (i > 0)
            symbol.modules.append(1); // the gap between characters
        // The character's position in Code39Characters is its index in Code39Patterns.
        for (const char *e = Code39Patterns[found - Code39Characters]; *e; ++e)
            symbol.modules.append(*e == '1' ? Code39Wide : 1);
    }
    return true;
}

bool encode128(const QString &text, BarcodeSymbol &symbol, QString &error)
{
    QList<int> values;
    // Code set C needs a non-empty, even-length, all-digit text. "123" has odd length and goes to
    // code set B.
    const bool digits = !text.isEmpty() && text.size() % 2 == 0 &&
                        std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (digits) {
        values.append(Code128StartC);
        for (qsizetype i = 0; i < text.size(); i += 2)
            values.append(text[i].digitValue() * 10 + text[i + 1].digitValue());
    } else {
        values.append(Code128StartB);
        for (const QChar c : text) {
            if (c.unicode() < 32 || c.unicode() > 126) {
                error = QStringLiteral("Le code-barres Code 128 ne peut pas coder le caractère « %1 » de « %2 ».")
                            .arg(c, text);
                return false;
            }
            // A code-set-B value is the character code minus 32, so a space is 0 and "A" (65) is
            // 33.
            values.append(c.unicode() - 32);
        }
    }
    // The start value counts once, and each later value is weighted by its position. For "12":
    // [105, 12] gives 105 + 1*12 = 117, and 117 % 103 = 14. For "A": 104 + 33 = 137, which gives
    // 34.
    int check = values[0];
    for (qsizetype i = 1; i < values.size(); ++i)
        check += static_cast<int>(i) * values[i];
    values.append(check % 103);
    values.append(Code128Stop);
    for (const int v : values)
        appendWidths(symbol.modules, Code128Patterns[v]);
    return true;
}

} // namespace

int BarcodeSymbol::totalModules() const
{
    return std::accumulate(modules.begin(), modules.end(), 0);
}

bool encodeBarcode(BarcodeType type, const QString &text, BarcodeSymbol &symbol, QString &error)
{
    // The symbol is emptied first, and again on failure, so a caller never sees a partial or stale
    // symbol. Any type other than Code39 is encoded as Code 128.
    symbol.modules.clear();
    const bool ok = type == BarcodeType::Code39 ? encode39(text, symbol, error) : encode128(text, symbol, error);
    if (!ok)
        symbol.modules.clear();
    return ok;
}

void drawBarcode(QPainter &painter, const QRectF &rect, const BarcodeSymbol &symbol, const QColor &color)
{
    // The module width divides the rectangle among the symbol and both quiet zones. A 100-module
    // symbol in 120 mm gives 1 mm modules, with the first bar 10 mm from the left edge.
    const int total = symbol.totalModules() + 2 * BarcodeQuietModules;
    if (symbol.modules.isEmpty() || rect.width() <= 0)
        return;
    const double module = rect.width() / total;
    double x = rect.left() + BarcodeQuietModules * module;
    bool bar = true;
    for (const int width : symbol.modules) {
        // Only bars are painted. Spaces just move x, so the background shows through.
        if (bar)
            painter.fillRect(QRectF(x, rect.top(), width * module, rect.height()), color);
        x += width * module;
        bar = !bar;
    }
}

QString barcodeTypeName(BarcodeType type)
{
    return type == BarcodeType::Code39 ? QStringLiteral("Code39") : QStringLiteral("Code128");
}

// The match is exact and case-sensitive. On failure, type is left unchanged.
bool barcodeTypeFromName(const QString &name, BarcodeType &type)
{
    for (const BarcodeType t : {BarcodeType::Code39, BarcodeType::Code128}) {
        if (name == barcodeTypeName(t)) {
            type = t;
            return true;
        }
    }
    return false;
}

} // namespace rz::report
