#pragma once

#include "AnimationWriter.h"
#include "OutputFile.h"

struct WebPAnimEncoder;

// Animated WebP through libwebp's WebPAnimEncoder, lossy with alpha. The encoder keeps the compressed frames
// until finish() assembles the file; the pictures themselves are not kept. A frame's display time is a
// whole number of milliseconds: each frame starts at its own time rounded to the millisecond, so the clip's
// length is exact and the frames of a rate like 30 a second last 33 or 34 ms.
class WebpWriter final : public AnimationWriter {
public:
    explicit WebpWriter(const QString& path);
    ~WebpWriter() override;

    bool finish() override;
    void abort() override;

private:
    bool start(QSize size, double fps) override;
    bool write(const QImage& frame, FrameTime) override;
    int timestamp(qint64 frame) const;
    void release();

    OutputFile file_;
    WebPAnimEncoder* encoder_ = nullptr;
    double fps_ = 0;
    qint64 frames_ = 0;
};
