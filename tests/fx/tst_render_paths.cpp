// The renderer's faster paths: blurs on a shrunk picture, blur passes folded into others, the output's two
// buffers and warming filters up, each against the exact result or the behaviour it must keep.
#include "Catalogue.h"
#include "Filter.h"
#include "FilterTestSupport.h"
#include "GpuContext.h"

#include <QTest>
#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <tuple>

using namespace prismatica;

namespace {

// The largest channel difference over the pixels at least `inset` pixels inside the picture.
int maxInnerDifference(const QImage& a, const QImage& b, int inset) {
    const QRect inner = QRect(QPoint(0, 0), a.size()).adjusted(inset, inset, -inset, -inset);
    return maxChannelDifference(a.copy(inner), b.copy(inner));
}

// Unsharp mask on the CPU for opaque pictures: the picture plus Amount times its difference to the blur.
QImage cpuSharpen(const QImage& picture, double radius, double amount) {
    const QImage blurred = cpuGaussianBlur(picture, radius);
    QImage out = picture.copy();
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width() * 4; ++x) {
            const double c = picture.constScanLine(y)[x];
            const double sharpened = c + amount * (c - blurred.constScanLine(y)[x]);
            out.scanLine(y)[x] = uchar(std::lround(std::clamp(sharpened, 0.0, 255.0)));
        }
    return out;
}

// The flat disc on the CPU: every pixel within Radius + 1/2 weighs by how much of it the disc covers, the
// edge pixels repeated beyond the picture.
QImage cpuDiscBlur(const QImage& picture, double radius) {
    const int reach = int(std::ceil(radius + 0.5));
    QImage out(picture.size(), picture.format());
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            std::array<double, 4> sum{};
            double total = 0;
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx) {
                    const double weight = std::clamp(radius + 0.5 - std::hypot(dx, dy), 0.0, 1.0);
                    const int sx = std::clamp(x + dx, 0, picture.width() - 1);
                    const int sy = std::clamp(y + dy, 0, picture.height() - 1);
                    for (std::size_t c = 0; c < 4; ++c)
                        sum[c] += weight * picture.constScanLine(sy)[4 * sx + int(c)];
                    total += weight;
                }
            for (std::size_t c = 0; c < 4; ++c)
                out.scanLine(y)[4 * x + int(c)] = uchar(std::lround(sum[c] / total));
        }
    return out;
}

// A bilinear sample at a position in pixels, the edge pixels repeated beyond the picture.
std::array<double, 4> cpuSample(const QImage& picture, QPointF position) {
    const double u = position.x() - 0.5, v = position.y() - 0.5;
    const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
    const double fx = u - x0, fy = v - y0;
    std::array<double, 4> sample{};
    for (const auto& [dx, dy, weight] :
         {std::tuple{0, 0, (1 - fx) * (1 - fy)}, std::tuple{1, 0, fx * (1 - fy)},
          std::tuple{0, 1, (1 - fx) * fy}, std::tuple{1, 1, fx * fy}}) {
        const int x = std::clamp(x0 + dx, 0, picture.width() - 1);
        const int y = std::clamp(y0 + dy, 0, picture.height() - 1);
        for (std::size_t c = 0; c < 4; ++c)
            sample[c] += weight * picture.constScanLine(y)[4 * x + int(c)];
    }
    return sample;
}

// The average of `samples` bilinear samples along a path, for every pixel: `along(centre, t)` is the point at
// t in [0, 1] of the pixel's path.
QImage cpuPathAverage(const QImage& picture, const std::function<QPointF(QPointF, double)>& along) {
    constexpr int samples = 512;
    QImage out(picture.size(), picture.format());
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            std::array<double, 4> sum{};
            for (int i = 0; i < samples; ++i) {
                const auto sample = cpuSample(picture, along(QPointF(x + 0.5, y + 0.5), i / (samples - 1.0)));
                for (std::size_t c = 0; c < 4; ++c)
                    sum[c] += sample[c] / samples;
            }
            for (std::size_t c = 0; c < 4; ++c)
                out.scanLine(y)[4 * x + int(c)] = uchar(std::lround(sum[c]));
        }
    return out;
}

} // namespace

class RenderPathsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void gaussianBlurStaysCloseToTheExactBlur_data();
    void gaussianBlurStaysCloseToTheExactBlur();
    void discBlurStaysCloseToTheExactDisc_data();
    void discBlurStaysCloseToTheExactDisc();
    void motionBlursStayCloseToTheirPaths_data();
    void motionBlursStayCloseToTheirPaths();
    void sharpenMatchesTheCpu_data();
    void sharpenMatchesTheCpu();
    void aPreviewCopyOfTheOutputIsNeverWrittenNorCopied();
    void warmingUpRunsEveryFilterOfACategory();
    void aRegionIsThatPartOfTheWholeOutput_data();
    void aRegionIsThatPartOfTheWholeOutput();
    void aRegionOutsideTheOutputKeepsTheLastOne();
    void aPreparedFilterRendersAsAFreshOne_data();
    void aPreparedFilterRendersAsAFreshOne();
    void preparingSaysTheOutputSizeOrNothing();

private:
    QImage pebbles_;
    QImage petals_;
};

void RenderPathsTest::initTestCase() {
    pebbles_ = builtinPicture("pebbles").convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    petals_ = builtinPicture("petals").convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    QVERIFY2(GpuContext::instance(), "these tests need an OpenGL 3.3 context (Mesa's EGL)");
}

void RenderPathsTest::gaussianBlurStaysCloseToTheExactBlur_data() {
    QTest::addColumn<QString>("picture");
    QTest::addColumn<double>("radius");
    QTest::addColumn<int>("bound");      // anywhere, in 8-bit levels
    QTest::addColumn<int>("innerBound"); // a radius away from the edges
    // Up to the first threshold the blur is exact but for rounding, whatever bucket of taps it runs in.
    QTest::newRow("exact, taps padded with zeros") << "pebbles" << 9.0 << 1 << 1;
    QTest::newRow("exact, largest") << "pebbles" << 11.9 << 1 << 1;
    QTest::newRow("shrunk by 2, smallest") << "pebbles" << 12.0 << 2 << 2;
    QTest::newRow("shrunk by 2") << "pebbles" << 20.0 << 2 << 2;
    QTest::newRow("shrunk by 2, largest") << "pebbles" << 29.9 << 2 << 2;
    QTest::newRow("shrunk by 4, smallest") << "pebbles" << 30.0 << 2 << 2;
    QTest::newRow("shrunk by 4, widest") << "pebbles" << 50.0 << 2 << 2;
    QTest::newRow("noise, shrunk by 2") << "noise" << 12.0 << 6 << 4;
    QTest::newRow("noise, shrunk by 4") << "noise" << 30.0 << 6 << 4;
}

// The blur is computed on a shrunk picture from a radius of 12 on: its error against the exact Gaussian stays
// within 2 levels on a photograph-like picture, and within 6 on noise, the worst case (measured: 2 and 5).
void RenderPathsTest::gaussianBlurStaysCloseToTheExactBlur() {
    QFETCH(QString, picture);
    QFETCH(double, radius);
    QFETCH(int, bound);
    QFETCH(int, innerBound);
    const QImage input =
        picture == "noise" ? noisePicture({150, 110}, false) : pebbles_.copy(QRect(100, 80, 300, 220));
    const QImage output = renderWith("Gaussian Blur", {{"Radius", radius}}, input);
    const QImage exact = cpuGaussianBlur(input, radius);
    const int worst = maxChannelDifference(output, exact);
    const int worstInside = maxInnerDifference(output, exact, int(radius));
    qInfo("radius %.1f: at most %d levels off, %d inside, %.3f on average", radius, worst, worstInside,
          meanChannelDifference(output, exact));
    QVERIFY2(worst <= bound, qPrintable(QString::number(worst)));
    QVERIFY2(worstInside <= innerBound, qPrintable(QString::number(worstInside)));
}

