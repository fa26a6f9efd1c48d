#include "PictureFile.h"

#include "FilterClass.h"
#include "GpuContext.h"
#include "LibraryChatter.h"
#include "OutputFile.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QThread>
#include <QtEndian>

#include <algorithm>

#include <unistd.h>

using namespace prismatica;

namespace {

// The longest side a texture may have on the GPU the filters render with; 0 when there is no GPU. Contexts
// are made on the GUI thread (or a render thread's own); a reader on another thread, such as a batch's, goes
// by the contexts made so far.
int gpuSideLimit() {
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        return GpuContext::maxTextureSideOfAny();
    const GpuContext* gpu = GpuContext::instance();
    return gpu ? gpu->maxTextureSide() : 0;
}

// Why a file that Qt has no reader for is not a picture here, from what its contents look like.
QString unreadableKind(const QString& path) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
    if (type.name().startsWith(QLatin1String("image/")))
        return QStringLiteral("it is a %1, a format there is no reader for here").arg(type.comment());
    return QStringLiteral("it is not a picture (it looks like a %1)").arg(type.comment());
}

// A JPEG cut short still decodes, with the missing part grey. Its last scan then has no end-of-image marker
// after it. (Markers cannot occur inside a scan's data, and an embedded thumbnail's markers come earlier.)
// Only what follows the last end marker is searched for a scan: a whole photo's pages are neither read nor
// kept in memory.
bool jpegCutShort(QByteArrayView contents) {
    const qsizetype end = contents.lastIndexOf(QByteArrayView("\xFF\xD9"));
    return contents.sliced(std::max(end, qsizetype(0))).indexOf(QByteArrayView("\xFF\xDA")) >= 0;
}

// A PNG is a signature and chunks (length, type, data, checksum) up to the IEND chunk; one cut short ends
// before that. libpng, asked to decode it, prints its own error on stderr, since Qt's reader gives it no
// error handler of its own; walking the chunk headers first keeps that from happening.
bool pngCutShort(QByteArrayView contents) {
    constexpr qsizetype signatureSize = 8, headerSize = 8, checksumSize = 4;
    qsizetype at = signatureSize;
    while (at + headerSize <= contents.size()) {
        const qsizetype length = qFromBigEndian<quint32>(contents.data() + at);
        const QByteArrayView type = contents.sliced(at + 4, 4);
        at += headerSize + length + checksumSize;
        if (type == QByteArrayView("IEND"))
            return at > contents.size();
    }
    return true;
}

// Why the file's contents cannot be used although a decoder would take them, as a clause; empty if they can.
QString contentsProblem(const QString& path, const QByteArray& format) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const uchar* bytes = file.map(0, file.size());
    if (!bytes)
        return {};
    const QByteArrayView contents(bytes, file.size());
    if (PictureCutShort(contents, format))
        return QStringLiteral("it is truncated: the end of the picture is missing");
    return format == "jpeg" ? JpegColourProblem(contents) : QString();
}

QString openProblem(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("there is no such file");
    if (info.isDir())
        return QStringLiteral("it is a folder, not a picture");
    // A named pipe, a device or a socket: opening a pipe to read waits for a writer, and a device may never
    // end. Nothing opens it.
    if (!info.isFile())
        return QStringLiteral("it is not a regular file");
    if (!info.isReadable())
        return QStringLiteral("you have no permission to read it");
    if (info.size() == 0)
        return QStringLiteral("the file is empty");
    return {};
}

// What an encoder is given: PNG and WebP get the profile from Qt's encoder, as the picture's colour space,
// since Exiv2 writes theirs only beside an encoder's (with no name in PNG, in a chunk that spoils a WebP
// file). Qt's colour space keeps the bytes it was made from, so the profile is written byte for byte all the
// same. A profile that Qt does not read (one made of tables rather than a matrix) cannot go into them so.
struct Encodable {
    QImage picture;
    PhotoData photo;
};

// Qt writes 16 bits a channel into PNG and TIFF files; the other formats get what they got before there were
// deep pictures, 8-bit premultiplied pixels, rather than each encoder's own reduction.
QImage atWrittenDepth(const QImage& picture, const QByteArray& format) {
    const bool holdsSixteen = format == "png" || format == "tif" || format == "tiff";
    if (holdsSixteen || depthOf(picture) == ChannelDepth::Eight)
        return picture;
    return atDepth(picture, ChannelDepth::Eight);
}

