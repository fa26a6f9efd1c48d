#include "JobRunner.h"

#include "Filter.h"
#include "GpuContext.h"
#include "ScreenColours.h"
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

bool ConvertsForScreen(const RenderJob& job) {
    return job.kind == RenderJob::Kind::Preview && job.pictureSpace.isValid() && job.screenSpace.isValid() &&
           job.pictureSpace != job.screenSpace;
}

RenderOutcome FailedOutcome(const RenderJob& job, const QString& why) {
    RenderOutcome outcome;
    outcome.kind = job.kind;
    outcome.serial = job.serial;
    outcome.filterName = job.filterName();
    outcome.problem = why;
    return outcome;
}

int JobRunner::filtersHeld() {
    return heldNow;
}

JobRunner::HeldFilter JobRunner::makeHeld(const Settings& settings) {
    ++heldNow;
    return HeldFilter(new Filter(settings));
}

void JobRunner::FreeHeld::operator()(Filter* filter) const {
    delete filter;
    --heldNow;
}

void JobRunner::releaseFilters() {
    kept_ = {};
}

RenderOutcome JobRunner::render(RenderJob& job) {
    RenderOutcome outcome;
    outcome.kind = job.kind;
    outcome.serial = job.serial;
    outcome.filterName = job.filterName();
    outcome.scale = job.kind == RenderJob::Kind::Preview ? job.scale : 1.0;
    if (job.chain.isEmpty()) { // no filter chosen: the view shows the Input, which needs no GPU
        showInput(job, outcome);
    } else if (!GpuContext::instance()) {
        return outcome;
    } else if (job.kind == RenderJob::Kind::WarmUp) {
        const HeldFilter warm = makeHeld(job.chain.last());
        const double scale =
            std::min(1.0, double(warmUpSide) / std::max(job.input.width(), job.input.height()));
        const QImage& picture = scale < 1 ? shrunk(warmUpInput_, job.input, scale) : job.input;
        warm->setInput(picture);
        warm->setTarget(picture);
        outcome.ok = warm->Apply();
        return outcome;
    } else if (job.kind == RenderJob::Kind::Full) {
        renderWhole(job, outcome);
    } else { // the benchmark times the filter the view shows, as the preview runs it
        renderKept(job, outcome);
    }
    if (outcome.ok)
        convertForScreen(job, outcome);
    return outcome;
}

// At full size, an Input to be converted gives only the part in view: a photo can be far larger than it.
void JobRunner::showInput(const RenderJob& job, RenderOutcome& outcome) {
    if (outcome.scale < 1) {
        outcome.picture = shrunk(shrunkInput_, job.input, outcome.scale);
    } else if (const QRect inView = job.region & job.input.rect();
               ConvertsForScreen(job) && !inView.isEmpty() && inView != job.input.rect()) {
        outcome.picture = job.input.copy(inView);
        outcome.origin = inView.topLeft();
    } else {
        outcome.picture = job.input;
    }
    outcome.ok = !outcome.picture.isNull();
}

void JobRunner::convertForScreen(const RenderJob& job, RenderOutcome& outcome) {
    if (!ConvertsForScreen(job))
        return;
    if (job.pictureSpace != convertedFrom_ || job.screenSpace != convertedTo_) {
        convertedFrom_ = job.pictureSpace;
        convertedTo_ = job.screenSpace;
        toScreen_ = job.pictureSpace.transformationToColorSpace(job.screenSpace);
    }
    // Converting writes a copy: the picture may be a layer's result, kept for the next edit, or the Input.
    QImage converted = outcome.picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    convertColours(converted, toScreen_);
    converted.setColorSpace(job.screenSpace);
    outcome.picture = converted;
}

// Each filter's result goes to the next; only the last result is kept.
void JobRunner::renderWhole(const RenderJob& job, RenderOutcome& outcome) {
    QImage picture = job.input;
    for (const Settings& settings : job.chain) {
        const HeldFilter filter = makeHeld(settings);
        filter->setInput(picture);
        filter->setTarget(job.target);
        if (!filter->Apply()) {
            outcome.filterName = settings.filterClass().Name;
            return;
        }
        picture = filter->render();
    }
    outcome.picture = picture;
    outcome.ok = true;
}

// From the first layer whose settings, region or input changed, each layer renders on the result of the one
// below it; the top layer renders the view's region alone, the others all of the picture, since the layers
// above may read any of it. A timed run always runs the top layer, and times it alone.
void JobRunner::renderKept(const RenderJob& job, RenderOutcome& outcome) {
    const QImage& input = outcome.scale < 1 ? shrunk(shrunkInput_, job.input, outcome.scale) : job.input;
    const QImage& target = outcome.scale < 1 && job.target.width() > input.width()
                               ? shrunk(shrunkTarget_, job.target, outcome.scale)
                               : job.target;
    if (kept_.generation != job.generation || kept_.input.cacheKey() != input.cacheKey() ||
        kept_.target.cacheKey() != target.cacheKey()) {
        kept_.layers.clear();
        kept_ = {{}, job.generation, input, target};
    }
    kept_.layers.resize(std::size_t(job.chain.size()));
    const double pixelScale = shrinkScale(job.input.size(), input.size());
    const QImage* picture = &kept_.input;
    bool below = false; // a layer below has rendered again
    for (std::size_t i = 0; i < kept_.layers.size(); ++i) {
        Layer& layer = kept_.layers[i];
        const Settings& settings = job.chain[qsizetype(i)];
        const bool top = i + 1 == kept_.layers.size();
        const QRect region =
            top && job.kind == RenderJob::Kind::Preview ? PreviewRegion(job.region, outcome.scale) : QRect();
        if (!below && layer.ok && layer.settings == settings && layer.region == region &&
            !(top && job.kind == RenderJob::Kind::Timed)) {
            picture = &layer.filter->render();
            continue;
        }
        below = true;
        if (!layer.filter || !layer.settings.sameClass(settings))
            layer.filter = makeHeld(settings);
        // The input first: a kept filter still holds the picture of the filter below it, which may have been
        // replaced. Points and lengths are in units of the full-size Input, which a layer's input is a shrunk
        // copy of while the layers below keep its size.
        layer.filter->setInput(*picture);
        layer.filter->setPixelScale(pixelScale, picture->size() == input.size() ? job.input.size() : QSize());
        layer.filter->setTarget(kept_.target);
        layer.filter->setSettings(settings);
        layer.filter->setOutputRegion(region);
        layer.settings = settings;
        layer.region = region;
        const auto start = std::chrono::steady_clock::now();
        layer.ok = layer.filter->Apply();
        // A region can miss an output smaller than the Input (a crop scrolled past at 1:1): the whole output
        // then shows that nothing of it is in view, where the last preview would show what is no longer
        // there.
        if (!layer.ok && !region.isEmpty()) {
            layer.filter->setOutputRegion({});
            layer.ok = layer.filter->Apply();
        }
        outcome.milliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!layer.ok) {
            outcome.filterName = settings.filterClass().Name;
            return;
        }
        picture = &layer.filter->render();
    }
    outcome.ok = true;
    outcome.origin = kept_.layers.back().filter->outputRegion().topLeft();
    if (job.kind != RenderJob::Kind::Timed)
        outcome.picture = *picture;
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
