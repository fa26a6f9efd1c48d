#include "PhotoData.h"

#include <QFile>
#include <QtEndian>

#include <exiv2/exiv2.hpp>

#include <array>
#include <memory>
#include <mutex>

struct PhotoMetadata {
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    Exiv2::XmpData xmp;
};

namespace {

// What Exiv2 says while one of these is alive on this thread, instead of its default of printing it on the
// standard error stream: a damaged file's warnings become notes.
class Exiv2Messages {
public:
    Exiv2Messages() : outer_(std::exchange(current, this)) {}
    ~Exiv2Messages() { current = outer_; }
    Exiv2Messages(const Exiv2Messages&) = delete;
    Exiv2Messages& operator=(const Exiv2Messages&) = delete;

    QString first() const { return said_.isEmpty() ? QString() : said_.first(); }

    static void handle(int level, const char* message) {
        if (level >= Exiv2::LogMsg::warn && current)
            current->said_ << QString::fromUtf8(message).trimmed();
    }

private:
    static thread_local Exiv2Messages* current;
    Exiv2Messages* outer_;
    QStringList said_;
};

thread_local Exiv2Messages* Exiv2Messages::current = nullptr;

std::mutex xmpToolkitLock;

void lockXmpToolkit(void*, bool lock) {
    lock ? xmpToolkitLock.lock() : xmpToolkitLock.unlock();
}

// Exiv2's XMP toolkit is shared by every thread and wants a lock of its own; its messages go to the thread
// that caused them.
void setUpExiv2() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::XmpParser::initialize(lockXmpToolkit);
        Exiv2::LogMsg::setHandler(Exiv2Messages::handle);
    });
}

// Exiv2 0.27 hands images out in std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
std::unique_ptr<Exiv2::Image> openImage(const QString& path) {
    return std::unique_ptr<Exiv2::Image>(
        Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString()).release());
}

std::unique_ptr<Exiv2::Image> openImage(const QByteArray& contents) {
    return std::unique_ptr<Exiv2::Image>(
        Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(contents.constData()),
                                  long(contents.size()))
            .release());
}
#pragma GCC diagnostic pop

QString said(const Exiv2::AnyError& error) {
    return QString::fromUtf8(error.what()).trimmed();
}

// An ICC profile is a 128-byte header (its size, and "acsp" at 36) and a table of tags, each within it.
bool profileIntact(QByteArrayView profile) {
    constexpr qsizetype headerSize = 128, tagEntrySize = 12;
    if (profile.size() < headerSize + 4 ||
        qFromBigEndian<quint32>(profile.data()) != quint32(profile.size()) ||
        profile.sliced(36, 4) != QByteArrayView("acsp"))
        return false;
    const qint64 tags = qFromBigEndian<quint32>(profile.data() + headerSize);
    if (headerSize + 4 + tags * tagEntrySize > profile.size())
        return false;
    for (qint64 i = 0; i < tags; ++i) {
        const char* entry = profile.data() + headerSize + 4 + i * tagEntrySize;
        const qint64 offset = qFromBigEndian<quint32>(entry + 4), size = qFromBigEndian<quint32>(entry + 8);
        if (offset + size > profile.size())
            return false;
    }
    return true;
}

// The colour model a profile describes, as its header names it ("RGB", "CMYK", "GRAY").
QString profileModel(QByteArrayView profile) {
    return QString::fromLatin1(profile.sliced(16, 4)).trimmed();
}

// The profile, when it can describe the results, which are RGB; else nothing, with a note.
QByteArray usableProfile(const QByteArray& profile, QStringList& notes) {
    if (!profileIntact(profile)) {
        notes << QStringLiteral("its colour profile is damaged, so it is taken as sRGB and results are saved "
                                "without the profile");
        return {};
    }
    if (const QString model = profileModel(profile); model != QLatin1String("RGB")) {
        notes << QStringLiteral("its colour profile is for %1 colours, not RGB, so it is taken as sRGB and "
                                "results are saved without the profile")
                     .arg(model);
        return {};
    }
    return profile;
}

QByteArray embeddedProfile(Exiv2::Image& image) {
    if (!image.iccProfileDefined())
        return {};
    const Exiv2::DataBuf* profile = image.iccProfile();
    return QByteArray(reinterpret_cast<const char*>(profile->pData_), qsizetype(profile->size_));
}

