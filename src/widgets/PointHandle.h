#pragma once

#include <QPointF>
#include <QWidget>

// A circular grip that marks a point of its parent. position() is the grip's centre in the parent's
// coordinates, or in picture pixels when the parent is an ImageView (the grip follows the view's scale and
// scrolling); the grip size is its radius in widget pixels. The user drags it with the left mouse button, or
// moves it with the arrow keys while it has the focus (1 pixel, 10 with Shift); the centre then stays within
// the parent's rectangle, and tracked() is emitted on every move. Moves made in code emit nothing and are not
// clamped.
class PointHandle : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QPointF position READ position WRITE setPosition)
    Q_PROPERTY(double gripSize READ gripSize WRITE setGripSize)
    Q_PROPERTY(int tag READ tag WRITE setTag)
public:
    explicit PointHandle(QWidget* parent = nullptr);

    QPointF position() const { return position_; }
    void setPosition(QPointF position);
    double gripSize() const { return gripSize_; }
    void setGripSize(double radius); // clamped to [1, 100]
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    bool isDragged() const { return dragging_; }

signals:
    void tracked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void place();
    QPointF toParent(QPointF position) const;
    QPointF fromParent(QPointF point) const;
    QPointF localCentre() const { return toParent(position_) - QPointF(pos()); }
    bool onGrip(QPointF local) const;
    QPointF keptInParent(QPointF point) const;
    void moveByUser(QPointF position);

    QPointF position_;
    double gripSize_ = 5;
    int tag_ = 0;
    bool dragging_ = false;
    bool hovered_ = false;
    QPointF grabOffset_; // from the centre to the point where the grip was grabbed
};
