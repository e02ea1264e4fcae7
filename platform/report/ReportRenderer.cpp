#include "platform/report/ReportRenderer.h"

#include "platform/core/RichText.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPen>
#include <QtGui/QTextDocument>

#include <cmath>

namespace rz::report {

namespace {
constexpr double LayoutUnitsPerPt = 254.0 / 72.0;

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

QRectF toUnits(const QRectF &mm)
{
    return {mm.x() * LayoutUnitsPerMm, mm.y() * LayoutUnitsPerMm, mm.width() * LayoutUnitsPerMm,
            mm.height() * LayoutUnitsPerMm};
}

QRectF textBox(const QRectF &unitsRect)
{
    const double gap = TextGapMm * LayoutUnitsPerMm;
    return unitsRect.adjusted(gap, 0, -gap, 0);
}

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

void setupRichText(QTextDocument &doc, const QString &text, const Font &font, double widthUnits)
{
    doc.setDocumentMargin(0);
    doc.setDefaultFont(layoutFont(font));
    if (!isRichText(text))
        doc.setHtml(text);
    else if (richTextReader())
        richTextReader()(text, doc);
    else
        doc.setPlainText(richTextToPlain(text));
    doc.setTextWidth(widthUnits);
}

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

int textFlags(HAlign hAlign, VAlign vAlign, bool wordWrap, const QString &text, const QFont &font, double widthUnits)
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
    if (wordWrap) {
        bool wordTooWide = false;
        if (widthUnits > 0) {
            const QFontMetricsF metrics(font);
            static const QRegularExpression spaces(QStringLiteral("\\s+"));
            const QStringList words = text.split(spaces, Qt::SkipEmptyParts);
            wordTooWide = std::any_of(words.begin(), words.end(),
                                      [&](const QString &w) { return metrics.horizontalAdvance(w) > widthUnits; });
        }
        flags |= wordTooWide ? Qt::TextWrapAnywhere : Qt::TextWordWrap;
    }
    return flags;
}

namespace {
/// The metrics of the fonts a preparation measures with, kept across its rows.
struct MeasureFont
{
    QFont font;
    QFontMetricsF metrics;
    double lineHeight = 0; // layout units, one line as the painter lays it
};

const MeasureFont &measureFont(const Font &font)
{
    thread_local QHash<QString, std::shared_ptr<MeasureFont>> cache;
    const QString key =
        font.family + QLatin1Char('/') + QString::number(font.sizePt) + QLatin1Char('/') +
        QString::number(int(font.bold) | int(font.italic) << 1 | int(font.underline) << 2 | int(font.strikeOut) << 3);
    auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return **found;
    const QFont f = layoutFont(font);
    auto m = std::make_shared<MeasureFont>(MeasureFont{f, QFontMetricsF(f), 0});
    m->lineHeight =
        m->metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("X")).height();
    if (cache.size() > 64)
        cache.clear();
    cache.insert(key, m);
    return *m;
}
} // namespace

double measureTextHeightMm(const QString &text, const Font &font, double widthMm, bool wordWrap, bool richText)
{
    const double width = std::max(1.0, (widthMm - 2 * TextGapMm) * LayoutUnitsPerMm);
    if (richText) {
        QTextDocument doc;
        setupRichText(doc, text, font, width);
        return doc.size().height() / LayoutUnitsPerMm;
    }
    // The painter draws through the same font and flags, so what fits here fits there.
    const MeasureFont &m = measureFont(font);
    const bool oneLine = !text.contains(QLatin1Char('\n')) && (!wordWrap || m.metrics.horizontalAdvance(text) <= width);
    if (oneLine)
        return m.lineHeight / LayoutUnitsPerMm;
    const QRectF bounds = m.metrics.boundingRect(
        QRectF(0, 0, width, 1e6), textFlags(HAlign::Left, VAlign::Top, wordWrap, text, m.font, width), text);
    return bounds.height() / LayoutUnitsPerMm;
}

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
            if (item.fill.isValid())
                painter.fillRect(rect, item.fill);
            if (!context.highlight.isEmpty() && plainText(item).contains(context.highlight, Qt::CaseInsensitive))
                painter.fillRect(rect, QColor(255, 230, 0, 160));
            if (item.kind == ObjectKind::Text) {
                painter.setFont(layoutFont(item.font));
                painter.setPen(item.font.color);
                const QRectF box = textBox(rect);
                painter.drawText(
                    box, textFlags(item.hAlign, item.vAlign, item.wordWrap, item.text, painter.font(), box.width()),
                    item.text);
            } else {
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
            BarcodeSymbol symbol;
            QString error;
            if (encodeBarcode(item.barcode, item.text, symbol, error))
                drawBarcode(painter, rect, symbol, item.font.color);
            drawFrame(painter, rect, item.frame, LayoutUnitsPerPt);
            break;
        }
        case ObjectKind::CheckBox: {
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
