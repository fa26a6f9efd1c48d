#include "AnimationRender.h"

#include "EncoderThread.h"

#include "Filter.h"
#include "GpuContext.h"
#include "ShrinkPicture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using namespace prismatica;

qint64 animationFrameCount(double seconds, double fps) {
    const double frames = std::floor(seconds * fps + 0.5);
    // Past what a qint64 holds the count is beyond any format anyway.
    return frames < 9e18 ? qint64(frames) : std::numeric_limits<qint64>::max();
}

double animationProgress(qint64 frame, qint64 frames, bool pingPong) {
    if (pingPong)
        return frames < 2 ? 0 : 1 - std::abs(1 - 2 * double(frame) / double(frames));
    return frames < 2 ? 0 : double(frame) / double(frames - 1);
}

double animationValue(const AnimationRequest& request, qint64 frame) {
    return sweptValue(request, animationProgress(frame, request.frames, request.pingPong));
}

double sweptValue(const AnimationRequest& request, double progress) {
    return request.sweep.at(request.easing.at(progress));
}

namespace {

// The chain's filters, alive through the whole animation: those before the last keep their output from the
// first run, as nothing of theirs changes, and each filter's shaders and textures are set up once.
class ChainRun : public AnimationFrames {
public:
    ChainRun(const AnimationRequest& request, const QImage& input, const QImage& target)
        : request_(request), input_(input) {
        for (const Settings& settings : request.chain) {
            filters_.push_back(GpuContext::instance() ? std::make_unique<Filter>(settings) : nullptr);
            if (!filters_.back())
                return;
            filters_.back()->setTarget(target);
        }
    }

    // Null when a filter did not run (failure() says which).
    const QImage* render(qint64 frame, qint64 /*next*/) override {
        if (!filters_.back())
            return failedAt(filters_.size() - 1);
        const std::size_t swept =
            request_.sweptFilter < 0 ? filters_.size() - 1 : std::size_t(request_.sweptFilter);
        filters_[swept]->setValue(request_.sweep.parameter, animationValue(request_, frame));
        // The first run goes through the whole chain, each filter reading the output of the one before (the
        // same picture object from then on); later runs need the filter swept and those after it only.
        for (std::size_t i = ranOnce_ ? swept : 0; i < filters_.size(); ++i) {
            if (!ranOnce_)
                filters_[i]->setInput(inputOf(i));
            if (!filters_[i]->Apply())
                return failedAt(i);
        }
        ranOnce_ = true;
        return &filters_.back()->render();
    }

    AnimationOutcome failure() const override { return failure_; }

private:
    const QImage& inputOf(std::size_t i) { return i == 0 ? input_ : filters_[i - 1]->render(); }

    const QImage* failedAt(std::size_t i) {
        failure_ = {AnimationOutcome::FilterFailed,
                    {},
                    request_.chain[qsizetype(i)].filterClass().Name,
                    inputOf(i).size()};
        return nullptr;
    }

    const AnimationRequest& request_;
    const QImage& input_;
    std::vector<std::unique_ptr<Filter>> filters_;
    bool ranOnce_ = false;
    AnimationOutcome failure_;
};

} // namespace

AnimationOutcome renderAnimation(const AnimationRequest& request, const QImage& input, const QImage& target,
                                 AnimationWriter& writer, const std::function<bool(qint64 done)>& keepGoing) {
    ChainRun chain(request, input, target);
    return writeAnimation(request, chain, writer, keepGoing);
}

AnimationOutcome writeAnimation(const AnimationRequest& request, AnimationFrames& frames,
                                AnimationWriter& writer, const std::function<bool(qint64 done)>& keepGoing) {
    EncoderThread encoder(writer);
    const auto fail = [&](const AnimationOutcome& outcome) {
        encoder.stop(EncoderThread::Drop);
        writer.abort();
        return outcome;
    };
    const auto writeFailed = [&] {
        return fail({AnimationOutcome::WriteFailed, writer.errorString(), {}, {}});
    };
    const auto cancelled = [&] { return fail({AnimationOutcome::Cancelled, {}, {}, {}}); };

    const QImage* picture = frames.render(0, -1);
    if (!picture)
        return fail(frames.failure());
    // Frames of another size than the first are handed on as they are, for the writer to refuse.
    const QSize rendered = picture->size();
    const QSize size = request.size.isEmpty() ? rendered : request.size;
    const auto sized = [&](const QImage& frame) {
        return frame.size() == rendered && size != rendered ? shrinkPicture(frame, size) : frame;
    };
    if (!writer.open(size, request.fps))
        return writeFailed();
    // The frames a writer wants to see first, evenly spread from the first to the last.
    const qint64 samples = std::min<qint64>(writer.samplesWanted(), request.frames);
    const auto sample = [&](qint64 k) -> qint64 {
        return samples < 2 ? 0 : std::llround(double(k) * double(request.frames - 1) / double(samples - 1));
    };
    for (qint64 k = 0; k < samples; ++k) {
        if (keepGoing && !keepGoing(0))
            return cancelled();
        if (!(picture = frames.render(sample(k), k + 1 < samples ? sample(k + 1) : 0)))
            return fail(frames.failure());
        if (!encoder.add(sized(*picture), EncoderThread::Sample))
            return writeFailed();
    }
    for (qint64 frame = 0; frame < request.frames; ++frame) {
        if (keepGoing && !keepGoing(frame))
            return cancelled();
        if (!(picture = frames.render(frame, frame + 1 < request.frames ? frame + 1 : -1)))
            return fail(frames.failure());
        if (!encoder.add(sized(*picture), EncoderThread::Frame))
            return writeFailed();
    }
    if (!encoder.stop(EncoderThread::Finish))
        return writeFailed();
    // The last frames were being encoded: a cancel meanwhile still keeps the file from its name.
    if (keepGoing && !keepGoing(request.frames))
        return cancelled();
    if (!writer.finish())
        return writeFailed();
    return {};
}
