#include "AnimationExport.h"

#include "AnimationExportDialog.h"
#include "ClipFrames.h"
#include "ClipRender.h"
#include "Main.h"
#include "VideoSource.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>

#include <limits>

using namespace prismatica;

namespace {

// Why a frame was not rendered: the renderer's outcome of it, or none once cancelled.
AnimationOutcome failureOf(const std::optional<RenderOutcome>& outcome, QSize inputSize) {
    if (!outcome)
        return {AnimationOutcome::Cancelled, {}, {}, {}};
    return {AnimationOutcome::FilterFailed, outcome->problem, outcome->filterName, inputSize};
}

} // namespace

// The frames as the job's renderer hands them back. While a frame is encoded the renderer already renders
// the next one, so that the round trip to the renderer does not add to every frame.
class AnimationExportJob::RenderedFrames : public AnimationFrames {
public:
    explicit RenderedFrames(AnimationExportJob& job) : job_(job) {}

    const QImage* render(qint64 frame, qint64 next) override {
        if (ahead_ != frame) {
            // The frame started ahead is not the one asked for: it is let finish, and dropped.
            if (ahead_ >= 0 && !job_.takeFrame())
                return whenCancelled();
            job_.submit(job_.frameJob(frame));
        }
        ahead_ = -1;
        outcome_ = job_.takeFrame();
        if (!outcome_ || !outcome_->ok)
            return nullptr;
        if (next >= 0) {
            job_.submit(job_.frameJob(next));
            ahead_ = next;
        }
        return &outcome_->picture;
    }

    AnimationOutcome failure() const override { return failureOf(outcome_, job_.input_.size()); }

private:
    const QImage* whenCancelled() {
        outcome_.reset();
        return nullptr;
    }

    AnimationExportJob& job_;
    std::optional<RenderOutcome> outcome_;
    qint64 ahead_ = -1; // the frame the renderer was given before it was asked for
};

// A clip's frames as the job's renderer hands them back, one round trip each: the clip's frames come one at
// a time, decoded as they are asked for.
class AnimationExportJob::RenderedClip : public ClipFilter {
public:
    explicit RenderedClip(AnimationExportJob& job) : job_(job) {}

    const QImage* render(const QImage& frame, const QImage& target, double progress) override {
        inputSize_ = frame.size();
        // A copy: the clip decodes its next frame over the pixels of this one.
        job_.submit(job_.chainJob(++serial_, frame.copy(), target, sweptValue(job_.request_, progress)));
        outcome_ = job_.takeFrame();
        return outcome_ && outcome_->ok ? &outcome_->picture : nullptr;
    }

    AnimationOutcome failure() const override { return failureOf(outcome_, inputSize_); }

private:
    AnimationExportJob& job_;
    std::optional<RenderOutcome> outcome_;
    QSize inputSize_;
    quint64 serial_ = 0;
};

AnimationExportJob::AnimationExportJob(AnimationRequest request, const QImage& input, const QImage& target,
                                       std::unique_ptr<AnimationWriter> writer,
                                       std::unique_ptr<Renderer> renderer, QObject* parent)
    : QObject(parent), request_(std::move(request)), input_(input), target_(target),
      renderer_(std::move(renderer)) {
    start(std::move(writer));
}

AnimationExportJob::AnimationExportJob(AnimationRequest request, const QString& clip, const QImage& target,
                                       std::unique_ptr<AnimationWriter> writer,
                                       std::unique_ptr<Renderer> renderer, QObject* parent)
    : QObject(parent), request_(std::move(request)), clip_(clip), target_(target),
      renderer_(std::move(renderer)) {
    start(std::move(writer));
}

void AnimationExportJob::start(std::unique_ptr<AnimationWriter> writer) {
    connect(renderer_.get(), &Renderer::finished, this, [this](const RenderOutcome& outcome) {
        const std::lock_guard lock(mutex_);
        rendered_ = outcome;
        changed_.notify_all();
    });
    thread_ = std::thread([this, writer = std::move(writer)] { run(*writer); });
}

AnimationExportJob::~AnimationExportJob() {
    cancel();
    thread_.join();
}

// The renderer goes with the frame it renders: a filter that never finishes ends with it.
void AnimationExportJob::cancel() {
    {
        const std::lock_guard lock(mutex_);
        cancelled_ = true;
        changed_.notify_all();
    }
    renderer_.reset();
}

bool AnimationExportJob::cancelled() {
    const std::lock_guard lock(mutex_);
    return cancelled_;
}