// Qt's PNG writer takes a quality of 80 as zlib's fastest level. The low bytes of 16-bit samples are mostly
// noise, in which zlib's default effort searches for matches at length and finds few: it takes several times
// as long as on 8-bit pixels to make a file about a tenth smaller (on a photo) than the fastest level does.
constexpr int fastDeflateQuality = 80;

int writtenQuality(const QImage& picture, const QByteArray& format, int quality) {
    const bool deepPng = format == "png" && depthOf(picture) == ChannelDepth::Sixteen;
    return quality < 0 && deepPng ? fastDeflateQuality : quality;
}

Encodable encodable(const QImage& written, const QByteArray& format, const PhotoData& photo,
                    QStringList& notes) {
    const QImage picture = atWrittenDepth(written, format);
    if (photo.iccProfile.isEmpty() || (format != "png" && format != "webp"))
        return {picture, photo};
    const QColorSpace space = QColorSpace::fromIccProfile(photo.iccProfile);
    if (!space.isValid()) {
        notes << QStringLiteral("its colour profile is of a kind that cannot be written into a %1 file here "
                                "and was left out; JPEG and TIFF keep it")
                     .arg(QString::fromLatin1(format.toUpper()));
        return {picture, photo.withoutProfile()};
    }
    QImage tagged = picture;
    tagged.setColorSpace(space);
    return {tagged, photo};
}

// Exiv2 edits the encoded file in memory; the edited file is written back through `file`, which keeps the
// system's reason when that fails (Exiv2's own file writes let a full disk pass unnoticed).
bool writePhotoData(OutputFile& file, const PhotoData& photo, QSize size, QStringList* notes) {
    if (!photo.metadata && photo.iccProfile.isEmpty())
        return true;
    if (!file.seek(0))
        return false;
    const QByteArray encoded = file.readAll();
    QStringList left;
    const QByteArray edited = WithPhotoData(encoded, photo, size, left);
    if (notes)
        *notes << left;
    return edited == encoded || file.rewrite(edited);
}

// The memory of a picture no longer needed, as a picture of `size` for a decoder to write into; null when
// it cannot serve. Qt's readers write into a picture of the size and format they decode to (RGB32 for a
// colour JPEG, byte for byte what premultiplied ARGB32 is once rewritten), and set its resolution and texts
// only where the file has them: the spare's are let go, and one with texts (which a picture cannot lose) is
// not taken.
QImage memoryFor(QSize size, QImage spare) {
    const bool fits =
        spare.size() == size && spare.isDetached() && spare.textKeys().isEmpty() &&
        (spare.format() == QImage::Format_ARGB32_Premultiplied || spare.format() == QImage::Format_RGB32);
    if (!fits)
        return {};
    const QImage unset(1, 1, QImage::Format_RGB32);
    spare.setDotsPerMeterX(unset.dotsPerMeterX());
    spare.setDotsPerMeterY(unset.dotsPerMeterY());
    spare.setOffset(unset.offset());
    spare.setColorSpace(unset.colorSpace());
    spare.reinterpretAsFormat(QImage::Format_RGB32);
    return spare;
}

PictureFile refused(const QString& reason) {
    PictureFile none;
    none.reason = reason;
    return none;
}

} // namespace

bool PictureCutShort(QByteArrayView contents, QByteArrayView format) {
    if (format == "jpeg")
        return jpegCutShort(contents);
    if (format == "png")
        return pngCutShort(contents);
    return false;
}

QString PictureSizeProblem(QSize size, ChannelDepth depth) {
    AllowPicturesThisMachineHolds();
    const qint64 pixels = qint64(size.width()) * size.height();
    const qint64 bytes = pixels * bytesPerPixel(depth);
    // The limit is counted in 8-bit pixels; a 16-bit one takes two of them.
    const qint64 allowed = maxPicturePixels() * bytesPerPixel(ChannelDepth::Eight) / bytesPerPixel(depth);
    if (allowed > 0 && pixels > allowed)
        return QStringLiteral(
                   "at %1 \u00d7 %2 pixels it needs %3 MB, more than the %4 MB allowed for one picture")
            .arg(size.width())
            .arg(size.height())
            .arg(bytes / (1024 * 1024))
            .arg(QImageReader::allocationLimit());
    const int side = gpuSideLimit();
    if (side > 0 && (size.width() > side || size.height() > side))
        return QStringLiteral(
                   "at %1 \u00d7 %2 pixels it is larger than the %3 pixels a side the GPU can render")
            .arg(size.width())
            .arg(size.height())
            .arg(side);
    return {};
}

