/*
 * Shows one page of the report designer as a graphics scene. Band items are stacked down the
 * paper, and object items are children of their band. Each object item has an origin one caption
 * strip (BandCaptionPx) below its band's top and works in pixels at DesignPxPerMm. Items refer to
 * the model only by page, band and object index, so build must run again after any change that
 * shifts those indices. Drags and resizes change only the items; on release, commitGeometry
 * compares every item with the report and pushes a single change. Changes that rebuild the scene
 * are queued to the designer, because build deletes the item still handling the event.
 */
#include "platform/reportui/DesignScene.h"

#include "platform/report/ReportRenderer.h"
#include "platform/ui/ExceptionGuard.h"

#include <QtCore/QMimeData>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsSceneContextMenuEvent>
#include <QtWidgets/QGraphicsSceneDragDropEvent>
#include <QtWidgets/QGraphicsSceneHoverEvent>
#include <QtWidgets/QGraphicsSceneMouseEvent>
#include <QtWidgets/QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

namespace rz::report {

namespace {

/// The side, in pixels, of the resize handle drawn at an object's bottom right.
constexpr double HandlePx = 7;
/// The smallest side of an object, millimetres.
constexpr double MinSideMm = 0.5;

double toPx(double mm)
{
    return mm * DesignPxPerMm;
}

double toMm(double px)
{
    return px / DesignPxPerMm;
}

// Indexes without checks: page and band must be valid in the designer's current report.
const Band &bandOf(const ReportDesigner &designer, int page, int band)
{
    return designer.report().pages[page].bands[band];
}

} // namespace

// ---------------------------------------------------------------- objects

DesignObjectItem::DesignObjectItem(ReportDesigner &designer, DesignBandItem *band, int index)
    : QGraphicsItem(band), m_designer(designer), m_band(band), m_index(index)
{
    const ReportObject &object = bandOf(designer, band->page(), band->band()).objects[index];
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
    m_sizePx = QSizeF(toPx(object.rectMm.width()), toPx(object.rectMm.height()));
    // The y position is offset by the caption strip, so an object at 0 mm sits just under its
    // band's caption.
    setPos(toPx(object.rectMm.x()), BandCaptionPx + toPx(object.rectMm.y()));
}

DesignAddress DesignObjectItem::address() const
{
    return DesignAddress{m_band->page(), m_band->band(), m_index};
}

QRectF DesignObjectItem::rectMm() const
{
    // Inverts the constructor's mapping, turning the current position and size back into
    // millimetres within the band's body.
    return QRectF(toMm(pos().x()), toMm(pos().y() - BandCaptionPx), toMm(m_sizePx.width()), toMm(m_sizePx.height()));
}

QRectF DesignObjectItem::boundingRect() const
{
    // A line may be flat: the handle and the selection outline stay visible around it.
    return QRectF(QPointF(0, 0), m_sizePx).adjusted(-2, -2, HandlePx, HandlePx);
}

void DesignObjectItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const ReportObject &object = bandOf(m_designer, m_band->page(), m_band->band()).objects[m_index];
    const QRectF box(QPointF(0, 0), m_sizePx);
    // The object is drawn by the preview's own renderer, so that it looks here as it prints.
    PreparedItem item;
    item.kind = object.kind;
    // A flat line has zero height; the 0.01 mm floor keeps the one-item page from being empty.
    item.rectMm = QRectF(0, 0, std::max(toMm(box.width()), 0.01), std::max(toMm(box.height()), 0.01));
    item.text = object.text;
    item.font = object.font;
    item.fill = object.fill;
    item.frame = object.frame;
    item.hAlign = object.hAlign;
    item.vAlign = object.vAlign;
    item.wordWrap = object.wordWrap;
    item.picture = object.picture;
    item.barcode = object.barcode;
    item.checked = true;
    // A line whose frame has no sides is previewed with all sides set, so it is not drawn empty.
    if (object.kind == ObjectKind::Line && item.frame.sides == NoSide)
        item.frame.sides = AllSides;
    PreparedReport document;
    PreparedPage page;
    page.widthMm = item.rectMm.width();
    page.heightMm = item.rectMm.height();
    page.items.append(item);
    document.pages.append(page);
    RenderContext context;
    context.painter = painter;
    // The target has the page's own size in pixels, so the renderer maps millimetres to pixels at
    // the same scale as the scene.
    context.target = QRectF(box.topLeft(), QSizeF(toPx(page.widthMm), toPx(page.heightMm)));
    PainterRenderer().render(context, document, 0);

