#pragma once

#include <QWidget>

class QStyleOptionSlider;

// A horizontal slider over a float range. Minimum, maximum and value are single-precision floats.
//
// Setting the minimum or the maximum pulls the value into the range silently (and drags the other bound
// along when they would cross). Setting the value clamps it into the range and emits changed() whenever the
// stored value actually changes, whoever set it: the user, the code or an animation of the "value"
// property. With tracking on (the default) dragging the thumb changes the value on every move; with it off,
// only when the thumb is released. With whole numbers on, every value the bar takes is rounded to the nearest
// whole number, and a key or wheel step moves by at least 1.
class TrackBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double min READ min WRITE setMin)
    Q_PROPERTY(double max READ max WRITE setMax)
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY changed USER true)
    Q_PROPERTY(bool tracking READ hasTracking WRITE setTracking)
    Q_PROPERTY(bool wholeNumbers READ wholeNumbers WRITE setWholeNumbers)
    Q_PROPERTY(int tag READ tag WRITE setTag)
public:
    explicit TrackBar(QWidget* parent = nullptr);

    double min() const { return min_; }
    void setMin(double min);
    double max() const { return max_; }
    void setMax(double max);
    double value() const { return value_; }
    void setValue(double value);
    bool hasTracking() const { return tracking_; }
    void setTracking(bool tracking) { tracking_ = tracking; }
    bool wholeNumbers() const { return wholeNumbers_; }
    // Rounds the value at once, silently, as the bounds pull it in.
    void setWholeNumbers(bool whole);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QStyleOptionSlider styleOption() const;
    double shownValue() const { return dragging_ && !tracking_ ? dragValue_ : value_; }
    double valueAtX(double x) const;
    double thumbCentreX() const;
    void dragTo(double x);
    void stepBy(double steps);
    void clampValueSilently();
    float snapped(double value) const;

    float min_ = 0;
    float max_ = 100;
    float value_ = 0;
    bool tracking_ = true;
    bool wholeNumbers_ = false;
    int tag_ = 0;

    bool dragging_ = false;
    double grabOffset_ = 0; // from the thumb's centre to the point where it was grabbed
    float dragValue_ = 0;   // the thumb's value during a drag without tracking
};
