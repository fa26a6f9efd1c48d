/*
 * Draws a ring of fading spokes and turns it by moving the brightest position on each timer tick.
 * Show, hide and enable events all lead to one check that starts or stops the timer, so a hidden
 * or disabled indicator causes no periodic repaints.
 */
#include "BusyIndicator.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace {
constexpr int kSpokes = 12;
// Twelve spokes at 80 ms each make a full turn in 960 ms.
constexpr int kFrameMs = 80;
} // namespace

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent) {
    timer_.setInterval(kFrameMs);
    connect(&timer_, &QTimer::timeout, this, &BusyIndicator::advance);
}

void BusyIndicator::advance() {
    frame_ = (frame_ + 1) % kSpokes;
    update();
}

void BusyIndicator::updateSpinning() {
    if (isVisible() && isEnabled())
        timer_.start();
    else
        timer_.stop();
}

void BusyIndicator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateSpinning();
}

void BusyIndicator::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateSpinning();
}

void BusyIndicator::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        updateSpinning();
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = std::min(width(), height()) / 2.0 - 1;
    painter.translate(width() / 2.0, height() / 2.0);
    QColor spoke = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    QPen pen(spoke, std::max(1.5, radius / 5), Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // Spokes behind the brightest one fade out, which reads as a turning trail.
        const int age = (frame_ - i + kSpokes) % kSpokes;
        // With frame_ at 3, spoke 1 has age 2 and alpha about 0.86, while spoke 4, next in line,
        // has age 11 and about 0.22.
        spoke.setAlphaF(1.0f - float(age) / kSpokes * 0.85f);
        pen.setColor(spoke);
        painter.setPen(pen);
        painter.save();
        // Rotation is undone by restore() for each spoke, which keeps the translation to the
        // centre.
        painter.rotate(360.0 * i / kSpokes);
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.9));
        painter.restore();
    }
}