    painter->save();
    // Lines are left out because they always show their own stroke; other unframed objects get a
    // dotted outline.
    const bool bare = object.frame.sides == NoSide && object.kind != ObjectKind::Line;
    // A picture object without an image is marked with a dotted cross.
    if (object.kind == ObjectKind::Picture && object.picture.isEmpty()) {
        painter->setPen(QPen(Qt::gray, 0, Qt::DotLine));
        painter->drawLine(box.topLeft(), box.bottomRight());
        painter->drawLine(box.topRight(), box.bottomLeft());
    }
    if (bare) {
        // An object without a frame still shows where it stands.
        painter->setPen(QPen(QColor(170, 170, 170), 0, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(box);
    }
    if (isSelected()) {
        painter->setPen(QPen(QColor(0, 90, 200), 0, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(box);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 90, 200));
        // The filled handle square is centred on the bottom-right corner, where onHandle looks for
        // it.
        painter->drawRect(QRectF(box.bottomRight() - QPointF(HandlePx / 2, HandlePx / 2), QSizeF(HandlePx, HandlePx)));
    }
    painter->restore();
}

QVariant DesignObjectItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange) {
        // Snapped on the grid and kept inside its band's body.
        QPointF p = value.toPointF();
        double xMm = m_designer.snap(toMm(p.x()));
        double yMm = m_designer.snap(toMm(p.y() - BandCaptionPx));
        const double maxX = toMm(m_band->rect().width() - m_sizePx.width());
        const double maxY = toMm(m_band->bodyHeightPx() - m_sizePx.height());
        // The max with 0 keeps clamp's upper bound from falling below its lower bound when the
        // object is wider or taller than the band. For example, with a 50 mm body and a 10 mm tall
        // object, y stays within 0 to 40 mm.
        xMm = std::clamp(xMm, 0.0, std::max(maxX, 0.0));
        yMm = std::clamp(yMm, 0.0, std::max(maxY, 0.0));
        return QPointF(toPx(xMm), BandCaptionPx + toPx(yMm));
    }
    return QGraphicsItem::itemChange(change, value);
}

bool DesignObjectItem::onHandle(QPointF pos) const
{
    const QPointF corner(m_sizePx.width(), m_sizePx.height());
    // The hit zone reaches HandlePx around the corner in both directions, twice the drawn square,
    // and exists only on a selected object.
    return isSelected() && std::abs(pos.x() - corner.x()) <= HandlePx && std::abs(pos.y() - corner.y()) <= HandlePx;
}

void DesignObjectItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    setCursor(onHandle(event->pos()) ? Qt::SizeFDiagCursor : Qt::SizeAllCursor);
    QGraphicsItem::hoverMoveEvent(event);
}

void DesignObjectItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && onHandle(event->pos())) {
        // Accepting without calling the base class keeps Qt from starting a move or changing the
        // selection, while this item still receives the following move events.
        m_resizing = true;
        event->accept();
        return;
    }
    QGraphicsItem::mousePressEvent(event);
}

void DesignObjectItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!m_resizing) {
        QGraphicsItem::mouseMoveEvent(event);
        return;
    }
    // The new size is the cursor position in item coordinates, since the origin is the object's
    // top-left corner. It is capped so the object stays inside the band and floored at MinSideMm.
    // For example, an object at x 20 mm in a 100 mm wide band, with the cursor at 90 mm, gets a
    // width of 80 mm.
    const double maxW = toMm(m_band->rect().width() - pos().x());
    const double maxH = toMm(m_band->bodyHeightPx() - (pos().y() - BandCaptionPx));
    const double w = std::clamp(m_designer.snap(toMm(event->pos().x())), MinSideMm, std::max(maxW, MinSideMm));
    const double h = std::clamp(m_designer.snap(toMm(event->pos().y())), MinSideMm, std::max(maxH, MinSideMm));
    // Must come before m_sizePx changes, because the bounding rect depends on it.
    prepareGeometryChange();
    m_sizePx = QSizeF(toPx(w), toPx(h));
}

void DesignObjectItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    // Read before the reset so commitGeometry can choose between the resize and move captions.
    const bool resized = m_resizing;
    m_resizing = false;
    QGraphicsItem::mouseReleaseEvent(event);
    auto *designScene = static_cast<DesignScene *>(scene());
    // Runs after every release, even a plain click. commitGeometry scans all items, so moving
    // several selected objects yields one change, and nothing is pushed when no rect differs.
    runGuarded([designScene, resized] { designScene->commitGeometry(resized); });
}

