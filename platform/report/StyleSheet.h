#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>

class QPainter;
class QRectF;

namespace rz::report {

/// Which sides of a frame are drawn.
enum FrameSide { NoSide = 0, LeftSide = 1, TopSide = 2, RightSide = 4, BottomSide = 8, AllSides = 15 };

enum class LineStyle { Solid, Dash, Dot, DashDot };

struct Frame
{
    int sides = NoSide; // FrameSide flags
    double widthPt = 1; // points (1/72 inch)
    QColor color = Qt::black;
    LineStyle style = LineStyle::Solid;
    bool operator==(const Frame &) const = default;
};

struct Font
{
    QString family = QStringLiteral("Arial");
    double sizePt = 10; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor color = Qt::black;
    bool operator==(const Font &) const = default;
};

/// A named look: a text's font, its fill and its frame.
struct Style
{
    QString name;
    Font font;
    QColor fill; // invalid: no fill
    Frame frame;
    bool operator==(const Style &) const = default;
};

/// A collection of styles, the report's own or a style sheet of the folder. Names
/// are unique without regard to case.
class StyleSheet
{
public:
    StyleSheet() = default;
    explicit StyleSheet(QList<Style> styles);

    const QList<Style> &styles() const { return m_styles; }
    bool isEmpty() const { return m_styles.isEmpty(); }
    qsizetype size() const { return m_styles.size(); }
    const Style *find(const QString &name) const;
    Style *find(const QString &name);
    bool contains(const QString &name) const { return find(name) != nullptr; }
    /// True when every name is defined here.
    bool definesAll(const QStringList &names) const;

    /// Adds the style under its name, or under the name followed by the first free
    /// number when that name is taken; gives the name used.
    QString add(Style style);
    /// Adds or replaces the style of that name.
    void set(const Style &style);
    /// Fails (false) when no style has the old name or another one has the new name.
    bool rename(const QString &oldName, const QString &newName);
    bool remove(const QString &name);
    void clear() { m_styles.clear(); }

    bool operator==(const StyleSheet &) const = default;

private:
    QList<Style> m_styles;
};

/// Draws the text "AaBbYyZz" in the style, framed and filled as it prints.
void drawStyleSample(QPainter &painter, const QRectF &rect, const Style &style);

} // namespace rz::report
