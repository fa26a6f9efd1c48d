#include "RenderProcess.h"

#include "GpuContext.h"
#include "PictureDepth.h"

#include <QCoreApplication>
#include <QSettings>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>

#include <climits>
#include <cmath>
#include <cstring>

using namespace prismatica;

namespace {

using namespace RenderMessages;

constexpr double defaultTimeLimit = 2;
const QString timeLimitKey = QStringLiteral("render/timeLimitSeconds");
// Jobs up to a full-HD screen's worth of pixels get the time limit as it is; larger ones more, in
// proportion.
constexpr double limitPixels = 1920.0 * 1080.0;
// Pictures in the shared file start on page boundaries.
constexpr qint64 pageBytes = 4096;
constexpr int endMs = 3000;
// How long a render process may take to start before the job that waits for it fails: far longer than any
// start-up, which takes well under a second (a few in the sanitizer build).
constexpr int startUpMs = 30000;
// A result this large (a picture of 2 MP, larger than any preview) is read off the window's thread: reading a
// photo's takes hundreds of milliseconds. Smaller ones are read at once, which costs less than the hop.
constexpr qint64 readAwayFromBytes = 8 << 20;

std::optional<double> chosenTimeLimit;

std::optional<double> seconds(const QVariant& value) {
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && number > 0 && std::isfinite(number) ? std::optional(number) : std::nullopt;
}

// A missing picture takes no room: any null place stands for it.
bool holdsPicture(const SharedPicture& shared, const QImage& picture, qint64 offset) {
    if (picture.isNull())
        return shared.isNull();
    return !shared.isNull() && shared.id == picture.cacheKey() && shared.offset == offset;
}

// The Target follows the Input, on the next page boundary.
qint64 targetOffset(const SharedPicture& input) {
    return (input.bytes() + pageBytes - 1) / pageBytes * pageBytes;
}

bool isDeep(const QImage& picture) {
    return !picture.isNull() && depthOf(picture) == ChannelDepth::Sixteen;
}

} // namespace

bool RenderProcess::holdsInPicturesFile(const RenderJob& job) const {
    return (isDeep(job.input) || holdsPicture(held_.input, job.input, 0)) &&
           holdsPicture(held_.target, job.target, targetOffset(held_.input));
}

bool RenderProcess::holds(const RenderJob& job) const {
    return holdsInPicturesFile(job) && (!isDeep(job.input) || holdsPicture(heldDeep_, job.input, 0));
}

// Each picture is written once: later jobs with the same picture at the same place find it there.
RenderProcess::SharedPictures RenderProcess::written(SharedMemoryFile& file, SharedPictures held,
                                                     const QImage* input, const QImage& target) {
    if (input && !holdsPicture(held.input, *input, 0))
        held.input = file.write(*input, 0, input->cacheKey());
    if (!holdsPicture(held.target, target, targetOffset(held.input)))
        held.target = file.write(target, targetOffset(held.input), target.cacheKey());
    return held;
}

RenderProcess::RenderProcess(const QString& program, QObject* parent)
    : Renderer(parent), program_(program), pictures_("prismatica-pictures"), results_("prismatica-result"),
      deepFile_("prismatica-deep") {
    qRegisterMetaType<RenderOutcome>();
    watchdog_.setSingleShot(true);
    watchdog_.setTimerType(
        Qt::PreciseTimer); // a coarse timer may fire 5 % early: before the deadline it names
    connect(&watchdog_, &QTimer::timeout, this, &RenderProcess::watchdogFired);
    connect(&writing_, &QFutureWatcher<SharedPictures>::finished, this, &RenderProcess::picturesWritten);
    connect(&writingDeep_, &QFutureWatcher<SharedPicture>::finished, this, &RenderProcess::deepInputWritten);
    connect(&reading_, &QFutureWatcher<QImage>::finished, this, &RenderProcess::resultRead);
    startProcess(); // its OpenGL start-up overlaps the window's
}

RenderProcess::~RenderProcess() {
    queue_.clear();
    writing_.disconnect(this);
    writing_.waitForFinished(); // it writes into the pictures' file
    writingDeep_.disconnect(this);
    writingDeep_.waitForFinished();
    reading_.disconnect(this);
    reading_.waitForFinished(); // it reads the results' file
    endProcess();
    for (QProcess* dismissed : findChildren<QProcess*>(Qt::FindDirectChildrenOnly))
        dismissed->waitForFinished(endMs); // killed already
}