// ---------------------------------------------------------------- bands

DesignBandItem::DesignBandItem(ReportDesigner &designer, int page, int band, double widthPx)
    : m_designer(designer), m_page(page), m_band(band)
{
    // The item's height is the caption strip plus the band's body.
    setRect(0, 0, widthPx, BandCaptionPx + toPx(bandOf(designer, page, band).heightMm));
    setFlag(ItemIsSelectable);
    setAcceptHoverEvents(true);
    setPen(Qt::NoPen);
}

double DesignBandItem::bodyHeightPx() const
{
    return rect().height() - BandCaptionPx;
}

QPointF DesignBandItem::toBodyMm(QPointF scenePos) const
{
    const QPointF local = mapFromScene(scenePos);
    return QPointF(toMm(local.x()), toMm(local.y() - BandCaptionPx));
}

bool DesignBandItem::onBottomEdge(QPointF pos) const
{
    // A 3 px zone on either side of the bottom edge starts a height drag.
    return std::abs(pos.y() - rect().bottom()) <= 3;
}

void DesignBandItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    if (onBottomEdge(event->pos()))
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
    QGraphicsRectItem::hoverMoveEvent(event);
}

void DesignBandItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && onBottomEdge(event->pos())) {
        m_resizing = true;
        event->accept();
        return;
    }
    QGraphicsRectItem::mousePressEvent(event);
}

void DesignBandItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!m_resizing) {
        QGraphicsRectItem::mouseMoveEvent(event);
        return;
    }
    // Never above the lowest object the band holds.
    double lowestMm = 0;
    for (const ReportObject &o : bandOf(m_designer, m_page, m_band).objects)
        lowestMm = std::max(lowestMm, o.rectMm.bottom());
    // For example, if the lowest object ends at 30 mm and the cursor is at 20 mm, the height stays
    // at 30 mm; the next line adds a 1 mm floor.
    const double heightMm = std::max(m_designer.snap(toMm(event->pos().y() - BandCaptionPx)), lowestMm);
    prepareGeometryChange();
    setRect(0, 0, rect().width(), BandCaptionPx + toPx(std::max(heightMm, 1.0)));
}

void DesignBandItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (!m_resizing) {
        QGraphicsRectItem::mouseReleaseEvent(event);
        return;
    }
    m_resizing = false;
    // Reads back the height left by the last move event.
    const double heightMm = toMm(bodyHeightPx());
    // These are copied so the queued call never touches this item, which the rebuild deletes.
    ReportDesigner *designer = &m_designer;
    const int page = m_page;
    const int band = m_band;
    // The bands below move: the scene is built again once the event is over.
    QMetaObject::invokeMethod(
        designer,
        [designer, page, band, heightMm] {
            runGuarded([&] {
                // Object -1 addresses the band itself; the band is selected before its height is
                // set.
                designer->select({DesignAddress{page, band, -1}});
                designer->setBandProperty(QStringLiteral("height"), heightMm);
            });
        },
        Qt::QueuedConnection);
}

void DesignBandItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const Band &band = bandOf(m_designer, m_page, m_band);
    const QRectF caption(0, 0, rect().width(), BandCaptionPx);
    const QRectF body(0, BandCaptionPx, rect().width(), bodyHeightPx());
    painter->fillRect(caption, isSelected() ? QColor(255, 214, 140) : QColor(225, 232, 242));
    painter->setPen(QColor(90, 100, 120));
    QFont font = painter->font();
    font.setPixelSize(11);
    painter->setFont(font);
    // For example, a caption reads as the kind's caption, then " : name", then " (source)", each
    // part added only when present.
    QString text = ReportDesigner::bandCaption(band.kind);
    if (!band.name.isEmpty())
        text += QStringLiteral(" : ") + band.name;
    if (!band.dataSource.isEmpty())
        text += QStringLiteral(" (") + band.dataSource + QLatin1Char(')');
    painter->drawText(caption.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    painter->setPen(QPen(QColor(150, 160, 180), 0, Qt::DashLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(body);
    // The grid, every five steps, so that it guides without hiding the objects.
    const double step = toPx(m_designer.gridMm() * 5);
    // Drawn only when lines would be at least 6 px apart; only vertical lines are drawn.
    if (step >= 6) {
        painter->setPen(QPen(QColor(215, 220, 230), 0, Qt::DotLine));
        for (double x = step; x < body.width(); x += step)
            painter->drawLine(QPointF(x, body.top()), QPointF(x, body.bottom()));
    }
}

// ---------------------------------------------------------------- scene

DesignScene::DesignScene(ReportDesigner &designer) : QGraphicsScene(&designer), m_designer(designer)
{
    setBackgroundBrush(QColor(160, 164, 170));
}

void DesignScene::build(int pageIndex)
{
    // clear deletes every item, so pointers kept from an earlier build, including those in
    // m_bands, become invalid.
    clear();
    m_bands.clear();
    const Report &report = m_designer.report();
    // An index outside the report leaves the scene empty.
    if (pageIndex < 0 || pageIndex >= report.pages.size())
        return;
    const Page &page = report.pages[pageIndex];
    const double paperW = toPx(page.widthMm());
    const double left = toPx(page.leftMarginMm);
    const double width = toPx(page.widthMm() - page.leftMarginMm - page.rightMarginMm);
    double y = toPx(page.topMarginMm);
    for (int b = 0; b < page.bands.size(); ++b) {
        // The band is at least 10 px wide even when the margins leave less.
        auto *band = new DesignBandItem(m_designer, pageIndex, b, std::max(width, 10.0));
        band->setPos(left, y);
        band->setZValue(1);
        addItem(band);
        m_bands.append(band);
        for (int o = 0; o < page.bands[b].objects.size(); ++o)
            new DesignObjectItem(m_designer, band, o);
        y += band->rect().height() + BandGapPx;
    }
    if (page.bands.isEmpty()) {
        // An empty page says where its objects go.
        auto *hint = addText(QStringLiteral("Les objets se placent dans des bandes : insérez-en une par le menu "
                                            "« Bandes » ou le clic droit."));
        hint->setDefaultTextColor(QColor(120, 120, 120));
        hint->setTextWidth(std::max(width - 8, 100.0));
        hint->setPos(left + 4, y + 4);
        hint->setZValue(1);
    }
    // The paper grows past the page's height when the bands need more room.
    const double paperH = std::max(toPx(page.heightMm()), y + toPx(page.bottomMarginMm));
    auto *paper = addRect(QRectF(0, 0, paperW, paperH), QPen(Qt::black), QBrush(Qt::white));
    // Stacking order: paper at 0, margins at 0.5, bands and the hint at 1.
    paper->setZValue(0);
    auto *margins = addRect(
        QRectF(left, toPx(page.topMarginMm), width, paperH - toPx(page.topMarginMm) - toPx(page.bottomMarginMm)),
        QPen(QColor(200, 200, 200), 0, Qt::DotLine));
    margins->setZValue(0.5);
    setSceneRect(QRectF(-20, -20, paperW + 40, paperH + 40));
}

DesignBandItem *DesignScene::bandItem(int band) const
{
    return band >= 0 && band < m_bands.size() ? m_bands[band] : nullptr;
}

DesignObjectItem *DesignScene::objectItem(const DesignAddress &address) const
{
    DesignBandItem *band = bandItem(address.band);
    if (!band)
        return nullptr;
    for (QGraphicsItem *child : band->childItems()) {
        // The cast holds because build gives band items no other children.
        auto *object = static_cast<DesignObjectItem *>(child);
        if (object->index() == address.object)
            return object;
    }
    return nullptr;
}

int DesignScene::bandAt(QPointF scenePos) const
{
    // Gives -1 between bands, in the margins and off the paper.
    for (DesignBandItem *band : m_bands) {
        if (band->sceneBoundingRect().contains(scenePos))
            return band->band();
    }
    return -1;
}

void DesignScene::commitGeometry(bool resized)
{
    // The whole report is copied, updated and pushed as one change. The 1e-6 mm tolerance ignores
    // rounding from the pixel-to-millimetre round trip.
    Report after = m_designer.report();
    bool changed = false;
    for (DesignBandItem *band : m_bands) {
        for (QGraphicsItem *child : band->childItems()) {
            auto *item = static_cast<DesignObjectItem *>(child);
            QRectF &rect = after.pages[band->page()].bands[band->band()].objects[item->index()].rectMm;
            const QRectF now = item->rectMm();
            if (std::abs(now.x() - rect.x()) > 1e-6 || std::abs(now.y() - rect.y()) > 1e-6 ||
                std::abs(now.width() - rect.width()) > 1e-6 || std::abs(now.height() - rect.height()) > 1e-6) {
                rect = now;
                changed = true;
            }
        }
    }
    if (changed)
        m_designer.pushChange(resized ? QStringLiteral("Redimensionner") : QStringLiteral("Déplacer"), after, true);
}

void DesignScene::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // With a tool armed, a left click on a band places one new object at the snapped point, never
    // left of or above the body, and then disarms the tool. A click outside every band falls
    // through to normal handling and leaves the tool armed.
    if (m_designer.toolArmed() && event->button() == Qt::LeftButton) {
        const int band = bandAt(event->scenePos());
        if (band >= 0) {
            const QPointF posMm = m_bands[band]->toBodyMm(event->scenePos());
            const ObjectKind kind = m_designer.armedTool();
            runGuarded([&] {
                m_designer.addObject(
                    band, ReportDesigner::newObject(kind, QPointF(m_designer.snap(std::max(posMm.x(), 0.0)),
                                                                  m_designer.snap(std::max(posMm.y(), 0.0)))));
            });
            m_designer.disarmTool();
            event->accept();
            return;
        }
    }
    QGraphicsScene::mousePressEvent(event);
}

void DesignScene::keyPressEvent(QKeyEvent *event)
{
    // Each arrow key moves the selection by one grid step; other keys take the default path.
    const double step = m_designer.gridMm();
    double dx = 0;
    double dy = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        dx = -step;
        break;
    case Qt::Key_Right:
        dx = step;
        break;
    case Qt::Key_Up:
        dy = -step;
        break;
    case Qt::Key_Down:
        dy = step;
        break;
    default:
        QGraphicsScene::keyPressEvent(event);
        return;
    }
    runGuarded([&] { m_designer.moveSelection(dx, dy); });
    event->accept();
}

