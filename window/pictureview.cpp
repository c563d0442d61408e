/*
 * Paints an optional picture and reports left clicks on it. Sizes and points are converted with
 * the device-pixel ratio read at each call, so a change of screen leaves no stale value behind.
 */
#include "pictureview.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace sparkburn {

PictureView::PictureView(QWidget* parent) : QWidget(parent) {}

void PictureView::setPicture(Picture picture) {
    m_picture = std::move(picture);
    update();
}

QSize PictureView::pixelSize() const {
    const qreal ratio = devicePixelRatioF();
    return {static_cast<int>(std::lround(width() * ratio)),
            static_cast<int>(std::lround(height() * ratio))};
}

// Rounds down, as a pixel covers everything up to the next one: at ratio 1.5, x = 3 gives 4.5, so
// pixel 4. The result is not clamped to the picture.
QPoint PictureView::pixelAt(QPoint logical) const {
    const qreal ratio = devicePixelRatioF();
    return {static_cast<int>(std::floor(logical.x() * ratio)),
            static_cast<int>(std::floor(logical.y() * ratio))};
}

void PictureView::paintEvent(QPaintEvent*) {
    if (!m_picture || m_picture->image.isNull()) return;
    const QImage& image = m_picture->image;
    const qreal ratio = devicePixelRatioF();
    // The target rectangle in logical units covers exactly the image's pixels on the device.
    const QRectF target(0, 0, image.width() / ratio, image.height() / ratio);
    QPainter painter(this);
    painter.drawImage(target, image, QRectF(image.rect()));
}

// A press of another button while the left one is held clears the flag and so cancels the click.
void PictureView::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
}

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = m_pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click) emit clicked();
}

}  // namespace sparkburn