void RenderPathsTest::discBlurStaysCloseToTheExactDisc_data() {
    QTest::addColumn<QString>("picture");
    QTest::addColumn<double>("radius");
    QTest::addColumn<int>("bound"); // in 8-bit levels
    // Up to a radius of 5 the disc runs on the picture itself, exact but for rounding: up to 3.5 summed
    // directly, past it row by row.
    QTest::newRow("direct, a texel") << "noise" << 1.0 << 1;
    QTest::newRow("direct, odd radius") << "pebbles" << 2.3 << 1;
    QTest::newRow("direct, largest") << "pebbles" << 3.5 << 1;
    QTest::newRow("exact") << "pebbles" << 3.6 << 1;
    QTest::newRow("exact, noise") << "noise" << 4.2 << 1;
    QTest::newRow("exact, largest") << "noise" << 5.0 << 1;
    QTest::newRow("shrunk, default") << "pebbles" << 8.0 << 4;
    QTest::newRow("shrunk, widest") << "pebbles" << 30.0 << 6;
    QTest::newRow("shrunk, noise") << "noise" << 8.0 << 5;
}

// The disc is summed row by row, from one picture per distance to the middle row; from a radius of 5 on, on a
// picture shrunk so that the disc keeps a radius of 5 texels, which softens its rim by about a texel
// (measured: at most 4 levels off at the default radius, 5 at the widest, 3 on noise).
void RenderPathsTest::discBlurStaysCloseToTheExactDisc() {
    QFETCH(QString, picture);
    QFETCH(double, radius);
    QFETCH(int, bound);
    const QImage input =
        picture == "noise" ? noisePicture({90, 70}, false) : pebbles_.copy(QRect(100, 80, 200, 150));
    const QImage output = renderWith("Disc Blur", {{"Radius", radius}}, input);
    const QImage exact = cpuDiscBlur(input, radius);
    const int worst = maxChannelDifference(output, exact);
    qInfo("radius %.1f: at most %d levels off, %.3f on average", radius, worst,
          meanChannelDifference(output, exact));
    QVERIFY2(worst <= bound, qPrintable(QString::number(worst)));
}

void RenderPathsTest::motionBlursStayCloseToTheirPaths_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<int>("bound"); // in 8-bit levels
    QTest::newRow("Directional Blur")
        << "Directional Blur" << QVariantMap{{"Angle", 30.0}, {"Length", 20.0}} << 13;
    QTest::newRow("Directional Blur, long")
        << "Directional Blur" << QVariantMap{{"Angle", -75.0}, {"Length", 100.0}} << 20;
    QTest::newRow("Radial Blur") << "Radial Blur" << QVariantMap{{"Center", QPointF(70, 50)}, {"Angle", 30.0}}
                                 << 8;
    QTest::newRow("Radial Blur, off the picture")
        << "Radial Blur" << QVariantMap{{"Center", QPointF(-40, 20)}, {"Angle", 90.0}} << 12;
    QTest::newRow("Zoom Blur") << "Zoom Blur" << QVariantMap{{"Center", QPointF(70, 50)}, {"Amount", 60.0}}
                               << 6;
}

// The motion blurs chain passes of a few samples each, every pass resampling the last one's result. Against
// the average over the whole path, taken on the CPU with hundreds of samples, they stay within 4 levels away
// from the edges (measured: 3-4 at the defaults' lengths). Most of what is left lies near the edges, where a
// later pass repeats the last pass's edge pixels rather than the picture's, and reaches in as far as the path
// is long (measured: 5-18 levels anywhere, 0.3-1.4 on average).
void RenderPathsTest::motionBlursStayCloseToTheirPaths() {
    QFETCH(QString, name);
    QFETCH(QVariantMap, settings);
    QFETCH(int, bound);
    const QImage input = pebbles_.copy(QRect(150, 100, 140, 100));
    const QImage output = renderWith(name, settings, input);
    const QPointF centre = settings.value("Center").toPointF();
    std::function<QPointF(QPointF, double)> along;
    if (name == "Directional Blur") {
        const double angle = qDegreesToRadians(settings["Angle"].toDouble());
        const QPointF step = QPointF(std::cos(angle), std::sin(angle)) * settings["Length"].toDouble();
        along = [step](QPointF p, double t) { return p + step * (t - 0.5); };
    } else if (name == "Radial Blur") {
        const double span = qDegreesToRadians(settings["Angle"].toDouble());
        along = [centre, span](QPointF p, double t) {
            const double a = span * (t - 0.5);
            const QPointF d = p - centre;
            return centre + QPointF(std::cos(a) * d.x() - std::sin(a) * d.y(),
                                    std::sin(a) * d.x() + std::cos(a) * d.y());
        };
    } else {
        const double logSpan = std::log1p(settings["Amount"].toDouble() / 100);
        along = [centre, logSpan](QPointF p, double t) {
            return centre + (p - centre) * std::exp(-t * logSpan);
        };
    }
    const QImage exact = cpuPathAverage(input, along);
    const int worst = maxChannelDifference(output, exact);
    qInfo("at most %d levels off, %.3f on average", worst, meanChannelDifference(output, exact));
    QVERIFY2(worst <= bound, qPrintable(QString::number(worst)));
}

