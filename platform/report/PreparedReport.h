#pragma once

#include "platform/report/ReportModel.h"

#include <QtCore/QList>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

namespace rz::report {

/// One object placed on a prepared page, its values computed and its look resolved.
struct PreparedItem
{
    ObjectKind kind = ObjectKind::Text;
    BandKind bandKind = BandKind::MasterData; // the kind of the band that printed it
    QString band;  // the name of the band that printed it
    QString name;  // the layout object's name
    QRectF rectMm; // millimetres from the page's top left corner
    QString style;
    QString text; // Text and RichText: the text shown; Barcode: the text coded; empty for the other kinds
    Font font;
    QColor fill;
    Frame frame;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = false;
    bool checked = false; // CheckBox
    QByteArray picture;   // Picture: the image bytes
    BarcodeType barcode = BarcodeType::Code128; // Barcode: its symbology, the text coded in text
    /// A text made of one expression alone whose value is a number or a date: that
    /// value (rz::Currency, an integer, a double or rz::DateTime), which the data
    /// exports write as a number; invalid for any other item.
    QVariant value;
    QString format; // with value: the object's format, in which text shows it
    bool operator==(const PreparedItem &) const = default;
};

struct PreparedPage
{
    double widthMm = 210; // millimetres
    double heightMm = 297;
    QList<PreparedItem> items;
    bool operator==(const PreparedPage &) const = default;
};

/// The pages a layout and its sources give: what every output draws.
struct PreparedReport
{
    QString name;
    QList<PreparedPage> pages;

    /// One line per item: page, band, rectangle (x, y, width, height in tenths of a
    /// millimetre), style, text; what the tests compare with their golden files.
    QString dump() const;
    /// The text items of the pages, in page order: the source of the text exports.
    QList<const PreparedItem *> textItems() const;
    /// The texts the band of that name printed, in page order.
    QStringList texts(const QString &band) const;
    bool operator==(const PreparedReport &) const = default;
};

} // namespace rz::report
