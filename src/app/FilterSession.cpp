#include "FilterSession.h"

#include "Catalogue.h"
#include "GpuContext.h"
#include "RenderThread.h"

#include <algorithm>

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

// ---- State ----

const Settings* FilterSession::State::editedSettings() const {
    if (edited < 0)
        return chosen ? &*chosen : nullptr;
    return edited < stack.size() && !stack[edited].isMissing() ? &stack[edited].settings : nullptr;
}

QList<Settings> FilterSession::State::chain() const {
    QList<Settings> filters = renderedSettings(stack);
    if (chosen)
        filters << *chosen;
    return filters;
}

bool FilterSession::State::addChosen() {
    if (!chosen)
        return false;
    stack.append({*chosen, true, {}});
    chosen.reset();
    edited = int(stack.size()) - 1;
    return true;
}

bool FilterSession::State::removeLayer(int layer) {
    if (layer < 0 || layer >= stack.size())
        return false;
    stack.removeAt(layer);
    if (edited == layer)
        edited = -1;
    else if (edited > layer)
        --edited;
    return true;
}

bool FilterSession::State::moveLayer(int from, int to) {
    if (from < 0 || from >= stack.size() || to < 0 || to >= stack.size() || from == to)
        return false;
    stack.move(from, to);
    if (edited == from)
        edited = to;
    else if (edited >= 0 && from < edited && edited <= to)
        --edited;
    else if (edited >= 0 && to <= edited && edited < from)
        ++edited;
    return true;
}

bool FilterSession::State::switchLayer(int layer, bool on) {
    if (layer < 0 || layer >= stack.size() || stack[layer].on == on)
        return false;
    stack[layer].on = on;
    return true;
}

bool FilterSession::State::editLayer(int layer) {
    if (layer < -1 || layer >= stack.size() || layer == edited || (layer == -1 && !chosen))
        return false;
    edited = layer;
    return true;
}

bool FilterSession::State::operator==(const State& other) const {
    const auto sameLayers = [](const Layer& a, const Layer& b) {
        return a.settings == b.settings && a.on == b.on && a.missing == b.missing;
    };
    return std::equal(stack.cbegin(), stack.cend(), other.stack.cbegin(), other.stack.cend(), sameLayers) &&
           chosen == other.chosen && edited == other.edited;
}

// ---- Session ----

void FilterSession::setInput(const QImage& picture, const QImage& deep) {
    input_ = picture;
    deepInput_ = deep;
    renderer_->sendAhead(deep);
    placeOnInput();
}

void FilterSession::setState(State state) {
    state_ = std::move(state);
    renewAllClasses();
    placeOnInput();
}

// A state kept from before a filter file was read again (an undo step) holds the class as it was then: its
// settings take the catalogue's class of that name now, as renewClass() gives the settings shown. Settings of
// a filter no longer in the catalogue stay as they are.
void FilterSession::renewAllClasses() {
    const auto renew = [](Settings& settings) {
        if (settings.isEmpty())
            return;
        if (const FilterClass* cls = FindFilterClass(settings.filterClass().Name))
            settings = settings.withClass(*cls);
    };
    for (Layer& layer : state_.stack)
        renew(layer.settings);
    if (state_.chosen)
        renew(*state_.chosen);
}

// The points of every layer follow the Input; a layer after one that changes the picture's size gets them in
// pixels of the Input too.
void FilterSession::placeOnInput() {
    for (Layer& layer : state_.stack)
        layer.settings.placeOn(input_.size());
    if (state_.chosen)
        state_.chosen->placeOn(input_.size());
}

bool FilterSession::renewClass(const QString& name) {
    const FilterClass* cls = FindFilterClass(name);
    bool renewed = false;
    const auto renew = [&](Settings& settings) {
        if (cls && !settings.isEmpty() && sameName(settings.filterClass().Name, name)) {
            settings = settings.withClass(*cls);
            renewed = true;
        }
    };
    for (Layer& layer : state_.stack)
        renew(layer.settings);
    if (state_.chosen)
        renew(*state_.chosen);
    if (renewed)
        ++generation_;
    return renewed;
}

void FilterSession::setTarget(const QImage& picture) {
    target_ = picture;
}

void FilterSession::setColourSpaces(const QColorSpace& picture, const QColorSpace& screen) {
    pictureSpace_ = picture;
    screenSpace_ = screen;
}

bool FilterSession::convertsForScreen() const {
    RenderJob preview;
    preview.pictureSpace = pictureSpace_;
    preview.screenSpace = screenSpace_;
    return ConvertsForScreen(preview);
}

bool FilterSession::choose(const QString& name) {
    release();
    const FilterClass* cls = FindFilterClass(name);
    if (!cls || !GpuContext::instance())
        return false;
    state_.chosen = Settings(*cls);
    state_.chosen->placeOn(input_.size());
    state_.edited = -1;
    return true;
}

// Through the lists' non-const access, which copies a list shared with a state kept for undo before it is
// written to, so that the kept state stays as it was.
ValueWrite FilterSession::setValue(qsizetype index, const QVariant& value) {
    if (!state_.editedSettings())
        return ValueWrite::UnknownName;
    Settings& settings = state_.edited < 0 ? *state_.chosen : state_.stack[state_.edited].settings;
    return settings.set(index, value);
}

// A preview of the old filter still on its way is not shown.
void FilterSession::release() {
    state_.chosen.reset();
    if (state_.edited < 0 && !state_.stack.isEmpty())
        state_.edited = int(state_.stack.size()) - 1;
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
    job.input = kind == RenderJob::Kind::Full ? fullInput() : input_;
    job.target = target_;
    job.scale = kind == RenderJob::Kind::Preview ? viewScale_ : 1.0;
    if (kind == RenderJob::Kind::Preview) {
        job.region = viewRegion_;
        job.pictureSpace = pictureSpace_;
        job.screenSpace = screenSpace_;
    }
    job.chain = state_.chain();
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
    if (!hasFilters())
        return 0;
    const RenderJob full = job(RenderJob::Kind::Full);
    renderer_->submit(full);
    return full.serial;
}

quint64 FilterSession::timeRun() {
    if (!hasFilters())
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
    warm.chain = {Settings(*cls)};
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
