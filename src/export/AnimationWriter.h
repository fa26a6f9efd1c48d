#pragma once

#include <QImage>
#include <QString>

#include <limits>
#include <memory>

// Writes the frames of an animation to one file (or one file per frame) as they come, holding none of them:
//
//   std::unique_ptr<AnimationWriter> writer = createAnimationWriter("out.mp4", problem);
//   writer->open(size, 30);                   // nothing appears under "out.mp4" yet
//   (writer->addSample(frame) for samplesWanted() frames spread over the clip)
//   for (...) writer->addFrame(frame);        // every frame of that size, in order, one per 1/fps seconds
//   writer->finish();                         // now it does, complete; or abort(): nothing is left
//
// Frames that come from a clip keep the clip's own times, and its sound, in the formats that can hold them.
//
// A writer destroyed before finish() removes what it wrote, as abort() does. After a call that returns false,
// errorString() says why and the writer only aborts.
// The clip that frames come from: the unit of their times, and the file whose sound goes with them.
struct ClipStreams {
    int timeBaseNum = 0, timeBaseDen = 0; // seconds; 0: none, the frames follow each other at 1/fps
    QString soundFrom;                    // whose first audio stream is copied as it is; empty: no sound
    // Two clips joined: the second's sound, whose start goes at `joinAt` seconds, while the first's fades
    // out over `overlap` seconds from there and the second's fades in.
    // `thenOffset` is the output's time minus the second clip's own.
    QString soundThen;
    double joinAt = 0, overlap = 0, thenOffset = 0;
};

// When a frame shows, and for how long, in the clip's time base; -1: one 1/fps after the frame before.
struct FrameTime {
    qint64 time = -1;
    qint64 duration = 0;
};

class AnimationWriter {
public:
    virtual ~AnimationWriter() = default;
    AnimationWriter(const AnimationWriter&) = delete;
    AnimationWriter& operator=(const AnimationWriter&) = delete;

    // The most frames the format holds; a name numbered with %04d holds 10000.
    virtual qint64 maxFrames() const { return std::numeric_limits<int>::max(); }
    // Before open(): the frames come from this clip, at its times, with its sound.
    void followClip(const ClipStreams& clip) { clip_ = clip; }
    // Starts writing frames of `size` at `fps` frames a second (a clip's average rate).
    bool open(QSize size, double fps);
    // How many frames, spread evenly over the clip, the writer sees first (a GIF makes its palette from
    // them).
    virtual int samplesWanted() const { return 0; }
    // One of those, after open() and before the first frame.
    bool addSample(const QImage& frame);
    // A frame of the size given to open(), in any QImage format (filters render premultiplied ARGB32).
    bool addFrame(const QImage& frame, FrameTime time = {});
    // Completes the file and puts it under its name.
    virtual bool finish() = 0;
    // Removes everything written so far.
    virtual void abort() = 0;

    QString errorString() const { return error_; }
    // "WIDTHxHEIGHT", for messages.
    static QString sizeText(QSize size) {
        return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    }
    // How the frames are stored where that differs from what was given (e.g. a size made even); or empty.
    QString note() const { return note_; }

protected:
    explicit AnimationWriter(const QString& path) : path_(path) {}
    virtual bool start(QSize size, double fps) = 0;
    virtual bool write(const QImage& frame, FrameTime time) = 0;
    // Whether the format holds sound (a clip's, copied).
    virtual bool holdsSound() const { return false; }
    virtual bool sample(const QImage&) { return true; }

    // False, with the error "cannot write "PATH": why".
    bool fail(const QString& why);

    const QString& path() const { return path_; }
    const ClipStreams& clip() const { return clip_; }
    // Adds to note(), after what it says already.
    void addNote(const QString& note);
    QString note_;

private:
    QString path_;
    QSize size_;
    QString error_;
    ClipStreams clip_;
};

// The writer for the format that `path`'s name asks for: .mp4 (H.264), .webm (VP9 with alpha), .webp
// (animated, with alpha), .gif, or a name with a %d or %0Nd number for PNG frames. Null with `problem`
// saying why for any other name.
std::unique_ptr<AnimationWriter> createAnimationWriter(const QString& path, QString& problem);

// Whether the video library was asked for and cannot be loaded: then no clip is read, and no .mp4, .webm or
// .gif written.
bool videoLibraryMissing();

// The formats createAnimationWriter() takes, as a user writes them.
QString animationFormatList();
