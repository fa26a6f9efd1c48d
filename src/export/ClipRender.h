#pragma once

#include "AnimationRender.h"

class VideoSource;

// Where along the sweep the frame at `time` of a clip is, before easing, for a clip that starts at `start`
// and lasts `length` (all in the clip's time base), the frame showing for `duration`. One way, the first
// frame is at 0 and the last at 1; ping-pong goes to 1 at the middle of the clip and back.
double clipProgress(qint64 time, qint64 duration, qint64 start, qint64 length, bool pingPong);

struct ClipOutcome {
    AnimationOutcome written;
    const VideoSource* unreadable =
        nullptr; // the clip that could not be read to its end (its reason() says why)
};

// What runs the chain on a clip's frames, one at a time: by default the filters in the calling thread's GPU
// context; a program can hand the frames to a renderer of its own.
class ClipFilter {
public:
    virtual ~ClipFilter() = default;
    // `frame` through the chain, with `target` as the filters' target and the swept parameter (if any) at
    // `progress` along the sweep, before easing; null when a filter did not run (failure() says which).
    // Valid until the next call.
    virtual const QImage* render(const QImage& frame, const QImage& target, double progress) = 0;
    virtual AnimationOutcome failure() const = 0;
};

// Every frame of `clip` (opened, none read yet) through `request.chain`, with `request.sweep` (when it names
// a parameter) moving over the clip's length, written into `writer` (not yet opened) at the clip's own times,
// with its sound unless `withSound` is false. Runs in the calling thread's GPU context. `request.frames` and
// `request.fps` are not used: the clip has its own.
ClipOutcome renderClip(const AnimationRequest& request, VideoSource& clip, const QImage& target,
                       AnimationWriter& writer, bool withSound,
                       const std::function<bool(qint64 done)>& keepGoing = {});
// The same with the chain run by `filter`.
ClipOutcome renderClip(const AnimationRequest& request, VideoSource& clip, const QImage& target,
                       AnimationWriter& writer, bool withSound, ClipFilter& filter,
                       const std::function<bool(qint64 done)>& keepGoing = {});

// How two clips are joined.
struct Joining {
    double overlap = 1; // seconds, at most either clip's length
    bool crop = false;  // the second clip fills the first's frame, cut to its shape; or else fits inside it
};

// All of `first`, its last `joining.overlap` seconds blended into the first ones of `second` by the chain's
// transition as `request.sweep` (its Progress, 0 to 100) moves, eased, over the overlap; then the rest of
// `second`. The output has `first`'s size, frame rate and time base: `second`'s frames are fitted to that
// size and taken at the first's frame times (the latest frame at or before each). The sound of both, unless
// `withSound` is false, crossfades over the overlap.
ClipOutcome joinClips(const AnimationRequest& request, VideoSource& first, VideoSource& second,
                      const Joining& joining, AnimationWriter& writer, bool withSound,
                      const std::function<bool(qint64 done)>& keepGoing = {});