void AnimationExportJob::run(AnimationWriter& writer) {
    // Reports reach the window's thread as queued calls on this object, which the destructor's join keeps
    // alive until the last is posted; those still queued when it goes are dropped with it.
    const auto report = [this](auto&& call) {
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
    };
    const auto keepGoing = [&](qint64 done) {
        report([this, done] { emit progressed(done); });
        return !cancelled();
    };
    RenderedFrames frames(*this);
    const AnimationOutcome outcome =
        isClip() ? writeClip(writer, keepGoing) : writeAnimation(request_, frames, writer, keepGoing);
    const QString note = outcome.status == AnimationOutcome::Written ? writer.note() : QString();
    report([this, outcome, note] { emit finished(outcome, note); });
}

// The clip's sound goes with it, copied as the command line copies it.
AnimationOutcome AnimationExportJob::writeClip(AnimationWriter& writer,
                                               const std::function<bool(qint64)>& keepGoing) {
    const std::unique_ptr<VideoSource> clip = openVideo(clip_);
    RenderedClip frames(*this);
    const ClipOutcome outcome = renderClip(request_, *clip, target_, writer, true, frames, keepGoing);
    if (!outcome.unreadable)
        return outcome.written;
    return {AnimationOutcome::WriteFailed,
            QStringLiteral("\u201c%1\u201d could not be read: %2")
                .arg(QFileInfo(clip_).fileName(), outcome.unreadable->reason()),
            {},
            {}};
}

RenderJob AnimationExportJob::frameJob(qint64 frame) const {
    return chainJob(quint64(frame), input_, target_, animationValue(request_, frame));
}

// The jobs share the export's generation.
RenderJob AnimationExportJob::chainJob(quint64 serial, const QImage& input, const QImage& target,
                                       double value) const {
    RenderJob job;
    job.kind = RenderJob::Kind::Full;
    job.serial = serial;
    job.generation = 1;
    job.chain = request_.chain;
    if (!request_.sweep.parameter.isEmpty()) {
        const qsizetype swept = request_.sweptFilter < 0 ? job.chain.size() - 1 : request_.sweptFilter;
        job.chain[swept].set(request_.sweep.parameter, value);
    }
    job.input = input;
    job.target = target;
    return job;
}

void AnimationExportJob::submit(const RenderJob& job) {
    QMetaObject::invokeMethod(
        this,
        [this, job] {
            if (renderer_)
                renderer_->submit(job);
        },
        Qt::QueuedConnection);
}

std::optional<RenderOutcome> AnimationExportJob::takeFrame() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return cancelled_ || rendered_; });
    if (cancelled_)
        return std::nullopt;
    return std::exchange(rendered_, std::nullopt);
}

AnimationExporter::AnimationExporter(TfrmMain& window, QAction& action, QAction& clipAction, QObject* parent)
    : QObject(parent), window_(window), action_(action), clipAction_(clipAction) {
    followFilter();
    connect(&action_, &QAction::triggered, this, &AnimationExporter::ask);
    connect(&clipAction_, &QAction::triggered, this, &AnimationExporter::askClip);
    connect(&window_.session(), &FilterSession::previewReady, this, &AnimationExporter::followFilter);
    window_.Dest->installEventFilter(this);
}

// The session says nothing when a filter is chosen, but a preview follows every choice; and the context
// menu checks again before it shows.
void AnimationExporter::followFilter() {
    action_.setEnabled(editedFilter() >= 0);
    clipAction_.setEnabled(window_.Clip().isOpen());
}

qsizetype AnimationExporter::editedFilter() const {
    const FilterSession::State& state = window_.session().state();
    if (state.edited < 0)
        return state.chosen ? state.chain().size() - 1 : -1;
    if (state.edited >= state.stack.size() || !state.stack[state.edited].renders())
        return -1;
    return renderedSettings(state.stack.first(state.edited)).size();
}

// The event's type first: the picture still sends events while the window is destroyed, when the window's
// fields must no longer be read.
bool AnimationExporter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ContextMenu && watched == window_.Dest)
        followFilter();
    return false;
}

void AnimationExporter::ask() {
    const Settings* edited = window_.session().edited();
    if (!edited || editedFilter() < 0 || exporting())
        return;
    auto* dialog = new AnimationExportDialog(edited->record(), window_.session().input().size(),
                                             window_.comboEasing->currentText(), &window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { start(dialog->settings()); });
    dialog->open();
}

