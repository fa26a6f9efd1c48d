// prismatica-apply at 16 bits a channel: deep pictures keep their levels through the filters and into PNG and
// TIFF files, and --depth chooses.
#include "PictureDepth.h"
#include "ProgramRuns.h"

#include <QTemporaryDir>
#include <QTest>

#include <set>

using namespace prismatica;

namespace {

constexpr int gradientLevels = 4096;

// Red rises by 9 of 65535 a pixel from 0.1 to 0.66: 4,096 levels, of which 8 bits keep 145, and which a
// contrast of 1.3 stretches apart without pushing any past black or white. Green falls and blue stays, so
// that swapped channels show.
QImage deepGradient() {
    QImage picture(gradientLevels, 4, QImage::Format_RGBA64);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < gradientLevels; ++x)
            picture.setPixelColor(x, y,
                                  QColor::fromRgba64(quint16(6554 + 9 * x), quint16(50000 - 8 * x), 20000));
    return picture;
}

const QRgba64* deepRow(const QImage& picture, int y) {
    return reinterpret_cast<const QRgba64*>(picture.constScanLine(y));
}

int distinctReds(const QImage& picture) {
    const QImage deep = picture.convertToFormat(QImage::Format_RGBA64);
    std::set<quint16> reds;
    for (int y = 0; y < deep.height(); ++y)
        for (int x = 0; x < deep.width(); ++x)
            reds.insert(deepRow(deep, y)[x].red());
    return int(reds.size());
}

} // namespace

Q_DECLARE_METATYPE(Chain)

class DepthTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void keepsTheLevelsOfADeepPicture_data();
    void keepsTheLevelsOfADeepPicture();
    void channelsKeepTheirOrder_data();
    void channelsKeepTheirOrder();
    void anEightBitPictureAtSixteenBitsGetsLevelsBetween();

private:
    QString path(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
};

void DepthTest::initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(deepGradient().save(path("deep.png")));
}

void DepthTest::keepsTheLevelsOfADeepPicture_data() {
    QTest::addColumn<QStringList>("arguments"); // after IN and OUT
    QTest::addColumn<QString>("output");        // OUT; {stem} makes it a batch
    QTest::addColumn<Chain>("chain");           // what the arguments ask for, as the library takes it
    QTest::addColumn<bool>("sixteenBits");
    QTest::addColumn<int>("tolerance"); // from the library's 8-bit rendering, in 8-bit levels

    const Chain identity{{"Brightness Contrast", {{"Brightness", 0.0}, {"Contrast", 1.0}}}};
    const Chain defaults{{"Brightness Contrast", {}}};
    const QStringList identityArguments{"Brightness Contrast:Brightness=0,Contrast=1"};
    const QStringList defaultArguments{"Brightness Contrast"};
    const QStringList eightBits{"--depth", "8"};
    QTest::newRow("an identity setting, PNG") << identityArguments << "out.png" << identity << true << 1;
    QTest::newRow("Brightness Contrast's defaults, PNG")
        << defaultArguments << "out.png" << defaults << true << 1;
    QTest::newRow("an identity setting, TIFF") << identityArguments << "out.tif" << identity << true << 1;
    QTest::newRow("Brightness Contrast's defaults, TIFF")
        << defaultArguments << "out.tif" << defaults << true << 1;
    QTest::newRow("a blur's two passes, each at 16 bits")
        << QStringList{"Gaussian Blur:Radius=2"} << "out.png" << Chain{{"Gaussian Blur", {{"Radius", 2.0}}}}
        << true << 1;
    QTest::newRow("a batch") << defaultArguments << "{stem}-batch.png" << defaults << true << 1;
    QTest::newRow("--depth 8, PNG") << eightBits + defaultArguments << "out8.png" << defaults << false << 1;
    QTest::newRow("--depth 8, TIFF") << eightBits + defaultArguments << "out8.tif" << defaults << false << 1;
    QTest::newRow("--depth 8, a batch")
        << eightBits + defaultArguments << "{stem}-batch8.png" << defaults << false << 1;
    QTest::newRow("JPEG holds 8 bits") << defaultArguments << "out.jpg" << defaults << false << 4;
}

void DepthTest::keepsTheLevelsOfADeepPicture() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    QFETCH(Chain, chain);
    QFETCH(bool, sixteenBits);
    QFETCH(int, tolerance);

    const Outcome outcome = apply(QStringList{path("deep.png"), path(output)} + arguments);
    QVERIFY2(outcome.status == 0, qPrintable(outcome.err));
    const QImage written(path(QString(output).replace("{stem}", "deep")));
    QVERIFY(!written.isNull());
    QCOMPARE(depthOf(written) == ChannelDepth::Sixteen, sixteenBits);
    if (sixteenBits)
        QVERIFY2(distinctReds(written) > 4000, qPrintable(QString::number(distinctReds(written))));
    // The same look as at 8 bits.
    const QImage expected = renderChain(deepGradient().convertToFormat(QImage::Format_ARGB32), chain, {});
    QVERIFY(!expected.isNull());
    QVERIFY(maxChannelDifference(written, expected) <= tolerance);
}

