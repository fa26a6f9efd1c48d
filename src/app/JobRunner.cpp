#include "JobRunner.h"

#include "Filter.h"
#include "GpuContext.h"
#include "ShrinkPicture.h"

#include <atomic>
#include <chrono>
#include <cmath>

using namespace prismatica;

namespace {

// Warm-ups are for compiling the shaders: they run on a copy of the Input no longer than this a side.
constexpr int warmUpSide = 640;

// Counted before a filter is made and after it is freed, so that Filter::liveCount() - filtersHeld never
// counts one of them as someone else's.
std::atomic<int> heldNow{0};

} // namespace

QSize PreviewSize(QSize full, double scale) {
    return {std::max(1, int(std::lround(full.width() * scale))),
            std::max(1, int(std::lround(full.height() * scale)))};
}

QImage PreviewPicture(const QImage& picture, double scale) {
    return shrinkPicture(picture, PreviewSize(picture.size(), scale));
}

QRect PreviewRegion(const QRect& region, double scale) {
    if (region.isEmpty())
        return {};
    return QRectF(QPointF(region.topLeft()) * scale, QSizeF(region.size()) * scale).toAlignedRect();
}

RenderOutcome FailedOutcome(const RenderJob& job, const QString& why) {
    RenderOutcome outcome;
    outcome.kind = job.kind;
    outcome.serial = job.serial;
    outcome.filterName = job.filterClass.Name;
    outcome.problem = why;
    return outcome;
}

int JobRunner::filtersHeld() {
    return heldNow;
}

JobRunner::HeldFilter JobRunner::makeHeld(const FilterClass& cls) {
    ++heldNow;
    return HeldFilter(new Filter(cls));
}

void JobRunner::FreeHeld::operator()(Filter* filter) const {
    delete filter;
    --heldNow;
}

void JobRunner::releaseFilters() {
    previewSlot_ = {};
    fullSlot_ = {};
}

RenderOutcome JobRunner::render(RenderJob& job) {
    RenderOutcome outcome;
    outcome.kind = job.kind;
    outcome.serial = job.serial;
    outcome.filterName = job.filterClass.Name;
    if (!GpuContext::instance())
        return outcome;
    if (job.kind == RenderJob::Kind::WarmUp) {
        const HeldFilter warm = makeHeld(job.filterClass);
        const double scale =
            std::min(1.0, double(warmUpSide) / std::max(job.input.width(), job.input.height()));
        const QImage& picture = scale < 1 ? shrunk(warmUpInput_, job.input, scale) : job.input;
        warm->setInput(picture);
        warm->setTarget(picture);
        outcome.ok = warm->Apply();
        return outcome;
    }
    const bool preview = job.kind == RenderJob::Kind::Preview;
    if (job.filterClass.Passes.isEmpty()) { // no filter chosen: the view shows the Input
        outcome.scale = preview ? job.scale : 1.0;
        outcome.picture = outcome.scale < 1 ? shrunk(shrunkInput_, job.input, outcome.scale) : job.input;
        outcome.ok = !outcome.picture.isNull();
        return outcome;
    }
    // The benchmark times the filter the view shows, as the preview runs it.
    Slot& slot = job.kind == RenderJob::Kind::Full ? fullSlot_ : previewSlot_;
    Filter* filter = filterFor(slot, job);
    outcome.scale = preview ? job.scale : 1.0;
    slot.input = outcome.scale < 1 ? shrunk(shrunkInput_, job.input, outcome.scale) : job.input;
    slot.target = outcome.scale < 1 && job.target.width() > slot.input.width()
                      ? shrunk(shrunkTarget_, job.target, outcome.scale)
                      : job.target;
    filter->setPixelScale(shrinkScale(job.input.size(), slot.input.size()), job.input.size());
    filter->setInput(slot.input);
    filter->setTarget(slot.target);
    // After the pictures, which move points standing at their defaults: the job's values are the ones meant.
    for (const auto& [name, value] : job.values)
        filter->setValue(name, value);
    filter->setOutputRegion(preview ? PreviewRegion(job.region, outcome.scale) : QRect());
    const auto start = std::chrono::steady_clock::now();
    outcome.ok = filter->Apply();
    // A region can miss an output smaller than the Input (a crop scrolled past at 1:1): the whole output then
    // shows that nothing of it is in view, where the last preview would show what is no longer there.
    if (!outcome.ok && !filter->outputRegion().isEmpty()) {
        filter->setOutputRegion({});
        outcome.ok = filter->Apply();
    }
    outcome.origin = filter->outputRegion().topLeft();
    outcome.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (outcome.ok && job.kind != RenderJob::Kind::Timed)
        outcome.picture = filter->render();
    return outcome;
}

// The filter object of the slot, made anew for another selection.
Filter* JobRunner::filterFor(Slot& slot, const RenderJob& job) {
    if (!slot.filter || slot.generation != job.generation) {
        slot.filter = makeHeld(job.filterClass);
        slot.generation = job.generation;
    }
    return slot.filter.get();
}

const QImage& JobRunner::shrunk(ShrunkPicture& cache, const QImage& picture, double scale) {
    const QSize size = PreviewSize(picture.size(), scale);
    if (cache.sourceKey != picture.cacheKey() || cache.size != size) {
        cache.picture = PreviewPicture(picture, scale);
        cache.sourceKey = picture.cacheKey();
        cache.size = size;
    }
    return cache.picture;
}
