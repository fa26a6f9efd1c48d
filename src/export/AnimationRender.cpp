#include "AnimationRender.h"

#include "Catalogue.h"
#include "Filter.h"

#include <cmath>
#include <memory>
#include <vector>

qint64 animationFrameCount(double seconds, double fps) {
    return qint64(std::floor(seconds * fps + 0.5));
}

double animationProgress(qint64 frame, qint64 frames, bool pingPong) {
    if (pingPong)
        return frames < 2 ? 0 : 1 - std::abs(1 - 2 * double(frame) / double(frames));
    return frames < 2 ? 0 : double(frame) / double(frames - 1);
}

AnimationOutcome renderAnimation(const AnimationRequest& request, const QImage& input, const QImage& target,
                                 AnimationWriter& writer, const std::function<bool(qint64 done)>& keepGoing) {
    // The filters live through the whole animation: those before the last keep their output from the first
    // frame, as nothing of theirs changes, and each filter's shaders and textures are set up once.
    std::vector<std::unique_ptr<Filter>> filters;
    for (const FilterChoice& choice : request.chain) {
        filters.push_back(CreateFilter(choice.filterClass->Name));
        if (!filters.back()) {
            writer.abort();
            return {AnimationOutcome::FilterFailed, {}, choice.filterClass->Name, input.size()};
        }
        choice.applyTo(*filters.back());
        filters.back()->setTarget(target);
    }
    const auto fail = [&](AnimationOutcome::Status status, const QString& message) {
        writer.abort();
        return AnimationOutcome{status, message, {}, {}};
    };

    const QImage* picture = &input;   // what the filter about to run reads
    const QImage* lastInput = &input; // what the last filter reads, the same object for every frame
    for (qint64 frame = 0; frame < request.frames; ++frame) {
        if (keepGoing && !keepGoing(frame))
            return fail(AnimationOutcome::Cancelled, {});
        const double progress = request.easing.at(animationProgress(frame, request.frames, request.pingPong));
        filters.back()->setValue(request.sweep.parameter, request.sweep.at(progress));
        // The first frame runs the whole chain, each filter reading the output of the one before; later
        // frames run the last filter only, on the same picture.
        for (std::size_t i = frame == 0 ? 0 : filters.size() - 1; i < filters.size(); ++i) {
            if (frame == 0) {
                filters[i]->setInput(*picture);
                lastInput = picture;
            }
            if (!filters[i]->Apply()) {
                writer.abort();
                return {AnimationOutcome::FilterFailed,
                        {},
                        request.chain[qsizetype(i)].filterClass->Name,
                        lastInput->size()};
            }
            picture = &filters[i]->render();
        }
        if (frame == 0 && !writer.open(picture->size(), request.fps))
            return fail(AnimationOutcome::WriteFailed, writer.errorString());
        if (!writer.addFrame(*picture))
            return fail(AnimationOutcome::WriteFailed, writer.errorString());
    }
    if (!writer.finish())
        return fail(AnimationOutcome::WriteFailed, writer.errorString());
    return {};
}
