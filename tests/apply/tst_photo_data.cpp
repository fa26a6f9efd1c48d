// What a photo's file carries beside its pixels (its colour profile, EXIF, XMP and IPTC) through
// prismatica-apply into every still format, with and without --strip-metadata; and what becomes of a damaged
// or unusable part of it: one note, and nothing else lost. The photos are made here with Qt, Exiv2 and
// libjpeg.
#include "PhotoFixtures.h"
#include "ProgramRuns.h"

#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace {

// A copy of the profile with its colour model changed, or with a tag that points past its end.
QByteArray withModel(QByteArray profile, const char* model) {
    return profile.replace(16, 4, model);
}

QByteArray withTagPastItsEnd(QByteArray profile) {
    const quint32 pastTheEnd = qToBigEndian(quint32(profile.size()));
    profile.replace(128 + 4 + 4, 4, reinterpret_cast<const char*>(&pastTheEnd), 4);
    return profile;
}

// The red column of the matrix named as a table (A2B0) instead: a whole profile, but not the kind Qt reads.
QByteArray withTablesForMatrix(QByteArray profile) {
    return profile.replace(profile.indexOf("rXYZ"), 4, "A2B0");
}

// The JPEG with its EXIF segment cut to its first `kept` bytes (and its length said so).
bool truncateExif(const QString& path, int kept) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const qsizetype segment = bytes.indexOf("\xFF\xE1");
    if (segment < 0 || bytes.mid(segment + 4, 4) != "Exif")
        return false;
    const int length = qFromBigEndian<quint16>(bytes.constData() + segment + 2);
    bytes.remove(segment + 2 + kept, length - kept);
    const quint16 newLength = qToBigEndian(quint16(kept));
    bytes.replace(segment + 2, 2, reinterpret_cast<const char*>(&newLength), 2);
    file.resize(0);
    return file.write(bytes) == bytes.size();
}

// An 8 x 8 CMYK JPEG, as prepress software writes them.
bool writeCmykJpeg(const QString& path) {
    FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!out)
        return false;
    jpeg_compress_struct compress{};
    jpeg_error_mgr errors{};
    compress.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compress);
    jpeg_stdio_dest(&compress, out);
    compress.image_width = 8;
    compress.image_height = 8;
    compress.input_components = 4;
    compress.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&compress);
    jpeg_start_compress(&compress, TRUE);
    std::vector<JSAMPLE> row(8 * 4, 0);
    for (int x = 0; x < 8; ++x)
        row[x * 4] = 255; // cyan
    for (int y = 0; y < 8; ++y) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&compress, rows, 1);
    }
    jpeg_finish_compress(&compress);
    jpeg_destroy_compress(&compress);
    return std::fclose(out) == 0;
}

// The IPTC caption; WebP holds no IPTC, and has it as XMP's description.
QString caption(Exiv2::Image& image, const QString& suffix) {
    if (suffix != "webp")
        return tag(image, iptcCaption);
    return tag(image, "Xmp.dc.description").remove(QStringLiteral("lang=\"x-default\" "));
}

QImage upright(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read();
}

QStringList linesOf(const QString& text) {
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class PhotoDataTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void aPhotoKeepsWhatItCarries_data();
    void aPhotoKeepsWhatItCarries();
    void aDamagedPartIsLeftOutWithANote_data();
    void aDamagedPartIsLeftOutWithANote();

private:
    QString file(const QString& name) const { return folder_.filePath(name); }

    QTemporaryDir folder_;
};

void PhotoDataTest::initTestCase() {
    QVERIFY(folder_.isValid());
    QVERIFY(!adobeRgbProfile.isEmpty());
    QVERIFY(writeTaggedPhoto(file("camera.jpg"), "jpeg", adobeRgbProfile));
}