void RenderPathsTest::sharpenMatchesTheCpu_data() {
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("amount");
    QTest::newRow("default") << 2.0 << 1.5;
    QTest::newRow("wide and strong") << 7.5 << 4.0;
}

// The vertical half of the blur is folded into the sharpening pass. The blur is rounded to 8 bits on the CPU
// and is not on the GPU, and Amount scales that difference: hence a level per unit of Amount.
void RenderPathsTest::sharpenMatchesTheCpu() {
    QFETCH(double, radius);
    QFETCH(double, amount);
    const QImage input = noisePicture({70, 50}, true);
    const QImage output = renderWith("Sharpen", {{"Radius", radius}, {"Amount", amount}}, input);
    const int worst = maxChannelDifference(output, cpuSharpen(input, radius, amount));
    QVERIFY2(worst <= 1 + int(std::ceil(amount)), qPrintable(QString::number(worst)));
}

// The window keeps a copy of the output on screen while the next run renders: that run goes into the other
// buffer, so the copy is left as it was and the run does not pay for copying it first. The pointer to the
// output stays the same, and once the copy is let go its buffer is used again.
void RenderPathsTest::aPreviewCopyOfTheOutputIsNeverWrittenNorCopied() {
    const QImage first = noisePicture({33, 21}, true, 1);
    const QImage second = noisePicture({33, 21}, true, 2);
    auto invert = CreateFilter("Invert");
    invert->Bitmaps["Input"] = &first;
    const QImage* output = invert->Bitmaps["output"];
    QVERIFY(output);
    QImage preview = *output;
    const QImage firstResult = preview.copy();

    invert->Bitmaps["Input"] = &second;
    QCOMPARE(static_cast<const QImage*>(invert->Bitmaps["output"]), output);
    QVERIFY(output->constBits() != preview.constBits());
    QCOMPARE(maxChannelDifference(preview, firstResult), 0);
    auto reference = CreateFilter("Invert");
    QCOMPARE(maxChannelDifference(*output, render(*reference, second)), 0);

    const uchar* firstBuffer = preview.constBits();
    preview = *output; // the preview moves on to the new picture
    invert->Bitmaps["Input"] = &first;
    QVERIFY(invert->Apply());
    QCOMPARE(output->constBits(), firstBuffer);
    QCOMPARE(maxChannelDifference(*output, firstResult), 0);
}

void RenderPathsTest::warmingUpRunsEveryFilterOfACategory() {
    const int alive = Filter::liveCount();
    QVERIFY(warmUpCategory("Blur", pebbles_));
    QVERIFY(warmUpFilter("Sharpen", pebbles_));
    QCOMPARE(Filter::liveCount(), alive);
    QVERIFY(!warmUpCategory("No Such Category", pebbles_));
    QVERIFY(!warmUpFilter("No Such Filter", pebbles_));
    QVERIFY(!warmUpFilter("Invert", QImage()));
}

