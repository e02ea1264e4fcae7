#pragma once

#include <QtGui/QColor>
#include <QtGui/QPixmap>
#include <QtWidgets/QMdiArea>

namespace rz {

/// The main window's MDI area, painting the desk behind the child windows: a
/// colour, and optionally a picture centred or stretched over the whole area.
class DeskArea : public QMdiArea
{
    Q_OBJECT
public:
    explicit DeskArea(QWidget *parent = nullptr);

    void setDeskColor(const QColor &color);
    QColor deskColor() const { return m_color; }

    /// Shows \a picture, stretched or centred; a null picture clears it.
    void setPicture(const QPixmap &picture, bool stretched);
    void clearPicture();
    bool hasPicture() const { return !m_picture.isNull(); }
    bool isStretched() const { return m_stretched; }
    const QPixmap &picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    QPixmap m_picture;
    bool m_stretched = false;
};

} // namespace rz
