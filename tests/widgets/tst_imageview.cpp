// The image view draws a bitmap's values converted from its colour space to the screen's (sRGB here), in
// each way it draws: as it is, shrunk to fit, scrolled across a picture larger than itself, and a picture
// shown instead; bitmap() keeps the values given.

#include "ImageView.h"

#include <QColorSpace>
#include <QTest>

namespace {

// Display P3 colours within sRGB's gamut, and their sRGB values worked out from the published primaries and
// curves (not with Qt's transforms).
const QColor p3Red(200, 60, 60), p3Green(60, 160, 90);
const QColor p3RedInSrgb(217, 42, 52), p3GreenInSrgb(0, 163, 82);

// The left half red, the right half green.
QImage halves(QSize size, const QColorSpace& space) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(p3Green);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width() / 2; ++x)
            picture.setPixelColor(x, y, p3Red);
    picture.setColorSpace(space);
    return picture;
}

int difference(QColor a, QColor b) {
    return std::max(
        {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

QColor shownAt(ImageView& view, QPoint spot) {
    return view.grab(QRect(spot, QSize(1, 1))).toImage().pixelColor(0, 0);
}

} // namespace

class ImageViewTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheValuesInTheScreensColours_data();
    void showsTheValuesInTheScreensColours();
    void keepsTransparencyWhileConverting();
};

void ImageViewTest::showsTheValuesInTheScreensColours_data() {
    QTest::addColumn<QSize>("pictureSize");
    QTest::addColumn<bool>("fitting");
    QTest::addColumn<bool>("instead"); // shown instead of an untagged bitmap
    QTest::addColumn<QPoint>("scroll");
    QTest::addColumn<QColorSpace>("space");
    QTest::addColumn<QPoint>("leftSpot"); // in the view, over the picture's left half
    QTest::addColumn<QPoint>("rightSpot");
    QTest::addColumn<QColor>("left");
    QTest::addColumn<QColor>("right");
    const QColorSpace p3(QColorSpace::DisplayP3);
    // The view is 400 x 300.
    QTest::newRow("as it is") << QSize(200, 100) << false << false << QPoint() << p3 << QPoint(50, 50)
                              << QPoint(150, 50) << p3RedInSrgb << p3GreenInSrgb;
    QTest::newRow("shrunk to fit") << QSize(1600, 800) << true << false << QPoint() << p3 << QPoint(100, 100)
                                   << QPoint(300, 100) << p3RedInSrgb << p3GreenInSrgb;
    // Picture pixels 600 to 1000 across are in view: the halves meet at 800.
    QTest::newRow("larger, scrolled") << QSize(1600, 800) << false << false << QPoint(600, 300) << p3
                                      << QPoint(100, 100) << QPoint(300, 100) << p3RedInSrgb << p3GreenInSrgb;
    QTest::newRow("shown instead") << QSize(200, 100) << false << true << QPoint() << p3 << QPoint(50, 50)
                                   << QPoint(150, 50) << p3RedInSrgb << p3GreenInSrgb;
    QTest::newRow("untagged: unchanged")
        << QSize(1600, 800) << false << false << QPoint(600, 300) << QColorSpace() << QPoint(100, 100)
        << QPoint(300, 100) << p3Red << p3Green;
}

void ImageViewTest::showsTheValuesInTheScreensColours() {
    QFETCH(QSize, pictureSize);
    QFETCH(bool, fitting);
    QFETCH(bool, instead);
    QFETCH(QPoint, scroll);
    QFETCH(QColorSpace, space);
    QFETCH(QPoint, leftSpot);
    QFETCH(QPoint, rightSpot);
    QFETCH(QColor, left);
    QFETCH(QColor, right);
    ImageView view;
    view.resize(400, 300);
    view.setFitting(fitting);
    const QImage picture = halves(pictureSize, space);
    view.setColorSpace(space);
    if (instead) {
        QImage black(pictureSize, QImage::Format_RGB32);
        black.fill(Qt::black);
        view.setBitmap(black);
        view.showInstead(picture);
    } else {
        view.setBitmap(picture);
    }
    view.scrollTo(scroll);
    QVERIFY2(difference(shownAt(view, leftSpot), left) <= 2, qPrintable(shownAt(view, leftSpot).name()));
    QVERIFY2(difference(shownAt(view, rightSpot), right) <= 2, qPrintable(shownAt(view, rightSpot).name()));
    if (!instead)
        QCOMPARE(view.bitmap().pixelColor(0, 0), p3Red); // the values themselves are kept

    // Scrolled back, the part that comes into view is converted too.
    view.scrollTo(QPoint());
    QVERIFY2(difference(shownAt(view, QPoint(10, 10)), left) <= 2,
             qPrintable(shownAt(view, QPoint(10, 10)).name()));
}

// An opaque top half above a half-transparent and a transparent quarter: each shows as the converted colour
// at the same opacity would, untagged.
void ImageViewTest::keepsTransparencyWhileConverting() {
    const auto layout = [](QColor colour, const QColorSpace& space) {
        QImage picture(200, 100, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < (y < 50 ? 200 : 100); ++x)
                picture.setPixelColor(
                    x, y, QColor(colour.red(), colour.green(), colour.blue(), y < 50 ? 255 : 128));
        picture.setColorSpace(space);
        return picture;
    };
    ImageView tagged, reference;
    tagged.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    tagged.setBitmap(layout(p3Red, QColorSpace(QColorSpace::DisplayP3)));
    reference.setBitmap(layout(p3RedInSrgb, QColorSpace()));
    for (ImageView* view : {&tagged, &reference})
        view->resize(400, 300);
    for (const QPoint spot : {QPoint(50, 25), QPoint(50, 75), QPoint(150, 75)})
        QVERIFY2(difference(shownAt(tagged, spot), shownAt(reference, spot)) <= 2,
                 qPrintable(shownAt(tagged, spot).name() + " " + shownAt(reference, spot).name()));
}

QTEST_MAIN(ImageViewTest)
#include "tst_imageview.moc"
