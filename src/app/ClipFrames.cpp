/*
 * Plays no clip but lets a slider pick single frames from one, with decoding kept on a worker
 * thread. A slider move leaves a frame number under a mutex; the worker takes it, seeks, and
 * queues the picture back to the window's thread, which updates the time label and passes the
 * picture on. Opening a clip hands it to a new worker, and closing destroys that worker.
 */
#include "ClipFrames.h"

#include "VideoSource.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>

#include <cmath>

ClipSeeker::ClipSeeker(std::unique_ptr<VideoSource> clip, QObject* parent)
    : QObject(parent), clip_(std::move(clip)) {
    thread_ = std::thread([this] { run(); });
}

ClipSeeker::~ClipSeeker() {
    {
        // Set under the lock, so the worker cannot check its condition, miss this and then sleep
        // for good.
        const std::lock_guard lock(mutex_);
        ending_ = true;
        asked_.notify_all();
    }
    // Joined after the lock is released, since the worker needs the mutex to wake and see the
    // flag.
    thread_.join();
}

void ClipSeeker::ask(qint64 frame) {
    const std::lock_guard lock(mutex_);
    wanted_ = frame;
    asked_.notify_all();
}

void ClipSeeker::run() {
    const auto [num, den] = clip_->timeBase();
    // With a time base of 1/90000 this is 90000; frame 10 at 25 fps is then sought at 10.5 / 25 *
    // 90000 = 37800 units past the start.
    const double unitsPerSecond = double(den) / num;
    const qint64 start = clip_->startTime();
    for (;;) {
        qint64 frame = 0;
        {
            std::unique_lock lock(mutex_);
            asked_.wait(lock, [this] { return ending_ || wanted_; });
            if (ending_)
                return;
            // Emptying the request makes the next wait sleep until another arrives.
            frame = *std::exchange(wanted_, std::nullopt);
        }
        // The middle of the frame's time at the clip's rate, so that rounded times still fall within it.
        const qint64 time = start + std::llround((double(frame) + 0.5) / clip_->fps() * unitsPerSecond);
        const bool ok = clip_->seek(time);
        const QImage picture = ok ? clip_->picture().copy() : QImage();
        const double seconds = double(clip_->time() - start) / unitsPerSecond;
        const QString problem = ok ? QString() : clip_->reason();
        // Queued on this object: a report still queued when the seeker goes is dropped with it.
        QMetaObject::invokeMethod(
            this,
            [this, frame, picture, seconds, problem] { emit decoded(frame, picture, seconds, problem); },
            Qt::QueuedConnection);
    }
}

namespace {

// "1:02.50": minutes, seconds and hundredths.
QString clockText(double seconds) {
    // Rounding comes before splitting so that it carries: 59.999 becomes 6000 hundredths, shown as
    // 1:00.00.
    const auto hundredths = qint64(std::llround(std::max(0.0, seconds) * 100));
    return QStringLiteral("%1:%2.%3")
        .arg(hundredths / 6000)
        .arg(hundredths / 100 % 60, 2, 10, QLatin1Char('0'))
        .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

ClipFrames::ClipFrames(QWidget& strip, std::function<void(const QImage&)> show, QObject* parent)
    : QObject(parent), strip_(strip), slider_(new QSlider(Qt::Horizontal)), time_(new QLabel),
      show_(std::move(show)) {
    slider_->setObjectName(QStringLiteral("clipFrame"));
    slider_->setToolTip(QStringLiteral("The clip's frame that the filters show"));
    time_->setObjectName(QStringLiteral("clipTime"));
    auto* row = new QHBoxLayout(&strip_);
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(slider_, 1);
    row->addWidget(time_);
    strip_.hide();
    connect(slider_, &QSlider::valueChanged, this, [this](int frame) {
        if (seeker_)
            seeker_->ask(frame);
    });
}

void ClipFrames::open(std::unique_ptr<VideoSource> clip) {
    // Everything needed from the clip is read before it moves to the worker's thread.
    path_ = clip->path();
    frames_ = clip->frameCount();
    const auto [num, den] = clip->timeBase();
    duration_ = double(frames_) / clip->fps();
    const double first = double(clip->time() - clip->startTime()) * num / den;
    // Replacing a previous seeker joins its thread and drops its queued reports, so no old frame
    // reaches the new clip.
    seeker_ = std::make_unique<ClipSeeker>(std::move(clip));
    connect(seeker_.get(), &ClipSeeker::decoded, this, &ClipFrames::take);
    shown_ = 0;
    told_ = false;
    {
        // Blocked because the first frame is already shown; a value change here would ask for a
        // decode.
        const QSignalBlocker atFirstFrame(slider_);
        slider_->setRange(0, int(std::min<qint64>(frames_ - 1, std::numeric_limits<int>::max())));
        slider_->setValue(0);
    }
    slider_->setPageStep(std::max(1, slider_->maximum() / 10));
    showTime(first);
    strip_.show();
}

void ClipFrames::close() {
    seeker_.reset();
    path_.clear();
    frames_ = 0;
    strip_.hide();
}

void ClipFrames::take(qint64 frame, const QImage& picture, double seconds, const QString& problem) {
    if (picture.isNull()) {
        if (std::exchange(told_, true))
            return;
        emit this->problem(QStringLiteral("Cannot show frame %1 of \u201c%2\u201d: %3.")
                               .arg(frame + 1)
                               .arg(QFileInfo(path_).fileName(), problem));
        return;
    }
    // Updated before the callback, which may read shownFrame().
    shown_ = frame;
    showTime(seconds);
    show_(picture);
}

void ClipFrames::showTime(double seconds) {
    time_->setText(clockText(seconds) + QStringLiteral(" / ") + clockText(duration_));
}
