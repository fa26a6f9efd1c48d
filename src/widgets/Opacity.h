#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

// Widget opacity through a QGraphicsOpacityEffect. The effect exists only while the widget is translucent:
// at full opacity it is removed again, so a faded-in widget paints (and scrolls) like any other.
qreal WidgetOpacity(const QWidget* widget);
void SetWidgetOpacity(QWidget* widget, qreal opacity); // clamped to [0, 1]; NaN is ignored

// The standard widgets with an animatable "opacity" property, for use in forms (promoted widgets) and code.
class FadeWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
public:
    using QWidget::QWidget;
    qreal opacity() const { return WidgetOpacity(this); }
    void setOpacity(qreal opacity) { SetWidgetOpacity(this, opacity); }
};

class FadeLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
public:
    using QLabel::QLabel;
    qreal opacity() const { return WidgetOpacity(this); }
    void setOpacity(qreal opacity) { SetWidgetOpacity(this, opacity); }
};

class FadeButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
public:
    using QPushButton::QPushButton;
    qreal opacity() const { return WidgetOpacity(this); }
    void setOpacity(qreal opacity) { SetWidgetOpacity(this, opacity); }
};
