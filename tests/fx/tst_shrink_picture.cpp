// Screen-size copies: the area-averaging shrink against the mean it must compute, and the fitted sizes.
#include "FilterTestSupport.h"
#include "ShrinkPicture.h"

#include <QTest>

using namespace prismatica;

namespace {

// The mean of the picture over the rectangle output pixel (x, y) covers, by direct integration over the
// input pixels it overlaps, in double precision: the definition the shrink is held to.
QRgb areaMean(const QImage& picture, QSize size, int x, int y) {
    // Input pixels per output pixel on each axis. 97 columns shrunk to 39 give 2.487; a side that
    // grows gives less than 1, as 10 columns to 23 give 0.435.
    const double rx = double(picture.width()) / size.width(), ry = double(picture.height()) / size.height();
    const double left = x * rx, right = (x + 1) * rx, top = y * ry, bottom = (y + 1) * ry;
    double sums[4] = {};
    // Truncating finds the first input row or column the rectangle touches, since its edges are
    // not negative. An index equal to the far edge is left out, because that pixel shares no area
    // with the rectangle.
    for (int py = int(top); py < bottom; ++py)
        for (int px = int(left); px < right; ++px) {
            // A pixel counts by the part of it inside the rectangle. With 97 columns to 39, output
            // column 0 spans 0 to 2.487, so input columns 0, 1 and 2 weigh 1, 1 and 0.487.
            const double area = (std::min(right, px + 1.0) - std::max(left, double(px))) *
                                (std::min(bottom, py + 1.0) - std::max(top, double(py)));
            const QRgb p = picture.pixel(px, py);
            sums[0] += area * qAlpha(p);
            sums[1] += area * qRed(p);
            sums[2] += area * qGreen(p);
            sums[3] += area * qBlue(p);
        }
    // The weights above add up to the rectangle's area, so dividing by it gives a mean.
    const double total = (right - left) * (bottom - top);
    const auto level = [&](int i) { return int(std::lround(sums[i] / total)); };
    return qRgba(level(1), level(2), level(3), level(0));
}

// Averages premultiplied values, so a transparent pixel adds no colour of its own. An opaque red
// pixel and a fully transparent one average to 128 in both alpha and red, which is
// half-transparent pure red.
QImage areaMeans(const QImage& picture, QSize size) {
    const QImage premultiplied = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage means(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            means.setPixel(x, y, areaMean(premultiplied, size, x, y));
    return means;
}

} // namespace

class ShrinkPictureTest : public QObject {
    Q_OBJECT

private slots:
    void shrinkIsTheAreaMean_data();
    void shrinkIsTheAreaMean();
    void shrinkRefusesNothingToShrink();
    void fittedSizeKeepsTheShape_data();
    void fittedSizeKeepsTheShape();
    void shrinkScaleIsTheLongerSidesRatio();
};

void ShrinkPictureTest::shrinkIsTheAreaMean_data() {
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QSize>("size");
    const QImage noise = noisePicture({97, 61}, false);
    QTest::newRow("by 2.5, translucent") << noise << QSize(39, 24);
    QTest::newRow("by a whole 4 down, 1 across") << noise.copy(0, 0, 96, 60) << QSize(96, 15);
    QTest::newRow("by 7.3 and 5.1") << noise << QSize(13, 12);
    QTest::newRow("to one pixel") << noise << QSize(1, 1);
    QTest::newRow("the same size") << noise << noise.size();
    // Across, an output pixel is narrower than an input one: column 2 spans 0.87 to 1.30 and so
    // mixes input columns 0 and 1.
    QTest::newRow("grown on one side") << noise.copy(0, 0, 10, 61) << QSize(23, 20);
    // Large enough to be shared out among threads; the bands must meet without a seam.
    QTest::newRow("photo by 3.3") << builtinPicture("pebbles").scaled(1800, 1341) << QSize(545, 406);
    QTest::newRow("opaque, not premultiplied")
        << builtinPicture("petals").convertToFormat(QImage::Format_RGB32) << QSize(100, 74);
}

void ShrinkPictureTest::shrinkIsTheAreaMean() {
    QFETCH(QImage, picture);
    QFETCH(QSize, size);
    const QImage shrunk = shrinkPicture(picture, size);
    QCOMPARE(shrunk.format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(shrunk.size(), size);
    const QImage expected = areaMeans(picture, size);
    // Float sums against double ones: a channel may round the other way where the mean lies on a half.
    QVERIFY2(maxChannelDifference(shrunk, expected) <= 1,
             qPrintable(QString::number(maxChannelDifference(shrunk, expected))));
    // The check above lets every channel be off by one; this one fails a shrink that leans
    // steadily to one side.
    QVERIFY(meanChannelDifference(shrunk, expected) < 0.01);
}

// A null picture, a size with one side zero and a negative size each give a null image.
void ShrinkPictureTest::shrinkRefusesNothingToShrink() {
    const QImage picture = noisePicture({8, 8}, true);
    QVERIFY(shrinkPicture(QImage(), {4, 4}).isNull());
    QVERIFY(shrinkPicture(picture, {0, 4}).isNull());
    QVERIFY(shrinkPicture(picture, {-1, -1}).isNull());
}

void ShrinkPictureTest::fittedSizeKeepsTheShape_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("view");
    QTest::addColumn<QSize>("fitted");
    // The tighter side sets the scale and the other is rounded to nearest: 734 / 6000 makes 4000
    // rows 489.3, so 489.
    QTest::newRow("wide photo in a tall view") << QSize(6000, 4000) << QSize(734, 718) << QSize(734, 489);
    QTest::newRow("tall photo") << QSize(4000, 6000) << QSize(734, 718) << QSize(479, 718);
    QTest::newRow("fits already") << QSize(600, 447) << QSize(734, 718) << QSize(600, 447);
    QTest::newRow("one side too long") << QSize(600, 447) << QSize(300, 718) << QSize(300, 224);
    // 3 rows at a scale of 1/100 would round to 0, so the short side is held at 1.
    QTest::newRow("a sliver stays a pixel") << QSize(10000, 3) << QSize(100, 100) << QSize(100, 1);
    // QSize() is -1 x -1, so a result of 0 x 0 would fail the comparison.
    QTest::newRow("empty view") << QSize(600, 447) << QSize(0, 718) << QSize();
    QTest::newRow("empty picture") << QSize() << QSize(734, 718) << QSize();
}

void ShrinkPictureTest::fittedSizeKeepsTheShape() {
    QFETCH(QSize, picture);
    QFETCH(QSize, view);
    QFETCH(QSize, fitted);
    QCOMPARE(fittedSize(picture, view), fitted);
}

// The shorter side carries more of the rounding: 489 / 4000 is 0.12225 where 734 / 6000 is
// 0.12233. An empty picture has no side to divide by and gives 1.
void ShrinkPictureTest::shrinkScaleIsTheLongerSidesRatio() {
    QCOMPARE(shrinkScale({6000, 4000}, {734, 489}), 734 / 6000.0);
    QCOMPARE(shrinkScale({4000, 6000}, {479, 718}), 718 / 6000.0);
    QCOMPARE(shrinkScale({}, {10, 10}), 1.0);
}

QTEST_GUILESS_MAIN(ShrinkPictureTest)
#include "tst_shrink_picture.moc"
