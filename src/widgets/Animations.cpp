/*
 * Three ways to run a one-shot animation share the helpers below: one stops rival animations and
 * returns at once, one does the same but blocks in a nested event loop, and one is only queued
 * behind a delay. Stopping has to precede starting, because a new run reads its start value from
 * the property.
 */
#include "Animations.h"

#include <QEventLoop>
#include <QPointer>

namespace {
void StopPropertyAnimations(QObject* target, const char* property) {
    // Works on a copied list, and finished animations are deleted later rather than inside stop(),
    // so the pointers outlast that signal.
    const auto animations = target->findChildren<FloatAnimation*>(Qt::FindDirectChildrenOnly);
    for (FloatAnimation* animation : animations)
        if (animation->propertyName() == property)
            animation->stop();
}

FloatAnimation* MakeAnimation(QObject* target, const char* property, double to, double duration) {
    auto* animation = new FloatAnimation(target);
    animation->setPropertyName(property);
    animation->setStartFromCurrent(true);
    animation->setStopValue(to);
    animation->setDuration(duration);
    return animation;
}

FloatAnimation* StartSelfDeleting(FloatAnimation* animation) {
    // Deletion is deferred because a very short run already finishes inside start(), while the
    // object is still executing.
    QObject::connect(animation, &FloatAnimation::finished, animation, &QObject::deleteLater);
    animation->start();
    return animation;
}
} // namespace

FloatAnimation* AnimateProperty(QObject* target, const char* property, double to, double duration) {
    if (!target)
        return nullptr;
    StopPropertyAnimations(target, property);
    return StartSelfDeleting(MakeAnimation(target, property, to, duration));
}

void AnimatePropertyAndWait(QObject* target, const char* property, double to, double duration) {
    if (!target)
        return;
    StopPropertyAnimations(target, property);
    QPointer<FloatAnimation> animation = MakeAnimation(target, property, to, duration);
    QEventLoop loop;
    QObject::connect(animation, &FloatAnimation::finished, &loop, &QEventLoop::quit);
    QObject::connect(animation, &QObject::destroyed, &loop, &QEventLoop::quit);
    StartSelfDeleting(animation);
    // A quit() sent before exec() is lost, so a run that ended inside start() must not enter the
    // loop.
    if (animation && animation->isRunning())
        loop.exec();
}

FloatAnimation* AnimatePropertyDelayed(QObject* target, const char* property, double to, double duration,
                                       double delay) {
    if (!target)
        return nullptr;
    FloatAnimation* animation = MakeAnimation(target, property, to, duration);
    animation->setDelay(delay);
    animation->start();
    return animation;
}