void PhotoDataTest::aPhotoKeepsWhatItCarries_data() {
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("strip");
    QTest::addColumn<bool>("batch");
    for (const char* suffix : {"jpg", "png", "webp", "tif"}) {
        QTest::addRow("%s", suffix) << suffix << false << false;
        QTest::addRow("%s stripped", suffix) << suffix << true << false;
    }
    // A batch reads and writes its pictures its own way, on worker threads.
    QTest::addRow("jpg in a batch") << "jpg" << false << true;
    QTest::addRow("jpg stripped in a batch") << "jpg" << true << true;
}

// The pixels are turned upright and inverted; the profile stays byte for byte even when the metadata goes.
void PhotoDataTest::aPhotoKeepsWhatItCarries() {
    QFETCH(QString, suffix);
    QFETCH(bool, strip);
    QFETCH(bool, batch);
    const QString name = QStringLiteral("out%1%2").arg(strip ? "-stripped" : "", batch ? "-batch" : "");
    const QString out = file(QStringLiteral("%1.%2").arg(name, suffix));
    QStringList arguments{file("camera.jpg"), batch ? file(name + "-{stem}.jpg") : out, "Invert"};
    if (strip)
        arguments << "--strip-metadata";
    const Outcome run = apply(arguments);
    QCOMPARE(run.status, 0);
    QVERIFY2(linesOf(run.err).size() == (batch ? 1 : 0), qPrintable(run.err)); // a batch's summary
    if (batch)
        QVERIFY(QFile::rename(file(name + "-camera.jpg"), out));

    const QImage picture = upright(out);
    QCOMPARE(picture.size(), QSize(8, 16));
    QVERIFY(qGray(picture.pixel(4, 2)) > 200); // black on top, inverted
    QVERIFY(qGray(picture.pixel(4, 13)) < 50);

    std::unique_ptr<Exiv2::Image> image = openImage(out);
    QCOMPARE(profileOf(*image), adobeRgbProfile);
    for (const auto& [key, value] : cameraTags)
        QCOMPARE(tag(*image, key), strip ? QString() : QString::fromLatin1(value));
    QCOMPARE(tag(*image, xmpCity), strip ? QString() : QStringLiteral("Brest"));
    QCOMPARE(caption(*image, suffix), strip ? QString() : QStringLiteral("The harbour at dawn"));
    const bool hasGps = std::any_of(image->exifData().begin(), image->exifData().end(),
                                    [](const Exiv2::Exifdatum& d) { return d.groupName() == "GPSInfo"; });
    QCOMPARE(hasGps, !strip);
    if (strip)
        return;
    QCOMPARE(tag(*image, "Exif.Image.Orientation"), QStringLiteral("1"));
    QCOMPARE(tag(*image, "Exif.Photo.PixelXDimension"), QStringLiteral("8"));
    QCOMPARE(tag(*image, "Exif.Photo.PixelYDimension"), QStringLiteral("16"));
    QCOMPARE(Exiv2::ExifThumbC(image->exifData()).copy().size_, 0);
}

enum class Damage {
    Profile,
    ProfileForCmyk,
    ProfileOfTables,
    TruncatedExif,
    ExifTooLargeForJpeg,
    XmpTooLargeForJpeg,
    CmykJpeg
};
Q_DECLARE_METATYPE(Damage)
// What a damaged photo's output is written without.
enum class Part { None, Profile, CameraTags, Xmp };
Q_DECLARE_METATYPE(Part)

