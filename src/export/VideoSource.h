#pragma once

#include <QImage>
#include <QString>

#include <memory>
#include <utility>

// The frames of a video file (anything libavformat reads: MP4, MOV, MKV, WebM, ...), decoded one after the
// other as they are asked for, so that a clip of any length takes the memory of a few frames:
//
//   std::unique_ptr<VideoSource> clip = openVideo("clip.mp4");
//   if (!clip->ok()) ... clip->problem(), clip->reason()
//   while (clip->next()) use(clip->picture(), clip->time());
//   if (clip->problem() != VideoSource::None) ... the clip ended early: clip->reason()
//
// Frames are turned upright as the clip's rotation metadata (a display matrix turning by a quarter turn)
// says, so that a phone's portrait clip comes as a portrait picture.
//
// The decoding is FFmpeg's, in the video library, which the first openVideo() loads: programs that read no
// clip never load FFmpeg.
class VideoSource {
public:
    enum Problem {
        None,
        Unreadable,   // missing, not a container libavformat reads, or broken part-way
        NoVideo,      // no video stream
        UnknownCodec, // a video stream that no decoder here reads
        NoLibrary,    // the video library cannot be loaded: no clip can be read
    };

    virtual ~VideoSource() = default;
    VideoSource(const VideoSource&) = delete;
    VideoSource& operator=(const VideoSource&) = delete;

    // The extensions that name a clip rather than a picture: mp4, mov, m4v, mkv, webm, avi.
    static const QStringList& clipSuffixes();
    static bool isClipName(const QString& path);

    const QString& path() const { return path_; }
    bool ok() const { return problem_ == None; }
    Problem problem() const { return problem_; }
    // Why the clip cannot be read, in a few words.
    QString reason() const { return reason_; }

    // The frames' size, upright.
    virtual QSize size() const = 0;
    // The clip's average frames a second (its nominal one when the stream says none).
    virtual double fps() const = 0;
    // The unit of time() and duration(), in seconds: timeBase().first / timeBase().second.
    virtual std::pair<int, int> timeBase() const = 0;
    // The clip's length in those units, from its first frame's time to the end of its last (an estimate from
    // the container, which some formats leave out: then 0).
    virtual qint64 length() const = 0;
    // How many frames the clip holds: as the container counts them, or else estimated from length() and
    // fps(); at least 1.
    virtual qint64 frameCount() const = 0;
    // Degrees clockwise that the frames are turned by: 0, 90, 180 or 270.
    virtual int rotation() const = 0;
    virtual bool hasAudio() const = 0;

    // Decodes the next frame; false at the end of the clip or when it cannot be read further (problem()).
    virtual bool next() = 0;
    // Decodes the frame that shows at `time` (timeBase() units): the latest at or before it, the first for a
    // time before the clip, the last for one past its end. Starts from the key frame before it, or decodes
    // on from the frame decoded last when no key frame comes between, so that a seek costs the frames of one
    // group at most. False when the clip cannot be read there (problem()).
    virtual bool seek(qint64 time) = 0;
    // The last frame decoded, upright and opaque, in QImage::Format_ARGB32_Premultiplied; valid until the
    // next call.
    virtual const QImage& picture() const = 0;
    // Its time and how long it shows, in timeBase() units.
    virtual qint64 time() const = 0;
    virtual qint64 duration() const = 0;
    // The time of the clip's first frame: 0 for most, but a clip cut from a longer one may start later.
    virtual qint64 startTime() const = 0;

protected:
    explicit VideoSource(const QString& path) : path_(path) {}
    // False, with problem() and reason() set.
    bool failed(Problem problem, const QString& why) {
        problem_ = problem;
        reason_ = why;
        return false;
    }

private:
    QString path_;
    Problem problem_ = None;
    QString reason_;
};

// The clip at `path`, opened (or with its problem() when it cannot be).
std::unique_ptr<VideoSource> openVideo(const QString& path);
