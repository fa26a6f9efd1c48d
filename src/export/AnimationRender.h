#pragma once

#include "AnimationWriter.h"
#include "Easing.h"
#include "FilterSettings.h"

#include <functional>

// An animation of a chain of filters: a parameter of one filter moves along `sweep` while the rest stay.
struct AnimationRequest {
    QList<prismatica::Settings> chain;
    prismatica::ParameterSweep sweep;
    qsizetype sweptFilter = -1; // the index in the chain of the filter whose parameter moves; -1: the last
    qint64 frames = 60;
    double fps = 30;
    prismatica::Easing easing;
    bool pingPong = false;
    // The frames' size: empty for the pictures' own, or a smaller one that the frames, rendered at full
    // resolution, are shrunk to by area averaging.
    QSize size;
};

// The number of frames of `seconds` at `fps`: the product rounded to the nearest whole number (halves up).
qint64 animationFrameCount(double seconds, double fps);

// Where frame `frame` of `frames` is along the sweep, before easing. One way, the first frame is at 0 and the
// last at 1. Ping-pong goes to 1 and back in a loop that closes on itself: frame k and frame frames - k are
// the same, frame frames / 2 is at 1 for an even count, and the frame after the last would be the first.
double animationProgress(qint64 frame, qint64 frames, bool pingPong);

struct AnimationOutcome {
    enum Status { Written, FilterFailed, WriteFailed, Cancelled } status = Written;
    QString message;       // FilterFailed or WriteFailed: what went wrong
    QString failedFilter;  // FilterFailed: the filter's name ...
    QSize failedInputSize; // ... and the size of the picture it did not run on
};

// The value of the swept parameter at frame `frame`: along the sweep, eased.
double animationValue(const AnimationRequest& request, qint64 frame);
// The value of the swept parameter at `progress` along the sweep (0 to 1, before easing).
double sweptValue(const AnimationRequest& request, double progress);

// Where the frames of an animation come from, one at a time.
class AnimationFrames {
public:
    virtual ~AnimationFrames() = default;
    // Frame `frame`'s picture, valid until the next call; null when it could not be rendered. `next` is the
    // frame the next call asks for (-1 for none), which a renderer elsewhere may start on while this one is
    // encoded.
    virtual const QImage* render(qint64 frame, qint64 next) = 0;
    // Why the last render() gave null.
    virtual AnimationOutcome failure() const = 0;
};

// Writes the frames one after the other into `writer` (not yet opened), each handed on at once. `keepGoing`
// is asked before every frame with the number done so far; false cancels, and the writer removes what it
// wrote, as it does on any failure.
AnimationOutcome writeAnimation(const AnimationRequest& request, AnimationFrames& frames,
                                AnimationWriter& writer,
                                const std::function<bool(qint64 done)>& keepGoing = {});

// writeAnimation() with the frames of `request.chain` rendered in the calling thread's GPU context, which it
// needs; reads no catalogue, so that it can run on a thread of its own while the catalogue changes.
AnimationOutcome renderAnimation(const AnimationRequest& request, const QImage& input, const QImage& target,
                                 AnimationWriter& writer,
                                 const std::function<bool(qint64 done)>& keepGoing = {});
