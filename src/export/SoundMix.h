#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

// The sound of one or more clips, decoded, resampled to one rate and layout (libswresample), each faded in
// and out where it is asked to, mixed, and encoded into a stream of a muxer as the video's frames come:
//
//   SoundMix mix(muxer, "aac", {{"a.mp4", 0, {}, {4, 5}}, {"b.mp4", 4, {4, 5}, {}}});
//   (before the header) ... mix.writeUntil(seconds) as the frames are written ... mix.finish()
//
// Sound is read as it is needed, a frame or two at a time: memory stays flat however long the clips.
class SoundMix {
public:
    // A span of output time, in seconds, over which a gain goes from 0 to 1 (in) or 1 to 0 (out); an empty
    // one does not fade.
    struct Fade {
        double from = 0, to = 0;
        bool empty() const { return to <= from; }
    };
    struct Track {
        QString path;  // the clip whose first audio stream is read
        double offset; // output time minus the clip's own time, in seconds
        Fade in, out;  // after `out` the track is silent and read no more
    };

    // Adds the stream to `muxer` (before its header is written), encoded by `encoder`, at the first track's
    // sample rate where the encoder takes it (Opus: 48 kHz) and channel count (at most two).
    SoundMix(AVFormatContext* muxer, const char* encoder, std::vector<Track> tracks);
    ~SoundMix();
    SoundMix(const SoundMix&) = delete;
    SoundMix& operator=(const SoundMix&) = delete;

    // Empty when all is well; otherwise what went wrong.
    const QString& error() const { return error_; }
    // Encodes and writes the sound up to `seconds` of output time.
    bool writeUntil(double seconds);
    // Writes the rest: to the end of the last track.
    bool finish();

private:
    struct Source;
    bool openEncoder(AVFormatContext* muxer, const char* encoder);
    bool fill(Source& source, int64_t until);
    bool decode(Source& source, AVFrame* frame);
    bool writeChunk(int samples);
    bool encode(AVFrame* frame);
    bool failed(const QString& what, int error);
    double gain(const Track& track, int64_t sample) const;

    AVFormatContext* muxer_;
    std::vector<std::unique_ptr<Source>> sources_;
    AVCodecContext* encoder_ = nullptr;
    AVStream* stream_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int64_t written_ = 0; // output samples encoded
    QString error_;
};
