#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

// Animates a numeric property of its parent object from a start value to a stop value, linearly unless an
// easing is given. Values are
// written on the user-interface thread from a timer, about every 30 ms, and only while events are
// processed. Durations and delays are in seconds.
//
// A run is made of legs. Without auto-reverse every leg runs from the start value to the stop value; with
// it the legs alternate between up and down. Without loop the run ends after one leg (two with
// auto-reverse); with loop it goes on until stop().
class FloatAnimation : public QObject {
    Q_OBJECT
public:
    explicit FloatAnimation(QObject* target);

    QByteArray propertyName() const { return property_; }
    void setPropertyName(const QByteArray& name) { property_ = name; }
    double startValue() const { return startValue_; }
    void setStartValue(double value) { startValue_ = value; }
    double stopValue() const { return stopValue_; }
    void setStopValue(double value) { stopValue_ = value; }
    double duration() const { return duration_; }
    void setDuration(double seconds);
    double delay() const { return delay_; }
    void setDelay(double seconds);
    bool loop() const { return loop_; }
    void setLoop(bool loop) { loop_ = loop; }
    bool autoReverse() const { return autoReverse_; }
    void setAutoReverse(bool autoReverse) { autoReverse_ = autoReverse; }
    // Takes the property's value at the moment the delay has run out as the start value.
    bool startFromCurrent() const { return startFromCurrent_; }
    void setStartFromCurrent(bool fromCurrent) { startFromCurrent_ = fromCurrent; }
    // Maps the share of a leg's time gone (0..1) to the share of the way from the start value to the stop
    // value, with 0 at 0 and 1 at 1. A leg running down mirrors it, as a reversed CSS animation does: the
    // value at a time on the way down is the value at the same time before the end on the way up. None (the
    // default) is linear.
    using EasingCurve = std::function<double(double)>;
    void setEasing(EasingCurve curve) { easing_ = std::move(curve); }

    // True from start() until the run ends or stop(), the delay included.
    bool isRunning() const { return running_; }
    // True while the current leg runs from the stop value back to the start value.
    bool isInverse() const { return inverse_; }

    // Starts a run with a leg in the direction of the last leg before a stop: from the start value, or from
    // the stop value when that leg was running down.
    void start();
    // Ends the leg in progress at once by writing its end value, then stops. A run still in its delay is
    // cancelled without writing anything.
    void stop();

signals:
    // Emitted whenever a run ends, by itself or by stop().
    void finished();

private:
    void tick();
    void advanceTo(double secondsSinceStart);
    bool beginLegAfter(); // false when the run is over
    double legEndValue() const { return inverse_ ? startValue_ : stopValue_; }
    double valueAt(double legFraction) const;
    double currentValue() const;
    bool write(double value); // false when writing the value destroyed this animation
    void end();

    QByteArray property_;
    double startValue_ = 0;
    double stopValue_ = 0;
    double duration_ = 0.2;
    double delay_ = 0;
    bool loop_ = false;
    bool autoReverse_ = false;
    bool startFromCurrent_ = false;
    EasingCurve easing_;

    bool running_ = false;
    bool begun_ = false; // the delay has run out
    bool inverse_ = false;
    bool secondLeg_ = false; // the down leg of an auto-reverse pair
    double legStart_ = 0;    // seconds after the delay at which the current leg began
    QElapsedTimer clock_;
    QTimer timer_;
};
