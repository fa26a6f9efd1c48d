#include "PngFramesWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const QRegularExpression& numberField() {
    static const QRegularExpression field(QStringLiteral("%(0[1-9])?d"));
    return field;
}

} // namespace

PngFramesWriter::PngFramesWriter(const QString& pattern) : AnimationWriter(pattern) {}

PngFramesWriter::~PngFramesWriter() {
    abort();
}

bool PngFramesWriter::isFramePattern(const QString& path) {
    const QFileInfo info(path);
    return info.suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0 &&
           info.fileName().count(numberField()) == 1 && info.fileName().count(QLatin1Char('%')) == 1;
}

qint64 PngFramesWriter::maxFrames() const {
    const QString digits = numberField().match(QFileInfo(path()).fileName()).captured(1);
    return digits.isEmpty() ? AnimationWriter::maxFrames() : qint64(std::pow(10, digits.toInt()));
}

QString PngFramesWriter::frameName(const QString& pattern, qint64 frame) {
    const QFileInfo info(pattern);
    const QRegularExpressionMatch field = numberField().match(info.fileName());
    const int digits = field.captured(1).toInt();
    QString name = info.fileName();
    name.replace(field.capturedStart(), field.capturedLength(),
                 QStringLiteral("%1").arg(frame, digits, 10, QLatin1Char('0')));
    return info.dir().filePath(name);
}

bool PngFramesWriter::start(QSize, double) {
    const QFileInfo folder(QFileInfo(path()).path());
    if (!folder.isDir() || !folder.isWritable())
        return fail(QStringLiteral("its folder is missing or not writable"));
    return true;
}

bool PngFramesWriter::write(const QImage& frame) {
    const QString name = frameName(written_.size());
    const auto frameFailed = [&](const QString& why) {
        return fail(QStringLiteral("%1: %2").arg(name, why));
    };
    QTemporaryFile file(name + QStringLiteral(".XXXXXX"));
    file.setAutoRemove(false);
    if (!file.open())
        return frameFailed(file.errorString());
    written_ << file.fileName();
    QImageWriter writer(&file, "png");
    // zlib's fastest level: at the default one, 60 frames of 1280x720 took ten times as long to write.
    writer.setCompression(1);
    if (!writer.write(frame))
        return frameFailed(writer.errorString());
    file.close();
    if (file.error() != QFileDevice::NoError)
        return frameFailed(file.errorString());
    return true;
}

bool PngFramesWriter::finish() {
    for (qsizetype i = 0; i < written_.size(); ++i) {
        // rename(2) replaces an older frame of the same name in one step.
        if (std::rename(QFile::encodeName(written_[i]).constData(),
                        QFile::encodeName(frameName(i)).constData()) != 0) {
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            for (qsizetype done = 0; done < i; ++done)
                QFile::remove(frameName(done));
            written_.remove(0, i);
            return fail(QStringLiteral("%1: %2").arg(frameName(i), reason));
        }
    }
    written_.clear();
    return true;
}

void PngFramesWriter::abort() {
    for (const QString& name : std::as_const(written_))
        QFile::remove(name);
    written_.clear();
}
