/*
 * Draws prepared report pages with a QPainter and measures text heights for the preparation, both
 * in layout units of a tenth of a millimetre, so measuring and drawing use the same fonts and
 * flags. Plain-text measuring goes through a per-thread cache of MeasureFont entries. Each entry's
 * CharAdvances gives cheap lower and upper bounds of a line's width, so the slower font-metrics
 * call runs only when neither bound decides. Rich text is built by setupRichText through an
 * optionally installed reader kept in a function-local static, which setRichTextReader fills.
 * PainterRenderer::render scales one page into its target and draws each item by kind, frame last.
 */
#include "platform/report/ReportRenderer.h"

#include "platform/core/RichText.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPen>
#include <QtGui/QTextDocument>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace rz::report {

namespace {
// 254 layout units per inch over 72 points per inch, about 3.53 units per point: a 10 pt font
// gives 35.3 units, rounded to a 35-pixel font by layoutFont.
constexpr double LayoutUnitsPerPt = 254.0 / 72.0;

// The return after the switch covers a value outside the enumerators, which then draws solid.
Qt::PenStyle penStyle(LineStyle style)
{
    switch (style) {
    case LineStyle::Solid:
        return Qt::SolidLine;
    case LineStyle::Dash:
        return Qt::DashLine;
    case LineStyle::Dot:
        return Qt::DotLine;
    case LineStyle::DashDot:
        return Qt::DashDotLine;
    }
    return Qt::SolidLine;
}

// Scales every coordinate by LayoutUnitsPerMm: a 20 x 5 mm rect at (10, 3) becomes 200 x 50 units
// at (100, 30).
QRectF toUnits(const QRectF &mm)
{
    return {mm.x() * LayoutUnitsPerMm, mm.y() * LayoutUnitsPerMm, mm.width() * LayoutUnitsPerMm,
            mm.height() * LayoutUnitsPerMm};
}

// Shrinks only horizontally, by TextGapMm on each side: 0.5 mm is 5 units, so a 200-unit box
// becomes 190 wide starting 5 units in, and top and bottom are kept.
QRectF textBox(const QRectF &unitsRect)
{
    const double gap = TextGapMm * LayoutUnitsPerMm;
    return unitsRect.adjusted(gap, 0, -gap, 0);
}

// A function-local static, built on first use. It is assigned without synchronisation, so
// setRichTextReader must run before any text is prepared or drawn on another thread.
RichTextReader &richTextReader()
{
    static RichTextReader reader;
    return reader;
}
} // namespace

void setRichTextReader(RichTextReader reader)
{
    richTextReader() = std::move(reader);
}

// Margin 0 puts the document's first glyph at the box edge, as drawText does inside textBox. The
// width set last lays the text out at that width, and measureTextHeightMm reads the resulting
// height.
void setupRichText(QTextDocument &doc, const QString &text, const Font &font, double widthUnits)
{
    doc.setDocumentMargin(0);
    doc.setDefaultFont(layoutFont(font));
    // Text that isRichText accepts (the memo's RTF) goes to the installed reader, or to its plain
    // text without one; any other text is taken as HTML.
    if (!isRichText(text))
        doc.setHtml(text);
    else if (richTextReader())
        richTextReader()(text, doc);
    else
        doc.setPlainText(richTextToPlain(text));
    doc.setTextWidth(widthUnits);
}

// The pixel size is in layout units and is at least 1: 0.1 pt gives 0.35, which rounds to 0 and is
// raised to 1. No hinting keeps glyph advances from snapping to device pixels, so widths measured
// here hold on any device.
QFont layoutFont(const Font &font)
{
    QFont f(font.family);
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(font.sizePt * LayoutUnitsPerPt))));
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikeOut);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Sized in points rather than layout units, for text painted in a device's own coordinates instead
// of the scaled layout space; unlike layoutFont it sets no hinting preference.
QFont toQFont(const Font &font, QPaintDevice *)
{
    QFont f(font.family);
    f.setPointSizeF(font.sizePt);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikeOut);
    return f;
}