QString RenderProcess::helperProgram() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/prismatica-render");
}

double RenderProcess::timeLimit() {
    if (chosenTimeLimit)
        return *chosenTimeLimit;
    if (const std::optional<double> fromEnvironment =
            seconds(qEnvironmentVariable("PRISMATICA_RENDER_TIMEOUT")))
        return *fromEnvironment;
    return seconds(QSettings().value(timeLimitKey)).value_or(defaultTimeLimit);
}

void RenderProcess::setTimeLimit(double seconds) {
    chosenTimeLimit = seconds;
    QSettings().setValue(timeLimitKey, seconds);
}

void RenderProcess::submit(const RenderJob& job) {
    queue_.push(job);
    sendNext();
}

void RenderProcess::dropPreview() {
    queue_.dropPreview();
}

void RenderProcess::sendAhead(const QImage& deepInput) {
    deepWanted_ = deepInput;
    deepFailed_ = 0;
    writeDeepInput();
}

std::unique_ptr<Renderer> RenderProcess::another() const {
    return std::make_unique<RenderProcess>(program_);
}

bool RenderProcess::holdsDeepInput(const QImage& picture) const {
    return !picture.isNull() && holdsPicture(heldDeep_, picture, 0);
}

qint64 RenderProcess::processId() const {
    return process_ ? process_->processId() : 0;
}

// Started without waiting: jobs written meanwhile wait in the pipe. A program that cannot start fails the
// job that needs it, with the reason.
bool RenderProcess::startProcess() {
    process_ = std::make_unique<QProcess>();
    QProcess* process = process_.get();
    process->setProgram(program_);
    process->setArguments({QString::number(pictures_.descriptor()), QString::number(deepFile_.descriptor()),
                           QString::number(results_.descriptor()),
                           QString::number(QCoreApplication::applicationPid())});
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // It renders through EGL with no window system, and is started without a display so that it runs on a
    // desktop exactly as on a server.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    process->setProcessEnvironment(environment);
    // The shared files are closed on exec except in the render process.
    process->setChildProcessModifier(
        [pictures = pictures_.descriptor(), deep = deepFile_.descriptor(), results = results_.descriptor()] {
            fcntl(pictures, F_SETFD, 0);
            fcntl(deep, F_SETFD, 0);
            fcntl(results, F_SETFD, 0);
        });
    connect(process, &QProcess::readyReadStandardOutput, this, &RenderProcess::readOutcomes);
    connect(process, &QProcess::finished, this, &RenderProcess::processEnded);
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            startFailed();
    });
    received_.clear();
    ready_ = false;
    process->start();
    return process_ != nullptr;
}

void RenderProcess::startFailed() {
    startProblem_ = process_->errorString();
    process_->disconnect(this);
    process_.release()->deleteLater(); // this may run inside its start()
    watchdog_.stop();
    if (running_) {
        const RenderJob job = *std::exchange(running_, std::nullopt);
        report(FailedOutcome(job, cannotStart(job)));
    }
    QMetaObject::invokeMethod(this, &RenderProcess::sendNext, Qt::QueuedConnection);
}

QString RenderProcess::cannotStart(const RenderJob& job) const {
    return QStringLiteral("%1 cannot run: the render process %2 does not start (%3)")
        .arg(job.filterName(), program_, startProblem_);
}

// Waits for the process to end: at once when it renders, else once it has read that there is nothing more.
void RenderProcess::endProcess() {
    watchdog_.stop();
    if (!process_)
        return;
    process_->disconnect(this);
    if (running_)
        process_->kill();
    else
        process_->closeWriteChannel();
    if (!process_->waitForFinished(endMs)) {
        process_->kill();
        process_->waitForFinished(endMs);
    }
    process_.reset();
}

// Kills the process without waiting for it, so that the window goes on at once; it is reaped when it has
// ended (or, at the latest, with this renderer).
void RenderProcess::dismissProcess() {
    watchdog_.stop();
    QProcess* process = process_.release();
    process->disconnect(this);
    process->setParent(this);
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->kill();
}

