#pragma once
// TabControl1: a tab strip over one display area that all its pages share. Widgets added to
// the display area fill it and follow its size; which of them shows is the owner's business.

#include <QRect>
#include <QWidget>
#include <vector>

class QTabBar;

namespace sparkburn {

class TabControl final : public QWidget {
    Q_OBJECT

public:
    explicit TabControl(QWidget* parent = nullptr);

    QTabBar& bar() const { return *m_bar; }
    void addToDisplayArea(QWidget* widget);
    // Inside the strip and the frame: 431 x 446 of the designed 439 x 474.
    QRect displayRect() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QTabBar* m_bar;
    std::vector<QWidget*> m_displayed;  // children, owned as such
};

}  // namespace sparkburn
