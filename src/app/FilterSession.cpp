#include "FilterSession.h"

#include "Catalogue.h"
#include "RenderThread.h"

using namespace prismatica;

namespace {
// A preview that takes longer than this shows the busy indicator; quicker ones would only make it flicker.
constexpr int busyAfterMs = 150;
} // namespace

FilterSession::FilterSession(std::unique_ptr<Renderer> renderer, QObject* parent)
    : QObject(parent), renderer_(renderer ? std::move(renderer) : std::make_unique<RenderThread>()) {
    connect(renderer_.get(), &Renderer::finished, this, &FilterSession::take);
    busyDelay_.setSingleShot(true);
    busyDelay_.setInterval(busyAfterMs);
    connect(&busyDelay_, &QTimer::timeout, this, [this] { emit busyChanged(busy_ = true); });
}

// The renderer goes first: it finishes the job it runs, whose pictures it holds by value.
FilterSession::~FilterSession() {
    renderer_.reset();
}

void FilterSession::setInput(const QImage& picture) {
    input_ = picture;
    if (filter_)
        filter_->setInput(input_); // places the points; the filter never renders here
}

void FilterSession::setTarget(const QImage& picture) {
    target_ = picture;
}

::Filter* FilterSession::choose(const QString& name) {
    release();
    filter_ = CreateFilter(name);
    ++generation_;
    if (filter_ && !input_.isNull())
        filter_->setInput(input_);
    return filter_.get();
}

// A preview of the old filter still on its way is not shown.
void FilterSession::release() {
    filter_.reset();
    renderProblem_.clear();
    renderer_->dropPreview();
    previewShown_ = previewAsked_;
    busyDelay_.stop();
    if (std::exchange(busy_, false))
        emit busyChanged(false);
}

void FilterSession::setViewScale(double scale) {
    viewScale_ = std::min(scale, 1.0);
}

void FilterSession::setViewRegion(const QRect& region) {
    viewRegion_ = region;
}

RenderJob FilterSession::job(RenderJob::Kind kind) {
    RenderJob job;
    job.kind = kind;
    job.serial = nextSerial_++;
    job.generation = generation_;
    job.input = input_;
    job.target = target_;
    job.scale = kind == RenderJob::Kind::Preview ? viewScale_ : 1.0;
    if (kind == RenderJob::Kind::Preview)
        job.region = viewRegion_;
    if (filter_) {
        job.filterClass = filter_->filterClass();
        job.values = filter_->namedValues();
    }
    return job;
}

void FilterSession::requestPreview() {
    const RenderJob preview = job(RenderJob::Kind::Preview);
    previewAsked_ = preview.serial;
    renderer_->submit(preview);
    if (!busyDelay_.isActive() && !busy_)
        busyDelay_.start();
}

quint64 FilterSession::renderFull() {
    if (!filter_)
        return 0;
    const RenderJob full = job(RenderJob::Kind::Full);
    renderer_->submit(full);
    return full.serial;
}

quint64 FilterSession::timeRun() {
    if (!filter_)
        return 0;
    const RenderJob timedRun = job(RenderJob::Kind::Timed);
    renderer_->submit(timedRun);
    return timedRun.serial;
}

void FilterSession::warmUp(const QString& filterName) {
    const FilterClass* cls = FindFilterClass(filterName);
    if (!cls)
        return;
    RenderJob warm = job(RenderJob::Kind::WarmUp);
    warm.filterClass = *cls;
    warm.values.clear();
    ++warmUpsRunning_;
    renderer_->submit(warm);
}

void FilterSession::take(const RenderOutcome& outcome) {
    if (outcome.stopped)
        emit filterStopped(outcome.filterName);
    switch (outcome.kind) {
    case RenderJob::Kind::Preview:
        // An older preview that arrives late is not shown over a newer one.
        if (outcome.serial <= previewShown_)
            return;
        previewShown_ = outcome.serial;
        if (!previewPending()) {
            busyDelay_.stop();
            if (std::exchange(busy_, false))
                emit busyChanged(false);
        }
        renderProblem_ = outcome.ok ? QString() : outcome.problem;
        if (outcome.ok)
            emit previewReady(outcome.picture, outcome.scale, outcome.origin);
        else
            emit previewFailed();
        break;
    case RenderJob::Kind::Full:
        emit fullRendered(outcome.serial, outcome.picture, outcome.ok, outcome.problem);
        break;
    case RenderJob::Kind::Timed:
        emit timed(outcome.serial, outcome.milliseconds, outcome.ok);
        break;
    case RenderJob::Kind::WarmUp:
        --warmUpsRunning_;
        break;
    }
}
