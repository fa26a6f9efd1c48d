#pragma once

#include "AnimationWriter.h"
#include "OutputFile.h"

#include <memory>
#include <vector>

// One PNG file per frame, numbered from 0 where the name has %d or %0Nd (frame%04d.png: frame0000.png,
// frame0001.png, ...; at most 10000 frames for 4 digits). Frames are written under temporary names beside
// the final ones and renamed only by finish(), all or none, so that an export that stops or fails half way
// leaves no frame and older files of the same names stay as they were unless it succeeds.
class PngFramesWriter final : public AnimationWriter {
public:
    explicit PngFramesWriter(const QString& pattern);
    ~PngFramesWriter() override;

    // A name with one %d or %0Nd (N from 1 to 9) in its file name and the extension .png.
    static bool isFramePattern(const QString& path);
    // The file of frame `frame` (from 0) under a frame pattern.
    static QString frameName(const QString& pattern, qint64 frame);

    qint64 maxFrames() const override;
    bool finish() override;
    void abort() override;

private:
    bool start(QSize size, double fps) override;
    bool write(const QImage& frame, FrameTime) override;
    QString frameName(qint64 frame) const { return frameName(path(), frame); }

    std::vector<std::unique_ptr<OutputFile>> written_; // one per frame so far, under temporary names
};
