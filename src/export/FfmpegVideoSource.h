#pragma once

#include "VideoSource.h"

#include <cstdint>
#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// VideoSource through FFmpeg: libavformat demuxes, libavcodec decodes and libswscale converts to QImage's
// premultiplied ARGB32. Part of the video library.
class FfmpegVideoSource final : public VideoSource {
public:
    explicit FfmpegVideoSource(const QString& path);
    ~FfmpegVideoSource() override;

    QSize size() const override;
    double fps() const override;
    std::pair<int, int> timeBase() const override;
    qint64 length() const override;
    qint64 frameCount() const override;
    int rotation() const override { return rotation_; }
    bool hasAudio() const override { return audioStream_ >= 0; }
    bool next() override;
    bool seek(qint64 time) override;
    const QImage& picture() const override { return rotation_ ? turned_ : decoded_; }
    qint64 time() const override { return time_; }
    qint64 duration() const override { return duration_; }
    qint64 startTime() const override;

private:
    bool open(const QString& path);
    using VideoSource::failed;
    bool failed(Problem problem, int error);
    bool decode();
    bool keyFrameBetween(qint64 time) const;
    bool decodeTo(qint64 time);
    bool receive();
    bool cutShort();
    bool convert();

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
};
