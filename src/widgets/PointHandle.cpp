/*
 * Draws a round grip over its parent and lets the mouse and the arrow keys move it. The position
 * is held in picture pixels when the parent is an ImageView, otherwise in the parent's own
 * coordinates. User moves are kept inside the parent and announced with tracked(); setPosition()
 * takes any finite point and announces nothing. Both end in place(), which derives the widget's
 * geometry from the position.
 */
#include "PointHandle.h"

#include "ImageView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kOutline = 1.5;
constexpr double kNudge = 1;
constexpr double kLongNudge = 10;
} // namespace

PointHandle::PointHandle(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::SizeAllCursor);
    setFocusPolicy(Qt::StrongFocus);
    if (auto* view = qobject_cast<ImageView*>(parent)) {
        // Scrolling or rescaling moves the picture under the grip while position_ stays the same,
        // so the geometry is worked out again.
        connect(view, &ImageView::scaleChanged, this, &PointHandle::place);
        connect(view, &ImageView::visibleRectChanged, this, &PointHandle::place);
    }
    place();
}

QPointF PointHandle::toParent(QPointF position) const {
    const auto* view = qobject_cast<const ImageView*>(parentWidget());
    return view ? view->mapFromPicture(position) : position;
}

QPointF PointHandle::fromParent(QPointF point) const {
    const auto* view = qobject_cast<const ImageView*>(parentWidget());
    return view ? view->mapToPicture(point) : point;
}

void PointHandle::setPosition(QPointF position) {
    if (!std::isfinite(position.x()) || !std::isfinite(position.y()))
        return;
    position_ = position;
    place();
}

void PointHandle::setGripSize(double radius) {
    if (std::isnan(radius))
        return;
    gripSize_ = std::clamp(radius, 1.0, 100.0);
    place();
    update();
}

void PointHandle::place() {
    // The widget is a square around the circle with room for the outline's antialiasing.
    const int side = int(std::ceil(2 * (gripSize_ + kOutline))) + 2;
    // With a radius of 5 the side is ceil(13) + 2 = 15, so the centre lies 7.5 from each edge.
    // Only the geometry is rounded to whole pixels; position_ keeps its fraction.
    const QPointF topLeft = toParent(position_) - QPointF(side / 2.0, side / 2.0);
    setGeometry(int(std::lround(topLeft.x())), int(std::lround(topLeft.y())), side, side);
}

void PointHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = dragging_  ? QColor(255, 200, 40)
                        : hovered_ ? QColor(255, 235, 150)
                                   : QColor(255, 255, 255);
    painter.setBrush(fill);
    // The focused grip, which the arrow keys move, has a heavier outline.
    painter.setPen(QPen(QColor(30, 30, 30), hasFocus() ? 2 * kOutline : kOutline));
    painter.drawEllipse(localCentre(), gripSize_, gripSize_);
}

bool PointHandle::onGrip(QPointF local) const {
    const QPointF d = local - localCentre();
    return std::hypot(d.x(), d.y()) <= gripSize_ + kOutline;
}

QPointF PointHandle::keptInParent(QPointF point) const {
    const QWidget* parent = parentWidget();
    if (!parent)
        return point;
    // A parent 200 wide allows 0 to 199. The lower limit of 0 keeps std::clamp's bounds in order
    // when the parent has no width.
    const double right = std::max(0, parent->width() - 1);
    const double bottom = std::max(0, parent->height() - 1);
    return {std::clamp(point.x(), 0.0, right), std::clamp(point.y(), 0.0, bottom)};
}

void PointHandle::moveByUser(QPointF position) {
    const QPointF inParent = toParent(position);
    const QPointF kept = keptInParent(inParent);
    // A point that needed no clamping is stored as given, since converting it to the parent's
    // coordinates and back could add a rounding error.
    position_ = kept == inParent ? position : fromParent(kept);
    place();
    emit tracked();
}

void PointHandle::mousePressEvent(QMouseEvent* event) {
    // Presses on the square's corners belong to whatever lies under them.
    if (event->button() != Qt::LeftButton || !onGrip(event->position())) {
        event->ignore();
        return;
    }
    dragging_ = true;
    // Keeps the grabbed spot under the pointer; without it the centre would jump there on the
    // first move.
    grabOffset_ = event->position() - localCentre();
    update();
}

void PointHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        event->ignore();
        return;
    }
    // The event's position is relative to the grip, which moves during the drag, so it is taken to
    // the parent's coordinates before the offset comes off.
    moveByUser(fromParent(mapToParent(event->position()) - grabOffset_));
}

void PointHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    dragging_ = false;
    update();
}

void PointHandle::keyPressEvent(QKeyEvent* event) {
    const double step = event->modifiers() & Qt::ShiftModifier ? kLongNudge : kNudge;
    QPointF by;
    switch (event->key()) {
    case Qt::Key_Left:
        by = {-step, 0};
        break;
    case Qt::Key_Right:
        by = {step, 0};
        break;
    case Qt::Key_Up:
        by = {0, -step};
        break;
    case Qt::Key_Down:
        by = {0, step};
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Steps are in the units of position_: at a view scale of 0.5, a step of 10 moves the grip 5
    // widget pixels.
    moveByUser(position_ + by);
}

void PointHandle::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void PointHandle::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void PointHandle::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void PointHandle::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}
