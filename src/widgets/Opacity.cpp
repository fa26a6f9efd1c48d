/*
 * Keeps a widget's opacity nowhere but in its graphics effect, so a widget without an opacity
 * effect reads as 1.
 */
#include "Opacity.h"

#include <QGraphicsOpacityEffect>

#include <cmath>

namespace {
QGraphicsOpacityEffect* OpacityEffect(const QWidget* widget) {
    return qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
}
} // namespace

qreal WidgetOpacity(const QWidget* widget) {
    const QGraphicsOpacityEffect* effect = OpacityEffect(widget);
    return effect ? effect->opacity() : 1.0;
}

void SetWidgetOpacity(QWidget* widget, qreal opacity) {
    // NaN has to be stopped here: its comparisons are all false, so std::clamp would hand it on
    // unchanged.
    if (std::isnan(opacity))
        return;
    opacity = std::clamp(opacity, 0.0, 1.0);
    QGraphicsOpacityEffect* effect = OpacityEffect(widget);
    if (opacity >= 1.0) {
        if (effect)
            widget->setGraphicsEffect(nullptr); // deletes the effect
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}
