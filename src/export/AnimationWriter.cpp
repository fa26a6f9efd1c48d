/*
 * Chooses a writer from the output's name and holds the checks shared by the formats: a frame
 * whose size differs from the one given to open() is refused before the format's own code sees it.
 * The public calls pass on to a format's start(), sample() and write(), and failures return
 * through fail(), which keeps the message and gives false. The formats of the video library share
 * one writer, which feeds an encoder and commits its file only after the encoder has finished.
 */
#include "AnimationWriter.h"

#include "OutputFile.h"
#include "PngFramesWriter.h"
#include "VideoLibrary.h"
#include "WebpWriter.h"

#include <QFileInfo>

namespace {

// MP4, WebM and GIF: encoded by the video library into a file of the program's own.
class VideoWriter final : public AnimationWriter {
public:
    VideoWriter(const QString& path, std::unique_ptr<VideoEncoder> encoder)
        : AnimationWriter(path), file_(path), encoder_(std::move(encoder)) {}

    int samplesWanted() const override { return encoder_->samplesWanted(); }
    bool finish() override {
        // The encoder has to end first, since it writes into file_; committing earlier could
        // publish an incomplete file.
        if (!encoder_->finish())
            return fail(encoder_->error());
        return file_.commit() || fail(file_.reason());
    }
    void abort() override {
        encoder_->abort();
        file_.discard();
    }

private:
    bool start(QSize size, double fps) override {
        // The file must exist before the encoder starts, because the encoder is handed it to write
        // into.
        if (!file_.create())
            return fail(file_.reason());
        const bool started = encoder_->start(file_, size, fps, clip());
        // Taken over even when the start failed, hence the result kept in `started`.
        if (!encoder_->note().isEmpty())
            addNote(encoder_->note());
        return started || fail(encoder_->error());
    }
    bool write(const QImage& frame, FrameTime time) override {
        return encoder_->write(frame, time) || fail(encoder_->error());
    }
    bool holdsSound() const override { return encoder_->holdsSound(); }
    bool sample(const QImage& frame) override { return encoder_->sample(frame) || fail(encoder_->error()); }

    OutputFile file_;
    std::unique_ptr<VideoEncoder> encoder_; // ends before file_, which it writes into
};

bool isVideoSuffix(const QString& suffix) {
    return suffix == QLatin1String("mp4") || suffix == QLatin1String("webm") ||
           suffix == QLatin1String("gif");
}

} // namespace

bool AnimationWriter::open(QSize size, double fps) {
    // Kept for addFrame() and addSample(), which compare each picture with it.
    size_ = size;
    if (!clip_.soundFrom.isEmpty() && !holdsSound())
        addNote(QStringLiteral("\"%1\" holds no sound: the clip's is left out").arg(path_));
    return start(size, fps);
}

bool AnimationWriter::addFrame(const QImage& frame, FrameTime time) {
    if (frame.size() != size_)
        return fail(
            QStringLiteral("a frame of %1 after frames of %2").arg(sizeText(frame.size()), sizeText(size_)));
    return write(frame, time);
}

bool AnimationWriter::addSample(const QImage& frame) {
    if (frame.size() != size_)
        return fail(
            QStringLiteral("a frame of %1 after frames of %2").arg(sizeText(frame.size()), sizeText(size_)));
    return sample(frame);
}

void AnimationWriter::addNote(const QString& note) {
    // Notes "a" and then "b" read "a; b".
    note_ = note_.isEmpty() ? note : note_ + QStringLiteral("; ") + note;
}

bool AnimationWriter::fail(const QString& why) {
    error_ = QStringLiteral("cannot write \"%1\": %2").arg(path_, why);
    return false;
}

std::unique_ptr<AnimationWriter> createAnimationWriter(const QString& path, QString& problem) {
    // Asked before the suffix, so a numbered name never reaches the tests below.
    if (PngFramesWriter::isFramePattern(path))
        return std::make_unique<PngFramesWriter>(path);
    // Lower case, so that "clip.MP4" counts as "mp4".
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("webp"))
        return std::make_unique<WebpWriter>(path);
    if (isVideoSuffix(suffix)) {
        QString why;
        const VideoLibrary* library = VideoLibrary::load(why);
        if (!library) {
            problem = QStringLiteral("cannot write \"%1\": %2").arg(path, why);
            return nullptr;
        }
        // When the library has no encoder for the suffix, control falls through to the message
        // below.
        if (std::unique_ptr<VideoEncoder> encoder = library->encoderFor(suffix))
            return std::make_unique<VideoWriter>(path, std::move(encoder));
    }
    problem = QStringLiteral("cannot write \"%1\": unknown animation format \"%2\" (use %3)")
                  .arg(path, suffix, animationFormatList());
    return nullptr;
}

QString animationFormatList() {
    return QStringLiteral(".mp4, .webm, .webp, .gif, or a name with %04d for PNG frames");
}
