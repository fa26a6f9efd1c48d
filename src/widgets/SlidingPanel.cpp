/*
 * Pins a frame to a whole-pixel height while keeping the fractional value, so small animation
 * steps aren't lost.
 */
#include "SlidingPanel.h"

#include <cmath>

namespace {
constexpr qreal stripHeight = 36;
}

SlidingPanel::SlidingPanel(QWidget* parent) : QFrame(parent) {
    setSlideHeight(stripHeight);
}

void SlidingPanel::setSlideHeight(qreal height) {
    if (std::isnan(height))
        return;
    slideHeight_ = std::max<qreal>(height, 0);
    setFixedHeight(int(std::lround(slideHeight_)));
}
