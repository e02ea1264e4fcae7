#pragma once

#include "platform/reportui/ReportDesigner.h"

#include <QtWidgets/QGraphicsItem>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QTreeWidget>

namespace rz::report {

/// Screen pixels per millimetre of paper in the designer (96 pixels per inch, zoom 1).
constexpr double DesignPxPerMm = 96.0 / 25.4;
/// The height, in pixels, of the caption strip above each band's body.
constexpr double BandCaptionPx = 18;
/// The gap, in pixels, between two bands.
constexpr double BandGapPx = 4;

class DesignBandItem;

/// One object of a band, drawn as it prints (its expressions unevaluated). Moved by
/// dragging, resized by its bottom-right handle, both on the designer's grid.
class DesignObjectItem : public QGraphicsItem
{
public:
    DesignObjectItem(ReportDesigner &designer, DesignBandItem *band, int index);

    int index() const { return m_index; }
    DesignAddress address() const;
    /// The rectangle in millimetres from the band's top left, as the item now stands.
    QRectF rectMm() const;
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    bool onHandle(QPointF pos) const;

    ReportDesigner &m_designer;
    DesignBandItem *m_band;
    int m_index;
    QSizeF m_sizePx;
    bool m_resizing = false;
};

/// A band: its caption strip (kind and name) over its body, where its objects stand.
class DesignBandItem : public QGraphicsRectItem
{
public:
    DesignBandItem(ReportDesigner &designer, int page, int band, double widthPx);

    int page() const { return m_page; }
    int band() const { return m_band; }
    double bodyHeightPx() const;
    /// Millimetres from the body's top left of a point in scene coordinates.
    QPointF toBodyMm(QPointF scenePos) const;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    /// The bottom edge of the body is dragged to change the band's height.
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    bool onBottomEdge(QPointF pos) const;

    ReportDesigner &m_designer;
    int m_page;
    int m_band;
    bool m_resizing = false;
};

/// The page shown: its paper, its bands one under the other, their objects.
class DesignScene : public QGraphicsScene
{
public:
    explicit DesignScene(ReportDesigner &designer);

    /// Builds the items of that page of the designer's report again.
    void build(int page);
    DesignBandItem *bandItem(int band) const;
    DesignObjectItem *objectItem(const DesignAddress &address) const;
    /// The band under a point of the scene, or -1.
    int bandAt(QPointF scenePos) const;
    /// Turns what the items show after a drag into one step of the undo stack.
    void commitGeometry(bool resized);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    /// The arrows move the selected objects by a step of the grid.
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent *event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent *event) override;
    void dropEvent(QGraphicsSceneDragDropEvent *event) override;

private:
    ReportDesigner &m_designer;
    QList<DesignBandItem *> m_bands;
};

/// The data tree: sources with their fields, the layout's queries and the system
/// variables; an item with an expression drags it to the page.
class DesignDataTree : public QTreeWidget
{
public:
    explicit DesignDataTree(QWidget *parent = nullptr);
    /// The mime type of a dragged expression (UTF-8 text).
    static QString mimeType();
    /// The expression an item carries (empty for a heading).
    static constexpr int ExpressionRole = Qt::UserRole + 1;

protected:
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override;

    friend class ReportDesigner;
};

} // namespace rz::report