// A view at actual size renders only the part in view. Filters that read around a pixel (blurs, stacked
// motion blurs, bloom at half size), that move pixels (swirl, a transition), that depend on a point or on the
// pixel grid itself (noise), and that change the size (the region is then in the output's pixels), at
// regions inside, at an edge and reaching past the output.
void RenderPathsTest::aRegionIsThatPartOfTheWholeOutput_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QRect>("region");
    const QRect inside(137, 91, 260, 190), corner(0, 0, 150, 120), pastTheEdge(480, 350, 300, 200);
    const QVariantMap defaults;
    QTest::newRow("Gaussian Blur inside") << "Gaussian Blur" << defaults << inside;
    QTest::newRow("Gaussian Blur wide, corner") << "Gaussian Blur" << QVariantMap{{"Radius", 20}} << corner;
    QTest::newRow("Box Blur past the edge") << "Box Blur" << defaults << pastTheEdge;
    QTest::newRow("Gaussian Blur widest, shrunk by 4")
        << "Gaussian Blur" << QVariantMap{{"Radius", 50}} << inside;
    QTest::newRow("Radial Blur moved centre")
        << "Radial Blur" << QVariantMap{{"Center", QPointF(150, 300)}} << inside;
    QTest::newRow("Radial Blur widest, centre past the corner")
        << "Radial Blur" << QVariantMap{{"Center", QPointF(-200, -100)}, {"Angle", 90}} << inside;
    QTest::newRow("Zoom Blur strongest") << "Zoom Blur" << QVariantMap{{"Amount", 100}} << inside;
    QTest::newRow("Directional Blur longest, corner")
        << "Directional Blur" << QVariantMap{{"Length", 100}, {"Angle", 120}} << corner;
    QTest::newRow("Disc Blur") << "Disc Blur" << defaults << inside;
    QTest::newRow("Disc Blur widest, corner") << "Disc Blur" << QVariantMap{{"Radius", 30}} << corner;
    QTest::newRow("Disc Blur odd radius, past the edge")
        << "Disc Blur" << QVariantMap{{"Radius", 13.7}} << pastTheEdge;
    QTest::newRow("Disc Blur narrow, past the edge")
        << "Disc Blur" << QVariantMap{{"Radius", 3}} << pastTheEdge;
    QTest::newRow("Oil Paint") << "Oil Paint" << defaults << inside;
    QTest::newRow("Oil Paint widest, fractional, past the edge")
        << "Oil Paint" << QVariantMap{{"Radius", 9.5}} << pastTheEdge;
    QTest::newRow("Sharpen") << "Sharpen" << defaults << inside;
    QTest::newRow("Bloom") << "Bloom" << defaults << inside;
    QTest::newRow("Swirl inside") << "Swirl" << defaults << inside;
    QTest::newRow("Swirl moved centre, past the edge")
        << "Swirl" << QVariantMap{{"Center", QPointF(520, 400)}, {"Angle", -300}} << pastTheEdge;
    QTest::newRow("Vignette moved centre")
        << "Vignette" << QVariantMap{{"Center", QPointF(40, 30)}} << corner;
    QTest::newRow("Swirl Transition") << "Swirl Transition" << QVariantMap{{"Progress", 60}} << inside;
    QTest::newRow("Slide past the edge") << "Slide" << QVariantMap{{"Progress", 45}} << pastTheEdge;
    QTest::newRow("Noise") << "Noise" << defaults << inside;
    QTest::newRow("Rotate 90 past the edge") << "Rotate 90" << defaults << QRect(300, 500, 200, 150);
}

void RenderPathsTest::aRegionIsThatPartOfTheWholeOutput() {
    QFETCH(QString, filter);
    QFETCH(QVariantMap, settings);
    QFETCH(QRect, region);
    auto made = CreateFilter(filter);
    QVERIFY(made);
    applySettings(*made, settings);
    const QImage whole = render(*made, pebbles_, &petals_);
    QVERIFY(!whole.isNull());
    const QRect expected = region.intersected(whole.rect());
    QVERIFY(!expected.isEmpty() && expected != whole.rect());

    // Drawn by another object whose passes last drew another picture of the same size: a pass that read past
    // what the passes before it drew of the region would show some of that picture.
    auto regional = CreateFilter(filter);
    applySettings(*regional, settings);
    QVERIFY(!render(*regional, pebbles_.mirrored(true, true), &petals_).isNull());
    regional->setOutputRegion(region);
    const QImage part = render(*regional, pebbles_, &petals_);
    QCOMPARE(part.size(), expected.size());
    QCOMPARE_LE(maxChannelDifference(part, whole.copy(expected)), 1);

    made->setOutputRegion({}); // the whole output again, not what is left of the part
    QCOMPARE(maxChannelDifference(render(*made, pebbles_, &petals_), whole), 0);
}

void RenderPathsTest::aRegionOutsideTheOutputKeepsTheLastOne() {
    auto swirl = CreateFilter("Swirl");
    const QImage whole = render(*swirl, pebbles_);
    swirl->setOutputRegion(QRect(pebbles_.width() + 10, 0, 50, 50));
    QVERIFY(!swirl->Apply());
    QCOMPARE(maxChannelDifference(*static_cast<const QImage*>(swirl->Bitmaps["output"]), whole), 0);
}