void DesignScene::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    const int band = bandAt(event->scenePos());
    // A click outside the bands selects nothing and passes -1 to the menu.
    if (band >= 0)
        m_designer.select({DesignAddress{m_designer.currentPage(), band, -1}});
    // Queued, so the menu runs after this event has returned.
    QMetaObject::invokeMethod(
        &m_designer, [designer = &m_designer, band, pos = event->screenPos()] { designer->bandMenu(band, pos); },
        Qt::QueuedConnection);
    event->accept();
}

void DesignScene::dragEnterEvent(QGraphicsSceneDragDropEvent *event)
{
    event->setAccepted(event->mimeData()->hasFormat(DesignDataTree::mimeType()));
}

void DesignScene::dragMoveEvent(QGraphicsSceneDragDropEvent *event)
{
    // Dropping is allowed only over a band and only for an expression from the data tree.
    event->setAccepted(event->mimeData()->hasFormat(DesignDataTree::mimeType()) && bandAt(event->scenePos()) >= 0);
}

void DesignScene::dropEvent(QGraphicsSceneDragDropEvent *event)
{
    const int band = bandAt(event->scenePos());
    if (band < 0) {
        event->ignore();
        return;
    }
    const QPointF posMm = m_bands[band]->toBodyMm(event->scenePos());
    const QMimeData *data = event->mimeData();
    // The scene is built again by the drop: the designer runs it once the event is over.
    auto *copy = new QMimeData;
    copy->setData(DesignDataTree::mimeType(), data->data(DesignDataTree::mimeType()));
    QMetaObject::invokeMethod(
        &m_designer,
        [designer = &m_designer, band, posMm, copy] {
            runGuarded([&] { designer->dropMimeData(band, *copy, posMm); });
            delete copy;
        },
        Qt::QueuedConnection);
    event->acceptProposedAction();
}

// ---------------------------------------------------------------- data tree

DesignDataTree::DesignDataTree(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
}

QString DesignDataTree::mimeType()
{
    return QStringLiteral("application/x-riza-report-expression");
}

QStringList DesignDataTree::mimeTypes() const
{
    return {mimeType()};
}

QMimeData *DesignDataTree::mimeData(const QList<QTreeWidgetItem *> &items) const
{
    // Only the first dragged item counts; an item without an expression yields no data, so no drag
    // starts.
    if (items.isEmpty())
        return nullptr;
    const QString expression = items.first()->data(0, ExpressionRole).toString();
    if (expression.isEmpty())
        return nullptr;
    auto *mime = new QMimeData;
    mime->setData(mimeType(), expression.toUtf8());
    // The plain text copy lets targets outside the designer take the expression as well.
    mime->setText(expression);
    return mime;
}

} // namespace rz::report