void DepthTest::channelsKeepTheirOrder_data() {
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<int>("alpha");             // of every pixel, 0..65535
    QTest::addColumn<QStringList>("arguments"); // after IN and OUT
    QTest::addColumn<Chain>("chain");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("tolerance"); // from the library's 8-bit rendering, in 8-bit levels

    const Chain invert{{"Invert", {}}};
    const QStringList turnHues{"Hue Saturation:Hue=60"};
    const Chain hueTurn{{"Hue Saturation", {{"Hue", 60.0}}}};
    QTest::newRow("16 bits, PNG") << QImage::Format_RGBA64 << 65535 << QStringList{"Invert"} << invert
                                  << "turned.png" << 1;
    QTest::newRow("16 bits, TIFF") << QImage::Format_RGBA64 << 65535 << QStringList{"Invert"} << invert
                                   << "turned.tif" << 1;
    QTest::newRow("8 bits with --depth 16")
        << QImage::Format_ARGB32 << 65535 << QStringList{"--depth", "16", "Invert"} << invert << "turned.png"
        << 1;
    // Invert treats every channel alike; a turn of the hues tells them apart on the way in as well.
    QTest::newRow("a hue turned at 16 bits")
        << QImage::Format_RGBA64 << 65535 << turnHues << hueTurn << "hue.png" << 1;
    // Premultiplied at 8 bits, half-transparent colours lose a level more than at 16.
    QTest::newRow("half transparent, 16 bits")
        << QImage::Format_RGBA64 << 32768 << turnHues << hueTurn << "translucent.png" << 2;
}

// Red, green and blue far from each other in both halves of the picture.
void DepthTest::channelsKeepTheirOrder() {
    QFETCH(QImage::Format, format);
    QFETCH(int, alpha);
    QFETCH(QStringList, arguments);
    QFETCH(Chain, chain);
    QFETCH(QString, output);
    QFETCH(int, tolerance);

    QImage picture(8, 4, QImage::Format_RGBA64);
    for (int x = 0; x < picture.width(); ++x)
        for (int y = 0; y < picture.height(); ++y)
            picture.setPixelColor(x, y,
                                  x < 4 ? QColor::fromRgba64(60001, 30002, 5003, quint16(alpha))
                                        : QColor::fromRgba64(7004, 41005, 63006, quint16(alpha)));
    picture.convertTo(format);
    QVERIFY(picture.save(path("coloured.png")));

    const Outcome outcome = apply(QStringList{path("coloured.png"), path(output)} + arguments);
    QCOMPARE(outcome.err, QString());
    QCOMPARE(outcome.status, 0);
    const QImage written(path(output));
    QCOMPARE(depthOf(written), ChannelDepth::Sixteen);
    const QImage expected = renderChain(picture.convertToFormat(QImage::Format_ARGB32), chain, {});
    QVERIFY(!expected.isNull());
    QVERIFY2(maxChannelDifference(written, expected) <= tolerance,
             qPrintable(QString::number(maxChannelDifference(written, expected))));
}

// Processed at 16 bits, an 8-bit picture's colours land between its own 256 levels; at 8 bits every level of
// the file would be a multiple of 257.
void DepthTest::anEightBitPictureAtSixteenBitsGetsLevelsBetween() {
    QImage picture(256, 2, QImage::Format_ARGB32);
    for (int x = 0; x < picture.width(); ++x)
        for (int y = 0; y < picture.height(); ++y)
            picture.setPixelColor(x, y, QColor(x, 255 - x, 128));
    QVERIFY(picture.save(path("shallow.png")));

    const Outcome outcome = apply({path("shallow.png"), path("deepened.png"), "--depth", "16",
                                   "Brightness Contrast:Brightness=0,Contrast=0.7"});
    QCOMPARE(outcome.err, QString());
    QCOMPARE(outcome.status, 0);
    const QImage written = QImage(path("deepened.png")).convertToFormat(QImage::Format_RGBA64);
    QCOMPARE(depthOf(QImage(path("deepened.png"))), ChannelDepth::Sixteen);
    int between = 0;
    for (int x = 0; x < written.width(); ++x)
        between += deepRow(written, 0)[x].red() % 257 != 0;
    QVERIFY2(between > 200, qPrintable(QString::number(between)));
}

QTEST_GUILESS_MAIN(DepthTest)
#include "tst_depth.moc"