void RenderProcess::sendNext() {
    while (!running_ && !waiting_ && !readingFor_ && !queue_.empty()) {
        const RenderJob job = *queue_.take();
        if (!process_ && !startProcess()) {
            report(FailedOutcome(job, cannotStart(job)));
            continue;
        }
        if (!holds(job)) {
            writePicturesThenSend(job);
            break;
        }
        send(job);
    }
    writeDeepInput();
}

// The deep Input, when the job needs it, is written by writeDeepInput(), which sendNext() calls next.
void RenderProcess::writePicturesThenSend(const RenderJob& job) {
    waiting_ = job;
    if (holdsInPicturesFile(job))
        return;
    const std::optional<QImage> input = isDeep(job.input) ? std::nullopt : std::optional(job.input);
    writing_.setFuture(QtConcurrent::run([file = &pictures_, held = held_, input, target = job.target] {
        return written(*file, held, input ? &*input : nullptr, target);
    }));
}

void RenderProcess::picturesWritten() {
    held_ = writing_.result();
    sendWaiting();
}

// A waiting job's deep Input comes before the one sent ahead.
QImage RenderProcess::deepToWrite() const {
    return waiting_ && isDeep(waiting_->input) ? waiting_->input : deepWanted_;
}

// Not while a job may read the file; whether a write has begun.
bool RenderProcess::writeDeepInput() {
    if (writingDeep_.isRunning() || (running_ && isDeep(running_->input)))
        return false; // this runs again when the write or the job ends
    const QImage deep = deepToWrite();
    if (holdsPicture(heldDeep_, deep, 0) || (!deep.isNull() && deep.cacheKey() == deepFailed_))
        return false;
    heldDeep_ = {};
    if (deep.isNull()) {
        deepFile_.empty();
        return false;
    }
    writingDeep_.setFuture(
        QtConcurrent::run([file = &deepFile_, deep] { return file->write(deep, 0, deep.cacheKey()); }));
    return true;
}

void RenderProcess::deepInputWritten() {
    heldDeep_ = writingDeep_.result();
    if (heldDeep_.isNull())
        deepFailed_ = deepToWrite().cacheKey();
    sendWaiting();
}

// The waiting job goes once the files hold its pictures; when nothing more is being written and they do not,
// they did not fit.
void RenderProcess::sendWaiting() {
    if (waiting_ && !writing_.isRunning() && !writingDeep_.isRunning()) {
        if (holds(*waiting_)) {
            const RenderJob job = *std::exchange(waiting_, std::nullopt);
            if (process_ || startProcess())
                send(job);
            else
                report(FailedOutcome(job, cannotStart(job)));
        } else if (!writeDeepInput()) {
            const RenderJob job = *std::exchange(waiting_, std::nullopt);
            report(FailedOutcome(
                job,
                QStringLiteral("%1 cannot run: its pictures do not fit in memory").arg(job.filterName())));
            if (!holdsInPicturesFile(job))
                held_ = {};  // what was written is not known to be whole
            deepFailed_ = 0; // the next job may try again
        }
    }
    sendNext();
}

void RenderProcess::send(const RenderJob& job) {
    const bool deep = isDeep(job.input);
    JobMessage message{job, SettingsMessage::of(job.chain), deep ? heldDeep_ : held_.input, held_.target,
                       deep};
    message.job.input = message.job.target = QImage();
    message.job.chain.clear();
    process_->write(encode(message));
    running_ = job;
    watchdog_.start(ready_ ? deadlineMs(job) : startUpMs);
}

// What comes while no job runs waits for the next job, which it then fails.
void RenderProcess::readOutcomes() {
    received_ += process_->readAllStandardOutput();
    while (process_) {
        const qsizetype length = messageLength(received_);
        if (length == 0 || length > received_.size())
            return;
        const Decoded decoded = decode(length < 0 ? received_ : received_.left(length));
        if (decoded.message && std::holds_alternative<ReadyMessage>(*decoded.message)) {
            received_.remove(0, length);
            processReady();
            continue;
        }
        if (!running_)
            return;
        received_.remove(0, std::max<qsizetype>(length, 0));
        const auto* outcome = decoded.message ? std::get_if<OutcomeMessage>(&*decoded.message) : nullptr;
        if (!outcome || outcome->outcome.serial != running_->serial) {
            abandon(QStringLiteral("%1 stopped: the render process answered with %2")
                        .arg(running_->filterName(),
                             outcome ? QStringLiteral("another job's outcome") : decoded.problem));
            return;
        }
        take(*outcome);
    }
}

