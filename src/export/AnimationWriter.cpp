#include "AnimationWriter.h"

#include "FfmpegWriter.h"
#include "PngFramesWriter.h"
#include "WebpWriter.h"

#include <QFileInfo>

bool AnimationWriter::open(QSize size, double fps) {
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
    note_ = note_.isEmpty() ? note : note_ + QStringLiteral("; ") + note;
}

bool AnimationWriter::fail(const QString& why) {
    error_ = QStringLiteral("cannot write \"%1\": %2").arg(path_, why);
    return false;
}

QString AnimationWriter::sizeText(QSize size) {
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

std::unique_ptr<AnimationWriter> createAnimationWriter(const QString& path, QString& problem) {
    if (PngFramesWriter::isFramePattern(path))
        return std::make_unique<PngFramesWriter>(path);
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("webp"))
        return std::make_unique<WebpWriter>(path);
    if (const FfmpegFormat* format = FfmpegFormat::forSuffix(suffix))
        return std::make_unique<FfmpegWriter>(path, *format);
    problem = QStringLiteral("cannot write \"%1\": unknown animation format \"%2\" (use %3)")
                  .arg(path, suffix, animationFormatList());
    return nullptr;
}

QString animationFormatList() {
    return QStringLiteral(".mp4, .webm, .webp, .gif, or a name with %04d for PNG frames");
}
