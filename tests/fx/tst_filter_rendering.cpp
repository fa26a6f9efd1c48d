// Filters rendered for real on the shared GPU context, compared with exact or CPU-computed expectations.
#include "Catalogue.h"
#include "Filter.h"
#include "FilterTestSupport.h"
#include "GpuContext.h"

#include <QTest>
#include <QTransform>

#include <cmath>

using namespace prismatica;

// Renders filters on the shared GPU context and compares the pixels with known values, a CPU
// computation or a QImage operation. Qt Test runs initTestCase() first, then feeds each test the
// rows of the slot with the same name plus "_data". Two sweeps run the catalogue's filters over
// the built-in pictures loaded at the start, while the other tests make small noise pictures of
// their own. The last five tests look at the filter object instead: when it runs, what survives a
// failed run and which pixel buffer a result is written to.
class FilterRenderingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyFilterRendersItsDefaults_data();
    void everyFilterRendersItsDefaults();
    void everyFilterSurvivesExtremeValues_data();
    void everyFilterSurvivesExtremeValues();
    void invertIsExact();
    void gaussianBlurMatchesTheCpu_data();
    void gaussianBlurMatchesTheCpu();
    void cropKeepsExactPixels_data();
    void cropKeepsExactPixels();
    void rotate90TurnsClockwise();
    void outputRunsOnlyWhenSomethingChanged();
    void aFilterThatCannotRunKeepsItsPreviousOutput();
    void aTakenPictureHoldsItsResult_data();
    void aTakenPictureHoldsItsResult();
    void aRunWritesAnotherBufferOnlyWhileTheLastOutputIsHeld_data();
    void aRunWritesAnotherBufferOnlyWhileTheLastOutputIsHeld();

private:
    QImage pebbles_;
    QImage petals_;
};

void FilterRenderingTest::initTestCase() {
    pebbles_ = builtinPicture("pebbles");
    petals_ = builtinPicture("petals");
    // The expected sizes further down are worked out from 600 x 447, so another picture would
    // break them.
    QCOMPARE(pebbles_.size(), QSize(600, 447));
    QCOMPARE(petals_.size(), QSize(260, 193));
    // A failure here makes Qt Test skip the tests that follow, which is why they use the instance
    // without checking it.
    QVERIFY2(GpuContext::instance(), "these tests need an OpenGL 3.3 context (Mesa's EGL)");
}

void FilterRenderingTest::everyFilterRendersItsDefaults_data() {
    QTest::addColumn<QString>("name");
    for (const QString& name : allFilterNames())
        QTest::newRow(qPrintable(name)) << name;
}

void FilterRenderingTest::everyFilterRendersItsDefaults() {
    QFETCH(QString, name);
    auto filter = CreateFilter(name);
    QVERIFY(filter);
    const QImage output = render(*filter, pebbles_, &petals_);
    QVERIFY(!output.isNull());
    // A GL error need not show in the picture, so it is checked separately.
    QVERIFY(!GpuContext::instance()->takeError());

    // Affine Transform: 600 x 447 turned by 20 degrees and scaled by 0.8 spans 573.4 x 500.2.
    static const QHash<QString, QSize> otherSizes{
        {"Crop", {300, 320}},  {"Affine Transform", {574, 501}}, {"Perspective Transform", {520, 400}},
        {"Scale", {300, 224}}, {"Rotate 90", {447, 600}},        {"Straighten", {600, 447}}};
    // A filter outside Geometry must keep the 600 x 447 of its input, which is the fallback of
    // value(). In the table, Scale halves 447 to 223.5 and gives 224, and Affine Transform rounds
    // both of its spans up. A Geometry filter missing from the table passes with any size that is
    // not empty.
    if (FindFilterClass(name)->Category != "Geometry" || otherSizes.contains(name))
        QCOMPARE(output.size(), otherSizes.value(name, pebbles_.size()));
    else
        QVERIFY(!output.size().isEmpty());

    // Filters whose whole point is one colour.
    static const QStringList uniformByDesign{"Fill", "Solid Color"};
    // This works in both directions: a filter that flattens the picture by mistake fails, and so
    // does a fill that leaves a trace of its input.
    QCOMPARE(isUniform(output), uniformByDesign.contains(name));
}

void FilterRenderingTest::everyFilterSurvivesExtremeValues_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("extreme");
    for (const QString& name : allFilterNames()) {
        QTest::addRow("%s at minimum, points far off", qPrintable(name)) << name << -1;
        QTest::addRow("%s at maximum, points far off", qPrintable(name)) << name << 1;
    }
}