void AllowPicturesThisMachineHolds() {
    static const bool raised = [] {
        const qint64 memory = qint64(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGE_SIZE);
        constexpr qint64 megabyte = 1024 * 1024, mostMegabytes = 2047;
        const qint64 megabytes =
            std::clamp(memory / 8 / megabyte, qint64(QImageReader::allocationLimit()), mostMegabytes);
        QImageReader::setAllocationLimit(int(megabytes));
        return true;
    }();
    Q_UNUSED(raised);
}

QSize PictureFileSize(const QString& path) {
    if (!QFileInfo(path).isFile())
        return {};
    const LibraryChatter chatter; // libtiff speaks of a damaged header on reading it
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90) ? size.transposed()
                                                                                     : size;
}

QImage QuickLook(const QString& path, QSize atLeast) {
    if (!QFileInfo(path).isFile())
        return {};
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (reader.format() != "jpeg" || !reader.size().isValid() ||
        !contentsProblem(path, reader.format()).isEmpty())
        return {};
    const QSize full = reader.size();
    // libjpeg decodes at 1/2, 1/4 or 1/8 of the size directly; the smallest that still covers the view.
    int divisor = 8;
    while (divisor > 1 &&
           (full.width() / divisor < atLeast.width() || full.height() / divisor < atLeast.height()))
        divisor /= 2;
    reader.setScaledSize(full / divisor);
    reader.setAutoTransform(true);
    return reader.read();
}

PictureFile ReadPictureFile(const QString& path, std::optional<ChannelDepth> depth, QImage spare) {
    AllowPicturesThisMachineHolds();
    if (QString problem = openProblem(path); !problem.isEmpty())
        return refused(problem);
    const LibraryChatter chatter; // libtiff speaks as soon as the header is read
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true); // a misnamed extension does not stop a good picture
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return refused(unreadableKind(path));
    if (QString problem = contentsProblem(path, reader.format()); !problem.isEmpty())
        return refused(problem);
    if (const QSize size = reader.size(); size.isValid())
        if (QString problem = PictureSizeProblem(size); !problem.isEmpty())
            return refused(problem);
    QImage picture = memoryFor(reader.size(), std::exchange(spare, QImage()));
    if (!reader.read(&picture))
        picture = QImage();
    if (picture.isNull()) {
        const QString said = chatter.lastError();
        return refused(QStringLiteral("it could not be decoded; it may be damaged (%1)")
                           .arg(said.isEmpty() ? reader.errorString() : said));
    }
    const ChannelDepth filteredDepth = depth.value_or(depthOf(picture));
    if (QString problem = PictureSizeProblem(picture.size(), filteredDepth); !problem.isEmpty())
        return refused(problem);
    // Filters work on premultiplied pixels: converted once, here, on whichever thread reads, so that the
    // window never copies a large picture to show or upload it. A 16-bit picture read at 8 bits takes half
    // the memory so.
    picture = atDepth(std::move(picture), filteredDepth);
    // The profile goes with the picture in its PhotoData, byte for byte, and is written from there alone:
    // Qt's JPEG and TIFF encoders would write the colour space a second time beside it.
    picture.setColorSpace(QColorSpace());
    PictureFile read{picture, {}, {}, {}};
    read.photo = ReadPhotoData(path, read.notes);
    return read;
}

QString EncodePicture(const QImage& picture, QImageWriter& writer, OutputFile& file, const PhotoData& photo,
                      QStringList* notes) {
    const LibraryChatter chatter;
    writer.setDevice(&file);
    if (writer.write(picture) && file.reason().isEmpty() &&
        writePhotoData(file, photo, picture.size(), notes) && file.finishWriting())
        return {};
    // The file's own reason first (a full disk), then what the library said, then what Qt did.
    if (!file.reason().isEmpty())
        return file.reason();
    const QString said = chatter.lastError();
    return said.isEmpty() ? writer.errorString() : said;
}

PictureWrite WritePictureFile(const QImage& picture, const QString& path, const QByteArray& format,
                              int quality, const std::function<bool()>& cancelled, const PhotoData& photo) {
    OutputFile file(path, cancelled);
    QImageWriter writer;
    writer.setFormat(format);
    writer.setQuality(writtenQuality(picture, format, quality));
    if (!file.create())
        return {file.reason(), false, {}};
    QStringList notes;
    const Encodable encoded = encodable(picture, format, photo, notes);
    if (QString reason = EncodePicture(encoded.picture, writer, file, encoded.photo, &notes);
        !reason.isEmpty())
        return {reason, file.wasCancelled(), {}};
    if (!file.commit())
        return {file.reason(), file.wasCancelled(), {}};
    return {{}, false, notes};
}
