#include "AnimationRender.h"

#include "Filter.h"
#include "GpuContext.h"
#include "ShrinkPicture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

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

namespace {

// The chain's filters, alive through the whole animation: those before the last keep their output from the
// first run, as nothing of theirs changes, and each filter's shaders and textures are set up once.
class ChainRun {
public:
    ChainRun(const AnimationRequest& request, const QImage& input, const QImage& target)
        : request_(request), input_(input) {
        for (const FilterChoice& choice : request.chain) {
            filters_.push_back(GpuContext::instance() ? std::make_unique<Filter>(*choice.filterClass)
                                                      : nullptr);
            if (!filters_.back())
                return;
            choice.applyTo(*filters_.back());
            filters_.back()->setTarget(target);
        }
    }

    // The picture of frame `frame`, or null when a filter did not run (failure() says which).
    const QImage* render(qint64 frame) {
        if (!filters_.back())
            return failedAt(filters_.size() - 1);
        const double progress =
            request_.easing.at(animationProgress(frame, request_.frames, request_.pingPong));
        filters_.back()->setValue(request_.sweep.parameter, request_.sweep.at(progress));
        // The first run goes through the whole chain, each filter reading the output of the one before (the
        // same picture object from then on); later runs need the last filter only.
        for (std::size_t i = ranOnce_ ? filters_.size() - 1 : 0; i < filters_.size(); ++i) {
            if (!ranOnce_)
                filters_[i]->setInput(inputOf(i));
            if (!filters_[i]->Apply())
                return failedAt(i);
        }
        ranOnce_ = true;
        return &filters_.back()->render();
    }

    const AnimationOutcome& failure() const { return failure_; }

private:
    const QImage& inputOf(std::size_t i) { return i == 0 ? input_ : filters_[i - 1]->render(); }

    const QImage* failedAt(std::size_t i) {
        failure_ = {AnimationOutcome::FilterFailed,
                    {},
                    request_.chain[qsizetype(i)].filterClass->Name,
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
    const auto fail = [&](const AnimationOutcome& outcome) {
        writer.abort();
        return outcome;
    };
    const auto writeFailed = [&] {
        return fail({AnimationOutcome::WriteFailed, writer.errorString(), {}, {}});
    };
    const auto cancelled = [&] { return fail({AnimationOutcome::Cancelled, {}, {}, {}}); };

    ChainRun chain(request, input, target);
    const QImage* picture = chain.render(0);
    if (!picture)
        return fail(chain.failure());
    // Frames of another size than the first are handed on as they are, for the writer to refuse.
    const QSize rendered = picture->size();
    const QSize size = request.size.isEmpty() ? rendered : request.size;
    const auto sized = [&](const QImage& frame) {
        return frame.size() == rendered && size != rendered ? ShrinkPicture(frame, size) : frame;
    };
    if (!writer.open(size, request.fps))
        return writeFailed();
    // The frames a writer wants to see first, evenly spread from the first to the last.
    const qint64 samples = std::min<qint64>(writer.samplesWanted(), request.frames);
    for (qint64 k = 0; k < samples; ++k) {
        if (keepGoing && !keepGoing(0))
            return cancelled();
        const double spread = samples < 2 ? 0 : double(k) * double(request.frames - 1) / double(samples - 1);
        if (!(picture = chain.render(std::llround(spread))))
            return fail(chain.failure());
        if (!writer.addSample(sized(*picture)))
            return writeFailed();
    }
    for (qint64 frame = 0; frame < request.frames; ++frame) {
        if (keepGoing && !keepGoing(frame))
            return cancelled();
        if (!(picture = chain.render(frame)))
            return fail(chain.failure());
        if (!writer.addFrame(sized(*picture)))
            return writeFailed();
    }
    if (!writer.finish())
        return writeFailed();
    return {};
}
