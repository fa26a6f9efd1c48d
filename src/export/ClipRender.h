#pragma once

#include "AnimationRender.h"

class VideoSource;

// Where along the sweep the frame at `time` of a clip is, before easing, for a clip that starts at `start`
// and lasts `length` (all in the clip's time base), the frame showing for `duration`. One way, the first
// frame is at 0 and the last at 1; ping-pong goes to 1 at the middle of the clip and back.
double clipProgress(qint64 time, qint64 duration, qint64 start, qint64 length, bool pingPong);

// Every frame of `clip` (opened, none read yet) through `request.chain`, with `request.sweep` (when it names
// a parameter) moving over the clip's length, written into `writer` (not yet opened) at the clip's own times,
// with its sound unless `withSound` is false. Runs in the calling thread's GPU context. `request.frames` and
// `request.fps` are not used: the clip has its own.
struct ClipOutcome {
    AnimationOutcome written;
    bool unreadable = false; // the clip could not be read to its end (its problem() and reason() say why)
};
ClipOutcome renderClip(const AnimationRequest& request, VideoSource& clip, const QImage& target,
                       AnimationWriter& writer, bool withSound,
                       const std::function<bool(qint64 done)>& keepGoing = {});