// Every number, choice and flag at one end of its range and every point far outside the picture: the filter
// still gives a picture, with no GL error.
void FilterRenderingTest::everyFilterSurvivesExtremeValues() {
    QFETCH(QString, name);
    QFETCH(int, extreme);
    auto filter = CreateFilter(name);
    QVERIFY(filter);
    for (const ParameterDeclaration& v : FindFilterClass(name)->Params) {
        // Colours and pictures have no range to go to the end of, so they keep what the filter
        // starts with.
        if (v.ValueType == vtFloat || v.ValueType == vtInteger || v.ValueType == vtChoice ||
            v.ValueType == vtBool)
            filter->Values[v.Name] = extreme < 0 ? v.Min : v.Max;
        else if (v.ValueType == vtPoint)
            filter->Values[v.Name] = PointValue(extreme * 1e6, -extreme * 3e5);
    }
    const QImage output = render(*filter, pebbles_, &petals_);
    QVERIFY(!output.isNull());
    QVERIFY(!output.size().isEmpty());
    QVERIFY(!GpuContext::instance()->takeError());
}

void FilterRenderingTest::invertIsExact() {
    const QImage input = noisePicture({61, 37}, false);
    auto invert = CreateFilter("Invert");
    const QImage output = render(*invert, input);
    QCOMPARE(output.size(), input.size());
    for (int y = 0; y < input.height(); ++y) {
        const uchar* in = input.constScanLine(y);
        const uchar* out = output.constScanLine(y);
        for (int x = 0; x < input.width(); ++x) {
            const int alpha = in[4 * x + 3];
            QCOMPARE(int(out[4 * x + 3]), alpha);
            // Colours are premultiplied, so the inverse is taken from alpha and not from 255. With
            // alpha 200 a channel of 50 becomes 150; 255 - 50 = 205 would be more than alpha
            // allows.
            for (int c = 0; c < 3; ++c)
                QCOMPARE(int(out[4 * x + c]), alpha - in[4 * x + c]);
        }
    }
    // Inverting twice gives the picture back.
    auto again = CreateFilter("Invert");
    // alpha - (alpha - c) is c again in whole numbers, so no tolerance is needed.
    QCOMPARE(maxChannelDifference(render(*again, output), input), 0);
}

void FilterRenderingTest::gaussianBlurMatchesTheCpu_data() {
    QTest::addColumn<double>("radius");
    QTest::newRow("default") << 5.0;
    QTest::newRow("fractional") << 2.4;
    QTest::newRow("widest") << 50.0;
}

void FilterRenderingTest::gaussianBlurMatchesTheCpu() {
    QFETCH(double, radius);
    const QImage input = noisePicture({80, 60}, true);
    auto blur = CreateFilter("Gaussian Blur");
    blur->Values["Radius"] = radius;
    // GPU and CPU arithmetic may round a value near a half to neighbouring levels, so a difference
    // of one is accepted.
    QVERIFY(maxChannelDifference(render(*blur, input), cpuGaussianBlur(input, radius)) <= 1);
}

// Corners are rounded to whole pixels and clipped to the 61 x 37 picture, and the bottom-right
// corner is exclusive. In the "rounded" row, 10.4 and 49.6 become 10 and 50, which keeps 40
// columns.
void FilterRenderingTest::cropKeepsExactPixels_data() {
    QTest::addColumn<QPointF>("topLeft");
    QTest::addColumn<QPointF>("bottomRight");
    QTest::addColumn<QRect>("kept");
    QTest::newRow("inside") << QPointF(10, 5) << QPointF(50, 30) << QRect(10, 5, 40, 25);
    QTest::newRow("rounded") << QPointF(10.4, 4.6) << QPointF(49.6, 30.2) << QRect(10, 5, 40, 25);
    QTest::newRow("clipped") << QPointF(-20, -20) << QPointF(500, 20) << QRect(0, 0, 61, 20);
    // A rectangle without area still yields one pixel, the one at its top-left corner; when that
    // lies outside, the nearest pixel of the picture is used, here (60, 36).
    QTest::newRow("empty") << QPointF(20, 20) << QPointF(20, 20) << QRect(20, 20, 1, 1);
    QTest::newRow("inverted") << QPointF(40, 30) << QPointF(10, 5) << QRect(40, 30, 1, 1);
    QTest::newRow("outside") << QPointF(900, 900) << QPointF(1000, 1000) << QRect(60, 36, 1, 1);
}

void FilterRenderingTest::cropKeepsExactPixels() {
    QFETCH(QPointF, topLeft);
    QFETCH(QPointF, bottomRight);
    QFETCH(QRect, kept);
    const QImage input = noisePicture({61, 37}, false);
    auto crop = CreateFilter("Crop");
    crop->Values["TopLeft"] = topLeft;
    crop->Values["BottomRight"] = bottomRight;
    const QImage output = render(*crop, input);
    QCOMPARE(output.size(), kept.size());
    // Zero difference means that the pixels are moved and not resampled.
    QCOMPARE(maxChannelDifference(output, input.copy(kept)), 0);
}

void FilterRenderingTest::rotate90TurnsClockwise() {
    const QImage input = noisePicture({61, 37}, false);
    auto rotate = CreateFilter("Rotate 90");
    const QImage output = render(*rotate, input);
    QCOMPARE(output.size(), QSize(37, 61));
    // The top-left pixel ends at the top-right corner.
    QCOMPARE(output.pixel(36, 0), input.pixel(0, 0));
    // QTransform turns clockwise for a positive angle because y points down, so it serves as the
    // reference for the remaining pixels.
    QCOMPARE(maxChannelDifference(output, input.transformed(QTransform().rotate(90))), 0);
}