void PhotoDataTest::aDamagedPartIsLeftOutWithANote_data() {
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("note");
    QTest::addColumn<Part>("leftOut");
    QTest::newRow("damaged profile") << Damage::Profile << "png"
                                     << "its colour profile is damaged" << Part::Profile;
    QTest::newRow("profile for CMYK") << Damage::ProfileForCmyk << "png"
                                      << "its colour profile is for CMYK colours, not RGB" << Part::Profile;
    // Intact, but with tables where Qt reads a matrix: Exiv2 alone would spoil the WebP file with it.
    QTest::newRow("profile of tables, to WebP") << Damage::ProfileOfTables << "webp"
                                                << "cannot be written into a WEBP file" << Part::Profile;
    QTest::newRow("truncated EXIF") << Damage::TruncatedExif << "png"
                                    << "part of its metadata is damaged" << Part::CameraTags;
    // Exiv2 leaves the one tag out of the segment; the rest of the EXIF stays.
    QTest::newRow("EXIF too large for a JPEG") << Damage::ExifTooLargeForJpeg << "jpg"
                                               << "Exif.Photo.UserComment not encoded" << Part::None;
    QTest::newRow("XMP too large for a JPEG") << Damage::XmpTooLargeForJpeg << "jpg"
                                              << "its XMP data could not be written" << Part::Xmp;
    QTest::newRow("CMYK JPEG") << Damage::CmykJpeg << "png"
                               << "it is a CMYK JPEG" << Part::None;
}

// Each damage is told in one line, and only what the line names is left out.
void PhotoDataTest::aDamagedPartIsLeftOutWithANote() {
    QFETCH(Damage, damage);
    QFETCH(QString, out);
    QFETCH(QString, note);
    QFETCH(Part, leftOut);
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    const std::string large(70000, 'x');
    QString in = file(name + ".jpg");
    switch (damage) {
    case Damage::Profile:
        QVERIFY(writeTaggedPhoto(in, "jpeg", withTagPastItsEnd(adobeRgbProfile)));
        break;
    case Damage::ProfileForCmyk:
        QVERIFY(writeTaggedPhoto(in, "jpeg", withModel(adobeRgbProfile, "CMYK")));
        break;
    case Damage::ProfileOfTables:
        QVERIFY(writeTaggedPhoto(in, "jpeg", withTablesForMatrix(adobeRgbProfile)));
        break;
    case Damage::TruncatedExif:
        QVERIFY(writeTaggedPhoto(in, "jpeg", adobeRgbProfile));
        QVERIFY(truncateExif(in, 60));
        break;
    case Damage::ExifTooLargeForJpeg:
        in = file(name + ".tif"); // a TIFF's EXIF has no size limit
        QVERIFY(writeTaggedPhoto(in, "tiff", adobeRgbProfile, [&](Exiv2::Image& image) {
            image.exifData()["Exif.Photo.UserComment"] = "charset=Ascii " + large;
        }));
        break;
    case Damage::XmpTooLargeForJpeg:
        in = file(name + ".tif");
        QVERIFY(writeTaggedPhoto(in, "tiff", adobeRgbProfile, [&](Exiv2::Image& image) {
            image.xmpData()["Xmp.photoshop.Instructions"] = large;
        }));
        break;
    case Damage::CmykJpeg:
        QVERIFY(writeCmykJpeg(in));
        break;
    }
    const QString output = file(name + "-out." + out);
    const Outcome run = apply({in, output, "Invert"});
    const QStringList lines = linesOf(run.err);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(note), qPrintable(lines.first()));
    if (damage == Damage::CmykJpeg) {
        QCOMPARE(run.status, 6);
        QVERIFY(!QFile::exists(output));
        return;
    }
    QCOMPARE(run.status, 0);
    QCOMPARE(upright(output).size(), QSize(8, 16));
    std::unique_ptr<Exiv2::Image> image = openImage(output);
    QCOMPARE(profileOf(*image), leftOut == Part::Profile ? QByteArray() : adobeRgbProfile);
    QCOMPARE(tag(*image, "Exif.Image.Make"),
             leftOut == Part::CameraTags ? QString() : QStringLiteral("Prismatica Optics"));
    QCOMPARE(tag(*image, xmpCity), leftOut == Part::Xmp ? QString() : QStringLiteral("Brest"));
    QCOMPARE(caption(*image, out), QStringLiteral("The harbour at dawn"));
}

QTEST_MAIN(PhotoDataTest)
#include "tst_photo_data.moc"
