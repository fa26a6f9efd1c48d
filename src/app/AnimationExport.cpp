#include "AnimationExport.h"

#include "AnimationExportDialog.h"
#include "Main.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QProgressDialog>

#include <limits>

using namespace prismatica;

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
            job_.submitFrame(frame);
        }
        ahead_ = -1;
        outcome_ = job_.takeFrame();
        if (!outcome_ || !outcome_->ok)
            return nullptr;
        if (next >= 0) {
            job_.submitFrame(next);
            ahead_ = next;
        }
        return &outcome_->picture;
    }

    AnimationOutcome failure() const override {
        if (!outcome_)
            return {AnimationOutcome::Cancelled, {}, {}, {}};
        return {AnimationOutcome::FilterFailed, outcome_->problem, outcome_->filterName, job_.input_.size()};
    }

private:
    const QImage* whenCancelled() {
        outcome_.reset();
        return nullptr;
    }

    AnimationExportJob& job_;
    std::optional<RenderOutcome> outcome_;
    qint64 ahead_ = -1; // the frame the renderer was given before it was asked for
};

AnimationExportJob::AnimationExportJob(AnimationRequest request, const QImage& input, const QImage& target,
                                       std::unique_ptr<AnimationWriter> writer,
                                       std::unique_ptr<Renderer> renderer, QObject* parent)
    : QObject(parent), request_(std::move(request)), input_(input), target_(target),
      renderer_(std::move(renderer)) {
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
    RenderedFrames frames(*this);
    const AnimationOutcome outcome = writeAnimation(request_, frames, writer, [&](qint64 done) {
        report([this, done] { emit progressed(done); });
        return !cancelled();
    });
    const QString note = outcome.status == AnimationOutcome::Written ? writer.note() : QString();
    report([this, outcome, note] { emit finished(outcome, note); });
}

// The chain with the frame's value of the filter swept; the frames share the job's generation.
RenderJob AnimationExportJob::frameJob(qint64 frame) const {
    RenderJob job;
    job.kind = RenderJob::Kind::Full;
    job.serial = quint64(frame);
    job.generation = 1;
    job.chain = request_.chain;
    const qsizetype swept = request_.sweptFilter < 0 ? job.chain.size() - 1 : request_.sweptFilter;
    job.chain[swept].set(request_.sweep.parameter, animationValue(request_, frame));
    job.input = input_;
    job.target = target_;
    return job;
}

void AnimationExportJob::submitFrame(qint64 frame) {
    QMetaObject::invokeMethod(
        this,
        [this, job = frameJob(frame)] {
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

AnimationExporter::AnimationExporter(TfrmMain& window, QAction& action, QObject* parent)
    : QObject(parent), window_(window), action_(action) {
    followFilter();
    connect(&action_, &QAction::triggered, this, &AnimationExporter::ask);
    connect(&window_.session(), &FilterSession::previewReady, this, &AnimationExporter::followFilter);
    window_.Dest->installEventFilter(this);
}

// The session says nothing when a filter is chosen, but a preview follows every choice; and the context
// menu checks again before it shows.
void AnimationExporter::followFilter() {
    action_.setEnabled(editedFilter() >= 0);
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

    auto* progress = new QProgressDialog(
        QStringLiteral("Exporting %1\u2026").arg(QFileInfo(settings.path).fileName()),
        QStringLiteral("Cancel"), 0,
        int(std::min<qint64>(settings.animation.frames, std::numeric_limits<int>::max())), &window_);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    progress->setWindowModality(Qt::WindowModal);
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    progress->show(); // at once: an export takes a while, and the window waits for it
    AnimationExportJob* job = job_;
    connect(progress, &QProgressDialog::canceled, job, &AnimationExportJob::cancel);
    connect(job, &AnimationExportJob::progressed, progress, [progress](qint64 done) {
        progress->setValue(int(std::min<qint64>(done, progress->maximum())));
    });
    connect(job, &AnimationExportJob::finished, this,
            [this, job, progress = QPointer(progress)](const AnimationOutcome& outcome, const QString& note) {
                if (progress)
                    progress->close();
                job->deleteLater();
                end(outcome, note);
            });
}

void AnimationExporter::end(const AnimationOutcome& outcome, const QString& note) {
    switch (outcome.status) {
    case AnimationOutcome::Written:
        if (!note.isEmpty())
            emit told(note, false);
        break;
    case AnimationOutcome::FilterFailed:
        if (!outcome.message.isEmpty()) { // the renderer's reason: it stopped the filter, or cannot run it
            emit told(QStringLiteral("The animation was not written: %1.").arg(outcome.message), true);
            break;
        }
        emit told(
            QStringLiteral("The animation was not written: %1 did not run on the picture of %2 \u00d7 %3.")
                .arg(outcome.failedFilter)
                .arg(outcome.failedInputSize.width())
                .arg(outcome.failedInputSize.height()),
            true);
        break;
    case AnimationOutcome::WriteFailed:
        emit told(QStringLiteral("The animation was not written: %1.").arg(outcome.message), true);
        break;
    case AnimationOutcome::Cancelled:
        break;
    }
}
