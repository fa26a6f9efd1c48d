/*
 * Runs the frames of one clip, or of two clips joined over an overlap, through a chain of filters
 * and writes them at the clip's own times. A ClipFrames supplies picture, target, time and
 * progress for each step, a ClipFilter renders them, and writeClip() drives both and passes the
 * results to an EncoderThread. The writer is told about the clip before it is opened, and it is
 * opened only when a first rendered picture has shown the output's size. Writers that want samples
 * get a pass of their own over newly opened sources, which leaves the main sources unread for the
 * real frames.
 */
#include "ClipRender.h"

#include "EncoderThread.h"
#include "Filter.h"
#include "GpuContext.h"
#include "ShrinkPicture.h"
#include "VideoSource.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace prismatica;

namespace {

// A clip's unit of time: num/den seconds.
struct TimeUnit {
    qint64 num = 1, den = 1;
};

// `value` counted in `from` as a count of `to`, to the nearest (halves away from zero). long double holds
// the products exactly for the times and units of any clip.
qint64 rescale(qint64 value, TimeUnit from, TimeUnit to) {
    // Everything is multiplied before the one division, so rounding happens once. For example,
    // 1500 in units of 1/1000 becomes 1500 * 90000 / 1000 = 135000 in units of 1/90000.
    return std::llround(static_cast<long double>(value) * from.num * to.den /
                        (static_cast<long double>(from.den) * to.num));
}

} // namespace

double clipProgress(qint64 time, qint64 duration, qint64 start, qint64 length, bool pingPong) {
    // One way, the last frame starts one frame's duration before the end.
    const qint64 span = pingPong ? length : length - duration;
    // One way, a clip no longer than its single frame leaves a span of 0: it stays at the start of
    // the sweep, and nothing is divided by zero.
    if (span <= 0)
        return 0;
    const double along = std::clamp(double(time - start) / double(span), 0.0, 1.0);
    // With start 0, length 10 and frames of duration 1, the frame at 9 is at 9 / 9 = 1 one way.
    // Ping-pong divides by 10: the frame at 5 is at 1, and those at 1 and 9 are both at 0.2.
    return pingPong ? 1 - std::abs(1 - 2 * along) : along;
}

namespace {

// The chain's filters, alive through the whole clip, each frame run through all of them.
class ClipChain : public ClipFilter {
public:
    explicit ClipChain(const AnimationRequest& request) : request_(request) {
        for (const Settings& settings : request.chain) {
            // Without a GPU context a null is stored and the loop ends, so a null can only be the
            // last entry. render() relies on this when it tests back() alone, and it also needs a
            // chain of at least one filter.
            filters_.push_back(GpuContext::instance() ? std::make_unique<Filter>(settings) : nullptr);
            if (!filters_.back())
                return;
        }
    }

    const QImage* render(const QImage& frame, const QImage& target, double progress) override {
        if (!filters_.back())
            return failedAt(filters_.size() - 1, frame.size());
        // An empty parameter name means that nothing is swept, and the filters keep their settings
        // for the whole clip. Otherwise the value has to be set before the loop below applies the
        // filters.
        if (!request_.sweep.parameter.isEmpty()) {
            const std::size_t swept =
                request_.sweptFilter < 0 ? filters_.size() - 1 : std::size_t(request_.sweptFilter);
            filters_[swept]->setValue(request_.sweep.parameter, sweptValue(request_, progress));
        }
        for (std::size_t i = 0; i < filters_.size(); ++i) {
            // Each filter takes the picture of the one before it, which has already been applied
            // in this pass; the target is the same for them all.
            const QImage& input = i == 0 ? frame : filters_[i - 1]->render();
            filters_[i]->setInput(input);
            filters_[i]->setTarget(target);
            if (!filters_[i]->Apply())
                return failedAt(i, input.size());
        }
        // This points at the last filter's picture rather than a copy, so it has to be used before
        // the next frame is rendered.
        return &filters_.back()->render();
    }

    AnimationOutcome failure() const override { return failure_; }

private:
    // Gives null so that render() can record the failure and return in one step. The size is that
    // of the picture filter `i` was given, which may differ from the clip's.
    const QImage* failedAt(std::size_t i, QSize inputSize) {
        failure_ = {
            AnimationOutcome::FilterFailed, {}, request_.chain[qsizetype(i)].filterClass().Name, inputSize};
        return nullptr;
    }

