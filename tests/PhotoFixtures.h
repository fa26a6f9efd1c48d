#pragma once
// Photos as cameras write them, made with Qt and Exiv2, and their tags read back: for the tests of what a
// saved photo keeps, in prismatica-apply and in the window.
#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <exiv2/exiv2.hpp>

#include <functional>
#include <memory>
#include <string>

// Exiv2 0.27 hands images out in std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
inline std::unique_ptr<Exiv2::Image> openImage(const QString& path) {
    std::unique_ptr<Exiv2::Image> image(
        Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString()).release());
    image->readMetadata();
    return image;
}

// A tag's value of the type the tag is written in, from its text ("48/1 23/1 1234/100").
inline std::unique_ptr<Exiv2::Value> typedValue(const Exiv2::ExifKey& key, const char* text) {
    std::unique_ptr<Exiv2::Value> value(Exiv2::Value::create(key.defaultTypeId()).release());
    value->read(text);
    return value;
}
#pragma GCC diagnostic pop

inline const QByteArray adobeRgbProfile = QColorSpace(QColorSpace::AdobeRgb).iccProfile();

// The camera's tags, which every output keeps unless stripped.
inline const QList<QPair<const char*, const char*>> cameraTags{
    {"Exif.Image.Make", "Prismatica Optics"},
    {"Exif.Image.Model", "PX-1"},
    {"Exif.Photo.DateTimeOriginal", "2024:05:06 07:08:09"},
    {"Exif.GPSInfo.GPSLatitudeRef", "N"},
    {"Exif.GPSInfo.GPSLatitude", "48/1 23/1 1234/100"},
};
inline const char* const xmpCity = "Xmp.photoshop.City";
inline const char* const iptcCaption = "Iptc.Application2.Caption";

// 16 x 8 as stored: the left half black, the right half white. Orientation 6 turns it a quarter clockwise,
// upright 8 x 16 with the black half on top.
inline QImage sidewaysHalves() {
    QImage picture(16, 8, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 0));
    return picture;
}

inline QByteArray thumbnailJpeg() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    sidewaysHalves().scaled(8, 4).save(&buffer, "JPEG");
    return bytes;
}

// Everything a camera's JPEG may carry, on a picture `format` just written by Qt.
inline bool writeTaggedPhoto(const QString& path, const char* format, const QByteArray& profile,
                             const std::function<void(Exiv2::Image&)>& alsoTag = {}) {
    if (!QImageWriter(path, format).write(sidewaysHalves()))
        return false;
    std::unique_ptr<Exiv2::Image> image = openImage(path);
    Exiv2::ExifData& exif = image->exifData();
    for (const auto& [key, value] : cameraTags) {
        const Exiv2::ExifKey exifKey(key);
        exif.add(exifKey, typedValue(exifKey, value).get());
    }
    exif["Exif.Image.Orientation"] = uint16_t(6);
    exif["Exif.Photo.PixelXDimension"] = uint32_t(16);
    exif["Exif.Photo.PixelYDimension"] = uint32_t(8);
    const QByteArray thumbnail = thumbnailJpeg();
    Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumbnail.constData()),
                                            long(thumbnail.size()));
    image->xmpData()[xmpCity] = "Brest";
    image->iptcData()[iptcCaption] = "The harbour at dawn";
    Exiv2::DataBuf buffer(reinterpret_cast<const Exiv2::byte*>(profile.constData()), long(profile.size()));
    image->setIccProfile(buffer, false);
    if (alsoTag)
        alsoTag(*image);
    image->writeMetadata();
    return true;
}

inline QString tag(Exiv2::Image& image, const char* key) {
    const QString name = QString::fromLatin1(key);
    if (name.startsWith("Exif.")) {
        const auto found = image.exifData().findKey(Exiv2::ExifKey(key));
        return found == image.exifData().end() ? QString() : QString::fromStdString(found->toString());
    }
    if (name.startsWith("Xmp.")) {
        const auto found = image.xmpData().findKey(Exiv2::XmpKey(key));
        return found == image.xmpData().end() ? QString() : QString::fromStdString(found->toString());
    }
    const auto found = image.iptcData().findKey(Exiv2::IptcKey(key));
    return found == image.iptcData().end() ? QString() : QString::fromStdString(found->toString());
}

inline QByteArray profileOf(Exiv2::Image& image) {
    if (!image.iccProfileDefined())
        return {};
    return QByteArray(reinterpret_cast<const char*>(image.iccProfile()->pData_), image.iccProfile()->size_);
}
