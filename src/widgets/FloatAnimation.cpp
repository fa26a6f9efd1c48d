/*
 * Drives a numeric property of the parent through timed legs. The timer only prompts updates; the
 * position is computed from the elapsed clock, so late ticks skip values but do not slow the run.
 * Writing can destroy the animation, so members may be touched afterwards only if write() returned
 * true.
 */
#include "FloatAnimation.h"

#include <QPointer>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kTickMs = 30;
// Shorter legs than this end on the first tick, so that a looping run cannot spin on empty legs.
constexpr double kShortestLeg = 0.001;

// NaN, infinite and negative times all become 0.
double NonNegativeSeconds(double seconds) {
    return std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
}
} // namespace

FloatAnimation::FloatAnimation(QObject* target) : QObject(target) {
    timer_.setInterval(kTickMs);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &FloatAnimation::tick);
}

void FloatAnimation::setDuration(double seconds) {
    duration_ = NonNegativeSeconds(seconds);
}

void FloatAnimation::setDelay(double seconds) {
    delay_ = NonNegativeSeconds(seconds);
}

void FloatAnimation::start() {
    running_ = true;
    begun_ = false;
    secondLeg_ = false;
    legStart_ = 0;
    clock_.start();
    timer_.start();
    // Without a delay the first value is written before start() returns, and a run with a
    // near-zero duration also finishes here.
    advanceTo(0);
}

void FloatAnimation::stop() {
    if (!running_)
        return;
    if (!begun_ || write(legEndValue()))
        end();
}

void FloatAnimation::tick() {
    advanceTo(clock_.nsecsElapsed() / 1e9);
}

void FloatAnimation::advanceTo(double secondsSinceStart) {
    const double elapsed = secondsSinceStart - delay_;
    if (elapsed < 0)
        return;
    if (!begun_) {
        begun_ = true;
        if (startFromCurrent_)
            startValue_ = currentValue();
    }
    if (duration_ < kShortestLeg) {
        if (write(legEndValue()))
            end();
        return;
    }
    // Catches up over legs missed between ticks: with 0.2 s legs, looping and 0.5 s elapsed, two
    // legs are passed and the third is half done.
    while (elapsed - legStart_ >= duration_) {
        // Taken before beginLegAfter(), which may flip the direction and with it the end value.
        const double endValue = legEndValue();
        legStart_ += duration_;
        if (!beginLegAfter()) {
            if (write(endValue))
                end();
            return;
        }
    }
    write(valueAt((elapsed - legStart_) / duration_));
}

bool FloatAnimation::beginLegAfter() {
    if (autoReverse_) {
        inverse_ = !inverse_;
        secondLeg_ = !secondLeg_;
        // A pair of legs is one cycle; a run without loop ends when its cycle is complete.
        if (!secondLeg_ && !loop_) {
            // A run restarted after a stop on the way down goes down, then up, and would leave
            // this true; the next run must begin upwards.
            inverse_ = false;
            return false;
        }
        return true;
    }
    return loop_;
}

double FloatAnimation::valueAt(double legFraction) const {
    const double from = inverse_ ? stopValue_ : startValue_;
    const double to = legEndValue();
    if (!easing_)
        return from + (to - from) * legFraction;
    // For a squaring curve a quarter into the down leg, 1 - 0.75² gives 0.4375 of the way back to
    // the start value.
    const double eased = inverse_ ? 1 - easing_(1 - legFraction) : easing_(legFraction);
    return from + (to - from) * eased;
}

double FloatAnimation::currentValue() const {
    return parent() ? parent()->property(property_.constData()).toDouble() : 0.0;
}

bool FloatAnimation::write(double value) {
    if (!parent())
        return true;
    // The property's owner may react to the new value by deleting its children, this animation included.
    const QPointer<FloatAnimation> alive(this);
    parent()->setProperty(property_.constData(), value);
    return !alive.isNull();
}

void FloatAnimation::end() {
    // State is settled before the signal, so a handler may call start() again.
    running_ = false;
    timer_.stop();
    emit finished();
}
