#pragma once

#include "FloatAnimation.h"

#include <QObject>
#include <QPointer>

class FadeButton;
class QComboBox;
class SlidingPanel;

// Playing a transition: the strip with the Play/Stop button and the easing beside it, and the animation that
// moves the transition's "Progress" slider to and fro. Every frame writes the slider's value, which goes
// through its change event into the filter and the preview, as a drag does.
class Playback : public QObject {
    Q_OBJECT

public:
    Playback(SlidingPanel& strip, FadeButton& button, QComboBox& easing, QObject* parent = nullptr);

    // The animation of the slider shown, stopped; null between a filter change and the next transition.
    const FloatAnimation* animation() const { return animation_; }
    bool isRunning() const { return animation_ && animation_->isRunning(); }

    // Makes a stopped animation of the slider's value, 0 to 100 and back in a second each way, over and over.
    void make(QObject* slider);
    // Ends the leg in progress at its end value, which the slider passes on to the filter and the preview.
    void stop();
    // Deletes the animation without writing a value; it is cleared first, so that nothing reaches it while it
    // goes.
    void free();
    // A press of the button: starts or stops, as its caption says; nothing without an animation.
    void toggle();

    // Shows the strip for the category "Transition" and hides it for any other.
    void updateStrip(const QString& category);

private:
    void followEasing();
    void slideStripIn();
    void slideStripOut();

    SlidingPanel& strip_;
    FadeButton& button_;
    QComboBox& easing_;
    // A child of the slider, so the pointer is guarded: clearing the rows would otherwise delete it behind
    // this one's back.
    QPointer<FloatAnimation> animation_;
    // Whether the last selection was a transition; the strip follows it even when that selection ran inside
    // the wait of an earlier selection's slide-out.
    bool stripWanted_ = false;
};
