/*
 * Shows a style sheet kept as its stored bytes in m_styles: a list of its style names and a drawn
 * sample of the selected one. Each command (add, delete, colour, font, frame, rename) reads the
 * sheet from m_styles, changes it, writes it back and emits Changed, then adjusts the list itself;
 * SetSheet replaces everything and emits CurrentChanged once. The list's row order follows the
 * sheet's style order, which styleRenamed relies on to find a row's old name. List signals are
 * blocked whenever the code changes items itself, so only the user's edits reach styleRenamed.
 */
#include "reports/repository/StyleSheetPanel.h"

#include "platform/core/Exception.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/ReportXml.h"
#include "platform/report/StyleSheet.h"
#include "platform/reportui/FrameDialog.h"
#include "platform/ui/ExceptionGuard.h"
#include "reports/repository/ZEPHReportsManagerDM.h"

#include "ui_StyleSheetPanel.h"

#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QFontDialog>

namespace rz {

StyleSheetPanel::StyleSheetPanel(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::StyleSheetPanel>())
{
    ui->setupUi(this);
    connect(ui->lstStyles, &QListWidget::currentRowChanged, this, [this] {
        drawSample();
        emit CurrentChanged();
    });
    // In-place renames arrive through itemChanged, wrapped in rz::guarded because RenameStyle
    // raises on a bad name.
    connect(ui->lstStyles, &QListWidget::itemChanged, this,
            rz::guarded([this](QListWidgetItem *item) { styleRenamed(item); }));
    // The sample fills its box whatever the window's size: the list and it share
    // the width, and its drawing, made to its size, never asks for more.
    ui->imgSample->installEventFilter(this);
    ui->imgSample->setMinimumSize(200, 80);
    ui->imgSample->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    ui->panelLayout->setStretch(0, 1);
    ui->panelLayout->setStretch(1, 1);
}

StyleSheetPanel::~StyleSheetPanel() = default;

QListWidget *StyleSheetPanel::List() const
{
    return ui->lstStyles;
}

bool StyleSheetPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Each resize of the sample label redraws the pixmap at its new size; the event still goes on
    // to the default handling.
    if (watched == ui->imgSample && event->type() == QEvent::Resize)
        drawSample();
    return QWidget::eventFilter(watched, event);
}

