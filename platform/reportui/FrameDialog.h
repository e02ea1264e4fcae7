#pragma once

#include "platform/report/StyleSheet.h"

#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class FrameDialog;
}

namespace rz::report {

/// "Bordures": the frame of a style or an item: which sides are drawn, the
/// line's width in points, its colour and its style, with a sample.
class FrameDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FrameDialog(QWidget *parent = nullptr);
    ~FrameDialog() override;

    void setFrame(const Frame &frame);
    Frame frame() const;

    /// Shows the dialog on \a frame; true (the frame changed in place) when
    /// validated.
    static bool edit(Frame &frame, QWidget *parent = nullptr);

private:
    void showColor();
    void drawSample();

    std::unique_ptr<Ui::FrameDialog> ui;
    QColor m_color = Qt::black;
};

} // namespace rz::report
