#include "Playback.h"

#include "Animations.h"
#include "Easing.h"
#include "Opacity.h"
#include "SlidingPanel.h"

#include <QComboBox>

using namespace prismatica;

namespace {

constexpr qreal stripHeight = 36;
constexpr double stripSlideSeconds = 0.3;
const QString playCaption = QStringLiteral("Play");
const QString stopCaption = QStringLiteral("Stop");

} // namespace

Playback::Playback(SlidingPanel& strip, FadeButton& button, QComboBox& easing, QObject* parent)
    : QObject(parent), strip_(strip), button_(button), easing_(easing) {
    connect(&easing_, &QComboBox::currentIndexChanged, this, &Playback::followEasing);
}

void Playback::make(QObject* slider) {
    animation_ = new FloatAnimation(slider);
    animation_->setStartValue(0);
    animation_->setStopValue(100);
    animation_->setPropertyName("value");
    animation_->setDuration(1.0);
    animation_->setLoop(true);
    animation_->setAutoReverse(true);
    followEasing();
}

// The easing beside Play maps the animation's time to Progress; linear leaves the animation as it is.
void Playback::followEasing() {
    QString unknown;
    const Easing easing = Easing::parse(easing_.currentText(), unknown).value_or(Easing());
    if (animation_)
        animation_->setEasing(easing.name() == QLatin1String("linear")
                                  ? FloatAnimation::EasingCurve()
                                  : [easing](double time) { return easing.at(time); });
}

void Playback::stop() {
    if (isRunning()) {
        animation_->stop();
        button_.setText(playCaption);
    }
}

void Playback::free() {
    FloatAnimation* animation = animation_;
    animation_ = nullptr;
    delete animation;
}

void Playback::toggle() {
    if (!animation_)
        return;
    if (button_.text() == playCaption) {
        animation_->start();
        button_.setText(stopCaption);
    } else {
        animation_->stop();
        button_.setText(playCaption);
    }
}

void Playback::updateStrip(const QString& category) {
    stripWanted_ = category == QLatin1String("Transition");
    if (stripWanted_ == !strip_.isHidden())
        return;
    if (stripWanted_)
        slideStripIn();
    else
        slideStripOut();
}

// The strip grows from nothing, pushing the parameter list down; the button fades in once it is open.
void Playback::slideStripIn() {
    strip_.show();
    strip_.setSlideHeight(0);
    AnimateProperty(&strip_, "slideHeight", stripHeight, stripSlideSeconds);
    // A delayed fade stays on the button when it has ended; the ones of earlier showings go now, so that
    // they do not pile up over a session.
    for (FloatAnimation* fade : button_.findChildren<FloatAnimation*>(Qt::FindDirectChildrenOnly))
        if (!fade->isRunning())
            fade->deleteLater();
    button_.setOpacity(0);
    AnimatePropertyDelayed(&button_, "opacity", 1.0, stripSlideSeconds, stripSlideSeconds);
}

// Waits for the button to fade out and the strip to close before hiding it. Another selection can run
// inside those waits; when the last one was a transition, the strip opens again instead of going.
void Playback::slideStripOut() {
    AnimatePropertyAndWait(&button_, "opacity", 0, stripSlideSeconds);
    AnimatePropertyAndWait(&strip_, "slideHeight", 0, stripSlideSeconds);
    if (stripWanted_)
        slideStripIn();
    else
        strip_.hide();
}
