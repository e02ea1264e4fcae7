#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

class QPainter;
class QRectF;

namespace rz::report {

enum class BarcodeType { Code39, Code128 };

/// A symbol as the widths of its elements in modules (the narrowest element),
/// a bar first, then bars and spaces in turn, quiet zones left out.
struct BarcodeSymbol
{
    QList<int> modules;
    int totalModules() const;
};

/// Code 39: upper-case letters, digits, space and "-.$/+%", between the start
/// and stop characters "*", a narrow space between characters, wide elements of
/// three modules. Code 128: code set C for a text of an even number of digits,
/// code set B (ASCII 32 to 126) for the rest, with its check character. Gives
/// false and a French message naming the first character that cannot be coded.
bool encodeBarcode(BarcodeType type, const QString &text, BarcodeSymbol &symbol, QString &error);

/// The quiet zone on each side of a symbol, in modules.
constexpr int BarcodeQuietModules = 10;

/// Draws the symbol's bars across the rectangle (the painter's units), quiet
/// zones included, in the colour given.
void drawBarcode(QPainter &painter, const QRectF &rect, const BarcodeSymbol &symbol, const QColor &color);

QString barcodeTypeName(BarcodeType type);
bool barcodeTypeFromName(const QString &name, BarcodeType &type);

} // namespace rz::report
