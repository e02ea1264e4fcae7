/*
 * Edits a Frame through four side check boxes, a width spin box, a style combo box and a colour
 * picked with QColorDialog and kept in m_color. setFrame loads the widgets from a Frame, and
 * frame() reads them back into a new one. Every change of any control calls drawSample, which
 * draws a Style holding frame() into the sample label. edit chains these around exec and writes
 * the caller's frame only on acceptance.
 */
#include "platform/reportui/FrameDialog.h"

#include "ui_FrameDialog.h"

#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QColorDialog>

#include <array>

namespace rz::report {

namespace {

// The style combo box's index maps to this array by position, so its items must follow this order;
// setFrame and frame() convert through it both ways.
constexpr LineStyle styles[] = {LineStyle::Solid, LineStyle::Dash, LineStyle::Dot, LineStyle::DashDot};

} // namespace

FrameDialog::FrameDialog(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::FrameDialog>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrameDialog"));
    connect(ui->btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The lambdas copy this array of widget pointers, so they stay usable after the constructor
    // returns.
    const std::array<QCheckBox *, 4> sides{ui->cbLeft, ui->cbTop, ui->cbRight, ui->cbBottom};
    connect(ui->btAll, &QPushButton::clicked, this, [sides] {
        for (QCheckBox *box : sides)
            box->setChecked(true);
    });
    connect(ui->btNone, &QPushButton::clicked, this, [sides] {
        for (QCheckBox *box : sides)
            box->setChecked(false);
    });
    // Any change of a side, the width or the style redraws the sample at once.
    for (QCheckBox *box : sides)
        connect(box, &QCheckBox::toggled, this, &FrameDialog::drawSample);
    connect(ui->spWidth, &QDoubleSpinBox::valueChanged, this, &FrameDialog::drawSample);
    connect(ui->cbStyle, &QComboBox::currentIndexChanged, this, &FrameDialog::drawSample);
    connect(ui->btColor, &QPushButton::clicked, this, [this] {
        // getColor gives an invalid colour when the picker is cancelled, so m_color, the swatch
        // and the sample stay as they were.
        const QColor color = QColorDialog::getColor(m_color, this, QStringLiteral("Couleur du trait"));
        if (!color.isValid())
            return;
        m_color = color;
        showColor();
        drawSample();
    });
    // Loading a default Frame draws the swatch and the sample before the dialog is first shown.
    setFrame(Frame());
}

FrameDialog::~FrameDialog() = default;

void FrameDialog::setFrame(const Frame &frame)
{
    ui->cbLeft->setChecked(frame.sides & LeftSide);
    ui->cbTop->setChecked(frame.sides & TopSide);
    ui->cbRight->setChecked(frame.sides & RightSide);
    ui->cbBottom->setChecked(frame.sides & BottomSide);
    ui->spWidth->setValue(frame.widthPt);
    // An invalid colour falls back to black, so the swatch and the sample always have something to
    // paint.
    m_color = frame.color.isValid() ? frame.color : QColor(Qt::black);
    const auto *found = std::find(std::begin(styles), std::end(styles), frame.style);
    // A style missing from the array selects index 0, the solid line.
    ui->cbStyle->setCurrentIndex(found == std::end(styles) ? 0 : int(found - std::begin(styles)));
    showColor();
    drawSample();
}

Frame FrameDialog::frame() const
{
    Frame frame;
    frame.sides = (ui->cbLeft->isChecked() ? LeftSide : NoSide) | (ui->cbTop->isChecked() ? TopSide : NoSide) |
                  (ui->cbRight->isChecked() ? RightSide : NoSide) | (ui->cbBottom->isChecked() ? BottomSide : NoSide);
    frame.widthPt = ui->spWidth->value();
    frame.color = m_color;
    // The clamp keeps the index inside the array even when the combo box has no current item (-1).
    frame.style = styles[std::clamp(ui->cbStyle->currentIndex(), 0, int(std::size(styles)) - 1)];
    return frame;
}

bool FrameDialog::edit(Frame &frame, QWidget *parent)
{
    FrameDialog dialog(parent);
    dialog.setFrame(frame);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The caller's frame is overwritten only on acceptance; on cancel it keeps its value.
    frame = dialog.frame();
    return true;
}

void FrameDialog::showColor()
{
    QPixmap swatch(16, 16);
    swatch.fill(m_color);
    ui->btColor->setIcon(QIcon(swatch));
}

void FrameDialog::drawSample()
{
    QPixmap sample(ui->imgSample->minimumSize());
    sample.fill(Qt::white);
    QPainter painter(&sample);
    Style style;
    style.frame = frame();
    // The rectangle is inset 30 px left and right and 15 px top and bottom, so the border shows
    // with white around it.
    drawStyleSample(painter, QRectF(sample.rect()).adjusted(30, 15, -30, -15), style);
    // The painter is ended before the pixmap is handed to the label, because it is still painting
    // on it until then.
    painter.end();
    ui->imgSample->setPixmap(sample);
}

} // namespace rz::report
