#pragma once

#include "AnimationWriter.h"
#include "VideoSource.h"

#include <QString>

#include <memory>

class OutputFile;

// An animation encoded into a file that the program made and owns, so that its temporary name is among the
// program's unfinished files that SIGINT and SIGTERM remove. The encoder writes into it as a QIODevice and
// reads only its reason().
class VideoEncoder {
public:
    virtual ~VideoEncoder() = default;

    virtual int samplesWanted() const = 0;
    virtual bool holdsSound() const = 0;
    // Starts the file (created, empty) with frames of `size`, as AnimationWriter::open() says.
    virtual bool start(OutputFile& file, QSize size, double fps, const ClipStreams& clip) = 0;
    virtual bool sample(const QImage& frame) = 0;
    virtual bool write(const QImage& frame, FrameTime time) = 0;
    // Writes the rest and the file's end; the caller then puts the file in place.
    virtual bool finish() = 0;
    virtual void abort() = 0;

    // Why the last call that returned false did.
    virtual QString error() const = 0;
    // How the frames are stored where that differs from what was given; or empty.
    virtual QString note() const = 0;
};

// What the video library (FFmpeg's side of clips and animations, a module of its own) offers the program.
// It is loaded on first use, so that the many programs and runs that read and write only pictures never
// load FFmpeg.
class VideoLibrary {
public:
    virtual std::unique_ptr<VideoSource> openVideo(const QString& path) const = 0;
    // The encoder for a file named with `suffix` (mp4, webm or gif), or null for another.
    virtual std::unique_ptr<VideoEncoder> encoderFor(const QString& suffix) const = 0;

    // The library, loaded on the first call; null with `why` saying why it cannot be ("the video library
    // PATH cannot be loaded: ...").
    static const VideoLibrary* load(QString& why);

protected:
    ~VideoLibrary() = default;
};

// The one function the module exports: its VideoLibrary, which lives as long as the process.
#define PRISMATICA_VIDEO_LIBRARY_ENTRY "prismaticaVideoLibrary"
extern "C" const VideoLibrary* prismaticaVideoLibrary();