    const AnimationRequest& request_;
    std::vector<std::unique_ptr<Filter>> filters_;
    AnimationOutcome failure_;
};

// Where a clip's frames come from, one at a time, each with the picture the chain's target takes.
class ClipFrames {
public:
    virtual ~ClipFrames() = default;
    // The next frame; false at the end, or when a clip cannot be read further (unreadable()).
    virtual bool next() = 0;
    // These describe the current frame: read them only after next() gave true, and before it is
    // called again.
    virtual const QImage& picture() const = 0;
    virtual const QImage& target() const = 0;
    virtual FrameTime time() const = 0;
    // Along the sweep, before easing.
    virtual double progress() const = 0;
    // The first frame's time and the length of all, in the time base.
    virtual std::pair<qint64, qint64> span() const = 0;
    // Tells the two meanings of a false next() apart: null when the frames simply came to their
    // end, otherwise the clip that could not be read.
    virtual const VideoSource* unreadable() const = 0;
};

// One clip, with a still target.
class OneClip : public ClipFrames {
public:
    OneClip(VideoSource& clip, const QImage& target, bool pingPong)
        : clip_(clip), target_(target), pingPong_(pingPong) {}

    bool next() override { return clip_.next(); }
    const QImage& picture() const override { return clip_.picture(); }
    const QImage& target() const override { return target_; }
    FrameTime time() const override { return {clip_.time(), clip_.duration()}; }
    double progress() const override {
        return clipProgress(clip_.time(), clip_.duration(), clip_.startTime(), clip_.length(), pingPong_);
    }
    std::pair<qint64, qint64> span() const override { return {clip_.startTime(), clip_.length()}; }
    const VideoSource* unreadable() const override { return clip_.ok() ? nullptr : &clip_; }

private:
    // The clip and the target are only referred to, so both must outlive this object.
    VideoSource& clip_;
    const QImage& target_;
    bool pingPong_;
};

// The first clip's frames with the second's as their target, then the second's own, at the first's rate.
class JoinedClips : public ClipFrames {
public:
    JoinedClips(VideoSource& first, VideoSource& second, const Joining& joining)
        : first_(first), second_(second), crop_(joining.crop) {
        const auto [num, den] = first.timeBase();
        unit_ = {num, den};
        const auto [secondNum, secondDen] = second.timeBase();
        secondUnit_ = {secondNum, secondDen};
        // The overlap goes through microseconds into the first clip's unit: 0.5 s is 500000, then
        // 500 in units of 1/1000. At least 1, because progress() divides by it.
        overlap_ = std::max<qint64>(1, rescale(std::llround(joining.overlap * 1e6), {1, 1000000}, unit_));
        joinStart_ = first.startTime() + first.length() - overlap_;
        // The duration of one frame at the first clip's rate: 30 fps in units of 1/90000 gives
        // 3000.
        step_ = std::max<qint64>(1, std::llround(double(unit_.den) / (first.fps() * double(unit_.num))));
        secondEnd_ = second.startTime() + second.length();
    }

    bool next() override {
        if (!firstDone_) {
            if (first_.next()) {
                time_ = {first_.time(), first_.duration()};
                return showSecondAt(time_.time);
            }
            // A first clip that broke off ends the output; only one that was read to its end hands
            // over to the second.
            if (!first_.ok())
                return false;
            firstDone_ = true;
        }
        // Goes on from the end of the last frame. The minimum of 1 keeps times rising even when
        // the clip gave that frame no duration.
        const qint64 time = time_.time + std::max<qint64>(time_.duration, 1);
        if (secondTimeAt(time) >= secondEnd_ || !showSecondAt(time))
            return false;
        time_ = {time, step_};
        return true;
    }
    // Once the first clip is done, the second's frame is both picture and target, so the chain
    // still runs on it.
    const QImage& picture() const override { return firstDone_ ? shown_ : first_.picture(); }
    const QImage& target() const override { return shown_; }
    FrameTime time() const override { return time_; }
    double progress() const override {
        // With the join at 9500 and an overlap of 500, time 9400 gives 0, 9750 gives 0.5, and
        // 10000 or later gives 1.
        return std::clamp(double(time_.time - joinStart_) / double(overlap_), 0.0, 1.0);
    }
    std::pair<qint64, qint64> span() const override {
        const qint64 start = first_.startTime();
        // The overlap counts once: a join 9500 after the start and a second clip of 6000 make
        // 15500.
        return {start, joinStart_ - start + rescale(second_.length(), secondUnit_, unit_)};
    }
    const VideoSource* unreadable() const override {
        return !first_.ok() ? &first_ : !second_.ok() ? &second_ : nullptr;
    }

private:
    qint64 secondTimeAt(qint64 time) const {
        // Times before the join are held at 0 past it, which keeps the second clip on its first
        // frame until the overlap begins.
        return second_.startTime() + rescale(std::max<qint64>(0, time - joinStart_), unit_, secondUnit_);
    }

