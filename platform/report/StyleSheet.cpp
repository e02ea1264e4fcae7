/*
 * Keeps named styles in a list whose name lookups ignore case, and keeps those names distinct as
 * styles are added or renamed. drawStyleSample paints one style as a preview. The constructor
 * passes each style through add, so duplicate names in the given list come out numbered.
 */
#include "platform/report/StyleSheet.h"

#include "platform/report/ReportRenderer.h"

#include <QtGui/QPainter>

namespace rz::report {

StyleSheet::StyleSheet(QList<Style> styles)
{
    for (Style &s : styles)
        add(std::move(s));
}

const Style *StyleSheet::find(const QString &name) const
{
    for (const Style &s : m_styles) {
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

Style *StyleSheet::find(const QString &name)
{
    for (Style &s : m_styles) {
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

bool StyleSheet::definesAll(const QStringList &names) const
{
    return std::all_of(names.begin(), names.end(), [&](const QString &n) { return contains(n); });
}

// An empty name becomes "Style". A taken name gets the first free number: adding "Titre" when
// "Titre" and "titre1" exist tries "Titre1", finds it taken regardless of case, and settles on
// "Titre2".
QString StyleSheet::add(Style style)
{
    if (style.name.isEmpty())
        style.name = QStringLiteral("Style");
    const QString base = style.name;
    for (int n = 1; contains(style.name); ++n)
        style.name = base + QString::number(n);
    m_styles.append(std::move(style));
    return m_styles.last().name;
}

void StyleSheet::set(const Style &style)
{
    if (Style *s = find(style.name))
        *s = style;
    else
        m_styles.append(style);
}

bool StyleSheet::rename(const QString &oldName, const QString &newName)
{
    Style *s = find(oldName);
    if (!s || newName.isEmpty())
        return false;
    // Renaming a style to another casing of its own name passes, because the match found is the
    // style itself.
    const Style *other = find(newName);
    if (other && other != s)
        return false;
    s->name = newName;
    return true;
}

bool StyleSheet::remove(const QString &name)
{
    // Removes every style matching regardless of case, and is true only when at least one was
    // removed.
    return m_styles.removeIf([&](const Style &s) { return s.name.compare(name, Qt::CaseInsensitive) == 0; }) > 0;
}

void drawStyleSample(QPainter &painter, const QRectF &rect, const Style &style)
{
    // The painter's pen, brush and font are restored afterwards. The frame is drawn after the
    // text, so it lies over both the fill and the text.
    painter.save();
    if (style.fill.isValid())
        painter.fillRect(rect, style.fill);
    painter.setFont(toQFont(style.font, painter.device()));
    painter.setPen(style.font.color);
    painter.drawText(rect, Qt::AlignCenter, QStringLiteral("AaBbYyZz"));
    drawFrame(painter, rect, style.frame, 1.0);
    painter.restore();
}

} // namespace rz::report
