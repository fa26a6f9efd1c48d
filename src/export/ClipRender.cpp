#include "ClipRender.h"

#include "EncoderThread.h"
#include "Filter.h"
#include "GpuContext.h"
#include "ShrinkPicture.h"
#include "VideoSource.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace prismatica;

double clipProgress(qint64 time, qint64 duration, qint64 start, qint64 length, bool pingPong) {
    // One way, the last frame starts one frame's duration before the end.
    const qint64 span = pingPong ? length : length - duration;
    if (span <= 0)
        return 0;
    const double along = std::clamp(double(time - start) / double(span), 0.0, 1.0);
    return pingPong ? 1 - std::abs(1 - 2 * along) : along;
}

namespace {

// The chain's filters, alive through the whole clip, each frame run through all of them.
class ClipChain {
public:
    ClipChain(const AnimationRequest& request, const QImage& target) : request_(request) {
        for (const Settings& settings : request.chain) {
            filters_.push_back(GpuContext::instance() ? std::make_unique<Filter>(settings) : nullptr);
            if (!filters_.back())
                return;
            filters_.back()->setTarget(target);
        }
    }

    // `frame` through the chain, the swept parameter at `progress`; null when a filter did not run
    // (failure() says which).
    const QImage* render(const QImage& frame, double progress) {
        if (!filters_.back())
            return failedAt(filters_.size() - 1, frame.size());
        if (!request_.sweep.parameter.isEmpty()) {
            const std::size_t swept =
                request_.sweptFilter < 0 ? filters_.size() - 1 : std::size_t(request_.sweptFilter);
            filters_[swept]->setValue(request_.sweep.parameter, sweptValue(request_, progress));
        }
        for (std::size_t i = 0; i < filters_.size(); ++i) {
            const QImage& input = i == 0 ? frame : filters_[i - 1]->render();
            filters_[i]->setInput(input);
            if (!filters_[i]->Apply())
                return failedAt(i, input.size());
        }
        return &filters_.back()->render();
    }

    const AnimationOutcome& failure() const { return failure_; }

private:
    const QImage* failedAt(std::size_t i, QSize inputSize) {
        failure_ = {
            AnimationOutcome::FilterFailed, {}, request_.chain[qsizetype(i)].filterClass().Name, inputSize};
        return nullptr;
    }

    const AnimationRequest& request_;
    std::vector<std::unique_ptr<Filter>> filters_;
    AnimationOutcome failure_;
};

} // namespace

ClipOutcome renderClip(const AnimationRequest& request, VideoSource& clip, const QImage& target,
                       AnimationWriter& writer, bool withSound,
                       const std::function<bool(qint64 done)>& keepGoing) {
    ClipChain chain(request, target);
    EncoderThread encoder(writer);
    const auto fail = [&](const AnimationOutcome& outcome, bool unreadable = false) {
        encoder.stop(EncoderThread::Drop);
        writer.abort();
        return ClipOutcome{outcome, unreadable};
    };
    const auto writeFailed = [&] {
        return fail({AnimationOutcome::WriteFailed, writer.errorString(), {}, {}});
    };
    const auto readFailed = [&] { return fail({}, true); };
    const auto sized = [&](const QImage& frame) {
        return request.size.isEmpty() || frame.size() == request.size ? frame
                                                                      : shrinkPicture(frame, request.size);
    };
    const auto [unitNum, unitDen] = clip.timeBase();
    const qint64 start = clip.startTime(), length = clip.length();
    const auto progress = [&](const VideoSource& source) {
        return clipProgress(source.time(), source.duration(), start, length, request.pingPong);
    };
    writer.followClip({unitNum, unitDen, withSound && clip.hasAudio() ? clip.path() : QString()});

    // The frames a writer wants to see first (a GIF's palette), read by a reader of their own, each the
    // first frame at or past its share of the clip.
    if (const int samples = writer.samplesWanted(); samples > 0) {
        VideoSource sampled(clip.path());
        for (int k = 0; k < samples && sampled.next();) {
            if (keepGoing && !keepGoing(0))
                return fail({AnimationOutcome::Cancelled, {}, {}, {}});
            if (sampled.time() < start + length * k / samples)
                continue;
            const QImage* picture = chain.render(sampled.picture(), progress(sampled));
            if (!picture)
                return fail(chain.failure());
            if (k++ == 0 && !writer.open(sized(*picture).size(), clip.fps()))
                return writeFailed();
            if (!encoder.add(sized(*picture), EncoderThread::Sample))
                return writeFailed();
        }
        if (!sampled.ok())
            return readFailed();
    }

    qint64 done = 0;
    for (; clip.next(); ++done) {
        if (keepGoing && !keepGoing(done))
            return fail({AnimationOutcome::Cancelled, {}, {}, {}});
        const QImage* picture = chain.render(clip.picture(), progress(clip));
        if (!picture)
            return fail(chain.failure());
        if (done == 0 && writer.samplesWanted() == 0 && !writer.open(sized(*picture).size(), clip.fps()))
            return writeFailed();
        if (!encoder.add(sized(*picture), EncoderThread::Frame, {clip.time(), clip.duration()}))
            return writeFailed();
    }
    if (!clip.ok())
        return readFailed();
    if (!encoder.stop(EncoderThread::Finish))
        return writeFailed();
    if (keepGoing && !keepGoing(done))
        return fail({AnimationOutcome::Cancelled, {}, {}, {}});
    if (!writer.finish())
        return writeFailed();
    return {};
}
