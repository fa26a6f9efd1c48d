/*
 * Writes an animation as numbered PNG files. write() turns each image into one OutputFile kept in
 * written_, whose size is also the number of the next frame, and finish() commits them all
 * together. abort() and the destructor drop whatever is still in written_, so the list is emptied
 * on success only after commitAll() has returned.
 */
#include "PngFramesWriter.h"

#include "PictureFile.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

const QRegularExpression& numberField() {
    // Group 1 holds the width with its leading zero, "04" for %04d, and is empty for %d.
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
    // The separate count of percent signs turns down a name such as 50%_%d.png, where the field
    // matches once beside a stray sign.
    return info.suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0 &&
           info.fileName().count(numberField()) == 1 && info.fileName().count(QLatin1Char('%')) == 1;
}

// %04d gives 10 to the power 4, so 10000 frames numbered 0 to 9999; plain %d keeps the base
// class's limit.
qint64 PngFramesWriter::maxFrames() const {
    const QString digits = numberField().match(QFileInfo(path()).fileName()).captured(1);
    return digits.isEmpty() ? AnimationWriter::maxFrames() : qint64(std::pow(10, digits.toInt()));
}

QString PngFramesWriter::frameName(const QString& pattern, qint64 frame) {
    const QFileInfo info(pattern);
    const QRegularExpressionMatch field = numberField().match(info.fileName());
    const int digits = field.captured(1).toInt();
    QString name = info.fileName();
    // Frame 7 under frame%04d.png becomes frame0007.png; for %d the empty width reads as 0, which
    // pads nothing.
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

bool PngFramesWriter::write(const QImage& frame, FrameTime) {
    const QString name = frameName(qint64(written_.size()));
    auto& file = written_.emplace_back(std::make_unique<OutputFile>(name));
    QImageWriter writer;
    writer.setFormat("png");
    // zlib's fastest level: at the default one, 60 frames of 1280x720 took ten times as long to write.
    writer.setCompression(1);
    QString reason = file->create() ? EncodePicture(frame, writer, *file) : file->reason();
    if (!reason.isEmpty())
        return fail(QStringLiteral("%1: %2").arg(name, reason));
    return true;
}

bool PngFramesWriter::finish() {
    std::vector<OutputFile*> files;
    for (const auto& file : written_)
        files.push_back(file.get());
    if (OutputFile::commitAll(files)) {
        written_.clear();
        return true;
    }
    const auto failed = std::find_if(files.cbegin(), files.cend(),
                                     [](const OutputFile* file) { return !file->reason().isEmpty(); });
    // Copied out before abort(), which destroys the files that hold it.
    const QString why = QStringLiteral("%1: %2").arg((*failed)->path(), (*failed)->reason());
    abort();
    return fail(why);
}

void PngFramesWriter::abort() {
    written_.clear(); // each removes its temporary file
}
