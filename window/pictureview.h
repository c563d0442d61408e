#pragma once
// A picture view (Image1, Image2): shows its picture at its natural size from the top-left
// corner, unscaled and clipped. One picture pixel is one device pixel, also on a screen whose
// device-pixel ratio is above 1.

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QWidget>
#include <optional>

#include "picture.h"

namespace sparkburn {

class PictureView final : public QWidget {
    Q_OBJECT

public:
    explicit PictureView(QWidget* parent = nullptr);

    bool hasPicture() const { return m_picture.has_value(); }
    // Only while hasPicture().
    const Picture& picture() const { return *m_picture; }
    Picture& picture() { return *m_picture; }
    void setPicture(Picture picture);

    // The view's size in picture pixels.
    QSize pixelSize() const;
    // The picture pixel under a point given in the view's logical coordinates.
    QPoint pixelAt(QPoint logical) const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<Picture> m_picture;
    bool m_pressed = false;
};

}  // namespace sparkburn
