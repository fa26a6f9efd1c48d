#pragma once

#include "AnimationWriter.h"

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
struct SwsContext;

// What differs between the formats written through FFmpeg's libraries; the writing itself is the same.
struct FfmpegFormat {
    const char* suffix;
    const char* muxer;
    const char* encoder;
    AVPixelFormat pixels; // what the encoder takes
    bool keepsAlpha;      // frames go in unpremultiplied; otherwise premultiplied, i.e. over black
    bool evenSides;       // 4:2:0 without cropping support in the encoder: odd sides lose a row or column
    const char* options;  // the encoder's options, "key=value:key=value"
    // A palette (for PAL8) made by the libavfilter graph `paletteFrom` from `paletteSamples` frames spread
    // over the clip, and used by the graph `paletteUse` on [in] and [palette]; or none.
    int paletteSamples;
    const char* paletteFrom;
    const char* paletteUse;

    static const FfmpegFormat* forSuffix(const QString& suffix);
};

// MP4, WebM and GIF: frames converted by swscale (or a libavfilter graph), encoded by libavcodec and muxed by
// libavformat into a QSaveFile, which puts the file under its name only once it is complete.
class FfmpegWriter final : public AnimationWriter {
public:
    FfmpegWriter(const QString& path, const FfmpegFormat& format);
    ~FfmpegWriter() override;

    int samplesWanted() const override { return format_.paletteSamples; }
    bool finish() override;
    void abort() override;

private:
    bool start(QSize size, double fps) override;
    bool write(const QImage& frame) override;
    bool openEncoder(double fps);
    struct Graph {
        AVFilterGraph* graph = nullptr;
        AVFilterContext* source = nullptr;
        AVFilterContext* palette = nullptr;
        AVFilterContext* sink = nullptr;
    };
    bool sample(const QImage& frame) override;
    bool makeGraph(Graph& graph, const char* description, AVPixelFormat output, bool withPalette);
    bool usePalette();
    bool openMuxer();
    bool convert(const QImage& frame);
    bool encode(AVFrame* frame);
    bool drainFilters();
    bool ffmpegFailed(const char* what, int error);
    void release();

    const FfmpegFormat& format_;
    QSaveFile file_;
    AVFormatContext* muxer_ = nullptr;
    AVCodecContext* encoder_ = nullptr;
    AVStream* stream_ = nullptr;
    Graph paletteGraph_; // samples to palette
    Graph framesGraph_;  // frames and palette to the encoder's format
    AVFrame* palette_ = nullptr;
    qint64 samples_ = 0;
    SwsContext* scaler_ = nullptr;
    AVFrame* frame_ = nullptr;    // the frame handed on, in the encoder's or the filter graph's format
    AVFrame* filtered_ = nullptr; // what comes out of the filter graph
    AVPacket* packet_ = nullptr;
    QSize size_; // what the file holds
    qint64 nextPts_ = 0;
    qint64 lastDuration_ = 0;  // the last packet's, in the stream's units
    bool trailerOwed_ = false; // the header is written and the trailer not yet
};