namespace {
/// The advances of the common characters of a font (layout units), learnt as met:
/// their sum bounds a text's width quickly, without shaping it.
class CharAdvances
{
public:
    // Holds a reference to the metrics, which must outlive this object; MeasureFont declares its
    // metrics before its advances, so they exist first.
    explicit CharAdvances(const QFontMetricsF &metrics) : m_metrics(metrics) {}

    /// The width of the text when it is made only of characters laid one after the
    /// other (no marks, no surrogates); -1 otherwise.
    double sum(QStringView text)
    {
        // Each character's advance is measured once and kept, so a sum over many texts costs one
        // table read per character after the first meeting.
        double width = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            // Code units at or above Known would index past the table. A mark stacks on the
            // previous character and a surrogate is half a pair, so their advances do not add up;
            // -1 sends the caller to a real measurement.
            if (u >= Known || c.isMark() || c.isSurrogate())
                return -1;
            // A reference into the table, so the first measurement of a character is stored for
            // every later text.
            double &advance = m_advances[u];
            if (advance < 0)
                advance = m_metrics.horizontalAdvance(c);
            width += advance;
        }
        return width;
    }

    /// True when the text surely takes less than width: its plain sum with room for
    /// kerning. False means "measure it".
    bool surelyNarrower(QStringView text, double width)
    {
        const double bound = sum(text);
        // The sum is widened by 5% plus one unit: a sum of 100 is surely narrower only when width
        // is at least 106. A sum of -1 (not decidable) answers false.
        return bound >= 0 && bound * KerningRoom + 1 <= width;
    }

    /// True when the text surely takes more than width, whatever its kerning.
    bool surelyWider(QStringView text, double width)
    {
        const double bound = sum(text);
        // The sum is narrowed by 5% minus one unit: a sum of 100 is surely wider only when width
        // is under about 94.2. Between 94.2 and 106, neither bound decides.
        return bound >= 0 && bound / KerningRoom - 1 > width;
    }

private:
    // Characters below this code unit have a slot in the advance table.
    static constexpr char16_t Known = 0x0250; // Latin-1 and Latin Extended
    static constexpr double KerningRoom = 1.05;
    const QFontMetricsF &m_metrics;
    // Every slot starts at -1, meaning not measured yet, since 0 can be a real advance.
    std::array<double, Known> m_advances = [] {
        std::array<double, Known> a;
        a.fill(-1);
        return a;
    }();
};

/// True when a word of the text is wider than width (layout units).
bool hasWordWiderThan(const QString &text, const QFontMetricsF &metrics, CharAdvances *advances, double width)
{
    // Words are runs between QChar::isSpace characters; the first word proved or measured wider
    // than width ends the scan with true.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && text[i].isSpace())
            ++i;
        qsizetype j = i;
        while (j < n && !text[j].isSpace())
            ++j;
        if (j > i) {
            const QStringView word = QStringView(text).mid(i, j - i);
            // With advances given, a word proved too wide or proved narrow is decided without
            // shaping; only the words in between reach horizontalAdvance.
            if (advances && advances->surelyWider(word, width))
                return true;
            if (!(advances && advances->surelyNarrower(word, width)) &&
                metrics.horizontalAdvance(word.toString()) > width)
                return true;
        }
        i = j;
    }
    return false;
}

// One horizontal flag ORed with one vertical flag: Center and Bottom give Qt::AlignHCenter |
// Qt::AlignBottom.
int alignmentFlags(HAlign hAlign, VAlign vAlign)
{
    int flags = 0;
    switch (hAlign) {
    case HAlign::Left:
        flags |= Qt::AlignLeft;
        break;
    case HAlign::Center:
        flags |= Qt::AlignHCenter;
        break;
    case HAlign::Right:
        flags |= Qt::AlignRight;
        break;
    case HAlign::Justify:
        flags |= Qt::AlignJustify;
        break;
    }
    switch (vAlign) {
    case VAlign::Top:
        flags |= Qt::AlignTop;
        break;
    case VAlign::Center:
        flags |= Qt::AlignVCenter;
        break;
    case VAlign::Bottom:
        flags |= Qt::AlignBottom;
        break;
    }
    return flags;
}
} // namespace