// Readying the GPU for a picture that is still being read changes nothing of the run that follows, whether
// the picture turns out to be of the size and depth readied for or not: the passes draw every pixel again,
// points are placed on the real picture, and textures of the wrong size or depth are made anew.
void RenderPathsTest::aPreparedFilterRendersAsAFreshOne_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QSize>("prepared");
    QTest::addColumn<bool>("deep");
    QTest::addColumn<QRect>("region");
    const QSize same(-1, -1); // the picture's own
    const QVariantMap defaults;
    QTest::newRow("Gaussian Blur") << "Gaussian Blur" << QVariantMap{{"Radius", 15}} << same << false
                                   << QRect();
    QTest::newRow("Gaussian Blur, readied smaller")
        << "Gaussian Blur" << QVariantMap{{"Radius", 15}} << QSize(61, 40) << false << QRect();
    QTest::newRow("Gaussian Blur, 16 bits readied at 8")
        << "Gaussian Blur" << defaults << same << true << QRect();
    QTest::newRow("Bloom, passes at half size") << "Bloom" << defaults << same << false << QRect();
    QTest::newRow("Swirl, centre at its default, readied smaller")
        << "Swirl" << defaults << QSize(50, 30) << false << QRect();
    QTest::newRow("Swirl, centre outside the size readied")
        << "Swirl" << QVariantMap{{"Center", QPointF(300, 200)}, {"Angle", 200}} << QSize(50, 30) << false
        << QRect();
    QTest::newRow("Radial Blur, a region")
        << "Radial Blur" << defaults << same << false << QRect(40, 30, 90, 70);
    QTest::newRow("Swirl Transition, with its Target")
        << "Swirl Transition" << QVariantMap{{"Progress", 60}} << same << false << QRect();
    QTest::newRow("Rotate 90, an output of another shape")
        << "Rotate 90" << defaults << same << false << QRect();
}

void RenderPathsTest::aPreparedFilterRendersAsAFreshOne() {
    QFETCH(QString, filter);
    QFETCH(QVariantMap, settings);
    QFETCH(QSize, prepared);
    QFETCH(bool, deep);
    QFETCH(QRect, region);
    const QImage input = deep ? pebbles_.convertToFormat(QImage::Format_RGBA64_Premultiplied) : pebbles_;
    auto fresh = CreateFilter(filter);
    auto readied = CreateFilter(filter);
    QVERIFY(fresh && readied);
    for (auto* made : {fresh.get(), readied.get()}) {
        applySettings(*made, settings);
        made->setOutputRegion(region);
    }
    // Its values already placed on the picture, as a filter that rendered before is.
    readied->Bitmaps["Input"] = &input;
    const QSize size = prepared.isValid() ? prepared : input.size();
    QVERIFY(!readied->prepare(size, ChannelDepth::Eight).isEmpty());
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        QCOMPARE(QVariant(readied->Values[it.key()]), QVariant(fresh->Values[it.key()]));
    const QImage expected = render(*fresh, input, &petals_);
    QVERIFY(!expected.isNull());
    QCOMPARE(maxChannelDifference(render(*readied, input, &petals_), expected), 0);
}

void RenderPathsTest::preparingSaysTheOutputSizeOrNothing() {
    auto rotate = CreateFilter("Rotate 90");
    QCOMPARE(rotate->prepare({30, 20}, ChannelDepth::Eight), QSize(20, 30));
    QCOMPARE(rotate->prepare({30, 20}, ChannelDepth::Sixteen), QSize(20, 30));
    const int longest = GpuContext::instance()->maxTextureSide();
    QCOMPARE(rotate->prepare({longest + 1, 2}, ChannelDepth::Eight), QSize());
    QCOMPARE(rotate->prepare({0, 20}, ChannelDepth::Eight), QSize());
    QCOMPARE(rotate->prepare({}, ChannelDepth::Eight), QSize());
    // Still renders after readying that could not be.
    QCOMPARE(render(*rotate, pebbles_).size(), pebbles_.size().transposed());
}

QTEST_GUILESS_MAIN(RenderPathsTest)
#include "tst_render_paths.moc"