void StyleSheetPanel::SetVertical(bool on)
{
    ui->panelLayout->setDirection(on ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Under the list the sample keeps its height.
    ui->imgSample->setSizePolicy(QSizePolicy::Expanding, on ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    // setFixedHeight also sets the minimum, so the 80-pixel minimum is set again after the
    // horizontal case lifts the fixed height.
    ui->imgSample->setFixedHeight(on ? 80 : QWIDGETSIZE_MAX);
    ui->imgSample->setMinimumHeight(80);
}

void StyleSheetPanel::SetEditable(bool on)
{
    m_editable = on;
    // Blocked so flag changes are not taken for renames by the itemChanged handler.
    const QSignalBlocker block(ui->lstStyles);
    for (int row = 0; row < ui->lstStyles->count(); ++row) {
        QListWidgetItem *item = ui->lstStyles->item(row);
        // Touches only existing items; SetSheet and AddStyle call this again so items they add get
        // the same flag.
        item->setFlags(on ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
    }
}

bool StyleSheetPanel::HasCurrentStyle() const
{
    return ui->lstStyles->currentItem() != nullptr;
}

void StyleSheetPanel::SetSheet(const QByteArray &stored)
{
    // The selected name is read before clearing so the same style can be reselected in the new
    // sheet.
    const QString selected = ui->lstStyles->currentItem() ? ui->lstStyles->currentItem()->text() : QString();
    const QSignalBlocker block(ui->lstStyles);
    // Signals stay blocked while the list is rebuilt; CurrentChanged is emitted once at the end
    // instead.
    ui->lstStyles->clear();
    m_styles = stored;
    if (!m_styles.isEmpty()) {
        try {
            const rz::report::StyleSheet sheet = rz::report::readStyleSheet(m_styles);
            for (const rz::report::Style &style : sheet.styles())
                ui->lstStyles->addItem(style.name);
        } catch (const rz::Exception &) {
            // A sheet that does not read shows no style; loading it again mends it.
        }
    }
    const QList<QListWidgetItem *> found = ui->lstStyles->findItems(selected, Qt::MatchExactly);
    // A vanished or empty selection falls back to row 0; on an empty list there is then no current
    // item.
    ui->lstStyles->setCurrentRow(found.isEmpty() ? 0 : ui->lstStyles->row(found.first()));
    SetEditable(m_editable);
    drawSample();
    emit CurrentChanged();
}

void StyleSheetPanel::drawSample()
{
    // At least 200x80 pixels, even before the label has its final size.
    QPixmap sample(ui->imgSample->contentsRect().size().expandedTo(QSize(200, 80)));
    sample.fill(Qt::white);
    QListWidgetItem *item = ui->lstStyles->currentItem();
    // No selection or an empty sheet gives a blank white sample.
    if (item && !m_styles.isEmpty()) {
        const rz::report::StyleSheet sheet = rz::report::readStyleSheet(m_styles);
        // A name the sheet does not find also leaves the sample blank.
        if (const rz::report::Style *style = sheet.find(item->text())) {
            QPainter painter(&sample);
            painter.setPen(Qt::gray);
            painter.drawRect(sample.rect().adjusted(0, 0, -1, -1));
            rz::report::Style shown = *style;
            QFont font(shown.font.family);
            font.setPointSizeF(shown.font.sizePt);
            font.setBold(shown.font.bold);
            font.setItalic(shown.font.italic);
            font.setUnderline(shown.font.underline);
            painter.setFont(font);
            painter.setPen(shown.font.color);
            // Inset 20 pixels left and right and 15 top and bottom; fill, text and frame all share
            // this box.
            const QRect box = sample.rect().adjusted(20, 15, -20, -15);
            // An invalid fill colour means no fill, so the white background shows.
            if (shown.fill.isValid())
                painter.fillRect(box, shown.fill);
            painter.drawText(box, Qt::AlignCenter, QStringLiteral("Exemple"));
            rz::report::drawFrame(painter, box, shown.frame, 1.0);
        }
    }
    ui->imgSample->setPixmap(sample);
}

void StyleSheetPanel::AddStyle()
{
    rz::report::StyleSheet sheet = m_styles.isEmpty() ? rz::report::StyleSheet() : rz::report::readStyleSheet(m_styles);
    rz::report::Style style;
    style.name = QStringLiteral("Style");
    // The list shows the name add returns, not the requested "Style".
    const QString name = sheet.add(style);
    m_styles = rz::report::writeStyleSheet(sheet);
    // Emitted before the item is added: listeners see the new Sheet() while the list still lacks
    // the row.
    emit Changed();
    ui->lstStyles->addItem(name);
    // Selecting the new last row emits currentRowChanged, which redraws the sample and emits
    // CurrentChanged.
    ui->lstStyles->setCurrentRow(ui->lstStyles->count() - 1);
    // Its name is asked at once, in place.
    SetEditable(m_editable);
    // When not editable the style keeps the name add gave it.
    if (m_editable)
        ui->lstStyles->editItem(ui->lstStyles->currentItem());
}

void StyleSheetPanel::DeleteStyle()
{
    QListWidgetItem *item = ui->lstStyles->currentItem();
    if (!item)
        return;
    rz::report::StyleSheet sheet = rz::report::readStyleSheet(m_styles);
    // The style is found by its name, the item's text.
    sheet.remove(item->text());
    m_styles = rz::report::writeStyleSheet(sheet);
    emit Changed();
    delete item;
    // Redraws for whatever row is current once the item is gone.
    drawSample();
}

// Shared by colour, font and frame: the callback edits the style inside a freshly read sheet, and
// only a true return writes the sheet back, emits Changed and redraws; a cancelled dialog returns
// false and changes nothing.
void StyleSheetPanel::editCurrentStyle(const std::function<bool(rz::report::Style &)> &change)
{
    QListWidgetItem *item = ui->lstStyles->currentItem();
    if (!item)
        return;
    rz::report::StyleSheet sheet = rz::report::readStyleSheet(m_styles);
    rz::report::Style *style = sheet.find(item->text());
    if (!style || !change(*style))
        return;
    m_styles = rz::report::writeStyleSheet(sheet);
    emit Changed();
    drawSample();
}

void StyleSheetPanel::StyleColor()
{
    editCurrentStyle([this](rz::report::Style &style) {
        // The dialog starts from the current fill, or white when the style has none.
        const QColor color = QColorDialog::getColor(style.fill.isValid() ? style.fill : QColor(Qt::white), this);
        if (!color.isValid())
            return false;
        style.fill = color;
        return true;
    });
}

void StyleSheetPanel::StyleFont()
{
    editCurrentStyle([this](rz::report::Style &style) {
        QFont initial(style.font.family);
        initial.setPointSizeF(style.font.sizePt);
        initial.setBold(style.font.bold);
        initial.setItalic(style.font.italic);
        // Underline is not set on the initial font but is taken from the dialog's result.
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, initial, this);
        if (!ok)
            return false;
        style.font.family = font.family();
        style.font.sizePt = font.pointSizeF();
        style.font.bold = font.bold();
        style.font.italic = font.italic();
        style.font.underline = font.underline();
        return true;
    });
}

void StyleSheetPanel::StyleFrame()
{
    // FrameDialog::edit's result decides whether the change is kept.
    editCurrentStyle([this](rz::report::Style &style) { return rz::report::FrameDialog::edit(style.frame, this); });
}

bool StyleSheetPanel::RenameStyle(const QString &oldName, const QString &newName)
{
    // Surrounding spaces are dropped; a name unchanged after trimming returns true with nothing
    // written.
    const QString name = newName.trimmed();
    if (name == oldName)
        return true;
    if (name.isEmpty())
        throw EZEPHReportsManager(QStringLiteral("Le nom d'un style ne peut être vide."));
    rz::report::StyleSheet sheet = rz::report::readStyleSheet(m_styles);
    // rename fails when the new name is taken; the exception leaves m_styles as it was.
    if (!sheet.rename(oldName, name))
        throw EZEPHReportsManager(QStringLiteral("Un style portant le nom '%s' existe déjà."), {name});
    m_styles = rz::report::writeStyleSheet(sheet);
    emit Changed();
    return true;
}

void StyleSheetPanel::styleRenamed(QListWidgetItem *item)
{
    // The item's text is the new name; the sheet still knows the old one.
    if (!item || m_styles.isEmpty())
        return;
    // The row locates the style in the sheet, since the item's text already holds the new name.
    const int row = ui->lstStyles->row(item);
    const rz::report::StyleSheet sheet = rz::report::readStyleSheet(m_styles);
    // A row beyond the sheet's styles is left alone.
    if (row < 0 || row >= sheet.size())
        return;
    const QString oldName = sheet.styles().at(row).name;
    try {
        RenameStyle(oldName, item->text());
    } catch (...) {
        const QSignalBlocker block(ui->lstStyles);
        item->setText(oldName);
        throw;
    }
    const QSignalBlocker block(ui->lstStyles);
    // On success the list shows the trimmed name, the one the sheet now holds.
    item->setText(item->text().trimmed());
    drawSample();
}

} // namespace rz