void AnimationExporter::start(const AnimationExportSettings& settings) {
    const qsizetype swept = editedFilter();
    if (swept < 0 || exporting())
        return;
    QString problem;
    std::unique_ptr<AnimationWriter> writer = createAnimationWriter(settings.path, problem);
    if (!writer) {
        emit told(problem, true);
        return;
    }
    AnimationRequest request = settings.animation;
    request.chain = window_.session().state().chain();
    request.sweptFilter = swept;
    job_ = new AnimationExportJob(std::move(request), window_.session().input(), window_.session().target(),
                                  std::move(writer), window_.session().renderer().another(), this);
    follow(job_, settings.path);
}

void AnimationExporter::askClip() {
    if (!window_.Clip().isOpen() || exporting())
        return;
    const QFileInfo clip(window_.Clip().path());
    const QString filter = window_.session().hasFilters()
                               ? window_.session().state().chain().last().filterClass().Name.toLower()
                               : QStringLiteral("copy");
    const QString name = clip.completeBaseName() + QLatin1Char('-') + QString(filter).replace(' ', '-');
    auto* dialog = new QFileDialog(&window_, QStringLiteral("Export Clip"), clip.dir().filePath(name));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters(
        {QStringLiteral("MP4 video, H.264 (*.mp4)"), QStringLiteral("WebM video, VP9 (*.webm)")});
    dialog->setDefaultSuffix(QStringLiteral("mp4"));
    connect(dialog, &QFileDialog::filterSelected, dialog, [dialog](const QString& chosen) {
        dialog->setDefaultSuffix(chosen.contains(QLatin1String(".webm")) ? QStringLiteral("webm")
                                                                         : QStringLiteral("mp4"));
    });
    connect(dialog, &QFileDialog::fileSelected, this, &AnimationExporter::startClip);
    dialog->open();
}

void AnimationExporter::startClip(const QString& path) {
    if (!window_.Clip().isOpen() || exporting())
        return;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("mp4") && suffix != QLatin1String("webm")) {
        emit told(QStringLiteral("Clips are exported as .mp4 or .webm files, and \u201c%1\u201d is neither.")
                      .arg(QFileInfo(path).fileName()),
                  true);
        return;
    }
    QString problem;
    std::unique_ptr<AnimationWriter> writer = createAnimationWriter(path, problem);
    if (!writer) {
        emit told(problem, true);
        return;
    }
    AnimationRequest request;
    request.chain = window_.session().state().chain();
    request.frames = window_.Clip().frames();
    job_ = new AnimationExportJob(std::move(request), window_.Clip().path(), window_.session().target(),
                                  std::move(writer), window_.session().renderer().another(), this);
    follow(job_, path);
}

// Shows the job's progress, with Cancel, until it ends.
void AnimationExporter::follow(AnimationExportJob* job, const QString& path) {
    auto* progress = new QProgressDialog(
        QStringLiteral("Exporting %1\u2026").arg(QFileInfo(path).fileName()), QStringLiteral("Cancel"), 0,
        int(std::min<qint64>(job->frames(), std::numeric_limits<int>::max())), &window_);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    progress->setWindowModality(Qt::WindowModal);
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    progress->show(); // at once: an export takes a while, and the window waits for it
    connect(progress, &QProgressDialog::canceled, job, &AnimationExportJob::cancel);
    connect(job, &AnimationExportJob::progressed, progress, [progress](qint64 done) {
        progress->setValue(int(std::min<qint64>(done, progress->maximum())));
    });
    connect(job, &AnimationExportJob::finished, this,
            [this, job, progress = QPointer(progress)](const AnimationOutcome& outcome, const QString& note) {
                if (progress)
                    progress->close();
                job->deleteLater();
                end(outcome, note, job->isClip() ? QStringLiteral("clip") : QStringLiteral("animation"));
            });
}

void AnimationExporter::end(const AnimationOutcome& outcome, const QString& note, const QString& what) {
    switch (outcome.status) {
    case AnimationOutcome::Written:
        if (!note.isEmpty())
            emit told(note, false);
        break;
    case AnimationOutcome::FilterFailed:
        if (!outcome.message.isEmpty()) { // the renderer's reason: it stopped the filter, or cannot run it
            emit told(QStringLiteral("The %1 was not written: %2.").arg(what, outcome.message), true);
            break;
        }
        emit told(QStringLiteral("The %1 was not written: %2 did not run on the picture of %3 \u00d7 %4.")
                      .arg(what, outcome.failedFilter)
                      .arg(outcome.failedInputSize.width())
                      .arg(outcome.failedInputSize.height()),
                  true);
        break;
    case AnimationOutcome::WriteFailed:
        emit told(QStringLiteral("The %1 was not written: %2.").arg(what, outcome.message), true);
        break;
    case AnimationOutcome::Cancelled:
        break;
    }
}
