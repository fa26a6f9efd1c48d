/*
 * A horizontal slider over a float range, drawn by the widget style as an integer slider. Painting
 * maps the value to a style position, and the mouse code maps pixels back through the same style
 * geometry. Drags, keys and the wheel all end in setValue(), which rounds, clamps and signals real
 * changes, whereas changing the bounds or the whole-number mode adjusts the value without a
 * signal.
 */
#include "FloatTrackBar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionSlider>
#include <QStylePainter>
#include <QWheelEvent>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {
// The style draws an integer slider; the float range is mapped onto this many positions.
constexpr int kStylePositions = 10000;
// One step is a hundredth of the range, and a page is ten steps, a tenth of it.
constexpr double kStepsPerRange = 100;
constexpr double kStepsPerPage = 10;

// Clamping first keeps the conversion within float's range, so infinities become the largest
// finite values. NaN would pass through, which is why the setters reject it beforehand.
float ToSingle(double value) {
    return static_cast<float>(std::clamp(value, -double(FLT_MAX), double(FLT_MAX)));
}
} // namespace

TrackBar::TrackBar(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

// The other bound is pushed along when needed: a minimum of 20 on the range 0 to 10 gives 20 to
// 20. This keeps min_ <= max_, which std::clamp requires.
void TrackBar::setMin(double min) {
    if (std::isnan(min))
        return;
    min_ = ToSingle(min);
    max_ = std::max(max_, min_);
    clampValueSilently();
}

void TrackBar::setMax(double max) {
    if (std::isnan(max))
        return;
    max_ = ToSingle(max);
    min_ = std::min(min_, max_);
    clampValueSilently();
}

void TrackBar::setWholeNumbers(bool whole) {
    wholeNumbers_ = whole;
    clampValueSilently();
}

// Refits the value after its limits or rounding changed. Listeners get no changed() even if the
// value moves, so code that needs the result must read it.
void TrackBar::clampValueSilently() {
    value_ = snapped(value_);
    update();
}

// Rounded first when whole, then clamped: a bound that is not whole itself still holds.
float TrackBar::snapped(double value) const {
    // With whole numbers and a maximum of 3.2, an input of 3.9 rounds to 4 and ends at 3.2.
    return std::clamp(ToSingle(wholeNumbers_ ? std::round(value) : value), min_, max_);
}

void TrackBar::setValue(double value) {
    if (std::isnan(value))
        return;
    const float clamped = snapped(value);
    // Compared after rounding and conversion to float, so inputs that land on the same stored
    // value emit nothing, and a handler that sets the value back does not recurse.
    if (clamped == value_)
        return;
    value_ = clamped;
    update();
    emit changed();
}

QStyleOptionSlider TrackBar::styleOption() const {
    QStyleOptionSlider option;
    option.initFrom(this);
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    option.orientation = Qt::Horizontal;
    option.minimum = 0;
    option.maximum = kStylePositions;
    // Subtracted as doubles, since the widest float range would overflow a float. On a range of -1
    // to 1, a shown value of 0.5 gives the fraction 0.75 and position 7500; an empty range gives
    // position 0 instead of dividing by zero.
    const double range = double(max_) - double(min_);
    const double fraction = range > 0 ? (shownValue() - double(min_)) / range : 0.0;
    option.sliderPosition = option.sliderValue = int(std::lround(fraction * kStylePositions));
    option.upsideDown = layoutDirection() == Qt::RightToLeft;
    if (dragging_) {
        option.activeSubControls = QStyle::SC_SliderHandle;
        option.state |= QStyle::State_Sunken;
    }
    return option;
}

QSize TrackBar::sizeHint() const {
    const QStyleOptionSlider option = styleOption();
    const int thickness = style()->pixelMetric(QStyle::PM_SliderThickness, &option, this);
    return style()->sizeFromContents(QStyle::CT_Slider, &option, QSize(84, thickness), this);
}

QSize TrackBar::minimumSizeHint() const {
    return QSize(sizeHint().height(), sizeHint().height());
}

void TrackBar::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    painter.drawComplexControl(QStyle::CC_Slider, styleOption());
}