std::shared_ptr<const PhotoMetadata> metadataOf(Exiv2::Image& image) {
    if (image.exifData().empty() && image.iptcData().empty() && image.xmpData().empty())
        return nullptr;
    return std::make_shared<const PhotoMetadata>(
        PhotoMetadata{image.exifData(), image.iptcData(), image.xmpData()});
}

// Tags that describe the layout of the file they were read from, not the picture's: the output has its own.
constexpr std::array layoutTags{
    "Exif.Image.ImageWidth",
    "Exif.Image.ImageLength",
    "Exif.Image.BitsPerSample",
    "Exif.Image.Compression",
    "Exif.Image.PhotometricInterpretation",
    "Exif.Image.StripOffsets",
    "Exif.Image.SamplesPerPixel",
    "Exif.Image.RowsPerStrip",
    "Exif.Image.StripByteCounts",
    "Exif.Image.PlanarConfiguration",
    "Exif.Image.TileWidth",
    "Exif.Image.TileLength",
    "Exif.Image.TileOffsets",
    "Exif.Image.TileByteCounts",
    "Exif.Image.SubIFDs",
    "Exif.Image.InterColorProfile",
    "Exif.Image.ExtraSamples",
    "Exif.Image.SampleFormat",
};

template <typename Data, typename Key> void eraseKey(Data& data, const char* key) {
    if (const auto found = data.findKey(Key(key)); found != data.end())
        data.erase(found);
}

template <typename Data, typename Key, typename Value>
void replaceIfPresent(Data& data, const char* key, const Value& value) {
    if (data.findKey(Key(key)) != data.end())
        data[key] = value;
}

// The EXIF to write beside pixels of `size` that are already turned upright.
Exiv2::ExifData exifFor(const Exiv2::ExifData& read, QSize size) {
    Exiv2::ExifData exif = read;
    Exiv2::ExifThumb(exif).erase();
    for (const char* key : layoutTags)
        eraseKey<Exiv2::ExifData, Exiv2::ExifKey>(exif, key);
    if (exif.empty())
        return exif;
    replaceIfPresent<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Image.Orientation", uint16_t(1));
    exif["Exif.Photo.PixelXDimension"] = uint32_t(size.width());
    exif["Exif.Photo.PixelYDimension"] = uint32_t(size.height());
    return exif;
}

Exiv2::XmpData xmpFor(const Exiv2::XmpData& read, QSize size) {
    Exiv2::XmpData xmp = read;
    using Key = Exiv2::XmpKey;
    replaceIfPresent<Exiv2::XmpData, Key>(xmp, "Xmp.tiff.Orientation", "1");
    replaceIfPresent<Exiv2::XmpData, Key>(xmp, "Xmp.tiff.ImageWidth", std::to_string(size.width()));
    replaceIfPresent<Exiv2::XmpData, Key>(xmp, "Xmp.tiff.ImageLength", std::to_string(size.height()));
    replaceIfPresent<Exiv2::XmpData, Key>(xmp, "Xmp.exif.PixelXDimension", std::to_string(size.width()));
    replaceIfPresent<Exiv2::XmpData, Key>(xmp, "Xmp.exif.PixelYDimension", std::to_string(size.height()));
    return xmp;
}

// One kind of what a photo carries, as a note names it and as it is left out of an image to be written.
struct Part {
    const char* name;
    bool (*present)(Exiv2::Image&);
    void (*leaveOut)(Exiv2::Image&);
};

const std::array parts{
    Part{"EXIF data", [](Exiv2::Image& i) { return !i.exifData().empty(); },
         [](Exiv2::Image& i) { i.clearExifData(); }},
    Part{"XMP data", [](Exiv2::Image& i) { return !i.xmpData().empty(); },
         [](Exiv2::Image& i) { i.clearXmpData(); }},
    Part{"IPTC data", [](Exiv2::Image& i) { return !i.iptcData().empty(); },
         [](Exiv2::Image& i) { i.clearIptcData(); }},
    Part{"colour profile", [](Exiv2::Image& i) { return i.iccProfileDefined(); },
         [](Exiv2::Image& i) { i.clearIccProfile(); }},
};

void fill(Exiv2::Image& image, const PhotoData& photo, QSize size) {
    if (photo.metadata) {
        image.setExifData(exifFor(photo.metadata->exif, size));
        Exiv2::XmpData xmp = xmpFor(photo.metadata->xmp, size);
        // WebP holds no IPTC: its fields go into the XMP that stands for them.
        if (image.supportsMetadata(Exiv2::mdIptc))
            image.setIptcData(photo.metadata->iptc);
        else
            Exiv2::copyIptcToXmp(photo.metadata->iptc, xmp);
        image.setXmpData(xmp);
    }
    if (!photo.iccProfile.isEmpty()) {
        Exiv2::DataBuf profile(reinterpret_cast<const Exiv2::byte*>(photo.iccProfile.constData()),
                               long(photo.iccProfile.size()));
        image.setIccProfile(profile, false);
    }
}

