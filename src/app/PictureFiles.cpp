/*
 * Turns picture files and dropped or pasted data into LoadedPicture values, and writes results
 * back to disk, wording each refusal as a sentence for the user. PictureFromMimeData hands local
 * files to ReadPicture, so both routes give the same depths, notes and messages; decoding and
 * encoding themselves are left to ReadPictureFile and WritePictureFile. A single constant table of
 * formats serves both SavePicture and SaveDialogFilters, so the dialog offers just what can be
 * written.
 */
#include "PictureFiles.h"

#include "PictureFile.h"
#include "VideoSource.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

using namespace prismatica;

namespace {

constexpr int lossyQuality = 95; // visually lossless for photographs
constexpr int ownDefault = -1; // for PNG, a quality chooses zlib's level, and 95 would store it uncompressed

// The suffixes are lower case and have no dot, because SavePicture compares them with a lowered
// suffix; `writer` goes to WritePictureFile, while `name` is only shown in the dialog.
struct SaveFormat {
    const char* name;
    const char* writer;
    QStringList suffixes;
    int quality;
};

const QList<SaveFormat>& saveFormats() {
    // Built on the first call, and only once even if a saving thread and the window's thread
    // arrive together. The order here is the order of the dialog's filters.
    static const QList<SaveFormat> formats{{"PNG", "png", {"png"}, ownDefault},
                                           {"JPEG", "jpeg", {"jpg", "jpeg"}, lossyQuality},
                                           {"WebP", "webp", {"webp"}, lossyQuality},
                                           {"TIFF", "tiff", {"tif", "tiff"}, ownDefault}};
    return formats;
}

// A path that ends in a slash has no file name, so the whole path is shown instead.
QString displayName(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

// One note naming the file for what was left out of it, or nothing.
QString aboutFile(const QString& path, const QStringList& notes) {
    if (notes.isEmpty())
        return {};
    // Both values go in with one arg() call, so a "%2" inside a file name is not taken for a
    // marker.
    return QStringLiteral("\u201c%1\u201d: %2.").arg(displayName(path), notes.join(QStringLiteral("; ")));
}

QString cannotSave(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot save \u201c%1\u201d: %2.").arg(displayName(path), reason);
}

} // namespace

QString CannotOpen(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot open \u201c%1\u201d: %2.").arg(displayName(path), reason);
}

LoadedPicture ReadPicture(const QString& path) {
    PictureFile read = ReadPictureFile(path, std::nullopt);
    if (!read.ok())
        return {{}, {}, CannotOpen(path, read.reason), {}, {}};
    QImage deep;
    // `deep` keeps the 16-bit pixels before `picture` is replaced by its 8-bit version; for an
    // 8-bit file it stays null.
    if (depthOf(read.picture) == ChannelDepth::Sixteen) {
        deep = read.picture;
        read.picture = atDepth(deep, ChannelDepth::Eight);
    }
    return {std::move(read.picture), std::move(deep), {}, aboutFile(path, read.notes), std::move(read.photo)};
}

// Looks only at the kinds of data offered and decodes nothing, so a web address passes here and is
// refused later by PictureFromMimeData.
bool MayHoldPicture(const QMimeData& data) {
    return data.hasImage() || data.hasUrls();
}

LoadedPicture PictureFromMimeData(const QMimeData& data) {
    // Image data first: a picture dragged from a web browser also carries its (non-local) address.
    if (data.hasImage()) {
        const QImage picture = qvariant_cast<QImage>(data.imageData());
        // Image data that yields no picture falls through to the URLs, but one refused for its
        // size ends the search.
        if (!picture.isNull()) {
            if (QString problem = PictureSizeProblem(picture.size()); !problem.isEmpty())
                return {{}, {}, QStringLiteral("Cannot use the picture: %1.").arg(problem), {}, {}};
            return {picture, {}, {}, {}, {}};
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
            // The count includes files that were refused: a text file followed by b.png gives "2
            // files were given" and names b.png.
            if (urls.size() > 1)
                loaded.note = QStringLiteral("%1 files were given; Prismatica opened the first picture among "
                                             "them, \u201c%2\u201d.%3")
                                  .arg(urls.size())
                                  .arg(displayName(url.toLocalFile()),
                                       loaded.note.isEmpty() ? QString() : QLatin1Char(' ') + loaded.note);
            return loaded;
        }
        if (firstProblem.isEmpty())
            firstProblem = loaded.problem;
    }
    // The problem must not stay empty, since ok() would then report success with a null picture.
    if (firstProblem.isEmpty())
        firstProblem = QStringLiteral("There is no picture or picture file to open.");
    return {{}, {}, firstProblem, {}, {}};
}

QString SavePicture(const QImage& picture, const QString& path, const std::function<bool()>& cancelled,
                    const PhotoData& photo, QString* note) {
    // Only what follows the last dot counts: "shot.v2.JPG" gives "jpg" and is written as JPEG at
    // quality 95.
    const QString suffix = QFileInfo(path).suffix().toLower();
    const auto format = std::find_if(saveFormats().cbegin(), saveFormats().cend(),
                                     [&](const SaveFormat& f) { return f.suffixes.contains(suffix); });
    if (format == saveFormats().cend())
        return cannotSave(path, QStringLiteral("results are saved as .png, .jpg, .webp or .tif files, and "
                                               "\u201c.%1\u201d is none of them")
                                    .arg(suffix));
    const PictureWrite written =
        WritePictureFile(picture, path, format->writer, format->quality, cancelled, photo);
    if (note)
        *note = aboutFile(path, written.notes);
    // A cancelled save also returns a message; PreviewActions::save drops it when the user pressed
    // Cancel.
    if (written.cancelled)
        return cannotSave(path, QStringLiteral("the save was cancelled"));
    return written.ok() ? QString() : cannotSave(path, written.reason);
}

QString OpenDialogFilter() {
    QStringList pictures, clips;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        pictures << QStringLiteral("*.") + QString::fromLatin1(format);
    for (const QString& suffix : VideoSource::clipSuffixes())
        clips << QStringLiteral("*.") + suffix;
    return QStringLiteral("Pictures and clips (%1 %2);;Pictures (%1);;Clips (%2);;All files (*)")
        .arg(pictures.join(QLatin1Char(' ')), clips.join(QLatin1Char(' ')));
}

QStringList SaveDialogFilters() {
    QStringList filters;
    // The join puts "*." between suffixes only, the pattern supplying the first: "JPEG (*.jpg
    // *.jpeg)".
    for (const SaveFormat& format : saveFormats())
        filters << QStringLiteral("%1 (*.%2)").arg(QLatin1String(format.name), format.suffixes.join(" *."));
    return filters;
}
