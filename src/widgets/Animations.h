#pragma once

#include "FloatAnimation.h"

class QObject;

// One-shot linear animations of a numeric property of `target`, from its current value to `to`. Durations
// and delays are in seconds. Every animation is a child of its target and goes with it.

// Stops every running animation of the same property on the target first (a stopped animation writes its
// end value), then animates without waiting. The animation deletes itself when it ends.
FloatAnimation* AnimateProperty(QObject* target, const char* property, double to, double duration);

// Like AnimateProperty, but returns only when the animation has ended (or its target is gone), processing
// events meanwhile: other handlers can run inside this call.
void AnimatePropertyAndWait(QObject* target, const char* property, double to, double duration);

// Starts after `delay`, taking the value current at that moment as its start. Stops no other animation, and
// stays a child of the target after it ends.
FloatAnimation* AnimatePropertyDelayed(QObject* target, const char* property, double to, double duration,
                                       double delay);