// With the default widthUnits of 0, the word check is skipped and a wrapped text gets plain word
// wrap. No advance cache is passed, so every word is measured with the given font's metrics.
int textFlags(HAlign hAlign, VAlign vAlign, bool wordWrap, const QString &text, const QFont &font, double widthUnits)
{
    int flags = alignmentFlags(hAlign, vAlign);
    if (wordWrap) {
        // QPainter's word wrap never breaks inside a word, so one word wider than the box would
        // overflow it; wrap-anywhere breaks it instead.
        const bool wordTooWide = widthUnits > 0 && hasWordWiderThan(text, QFontMetricsF(font), nullptr, widthUnits);
        flags |= wordTooWide ? Qt::TextWrapAnywhere : Qt::TextWordWrap;
    }
    return flags;
}

namespace {
/// The metrics of the fonts a preparation measures with, kept across its rows.
struct MeasureFont
{
    // Members are built in declaration order, each from the previous one: the font, its QFont, the
    // metrics of that QFont, then advances over those metrics.
    explicit MeasureFont(const Font &f) : font(f), qfont(layoutFont(f)), metrics(qfont), advances(metrics)
    {
        // One line's height as the painter lays out a single "X" in a rect large enough never to
        // clip it, the same call measureTextHeightMm uses for longer text.
        lineHeight =
            metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("X")).height();
    }
    Font font;
    QFont qfont;
    QFontMetricsF metrics;
    CharAdvances advances;
    double lineHeight = 0; // layout units, one line as the painter lays it
};

// Entries live in unique_ptr so that push_back never moves a MeasureFont, whose CharAdvances
// refers to its own metrics. The cache is thread_local, so threads share no entry and need no
// lock.
MeasureFont &measureFont(const Font &font)
{
    // A report uses a few fonts: a short list compared field by field costs less
    // than building a key for every text measured.
    thread_local std::vector<std::unique_ptr<MeasureFont>> cache;
    for (const auto &m : cache) {
        if (m->font.sizePt == font.sizePt && m->font.bold == font.bold && m->font.italic == font.italic &&
            m->font.underline == font.underline && m->font.strikeOut == font.strikeOut && m->font.family == font.family)
            return *m;
    }
    // Past 64 fonts, every entry is dropped rather than one evicted. This destroys earlier
    // entries, so a returned reference is used only until the next call on the same thread.
    if (cache.size() > 64)
        cache.clear();
    cache.push_back(std::make_unique<MeasureFont>(font));
    return *cache.back();
}

// The same width textBox gives the painter: a 20 mm box yields (20 - 2 x 0.5) x 10 = 190 units.
// The floor of 1 keeps a box narrower than the gaps from giving zero or a negative width.
double widthUnitsOf(double widthMm)
{
    return std::max(1.0, (widthMm - 2 * TextGapMm) * LayoutUnitsPerMm);
}
} // namespace

// Only the cheap bound is used here, never a measurement. A text with a line feed, or a wrapped
// one that is not surely narrower, returns 0; an unwrapped text without a line feed is always one
// line.
double oneLineHeightMm(const QString &text, const Font &font, double widthMm, bool wordWrap)
{
    if (text.contains(QLatin1Char('\n')))
        return 0;
    MeasureFont &m = measureFont(font);
    if (wordWrap && !m.advances.surelyNarrower(text, widthUnitsOf(widthMm)))
        return 0;
    return m.lineHeight / LayoutUnitsPerMm;
}