void FilterRenderingTest::outputRunsOnlyWhenSomethingChanged() {
    QImage input = noisePicture({16, 16}, true);
    auto invert = CreateFilter("Invert");
    const QImage first = render(*invert, input);
    input.fill(Qt::white); // held by reference: the filter sees this only when it runs again
    // Nothing was set on the filter since the first run, so reading the output must return the old
    // result although the input's pixels are now white.
    QCOMPARE(maxChannelDifference(*static_cast<const QImage*>(invert->Bitmaps["output"]), first), 0);

    // Assigning the same address again counts as a change, and the next read of the output runs
    // the filter. Opaque white then inverts to opaque black. The lower-case name reaches the same
    // input as "Input" does.
    invert->Bitmaps["input"] = &input;
    const QImage* rerun = invert->Bitmaps["output"];
    QCOMPARE(rerun->pixel(3, 3), qRgba(0, 0, 0, 255));
}

void FilterRenderingTest::aFilterThatCannotRunKeepsItsPreviousOutput() {
    const QImage input = noisePicture({16, 16}, true);
    auto invert = CreateFilter("Invert");
    QCOMPARE(static_cast<const QImage*>(invert->Bitmaps["output"]), nullptr); // never ran: no input
    const QImage first = render(*invert, input);

    const QImage nothing;
    // A null picture cannot be filtered, so Apply() reports false. The output stays readable,
    // which means that its presence alone does not tell a caller that the latest run succeeded.
    invert->Bitmaps["Input"] = &nothing;
    QVERIFY(!invert->Apply());
    const QImage* kept = invert->Bitmaps["output"];
    QVERIFY(kept);
    QCOMPARE(maxChannelDifference(*kept, first), 0);
}

// sameSize tells whether the result fits the memory of the picture given away: 61 x 37 stays as it
// is for the first two, while Rotate 90 needs 37 x 61.
void FilterRenderingTest::aTakenPictureHoldsItsResult_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("sameSize");
    QTest::newRow("one pass") << "Invert" << true;
    QTest::newRow("several passes") << "Gaussian Blur" << true;
    QTest::newRow("another size") << "Rotate 90" << false;
}

// A picture given away is overwritten by its result, after it is on the GPU, so that the two are never in
// memory at once; the result is what the picture lent by reference gives.
void FilterRenderingTest::aTakenPictureHoldsItsResult() {
    QFETCH(QString, name);
    QFETCH(bool, sameSize);
    const QImage lent = noisePicture({61, 37}, false).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto reference = CreateFilter(name);
    const QImage expected = render(*reference, lent);

    // A deep copy gives the picture a buffer shared with nobody. Its address is noted before the
    // move, since the variable can't be relied on afterwards.
    QImage given = lent.copy();
    const uchar* givenPixels = given.constBits();
    auto filter = CreateFilter(name);
    filter->takeInput(std::move(given));
    const QImage output = filter->render();
    QCOMPARE(maxChannelDifference(output.convertToFormat(QImage::Format_RGBA8888_Premultiplied), expected),
             0);
    // Equal addresses prove that the result was written into the given buffer and not into a
    // second one.
    QCOMPARE(output.constBits() == givenPixels, sameSize);
    // The filter owns no picture of the caller's to point back to once the input was taken.
    QCOMPARE(static_cast<const QImage*>(filter->Bitmaps["Input"]), nullptr);
}

void FilterRenderingTest::aRunWritesAnotherBufferOnlyWhileTheLastOutputIsHeld_data() {
    QTest::addColumn<bool>("held");
    QTest::newRow("held by a preview") << true;
    QTest::newRow("held by nothing else") << false;
}

// The last output is written over by the next run unless a picture still shares it, which keeps its pixels.
void FilterRenderingTest::aRunWritesAnotherBufferOnlyWhileTheLastOutputIsHeld() {
    QFETCH(bool, held);
    const QImage input = noisePicture({32, 24}, true);
    auto filter = CreateFilter("Threshold");
    filter->setValue("Level", 0.0); // all white
    filter->setInput(input);
    // Just the address is kept here. Storing the returned picture would share its pixels and turn
    // the second row into the held case.
    const uchar* firstPixels = filter->render().constBits();
    // Copying a QImage shares its pixels, and this share is what has to make the next run choose
    // another buffer.
    const QImage shown = held ? filter->render() : QImage();
    // copy() duplicates the pixels, so the comparison at the end has something independent of the
    // buffer. When nothing is held, both pictures are null and compare equal.
    const QImage shownBefore = shown.copy();

    filter->setValue("Level", 1.0); // all black
    const QImage& second = filter->render();
    QCOMPARE(second.constBits() == firstPixels, !held);
    // The black pixel proves that the second run took place; otherwise an unchanged address could
    // just mean a stale output.
    QCOMPARE(second.pixel(5, 5), qRgb(0, 0, 0));
    QCOMPARE(shown, shownBefore);
}

QTEST_GUILESS_MAIN(FilterRenderingTest)
#include "tst_filter_rendering.moc"
