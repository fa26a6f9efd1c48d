#pragma once

#include "SoundMix.h"
#include "VideoLibrary.h"

#include <deque>
#include <future>
#include <map>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

struct AVCodecContext;
struct AVFormatContext;
struct AVFilterGraph;
struct AVFilterContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

// What differs between the formats written through FFmpeg's libraries; the writing itself is the same.
struct FfmpegFormat {
    const char* suffix;
    const char* muxer;
    const char* encoder;
    AVPixelFormat pixels;     // what the encoder takes
    bool keepsAlpha;          // frames go in unpremultiplied; otherwise premultiplied, i.e. over black
    bool evenSides;           // 4:2:0 without cropping support in the encoder: odd sides lose a row or column
    const char* soundEncoder; // for sound that is mixed or cannot be copied as it is; null: no sound
    const char* options;      // the encoder's options, "key=value:key=value"
    // A palette (for PAL8) made by the libavfilter graph `paletteFrom` from `paletteSamples` frames spread
    // over the clip, and used by the graph `paletteUse` on [in] and [palette]; or none.
    int paletteSamples;
    const char* paletteFrom;
    const char* paletteUse;

    static const FfmpegFormat* forSuffix(const QString& suffix);
};

// MP4, WebM and GIF: frames converted by libyuv (or a libavfilter graph), encoded by libavcodec and muxed by
// libavformat into the program's OutputFile, which puts the file under its name only once it is complete.
class FfmpegEncoder final : public VideoEncoder {
public:
    explicit FfmpegEncoder(const FfmpegFormat& format);
    ~FfmpegEncoder() override;

    int samplesWanted() const override { return format_.paletteSamples; }
    bool holdsSound() const override { return format_.soundEncoder; }
    bool start(OutputFile& file, QSize size, double fps, const ClipStreams& clip) override;
    bool sample(const QImage& frame) override;
    bool write(const QImage& frame, FrameTime time) override;
    bool finish() override;
    void abort() override;
    QString error() const override { return error_; }
    QString note() const override { return note_; }

private:
    bool openEncoder(double fps);
    struct Graph {
        AVFilterGraph* graph = nullptr;
        AVFilterContext* source = nullptr;
        AVFilterContext* palette = nullptr;
        AVFilterContext* sink = nullptr;
    };
    // What a frames graph made of one frame (or of the end of its frames), on the thread that ran it.
    struct Mapped {
        int error = 0;
        QString libraryError;
        std::vector<AVFrame*> frames;
    };
    // A frames graph and the frame it may be working on, on a thread of its own.
    struct Mapping {
        Graph graph;
        std::future<Mapped> job;
    };
    bool makeGraph(Graph& graph, const char* description, AVPixelFormat output, bool withPalette);
    bool usePalette();
    bool openMuxer();
    bool openSound();
    bool mixSound(std::vector<SoundMix::Track> tracks);
    bool copySound(int64_t until, int unitNum, int unitDen);
    bool readSound();
    bool convert(const QImage& frame);
    bool encode(AVFrame* frame);
    bool mapFrame(AVFrame* frame);
    static Mapped runGraph(const Graph& graph, AVFrame* frame);
    bool collect(Mapping& mapping);
    bool keep(Mapped mapped);
    bool encodeMapped();
    bool ffmpegFailed(const char* what, int error);
    bool fail(const QString& why);
    QString fileTrouble() const;
    void release();

    const FfmpegFormat& format_;
    OutputFile* file_ = nullptr; // from start()
    ClipStreams clip_;
    QString error_;
    QString note_;
    AVFormatContext* muxer_ = nullptr;
    AVCodecContext* encoder_ = nullptr;
    AVStream* stream_ = nullptr;
    Graph paletteGraph_; // samples to palette
    // Frames and palette to the encoder's format. Mapping colours to the palette takes most of a GIF's time,
    // so frame n goes to graph n % count, each working on a thread of its own; what they make is encoded in
    // order of the frames' times.
    std::vector<Mapping> mappings_;
    std::map<qint64, AVFrame*> mapped_; // out of the graphs, by time, waiting for their turn
    std::deque<qint64> mappedOrder_;    // the times of the frames in the graphs, in order
    qint64 framesMapped_ = 0;
    AVFrame* palette_ = nullptr;
    qint64 samples_ = 0;
    AVFrame* frame_ = nullptr; // the frame handed on, in the encoder's or the filter graph's format
    AVPacket* packet_ = nullptr;
    QSize size_; // what the file holds
    qint64 nextPts_ = 0;
    std::map<qint64, qint64> durations_; // of the frames in the encoder, by time
    // The sound copied from the clip: its file, its stream there and here, and its next packet once read.
    AVFormatContext* soundIn_ = nullptr;
    int soundInStream_ = -1;
    AVStream* soundOut_ = nullptr;
    AVPacket* soundPacket_ = nullptr;
    bool soundWaiting_ = false;
    std::unique_ptr<SoundMix>
        mix_;                  // the sound re-encoded: two clips' crossfaded, or one the file cannot hold
    qint64 lastDuration_ = 0;  // the last packet's, in the stream's units
    bool trailerOwed_ = false; // the header is written and the trailer not yet
};