// Rich text is measured by laying out a QTextDocument the same way setupRichText prepares it for
// drawing, and its height is converted back to millimetres.
double measureTextHeightMm(const QString &text, const Font &font, double widthMm, bool wordWrap, bool richText)
{
    const double width = widthUnitsOf(widthMm);
    if (richText) {
        QTextDocument doc;
        setupRichText(doc, text, font, width);
        return doc.size().height() / LayoutUnitsPerMm;
    }
    // The painter draws through the same font and flags, so what fits here fits there.
    MeasureFont &m = measureFont(font);
    // A text is one line when it has no line feed and either does not wrap, is proved narrow, or
    // is not proved wide and measures within the width.
    const bool oneLine = !text.contains(QLatin1Char('\n')) &&
                         (!wordWrap || m.advances.surelyNarrower(text, width) ||
                          (!m.advances.surelyWider(text, width) && m.metrics.horizontalAdvance(text) <= width));
    if (oneLine)
        return m.lineHeight / LayoutUnitsPerMm;
    // The flags repeat the choice textFlags makes, using the cached advances to skip measuring
    // words already decided. The height of 1e6 keeps the bounding rect from clipping a long text.
    int flags = alignmentFlags(HAlign::Left, VAlign::Top);
    if (wordWrap)
        flags |= hasWordWiderThan(text, m.metrics, &m.advances, width) ? Qt::TextWrapAnywhere : Qt::TextWordWrap;
    const QRectF bounds = m.metrics.boundingRect(QRectF(0, 0, width, 1e6), flags, text);
    return bounds.height() / LayoutUnitsPerMm;
}

// Plain text serves the preview's find. A rich-text item holding RTF is converted directly; any
// other rich-text item is parsed as HTML.
QString plainText(const PreparedItem &item)
{
    if (item.kind != ObjectKind::RichText)
        return item.text;
    if (isRichText(item.text))
        return richTextToPlain(item.text);
    QTextDocument doc;
    doc.setHtml(item.text);
    return doc.toPlainText();
}

// Each side is a separate line along the rect's edge, so the pen straddles the edge. A 1 pt frame
// at 3.53 units per point is about 3.5 units wide. Square caps extend each line by half the pen
// width, so adjoining sides close their corner.
void drawFrame(QPainter &painter, const QRectF &rect, const Frame &frame, double unitsPerPt)
{
    if (frame.sides == NoSide)
        return;
    QPen pen(frame.color, frame.widthPt * unitsPerPt, penStyle(frame.style));
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    if (frame.sides & LeftSide)
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
    if (frame.sides & TopSide)
        painter.drawLine(rect.topLeft(), rect.topRight());
    if (frame.sides & RightSide)
        painter.drawLine(rect.topRight(), rect.bottomRight());
    if (frame.sides & BottomSide)
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
}