// Writes what `image` holds; on a failure, tries again leaving out one part at a time, then all. False when
// nothing could be written.
bool writeLeavingOutWhatFails(Exiv2::Image& image, const PhotoData& photo, QSize size, QStringList& notes) {
    QString failure;
    try {
        image.writeMetadata();
        return true;
    } catch (const Exiv2::AnyError& error) {
        failure = said(error);
    }
    for (const Part& part : parts) {
        if (!part.present(image))
            continue;
        part.leaveOut(image);
        try {
            image.writeMetadata();
            notes << QStringLiteral("its %1 could not be written (%2) and was left out")
                         .arg(part.name, failure);
            return true;
        } catch (const Exiv2::AnyError&) {
        }
        fill(image, photo, size);
    }
    notes << QStringLiteral("its metadata and colour profile could not be written (%1) and were left out")
                 .arg(failure);
    return false;
}

// Copied once, straight from Exiv2's memory: a 24 MP TIFF is 96 MB.
QByteArray contentsOf(Exiv2::BasicIo& io) {
    io.open();
    const QByteArray contents(reinterpret_cast<const char*>(io.mmap()), qsizetype(io.size()));
    io.munmap();
    io.close();
    return contents;
}

} // namespace

PhotoData ReadPhotoData(const QString& path, QStringList& notes) {
    setUpExiv2();
    const Exiv2Messages messages;
    std::unique_ptr<Exiv2::Image> image;
    try {
        image = openImage(path);
    } catch (const Exiv2::AnyError&) {
        return {}; // a format that holds no metadata here (BMP, GIF, ...)
    }
    PhotoData photo;
    try {
        image->readMetadata();
        photo.metadata = metadataOf(*image);
    } catch (const Exiv2::AnyError& error) {
        notes << QStringLiteral("its metadata is damaged (%1) and is left out of results saved from it")
                     .arg(said(error));
    }
    if (const QString warning = messages.first(); !warning.isEmpty())
        notes << QStringLiteral("part of its metadata is damaged (%1); results saved from it keep what could "
                                "be read")
                     .arg(warning);
    // Read before any damage that stopped the rest.
    if (const QByteArray profile = embeddedProfile(*image); !profile.isEmpty())
        photo.iccProfile = usableProfile(profile, notes);
    return photo;
}

QByteArray WithPhotoData(const QByteArray& encoded, const PhotoData& photo, QSize size, QStringList& notes) {
    if (!photo.metadata && photo.iccProfile.isEmpty())
        return encoded;
    setUpExiv2();
    const Exiv2Messages messages;
    std::unique_ptr<Exiv2::Image> image;
    try {
        image = openImage(encoded);
        image->readMetadata(); // what the encoder wrote, such as the name of a PNG's profile
    } catch (const Exiv2::AnyError& error) {
        notes << QStringLiteral("its metadata and colour profile could not be written (%1) and were left out")
                     .arg(said(error));
        return encoded;
    }
    fill(*image, photo, size);
    if (!writeLeavingOutWhatFails(*image, photo, size, notes))
        return encoded;
    // Exiv2 leaves out what it cannot encode (a tag too large for a JPEG's segment) and only warns.
    if (const QString warning = messages.first(); !warning.isEmpty())
        notes << QStringLiteral("some of its metadata was left out (%1)").arg(warning);
    return contentsOf(image->io());
}

QString JpegColourProblem(QByteArrayView contents) {
    // Segments follow the start-of-image marker, each a marker and a big-endian length, up to the frame
    // header (SOF0 to SOF15 but DHT, JPG and DAC), whose tenth byte is the number of components.
    qsizetype at = 2;
    while (at + 4 <= contents.size() && uchar(contents[at]) == 0xFF) {
        const uchar marker = uchar(contents[at + 1]);
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 9 < contents.size() && uchar(contents[at + 9]) == 4)
                return QStringLiteral(
                    "it is a CMYK JPEG, which Prismatica does not convert to RGB; save it as "
                    "RGB in a photo editor first");
            return {};
        }
        at += 2 + qFromBigEndian<quint16>(contents.data() + at + 2);
    }
    return {};
}