    // Makes shown_ the second clip's latest frame at or before the output's `time` (its first before the
    // overlap); false when it cannot be read.
    bool showSecondAt(qint64 time) {
        if (!started_) {
            started_ = true;
            if (!second_.next())
                return false;
            shown_ = fitted(second_.picture());
            readAhead();
        }
        const qint64 wanted = secondTimeAt(time);
        // A frame stays until the time of the one after it is reached, which is why one is read
        // ahead. At twice the output's rate the second clip moves on two frames a call, dropping
        // one; at half the rate, frames are shown twice.
        while (hasAhead_ && aheadTime_ <= wanted) {
            shown_ = std::move(ahead_);
            readAhead();
        }
        // The plain end of the second clip is no failure here: its last frame stays in shown_, and
        // next() decides when to stop.
        return second_.ok();
    }

    void readAhead() {
        hasAhead_ = second_.next();
        if (hasAhead_) {
            ahead_ = fitted(second_.picture());
            aheadTime_ = second_.time();
        }
    }

    // The second clip's frame in the first's size: scaled to fit inside it on black (letterboxed), or to fill
    // it and cut to its shape (cropped), centred either way.
    QImage fitted(const QImage& frame) const {
        const QSize size = first_.size();
        // A deep copy, so the picture kept does not share the source's buffer while the source
        // reads ahead.
        if (frame.size() == size)
            return frame.copy();
        // For a 1000x1000 frame in a 1920x1080 clip, fitting gives 1080x1080, drawn 420 from the
        // left. Cropping gives 1920x1920, cut from 420 below the top.
        const QImage scaled = frame.scaled(size, crop_ ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio,
                                           Qt::SmoothTransformation);
        if (crop_)
            return scaled.copy(QRect(
                QPoint((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2), size));
        QImage boxed(size, QImage::Format_RGB32);
        boxed.fill(Qt::black);
        QPainter painter(&boxed);
        painter.drawImage(QPoint((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2),
                          scaled);
        return boxed;
    }

    VideoSource& first_;
    VideoSource& second_;
    bool crop_;
    TimeUnit unit_, secondUnit_;
    // The overlap, join and step count in unit_, the first clip's; secondEnd_ counts in
    // secondUnit_ and is compared only with what secondTimeAt() gives.
    qint64 overlap_ = 1, joinStart_ = 0, step_ = 1, secondEnd_ = 0;
    // The output's current frame, in the first clip's unit even while the second clip's own frames
    // are shown.
    FrameTime time_;
    bool firstDone_ = false, started_ = false, hasAhead_ = false;
    // The frame on show and the one after it; ahead_ and aheadTime_ count only while hasAhead_ is
    // true.
    QImage shown_, ahead_;
    qint64 aheadTime_ = 0;
};

// Writes the frames into `writer`; `again` makes the same frames anew, for the samples a writer wants first.
ClipOutcome writeClip(const AnimationRequest& request, ClipFrames& frames,
                      const std::function<std::unique_ptr<ClipFrames>()>& again, double fps,
                      AnimationWriter& writer, ClipFilter& chain,
                      const std::function<bool(qint64 done)>& keepGoing) {
    EncoderThread encoder(writer);
    const auto fail = [&](const AnimationOutcome& outcome, const VideoSource* unreadable = nullptr) {
        // The encoder thread works on the same writer, so it is stopped before the writer aborts.
        encoder.stop(EncoderThread::Drop);
        writer.abort();
        return ClipOutcome{outcome, unreadable};
    };
    const auto writeFailed = [&] {
        return fail({AnimationOutcome::WriteFailed, writer.errorString(), {}, {}});
    };
    const auto cancelled = [&] { return fail({AnimationOutcome::Cancelled, {}, {}, {}}); };
    // Used both for open() and for the pictures added, so that the size announced is the size
    // delivered.
    const auto sized = [&](const QImage& frame) {
        return request.size.isEmpty() || frame.size() == request.size ? frame
                                                                      : shrinkPicture(frame, request.size);
    };

    // The frames a writer wants to see first (a GIF's palette), each the first at or past its share of the
    // clip.
    if (const int samples = writer.samplesWanted(); samples > 0) {
        const std::unique_ptr<ClipFrames> sampled = again();
        const auto [start, length] = sampled->span();
        for (int k = 0; k < samples && sampled->next();) {
            if (keepGoing && !keepGoing(0))
                return cancelled();
            // With start 0, length 1000 and 4 samples the shares begin at 0, 250, 500 and 750;
            // frames 100 apart give those at 0, 300, 500 and 800. Skipped frames are not rendered,
            // and a clip with too few frames yields fewer samples.
            if (sampled->time().time < start + length * k / samples)
                continue;
            const QImage* picture = chain.render(sampled->picture(), sampled->target(), sampled->progress());
            if (!picture)
                return fail(chain.failure());
            // The first sample opens the writer, as its size is not known before a picture has
            // been rendered.
            if (k++ == 0 && !writer.open(sized(*picture).size(), fps))
                return writeFailed();
            if (!encoder.add(sized(*picture), EncoderThread::Sample))
                return writeFailed();
        }
        if (const VideoSource* unreadable = sampled->unreadable())
            return fail({}, unreadable);
    }

    qint64 done = 0;
    for (; frames.next(); ++done) {
        if (keepGoing && !keepGoing(done))
            return cancelled();
        const QImage* picture = chain.render(frames.picture(), frames.target(), frames.progress());
        if (!picture)
            return fail(chain.failure());
        // Without samples the writer is still closed here, and the first frame opens it; opening
        // it again after a sample pass would start it twice.
        if (done == 0 && writer.samplesWanted() == 0 && !writer.open(sized(*picture).size(), fps))
            return writeFailed();
        if (!encoder.add(sized(*picture), EncoderThread::Frame, frames.time()))
            return writeFailed();
    }
    if (const VideoSource* unreadable = frames.unreadable())
        return fail({}, unreadable);
    // The thread must be through with the writer before finish() is called on it. A false result
    // counts as a failed write and discards the output.
    if (!encoder.stop(EncoderThread::Finish))
        return writeFailed();
    // The last chance to cancel: until finish() the output is not under its name, so aborting
    // still leaves nothing behind.
    if (keepGoing && !keepGoing(done))
        return cancelled();
    if (!writer.finish())
        return writeFailed();
    return {};
}

} // namespace

ClipOutcome renderClip(const AnimationRequest& request, VideoSource& clip, const QImage& target,
                       AnimationWriter& writer, bool withSound,
                       const std::function<bool(qint64 done)>& keepGoing) {
    ClipChain chain(request);
    return renderClip(request, clip, target, writer, withSound, chain, keepGoing);
}

ClipOutcome renderClip(const AnimationRequest& request, VideoSource& clip, const QImage& target,
                       AnimationWriter& writer, bool withSound, ClipFilter& filter,
                       const std::function<bool(qint64 done)>& keepGoing) {
    const auto [num, den] = clip.timeBase();
    // Has to come before writeClip() opens the writer. The path for the sound stays empty when
    // sound is not wanted or the clip has none.
    writer.followClip({num, den, withSound && clip.hasAudio() ? clip.path() : QString(), {}, 0, 0, 0});
    OneClip frames(clip, target, request.pingPong);
    // OneClip only refers to its source, so the newly opened one is owned out here, where it lasts
    // through writeClip().
    std::unique_ptr<VideoSource> sampled;
    const auto again = [&]() -> std::unique_ptr<ClipFrames> {
        sampled = openVideo(clip.path());
        return std::make_unique<OneClip>(*sampled, target, request.pingPong);
    };
    return writeClip(request, frames, again, clip.fps(), writer, filter, keepGoing);
}

ClipOutcome joinClips(const AnimationRequest& request, VideoSource& first, VideoSource& second,
                      const Joining& joining, AnimationWriter& writer, bool withSound,
                      const std::function<bool(qint64 done)>& keepGoing) {
    const auto [num, den] = first.timeBase();
    const double firstEnds = double(first.startTime() + first.length()) * num / den;
    const auto [secondNum, secondDen] = second.timeBase();
    // If the first clip ends at 10 s and the overlap is 0.5 s, the join is at 9.5 s. A second clip
    // whose own times start at 2 s then gets an offset of 7.5 s.
    const double joinAt = firstEnds - joining.overlap;
    ClipStreams streams{num,
                        den,
                        {},
                        {},
                        joinAt,
                        joining.overlap,
                        joinAt - double(second.startTime()) * secondNum / secondDen};
    // When only the second clip has sound, soundFrom stays empty and soundThen is still placed at
    // joinAt.
    if (withSound && second.hasAudio()) {
        streams.soundFrom = first.hasAudio() ? first.path() : QString();
        streams.soundThen = second.path();
    } else if (withSound && first.hasAudio()) {
        // Only the first has sound: it is copied as it is, and ends with the first clip.
        streams.soundFrom = first.path();
    }
    writer.followClip(streams);
    JoinedClips frames(first, second, joining);
    std::unique_ptr<VideoSource> sampledFirst, sampledSecond;
    const auto again = [&]() -> std::unique_ptr<ClipFrames> {
        sampledFirst = openVideo(first.path());
        sampledSecond = openVideo(second.path());
        return std::make_unique<JoinedClips>(*sampledFirst, *sampledSecond, joining);
    };
    ClipChain chain(request);
    // The first clip's rate holds for the whole output; JoinedClips repeats or drops the second's
    // frames to match it.
    return writeClip(request, frames, again, first.fps(), writer, chain, keepGoing);
}