// A missing painter or out-of-range page draws nothing. save and restore bracket every change of
// pen, font and transform, so the caller's painter state comes back unchanged.
void PainterRenderer::render(const RenderContext &context, const PreparedReport &document, int pageIndex)
{
    if (!context.painter || pageIndex < 0 || pageIndex >= document.pages.size())
        return;
    QPainter &painter = *context.painter;
    const PreparedPage &page = document.pages[pageIndex];
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(context.target.topLeft());
    // One factor for both axes keeps the page's proportions: a 210 mm page is 2100 units, so a
    // 1050-pixel-wide target gives a scale of 0.5.
    const double scale = context.target.width() / (page.widthMm * LayoutUnitsPerMm);
    painter.scale(scale, scale);
    if (context.paper) {
        painter.fillRect(QRectF(0, 0, page.widthMm * LayoutUnitsPerMm, page.heightMm * LayoutUnitsPerMm), Qt::white);
    }
    for (const PreparedItem &item : page.items) {
        const QRectF rect = toUnits(item.rectMm);
        switch (item.kind) {
        case ObjectKind::Text:
        case ObjectKind::RichText: {
            // Fill first, then the highlight over it, then the text, and the frame last so it
            // stays on top.
            if (item.fill.isValid())
                painter.fillRect(rect, item.fill);
            if (!context.highlight.isEmpty() && plainText(item).contains(context.highlight, Qt::CaseInsensitive))
                painter.fillRect(rect, QColor(255, 230, 0, 160));
            if (item.kind == ObjectKind::Text) {
                // painter.font() is the layoutFont QFont and box.width() equals widthUnitsOf of
                // the item's width, so the wrap choice matches what measureTextHeightMm assumed.
                painter.setFont(layoutFont(item.font));
                painter.setPen(item.font.color);
                const QRectF box = textBox(rect);
                painter.drawText(
                    box, textFlags(item.hAlign, item.vAlign, item.wordWrap, item.text, painter.font(), box.width()),
                    item.text);
            } else {
                // The document is laid out at the text box width and drawn from the origin, hence
                // the translate. The clip height of rect.height() leaves unpainted any text past
                // the item's bottom.
                QTextDocument doc;
                setupRichText(doc, item.text, item.font, textBox(rect).width());
                painter.save();
                painter.translate(textBox(rect).topLeft());
                doc.drawContents(&painter, QRectF(0, 0, textBox(rect).width(), rect.height()));
                painter.restore();
            }
            drawFrame(painter, rect, item.frame, LayoutUnitsPerPt);
            break;
        }
        case ObjectKind::Line: {
            // A line's rect holds its two ends: it runs from the rect's top-left to its
            // bottom-right corner.
            QPen pen(item.frame.color, item.frame.widthPt * LayoutUnitsPerPt, penStyle(item.frame.style));
            painter.setPen(pen);
            painter.drawLine(rect.topLeft(), rect.bottomRight());
            break;
        }
        case ObjectKind::Rectangle:
            if (item.fill.isValid())
                painter.fillRect(rect, item.fill);
            drawFrame(painter, rect, item.frame, LayoutUnitsPerPt);
            break;
        case ObjectKind::Picture: {
            // Bytes that fail to load as an image draw no picture, only the frame. The image is
            // scaled to fit with its aspect kept and anchored at the top-left: 400 x 200 pixels in
            // a 100 x 100 rect draws 100 x 50 at the top.
            QImage image;
            if (image.loadFromData(item.picture)) {
                const QSizeF size = QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatio);
                painter.drawImage(QRectF(rect.topLeft(), size), image);
            }
            drawFrame(painter, rect, item.frame, LayoutUnitsPerPt);
            break;
        }
        case ObjectKind::Barcode: {
            if (item.fill.isValid())
                painter.fillRect(rect, item.fill);
            // A text the barcode encoder refuses draws no bars, only the fill and frame; the error
            // text is not shown.
            BarcodeSymbol symbol;
            QString error;
            if (encodeBarcode(item.barcode, item.text, symbol, error))
                drawBarcode(painter, rect, symbol, item.font.color);
            drawFrame(painter, rect, item.frame, LayoutUnitsPerPt);
            break;
        }
        case ObjectKind::CheckBox: {
            // The box is a square of the rect's shorter side, centred in it. The check mark is two
            // strokes through fractions of that side: for side 40, from (8, 20) to (16, 32) to
            // (32, 8) within the box.
            const double side = std::min(rect.width(), rect.height());
            const QRectF box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
            painter.setPen(QPen(item.font.color, LayoutUnitsPerPt));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(box);
            if (item.checked) {
                painter.drawLine(box.topLeft() + QPointF(side * 0.2, side * 0.5),
                                 box.topLeft() + QPointF(side * 0.4, side * 0.8));
                painter.drawLine(box.topLeft() + QPointF(side * 0.4, side * 0.8),
                                 box.topLeft() + QPointF(side * 0.8, side * 0.2));
            }
            drawFrame(painter, rect, item.frame, LayoutUnitsPerPt);
            break;
        }
        }
    }
    painter.restore();
}

} // namespace rz::report