void RenderProcess::take(const OutcomeMessage& message) {
    watchdog_.stop();
    const RenderJob job = *std::exchange(running_, std::nullopt);
    for (const auto& [shader, problem] : message.buildProblems)
        GpuContext::noteBuildProblem(shader, problem);
    RenderOutcome outcome = message.outcome;
    // A picture read from the file carries no colour space: the screen's is given back to a converted one.
    const QColorSpace space = message.inScreenColours ? job.screenSpace : QColorSpace();
    if (message.picture.bytes() >= readAwayFromBytes) {
        readingFor_ = outcome;
        reading_.setFuture(QtConcurrent::run([file = &results_, where = message.picture, space] {
            QImage picture = file->read(where);
            picture.setColorSpace(space);
            return picture;
        }));
        return;
    }
    outcome.picture = results_.read(message.picture);
    outcome.picture.setColorSpace(space);
    if (outcome.picture.isNull() != message.picture.isNull())
        outcome.ok = false;
    report(outcome);
    sendNext();
}

void RenderProcess::resultRead() {
    RenderOutcome outcome = *std::exchange(readingFor_, std::nullopt);
    outcome.picture = reading_.result();
    if (outcome.picture.isNull())
        outcome.ok = false;
    report(outcome);
    sendNext();
}

void RenderProcess::processEnded(int exitCode, QProcess::ExitStatus status) {
    const QString how = status == QProcess::CrashExit ? QStringLiteral("by signal %1 (%2)")
                                                            .arg(exitCode)
                                                            .arg(QString::fromLocal8Bit(strsignal(exitCode)))
                                                      : QStringLiteral("with status %1").arg(exitCode);
    process_.release()->deleteLater(); // this runs inside its signal
    watchdog_.stop();
    if (running_) {
        const RenderJob job = *std::exchange(running_, std::nullopt);
        RenderOutcome outcome = FailedOutcome(
            job, QStringLiteral("%1 stopped: the render process ended %2").arg(job.filterName(), how));
        outcome.stopped = true;
        report(outcome);
    }
    sendNext();
}

void RenderProcess::processReady() {
    ready_ = true;
    if (running_)
        watchdog_.start(deadlineMs(*running_));
}

void RenderProcess::watchdogFired() {
    const QString name = running_->filterName();
    if (ready_)
        abandon(QStringLiteral("%1 stopped after %2 s: it may loop without end")
                    .arg(name)
                    .arg(watchdog_.interval() / 1000.0, 0, 'g', 3));
    else // the filter never ran: it is not to blame
        restart(FailedOutcome(*running_, QStringLiteral("%1 cannot run: the render process %2 did not start "
                                                        "within %3 s")
                                             .arg(name, program_)
                                             .arg(startUpMs / 1000)));
}

// The job's filter is to blame: it is reported as stopped.
void RenderProcess::abandon(const QString& why) {
    RenderOutcome outcome = FailedOutcome(*running_, why);
    outcome.stopped = true;
    restart(outcome);
}

// Kills the process and starts another at once, so that the next job does not wait for its start; the job
// it had ends with `outcome`.
void RenderProcess::restart(const RenderOutcome& outcome) {
    dismissProcess();
    running_.reset();
    report(outcome);
    startProcess();
    sendNext();
}

void RenderProcess::report(const RenderOutcome& outcome) {
    QMetaObject::invokeMethod(
        this, [this, outcome] { emit finished(outcome); }, Qt::QueuedConnection);
}

int RenderProcess::deadlineMs(const RenderJob& job) const {
    QSize size = job.input.size();
    if (job.kind == RenderJob::Kind::Preview)
        size = PreviewSize(size, job.scale);
    // Each filter of a chain may take as long as one filter alone.
    const double filters = double(std::max<qsizetype>(1, job.chain.size()));
    const double pixels = double(size.width()) * size.height();
    return int(std::min(1000 * timeLimit() * filters * std::max(1.0, pixels / limitPixels), double(INT_MAX)));
}
