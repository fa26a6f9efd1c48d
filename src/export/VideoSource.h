#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// The frames of a video file (anything libavformat reads: MP4, MOV, MKV, WebM, ...), decoded one after the
// other as they are asked for, so that a clip of any length takes the memory of a few frames:
//
//   VideoSource clip("clip.mp4");
//   if (!clip.ok()) ... clip.problem(), clip.reason()
//   while (clip.next()) use(clip.picture(), clip.time());
//   if (clip.problem() != VideoSource::None) ... the clip ended early: clip.reason()
//
// Frames are turned upright as the clip's rotation metadata (a display matrix turning by a quarter turn)
// says, so that a phone's portrait clip comes as a portrait picture.
class VideoSource {
public:
    enum Problem {
        None,
        Unreadable,   // missing, not a container libavformat reads, or broken part-way
        NoVideo,      // no video stream
        UnknownCodec, // a video stream that no decoder here reads
    };

    explicit VideoSource(const QString& path);
    ~VideoSource();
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
    QSize size() const;
    // The clip's average frames a second (its nominal one when the stream says none).
    double fps() const;
    // The unit of time() and duration(), in seconds: timeBase().first / timeBase().second.
    std::pair<int, int> timeBase() const;
    // The clip's length in those units, from its first frame's time to the end of its last (an estimate from
    // the container, which some formats leave out: then 0).
    qint64 length() const;
    // How many frames the clip holds: as the container counts them, or else estimated from length() and
    // fps(); at least 1.
    qint64 frameCount() const;
    // Degrees clockwise that the frames are turned by: 0, 90, 180 or 270.
    int rotation() const { return rotation_; }
    bool hasAudio() const { return audioStream_ >= 0; }

    // Decodes the next frame; false at the end of the clip or when it cannot be read further (problem()).
    bool next();
    // Decodes the frame that shows at `time` (timeBase() units): the latest at or before it, the first for a
    // time before the clip, the last for one past its end. Starts from the key frame before it, or decodes
    // on from the frame decoded last when no key frame comes between, so that a seek costs the frames of one
    // group at most. False when the clip cannot be read there (problem()).
    bool seek(qint64 time);
    // The last frame decoded, upright and opaque, in QImage::Format_ARGB32_Premultiplied; valid until the
    // next call.
    const QImage& picture() const { return rotation_ ? turned_ : decoded_; }
    // Its time and how long it shows, in timeBase() units.
    qint64 time() const { return time_; }
    qint64 duration() const { return duration_; }
    // The time of the clip's first frame: 0 for most, but a clip cut from a longer one may start later.
    qint64 startTime() const;

private:
    bool open(const QString& path);
    bool failed(Problem problem, const QString& why);
    bool failed(Problem problem, int error);
    bool decode();
    bool keyFrameBetween(qint64 time) const;
    bool decodeTo(qint64 time);
    bool receive();
    bool cutShort();
    bool convert();

    QString path_;
    AVFormatContext* demuxer_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVFrame* passed_ = nullptr; // while seeking: the latest frame before the time sought
    SwsContext* scaler_ = nullptr;
    int videoStream_ = -1;
    int audioStream_ = -1;
    int rotation_ = 0;
    bool drained_ = false; // the demuxer has given its last packet, and the decoder its end
    struct FreePixels {
        void operator()(uint8_t* pixels) const;
    };
    std::unique_ptr<uint8_t, FreePixels> pixels_; // of the frame as stored, which decoded_ shows
    QImage decoded_;
    QImage turned_; // upright, when it is not as stored
    qint64 videoPackets_ = 0;
    bool sought_ = false; // a seek skipped packets: videoPackets_ no longer counts from the first
    qint64 decodedFrames_ = 0;
    qint64 time_ = 0;
    qint64 duration_ = 0;
    Problem problem_ = None;
    QString reason_;
};
