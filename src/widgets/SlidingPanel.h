#pragma once

#include <QFrame>

// A frame whose height is a writable, animatable property, for strips that slide in and out of a column:
// the layout gives it exactly that height, so the widgets below move with it. Starts 36 high, the height of
// a strip of buttons.
class SlidingPanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(qreal slideHeight READ slideHeight WRITE setSlideHeight)
public:
    explicit SlidingPanel(QWidget* parent = nullptr);

    qreal slideHeight() const { return slideHeight_; }
    void setSlideHeight(qreal height); // NaN is ignored; negative heights are 0

private:
    qreal slideHeight_ = 0;
};
