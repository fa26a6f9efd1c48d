#pragma once

#include <QImage>
#include <QObject>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QLabel;
class QSlider;
class QWidget;
class VideoSource;

// Decodes the frames of a clip that are asked for on a thread of its own, so that a slow seek (a long group
// of frames, a large clip) never holds up the window. Only the latest frame asked for is decoded: those asked
// for while it works are passed over.
class ClipSeeker : public QObject {
    Q_OBJECT

public:
    // Takes the clip, which the thread alone uses from now on.
    explicit ClipSeeker(std::unique_ptr<VideoSource> clip, QObject* parent = nullptr);
    // Waits for the frame being decoded, if any.
    ~ClipSeeker() override;

    // Thread-safe: the frame `frame` is wanted (counted from 0 at the clip's frame rate).
    void ask(qint64 frame);

signals:
    // On the seeker's thread of birth: the frame asked for, and the time it shows at, in seconds from the
    // clip's start; or a null picture and why it could not be decoded.
    void decoded(qint64 frame, const QImage& picture, double seconds, const QString& problem);

private:
    void run();

    std::unique_ptr<VideoSource> clip_;
    std::mutex mutex_;
    std::condition_variable asked_;
    std::optional<qint64> wanted_;
    bool ending_ = false;
    std::thread thread_;
};

// A clip opened as the Input: a strip with a slider over its frames and the time of the frame shown, shown
// only while a clip is open. Moving the slider decodes that frame away from the window's thread and hands it
// to `show`, which makes it the Input; dragging shows the latest frame decoded while it goes.
class ClipFrames : public QObject {
    Q_OBJECT

public:
    // The strip is `strip`, which the caller places (hidden); `show` takes each frame decoded.
    ClipFrames(QWidget& strip, std::function<void(const QImage&)> show, QObject* parent = nullptr);

    // Takes an opened clip whose first frame is decoded (and shown): the slider goes back to it.
    void open(std::unique_ptr<VideoSource> clip);
    // Hides the strip and forgets the clip: a picture is the Input now.
    void close();
    bool isOpen() const { return seeker_ != nullptr; }
    // The clip's file; empty when none is open.
    const QString& path() const { return path_; }
    qint64 frames() const { return frames_; }
    // The frame the Input shows.
    qint64 shownFrame() const { return shown_; }
    QSlider& slider() const { return *slider_; }

signals:
    // A frame could not be decoded: the one shown before stays.
    void problem(const QString& message);

private:
    void take(qint64 frame, const QImage& picture, double seconds, const QString& problem);
    void showTime(double seconds);

    QWidget& strip_;
    QSlider* slider_;
    QLabel* time_;
    std::function<void(const QImage&)> show_;
    std::unique_ptr<ClipSeeker> seeker_;
    QString path_;
    qint64 frames_ = 0;
    double duration_ = 0; // seconds
    qint64 shown_ = 0;
    bool told_ = false; // of a frame that could not be decoded: a clip broken there breaks every seek after
};