// Inverse of the mapping in styleOption(). The thumb's centre travels only the groove's width less
// one thumb: with a groove of 100 starting at 0 and a thumb of 10, x = 50 gives (50 - 5) / 90 =
// 0.5. Positions beyond either end clamp to that end, and a groove with no room to travel yields
// the minimum.
double TrackBar::valueAtX(double x) const {
    const QStyleOptionSlider option = styleOption();
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect thumb = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const double span = groove.width() - thumb.width();
    if (span <= 0)
        return min_;
    double fraction = std::clamp((x - groove.left() - thumb.width() / 2.0) / span, 0.0, 1.0);
    if (option.upsideDown)
        fraction = 1.0 - fraction;
    return double(min_) + fraction * (double(max_) - double(min_));
}

double TrackBar::thumbCentreX() const {
    const QStyleOptionSlider option = styleOption();
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this).center().x();
}

void TrackBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // Leaves other buttons for the parent widget to handle.
        event->ignore();
        return;
    }
    const QStyleOptionSlider option = styleOption();
    const QRect thumb = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // A press beside the thumb moves the thumb under the pointer and grabs it there.
    grabOffset_ = thumb.contains(event->position().toPoint()) ? event->position().x() - thumbCentreX() : 0.0;
    dragging_ = true;
    dragValue_ = value_;
    dragTo(event->position().x());
}

void TrackBar::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_)
        dragTo(event->position().x());
}

void TrackBar::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton)
        return;
    dragging_ = false;
    // Without tracking, the value held during the drag is committed only here, so a whole drag
    // emits changed() at most once.
    if (!tracking_)
        setValue(dragValue_);
    // Needed even when setValue() finds no change, to repaint the thumb without its pressed look.
    update();
}

// Subtracting the grab offset keeps the thumb from jumping to centre itself under the pointer.
// Without tracking only dragValue_ moves, leaving value_ and listeners alone.
void TrackBar::dragTo(double x) {
    const double value = valueAtX(x - grabOffset_);
    if (tracking_) {
        setValue(value);
    } else {
        dragValue_ = snapped(value);
        update();
    }
}

void TrackBar::stepBy(double steps) {
    // On a whole-number range of 0 to 5 one step is 0.05, which is raised to 1; on 0 to 1000 it is
    // 10. A change of exactly 0, as on an empty range, stays 0.
    double change = steps * (double(max_) - double(min_)) / kStepsPerRange;
    // Whole numbers move by at least one, or a small range would round every step away.
    if (wholeNumbers_ && change != 0)
        change = std::copysign(std::max(1.0, std::round(std::abs(change))), change);
    setValue(value_ + change);
}

void TrackBar::keyPressEvent(QKeyEvent* event) {
    // Only Left and Right follow the layout direction, to match the mirrored drawing; the other
    // keys keep their meaning.
    const bool reversed = layoutDirection() == Qt::RightToLeft;
    switch (event->key()) {
    case Qt::Key_Left:
        stepBy(reversed ? 1 : -1);
        break;
    case Qt::Key_Right:
        stepBy(reversed ? -1 : 1);
        break;
    case Qt::Key_Down:
        stepBy(-1);
        break;
    case Qt::Key_Up:
        stepBy(1);
        break;
    case Qt::Key_PageDown:
        stepBy(-kStepsPerPage);
        break;
    case Qt::Key_PageUp:
        stepBy(kStepsPerPage);
        break;
    case Qt::Key_Home:
        setValue(min_);
        break;
    case Qt::Key_End:
        setValue(max_);
        break;
    default:
        // Unhandled keys go to the base class, which lets them reach the parent.
        QWidget::keyPressEvent(event);
    }
}

void TrackBar::wheelEvent(QWheelEvent* event) {
    // Only a focused slider takes the wheel, so that scrolling a list of sliders does not move them.
    if (!hasFocus() || event->angleDelta().y() == 0) {
        event->ignore();
        return;
    }
    // A standard wheel notch reports 120, so finer devices yield fractions of a step.
    stepBy(event->angleDelta().y() / 120.0);
}
