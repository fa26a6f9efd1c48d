#include "PointHandle.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kOutline = 1.5;
} // namespace

PointHandle::PointHandle(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::SizeAllCursor);
    place();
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
    const QPointF topLeft = position_ - QPointF(side / 2.0, side / 2.0);
    setGeometry(int(std::lround(topLeft.x())), int(std::lround(topLeft.y())), side, side);
}

void PointHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = dragging_  ? QColor(255, 200, 40)
                        : hovered_ ? QColor(255, 235, 150)
                                   : QColor(255, 255, 255);
    painter.setBrush(fill);
    painter.setPen(QPen(QColor(30, 30, 30), kOutline));
    painter.drawEllipse(localCentre(), gripSize_, gripSize_);
}

bool PointHandle::onGrip(QPointF local) const {
    const QPointF d = local - localCentre();
    return std::hypot(d.x(), d.y()) <= gripSize_ + kOutline;
}

QPointF PointHandle::keptInParent(QPointF position) const {
    const QWidget* parent = parentWidget();
    if (!parent)
        return position;
    const double right = std::max(0, parent->width() - 1);
    const double bottom = std::max(0, parent->height() - 1);
    return {std::clamp(position.x(), 0.0, right), std::clamp(position.y(), 0.0, bottom)};
}

void PointHandle::mousePressEvent(QMouseEvent* event) {
    // Presses on the square's corners belong to whatever lies under them.
    if (event->button() != Qt::LeftButton || !onGrip(event->position())) {
        event->ignore();
        return;
    }
    dragging_ = true;
    grabOffset_ = event->position() - localCentre();
    update();
}

void PointHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        event->ignore();
        return;
    }
    position_ = keptInParent(mapToParent(event->position()) - grabOffset_);
    place();
    emit tracked();
}

void PointHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    dragging_ = false;
    update();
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
