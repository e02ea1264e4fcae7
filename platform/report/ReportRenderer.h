#pragma once

#include "platform/report/PreparedReport.h"

#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QFont>

#include <functional>

class QPainter;
class QPaintDevice;
class QTextDocument;

namespace rz::report {

/// Text is laid out, measured and drawn in layout units of a tenth of a millimetre
/// (254 per inch), with fonts sized in those units: the preparation measures with
/// the very fonts and flags the painter draws with, whatever the device.
constexpr double LayoutUnitsPerMm = 10;
/// The gap, in millimetres, between a text and the left and right sides of its box.
constexpr double TextGapMm = 0.5;

/// The font of a report text in layout units.
QFont layoutFont(const Font &font);
/// The font of a report text in points, for a device's own coordinates.
QFont toQFont(const Font &font, QPaintDevice *device = nullptr);
/// The QPainter text flags of an item's alignment and word wrap; a wrapped text
/// with a word wider than its box (widthUnits, layout units) breaks inside that
/// word rather than losing its end.
int textFlags(HAlign hAlign, VAlign vAlign, bool wordWrap, const QString &text = {}, const QFont &font = {},
              double widthUnits = 0);
/// The height in millimetres of one line, when the text surely fits on one line of
/// a box of that width (millimetres): a quick bound from the advances of its
/// characters, which never says so of a text that wraps; 0 when it cannot tell.
double oneLineHeightMm(const QString &text, const Font &font, double widthMm, bool wordWrap);
/// The height in millimetres the text needs in a box of that width (millimetres).
double measureTextHeightMm(const QString &text, const Font &font, double widthMm, bool wordWrap, bool richText);
/// The plain text of a text or rich-text item.
QString plainText(const PreparedItem &item);

/// Reads a memo's RTF text into a document. The engine knows RTF only as plain
/// text (rz::richTextToPlain); the program installs the reader of its editors so
/// that a rich-text object keeps the memo's look. Set once, before any preparation.
using RichTextReader = std::function<void(const QString &rtf, QTextDocument &document)>;
void setRichTextReader(RichTextReader reader);
/// Fills the document of a rich-text item laid out in layout units: RTF through the
/// installed reader (its plain text without one), anything else as HTML.
void setupRichText(QTextDocument &document, const QString &text, const Font &font, double widthUnits);
/// Draws the frame's sides; unitsPerPt converts the frame's width in points into the
/// painter's units.
void drawFrame(QPainter &painter, const QRectF &rect, const Frame &frame, double unitsPerPt);

/// Where and how one prepared page is drawn.
struct RenderContext
{
    QPainter *painter = nullptr;
    /// The page's place on the painter's device, in device pixels.
    QRectF target;
    /// Texts containing this (without regard to case) are highlighted: the preview's find.
    QString highlight;
    /// Draw the page's white paper and its border (the preview) or not (printer, PDF).
    bool paper = false;
};

/// Draws a prepared page. One painter serves the preview, the printer and the PDF
/// writer; the other outputs are written from the text items (ReportExport.h).
class ReportRenderer
{
public:
    virtual ~ReportRenderer() = default;
    virtual void render(const RenderContext &context, const PreparedReport &document, int page) = 0;
};

class PainterRenderer : public ReportRenderer
{
public:
    void render(const RenderContext &context, const PreparedReport &document, int page) override;
};

} // namespace rz::report
