#include "PictureFiles.h"

#include "FilterClass.h"
#include "GpuContext.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QMimeDatabase>
#include <QOpenGLExtraFunctions>
#include <QSaveFile>
#include <QUrl>

namespace {

constexpr int savedQuality = 95; // JPEG and WebP: visually lossless for photographs

struct SaveFormat {
    const char* name;
    const char* writer;
    QStringList suffixes;
};

const QList<SaveFormat>& saveFormats() {
    static const QList<SaveFormat> formats{{"PNG", "png", {"png"}},
                                           {"JPEG", "jpeg", {"jpg", "jpeg"}},
                                           {"WebP", "webp", {"webp"}},
                                           {"TIFF", "tiff", {"tif", "tiff"}}};
    return formats;
}

QString displayName(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

QString cannotOpen(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot open \u201c%1\u201d: %2.").arg(displayName(path), reason);
}

QString cannotSave(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot save \u201c%1\u201d: %2.").arg(displayName(path), reason);
}

// The longest side a texture may have on the GPU the filters render with; 0 when there is no GPU.
int gpuSideLimit() {
    GpuContext* gpu = GpuContext::instance();
    if (!gpu || !gpu->makeCurrent())
        return 0;
    int side = 0;
    gpu->gl().glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return side;
}

// Why a picture of this size cannot be used, or an empty string. Filters work on 32-bit pixels.
QString sizeProblem(QSize size) {
    const qint64 bytes = qint64(size.width()) * size.height() * 4;
    const qint64 allowed = MaxPicturePixels();
    if (allowed > 0 && qint64(size.width()) * size.height() > allowed)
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

// Why a file that Qt has no reader for is not a picture here, from what its contents look like.
QString unreadableKind(const QString& path) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
    if (type.name().startsWith(QLatin1String("image/")))
        return QStringLiteral("it is a %1, a format there is no reader for here").arg(type.comment());
    return QStringLiteral("it is not a picture (it looks like a %1)").arg(type.comment());
}

// A JPEG cut short still decodes, with the missing part grey. Its last scan then has no end-of-image marker
// after it. (Markers cannot occur inside a scan's data, and an embedded thumbnail's markers come earlier.)
bool jpegCutShort(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const uchar* bytes = file.map(0, file.size());
    if (!bytes)
        return false;
    const QByteArrayView contents(bytes, file.size());
    return contents.startsWith(QByteArrayView("\xFF\xD8\xFF")) &&
           contents.lastIndexOf(QByteArrayView("\xFF\xD9")) <
               contents.lastIndexOf(QByteArrayView("\xFF\xDA"));
}

QString openProblem(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return cannotOpen(path, QStringLiteral("there is no such file"));
    if (info.isDir())
        return cannotOpen(path, QStringLiteral("it is a folder, not a picture"));
    if (!info.isReadable())
        return cannotOpen(path, QStringLiteral("you have no permission to read it"));
    if (info.size() == 0)
        return cannotOpen(path, QStringLiteral("the file is empty"));
    return {};
}

} // namespace

LoadedPicture ReadPicture(const QString& path) {
    if (QString problem = openProblem(path); !problem.isEmpty())
        return {{}, problem, {}};
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true); // a misnamed extension does not stop a good picture
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return {{}, cannotOpen(path, unreadableKind(path)), {}};
    if (const QSize size = reader.size(); size.isValid())
        if (QString problem = sizeProblem(size); !problem.isEmpty())
            return {{}, cannotOpen(path, problem), {}};
    QImage picture = reader.read();
    if (picture.isNull())
        return {
            {},
            cannotOpen(path, QStringLiteral("it could not be decoded; it may be damaged or cut short (%1)")
                                 .arg(reader.errorString())),
            {}};
    if (QString problem = sizeProblem(picture.size()); !problem.isEmpty())
        return {{}, cannotOpen(path, problem), {}};
    if (jpegCutShort(path))
        return {
            {}, cannotOpen(path, QStringLiteral("it is cut short; the end of the picture is missing")), {}};
    return {picture, {}, {}};
}

bool MayHoldPicture(const QMimeData& data) {
    return data.hasImage() || data.hasUrls();
}

LoadedPicture PictureFromMimeData(const QMimeData& data) {
    // Image data first: a picture dragged from a web browser also carries its (non-local) address.
    if (data.hasImage()) {
        const QImage picture = qvariant_cast<QImage>(data.imageData());
        if (!picture.isNull()) {
            if (QString problem = sizeProblem(picture.size()); !problem.isEmpty())
                return {{}, QStringLiteral("Cannot use the picture: %1.").arg(problem), {}};
            return {picture, {}, {}};
        }
    }
    const QList<QUrl> urls = data.urls();
    QString firstProblem;
    for (const QUrl& url : urls) {
        LoadedPicture loaded;
        if (url.isLocalFile())
            loaded = ReadPicture(url.toLocalFile());
        else
            loaded.problem =
                QStringLiteral("Cannot open \u201c%1\u201d: it is not a file on this computer; save "
                               "it to a folder first.")
                    .arg(url.toDisplayString());
        if (loaded.ok()) {
            if (urls.size() > 1)
                loaded.note = QStringLiteral("%1 files were given; Prismatica opened the first picture among "
                                             "them, \u201c%2\u201d.")
                                  .arg(urls.size())
                                  .arg(displayName(url.toLocalFile()));
            return loaded;
        }
        if (firstProblem.isEmpty())
            firstProblem = loaded.problem;
    }
    if (firstProblem.isEmpty())
        firstProblem = QStringLiteral("There is no picture or picture file to open.");
    return {{}, firstProblem, {}};
}

QString SavePicture(const QImage& picture, const QString& path, const std::function<bool()>& cancelled) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    const auto format = std::find_if(saveFormats().cbegin(), saveFormats().cend(),
                                     [&](const SaveFormat& f) { return f.suffixes.contains(suffix); });
    if (format == saveFormats().cend())
        return cannotSave(path, QStringLiteral("results are saved as .png, .jpg, .webp or .tif files, and "
                                               "\u201c.%1\u201d is none of them")
                                    .arg(suffix));
    // The picture goes to a temporary file that replaces the old one only once it is complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return cannotSave(path, file.errorString());
    QImageWriter writer(&file, format->writer);
    writer.setQuality(savedQuality);
    if (!writer.write(picture)) {
        file.cancelWriting();
        return cannotSave(path, writer.errorString());
    }
    if (cancelled && cancelled()) {
        file.cancelWriting();
        return cannotSave(path, QStringLiteral("the save was cancelled"));
    }
    if (!file.commit())
        return cannotSave(path, file.errorString());
    return {};
}

QString OpenDialogFilter() {
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return QStringLiteral("Pictures (%1);;All files (*)").arg(patterns.join(QLatin1Char(' ')));
}

QStringList SaveDialogFilters() {
    QStringList filters;
    for (const SaveFormat& format : saveFormats())
        filters << QStringLiteral("%1 (*.%2)").arg(QLatin1String(format.name), format.suffixes.join(" *."));
    return filters;
}
