// Distortions and generators rendered for real: neutral settings, slider continuity, resampling, and the
// exact pixels that generators promise.
#include "Catalogue.h"
#include "Filter.h"
#include "FilterTestSupport.h"
#include "GpuContext.h"

#include <QPainter>
#include <QTest>

#include <array>
#include <cmath>

using namespace prismatica;

namespace {

using Pixel = std::array<int, 4>; // premultiplied R, G, B, A

Pixel pixelAt(const QImage& picture, QPoint p) {
    const uchar* bytes = picture.constScanLine(p.y()) + 4 * p.x();
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

Pixel premultiplied(quint32 argb) {
    const int alpha = int(argb >> 24);
    const auto channel = [&](int shift) {
        return int(std::lround(((argb >> shift) & 0xFF) * alpha / 255.0));
    };
    return {channel(16), channel(8), channel(0), alpha};
}

int difference(const Pixel& a, const Pixel& b) {
    int worst = 0;
    for (std::size_t c = 0; c < 4; ++c)
        worst = std::max(worst, std::abs(a[c] - b[c]));
    return worst;
}

// The premultiplied average of two colours, as a gradient halfway between them shows it.
Pixel halfway(quint32 a, quint32 b) {
    const Pixel pa = premultiplied(a), pb = premultiplied(b);
    Pixel mid;
    for (std::size_t c = 0; c < 4; ++c)
        mid[c] = (pa[c] + pb[c]) / 2;
    return mid;
}

// An opaque picture of two colours split at a horizontal or vertical line through the middle.
QImage halves(QSize size, Qt::Orientation split, QColor first, QColor second) {
    QImage picture(size, QImage::Format_RGBA8888_Premultiplied);
    picture.fill(second);
    QPainter painter(&picture);
    if (split == Qt::Horizontal)
        painter.fillRect(0, 0, size.width(), size.height() / 2, first);
    else
        painter.fillRect(0, 0, size.width() / 2, size.height(), first);
    return picture;
}

// A red disc on an opaque green ground.
QImage disc(QSize size, QPointF centre, double radius) {
    QImage picture(size, QImage::Format_RGBA8888_Premultiplied);
    picture.fill(Qt::green);
    QPainter painter(&picture);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::red);
    painter.drawEllipse(centre, radius, radius);
    return picture;
}

int countReddish(const QImage& picture) {
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const Pixel p = pixelAt(picture, {x, y});
            count += p[0] > p[1] ? 1 : 0;
        }
    return count;
}

} // namespace

class DistortionAndGeneratorTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void neutralDistortionIsTheIdentity_data();
    void neutralDistortionIsTheIdentity();
    void slidersAreContinuous_data();
    void slidersAreContinuous();
    void equivalentSettingsGiveTheSamePicture_data();
    void equivalentSettingsGiveTheSamePicture();

    void distortionsResamplePremultiplied_data();
    void distortionsResamplePremultiplied();
    void outsideTheInputIsTransparent_data();
    void outsideTheInputIsTransparent();
    void lensesScaleTheMiddle_data();
    void lensesScaleTheMiddle();
    void polarCoordinatesWrapRowsIntoCircles_data();
    void polarCoordinatesWrapRowsIntoCircles();
    void polarCoordinatesCloseWithoutAGap();

    void generatorsRepeatAndIgnoreTheInputsPixels_data();
    void generatorsRepeatAndIgnoreTheInputsPixels();
    void solidColorIsItsColour_data();
    void solidColorIsItsColour();
    void linearGradientEndsAtItsColours_data();
    void linearGradientEndsAtItsColours();
    void radialGradientRunsFromCentreToRadius();
    void checkerboardSquaresAreWhereTheyBelong_data();
    void checkerboardSquaresAreWhereTheyBelong();
    void stripesAlternateAroundTheMiddle_data();
    void stripesAlternateAroundTheMiddle();
    void noiseStaysBetweenItsColoursAndFollowsTheSeed();

private:
    QImage pebbles_;
};

void DistortionAndGeneratorTest::initTestCase() {
    pebbles_ = builtinPicture("pebbles");
    QCOMPARE(pebbles_.size(), QSize(600, 447));
    QVERIFY2(GpuContext::instance(), "these tests need an OpenGL 3.3 context (Mesa's EGL)");
}

void DistortionAndGeneratorTest::neutralDistortionIsTheIdentity_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantMap>("settings");
    QTest::newRow("Swirl, radius 0") << "Swirl" << QVariantMap{{"Radius", 0.0}};
    QTest::newRow("Swirl, angle 0") << "Swirl" << QVariantMap{{"Angle", 0.0}};
    QTest::newRow("Bulge, radius 0") << "Bulge" << QVariantMap{{"Radius", 0.0}};
    QTest::newRow("Bulge, strength 0") << "Bulge" << QVariantMap{{"Strength", 0.0}};
    QTest::newRow("Pinch, radius 0") << "Pinch" << QVariantMap{{"Radius", 0.0}};
    QTest::newRow("Pinch, strength 0") << "Pinch" << QVariantMap{{"Strength", 0.0}};
    QTest::newRow("Ripple, amplitude 0") << "Ripple" << QVariantMap{{"Amplitude", 0.0}};
    QTest::newRow("Wave, amplitude 0") << "Wave" << QVariantMap{{"Amplitude", 0.0}};
    QTest::newRow("Magnifier, 1x") << "Magnifier" << QVariantMap{{"Magnification", 1.0}};
    QTest::newRow("Lens Distortion, strength 0")
        << "Lens Distortion" << QVariantMap{{"Strength", 0.0}, {"Zoom", 1.0}};
}

// On a picture of translucent noise, where a pixel read from a neighbour or blended with one shows at once.
void DistortionAndGeneratorTest::neutralDistortionIsTheIdentity() {
    QFETCH(QString, name);
    QFETCH(QVariantMap, settings);
    const QImage input = noisePicture({600, 447}, false);
    const QImage output = renderWith(name, settings, input);
    QCOMPARE(output.size(), input.size());
    QVERIFY(maxChannelDifference(output, input) <= 1);
}

void DistortionAndGeneratorTest::slidersAreContinuous_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("step");
    // Values at the neutral ends, at the defaults and where a formula changes (a sign, a whole count). Each
    // step moves edges and sampling positions by about a hundredth of a pixel at most.
    const struct {
        const char* name;
        const char* parameter;
        double value;
        double step;
    } rows[] = {
        {"Swirl", "Radius", 0, 0.02},
        {"Swirl", "Radius", 200, 0.005},
        {"Swirl", "Angle", 0, 0.005},
        {"Swirl", "Angle", 180, 0.005},
        {"Bulge", "Radius", 0, 0.02},
        {"Bulge", "Radius", 180, 0.02},
        {"Bulge", "Strength", 0, 1e-4},
        {"Bulge", "Strength", 1, 1e-4},
        {"Pinch", "Radius", 180, 0.02},
        {"Pinch", "Strength", 0, 1e-4},
        {"Pinch", "Strength", 1, 1e-4},
        {"Ripple", "Amplitude", 0, 1e-3},
        {"Ripple", "Amplitude", 8, 1e-3},
        {"Ripple", "Wavelength", 40, 2.5e-4},
        {"Ripple", "Phase", 0, 0.01},
        {"Wave", "Amplitude", 10, 1e-3},
        {"Wave", "Wavelength", 120, 1e-3},
        {"Wave", "Angle", 0, 1e-3},
        {"Magnifier", "Radius", 120, 0.005},
        {"Magnifier", "Magnification", 1, 1e-4},
        {"Magnifier", "Magnification", 2, 1e-4},
        {"Lens Distortion", "Strength", 0, 1e-5},
        {"Lens Distortion", "Strength", 0.4, 1e-5},
        {"Lens Distortion", "Zoom", 1, 1e-5},
        {"Checkerboard", "Size", 32, 2.5e-4},
        {"Stripes", "Width", 20, 2.5e-4},
        {"Stripes", "Angle", 30, 1e-3},
        {"Radial Gradient", "Radius", 300, 0.01},
        {"Noise", "Scale", 40, 1e-3},
        {"Noise", "Octaves", 4, 1e-4},
        {"Noise", "Seed", 1, 1e-4},
        {"Sunbeams", "Rays", 12, 1e-4},
    };
    for (const auto& row : rows)
        QTest::addRow("%s %s %g", row.name, row.parameter, row.value)
            << row.name << row.parameter << row.value << row.step;
}

// Sweeping one slider in small steps across the value of the row changes the picture a little at every step:
// a seam, a jump at a whole number, a branch that does not meet or a hard edge passing a pixel shows as a
// large difference somewhere. The sweep is long enough for moving edges to cross pixel centres.
void DistortionAndGeneratorTest::slidersAreContinuous() {
    QFETCH(QString, name);
    QFETCH(QString, parameter);
    QFETCH(double, value);
    QFETCH(double, step);
    auto filter = CreateFilter(name);
    QVERIFY(filter);
    filter->Bitmaps["Input"] = &pebbles_;
    QImage previous;
    for (int k = -4; k <= 4; ++k) {
        filter->Values[parameter] = value + k * step; // clamped into the range at its ends
        const QImage* output = filter->Bitmaps["output"];
        QVERIFY(output);
        if (!previous.isNull()) {
            const int change = maxChannelDifference(previous, *output);
            QVERIFY2(change <= 4, qPrintable(QString("a step of %1 to %2 changed a channel by %3")
                                                 .arg(step)
                                                 .arg(value + k * step)
                                                 .arg(change)));
        }
        previous = *output;
    }
}

void DistortionAndGeneratorTest::equivalentSettingsGiveTheSamePicture_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantMap>("first");
    QTest::addColumn<QVariantMap>("second");
    QTest::newRow("Ripple, a whole wave of phase")
        << "Ripple" << QVariantMap{{"Phase", 0.0}} << QVariantMap{{"Phase", 360.0}};
    QTest::newRow("Wave, half a turn")
        << "Wave" << QVariantMap{{"Angle", -180.0}} << QVariantMap{{"Angle", 180.0}};
    QTest::newRow("Wave, reversed direction")
        << "Wave" << QVariantMap{{"Angle", 30.0}} << QVariantMap{{"Angle", -150.0}};
    QTest::newRow("Stripes, half a turn")
        << "Stripes" << QVariantMap{{"Angle", -180.0}} << QVariantMap{{"Angle", 180.0}};
    QTest::newRow("Swirl, no radius") << "Swirl" << QVariantMap{{"Radius", 0.0}, {"Angle", 720.0}}
                                      << QVariantMap{{"Radius", 0.0}, {"Angle", -720.0}};
}

// Settings that describe the same effect in two ways give the same picture, up to rounding.
void DistortionAndGeneratorTest::equivalentSettingsGiveTheSamePicture() {
    QFETCH(QString, name);
    QFETCH(QVariantMap, first);
    QFETCH(QVariantMap, second);
    QVERIFY(maxChannelDifference(renderWith(name, first, pebbles_), renderWith(name, second, pebbles_)) <= 1);
}

void DistortionAndGeneratorTest::distortionsResamplePremultiplied_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantMap>("settings");
    for (const QString& name : filtersOf("Distortion")) {
        // The Magnifier's frame has a grey of its own: there the glass covers the picture and the frame lies
        // outside it.
        const QVariantMap settings = name == "Magnifier"
                                         ? QVariantMap{{"Center", QPointF(300, 223)}, {"Radius", 400.0}}
                                         : QVariantMap{};
        QTest::newRow(qPrintable(name)) << name << settings;
    }
}

// White with transparent holes: whatever a distortion blends, a pixel of any alpha stays white. Blending
// straight colours would pull the transparent pixels' black into the edges.
void DistortionAndGeneratorTest::distortionsResamplePremultiplied() {
    QFETCH(QString, name);
    QFETCH(QVariantMap, settings);
    QImage input(600, 447, QImage::Format_RGBA8888_Premultiplied);
    input.fill(Qt::white);
    QPainter painter(&input);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    for (int y = 0; y < input.height(); y += 40)
        for (int x = (y / 40) % 2 * 20; x < input.width(); x += 40)
            painter.fillRect(x, y, 20, 20, Qt::transparent);
    painter.end();

    const QImage output = renderWith(name, settings, input);
    int partlyTransparent = 0;
    for (int y = 0; y < output.height(); ++y)
        for (int x = 0; x < output.width(); ++x) {
            const Pixel p = pixelAt(output, {x, y});
            QVERIFY2(difference(p, {p[3], p[3], p[3], p[3]}) <= 1,
                     qPrintable(QString("at %1, %2").arg(x).arg(y)));
            partlyTransparent += p[3] > 0 && p[3] < 255 ? 1 : 0;
        }
    QVERIFY(partlyTransparent > 0); // the resampling did blend across hole edges
}

void DistortionAndGeneratorTest::outsideTheInputIsTransparent_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QPoint>("pixel");
    QTest::newRow("Lens Distortion, barrel corner")
        << "Lens Distortion" << QVariantMap{{"Strength", 1.0}} << QPoint(2, 2);
    QTest::newRow("Lens Distortion, zoomed out")
        << "Lens Distortion" << QVariantMap{{"Strength", 0.0}, {"Zoom", 0.5}} << QPoint(597, 3);
    QTest::newRow("Polar Coordinates, corner") << "Polar Coordinates" << QVariantMap{} << QPoint(599, 446);
    QTest::newRow("Pinch at the left edge")
        << "Pinch" << QVariantMap{{"Center", QPointF(5, 223)}, {"Strength", 1.0}} << QPoint(0, 223);
    QTest::newRow("Wave at the top edge")
        << "Wave" << QVariantMap{{"Amplitude", 50.0}, {"Wavelength", 400.0}, {"Angle", 0.0}}
        << QPoint(200, 0);
}

// Where a distortion reads beyond the Input it gets transparency, not the edge pixels smeared outward.
void DistortionAndGeneratorTest::outsideTheInputIsTransparent() {
    QFETCH(QString, name);
    QFETCH(QVariantMap, settings);
    QFETCH(QPoint, pixel);
    QImage opaque(600, 447, QImage::Format_RGBA8888_Premultiplied);
    opaque.fill(Qt::darkCyan);
    const QImage output = renderWith(name, settings, opaque);
    QCOMPARE(pixelAt(output, pixel)[3], 0);
    QCOMPARE(pixelAt(output, {300, 223})[3], 255);
}

void DistortionAndGeneratorTest::lensesScaleTheMiddle_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<double>("minAreaRatio");
    QTest::addColumn<double>("maxAreaRatio");
    QTest::newRow("Bulge") << "Bulge" << QVariantMap{{"Strength", 1.0}} << 6.0 << 20.0;
    QTest::newRow("gentle Bulge") << "Bulge" << QVariantMap{{"Strength", 0.2}} << 1.2 << 1.6;
    QTest::newRow("Pinch") << "Pinch" << QVariantMap{{"Strength", 1.0}} << 0.1 << 0.25;
    QTest::newRow("Magnifier 2x") << "Magnifier" << QVariantMap{{"Center", QPointF(300, 223)}} << 3.8 << 4.2;
    QTest::newRow("Magnifier 5x") << "Magnifier"
                                  << QVariantMap{{"Center", QPointF(300, 223)}, {"Magnification", 5.0}}
                                  << 24.0 << 26.0;
}

// A disc at the centre of the effect grows (or shrinks) by the area the magnification promises.
void DistortionAndGeneratorTest::lensesScaleTheMiddle() {
    QFETCH(QString, name);
    QFETCH(QVariantMap, settings);
    QFETCH(double, minAreaRatio);
    QFETCH(double, maxAreaRatio);
    const QImage input = disc({600, 447}, {300, 223}, 20);
    const double ratio = double(countReddish(renderWith(name, settings, input))) / countReddish(input);
    QVERIFY2(ratio >= minAreaRatio && ratio <= maxAreaRatio, qPrintable(QString("area ratio %1").arg(ratio)));
}

void DistortionAndGeneratorTest::polarCoordinatesWrapRowsIntoCircles_data() {
    QTest::addColumn<int>("split");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<bool>("fromFirstHalf");
    // Top half red, bottom half blue: the top rows gather at the centre, the bottom rows at the rim.
    QTest::newRow("centre") << int(Qt::Horizontal) << QPoint(300, 223) << true;
    QTest::newRow("a quarter out") << int(Qt::Horizontal) << QPoint(300, 223 + 56) << true;
    QTest::newRow("three quarters out") << int(Qt::Horizontal) << QPoint(300, 223 + 167) << false;
    QTest::newRow("near the rim, left") << int(Qt::Horizontal) << QPoint(20, 223) << false;
    // Left half red, right half blue: the angle runs clockwise from twelve o'clock along the rows.
    QTest::newRow("three o'clock") << int(Qt::Vertical) << QPoint(450, 223) << true;
    QTest::newRow("nine o'clock") << int(Qt::Vertical) << QPoint(150, 223) << false;
    QTest::newRow("just right of twelve") << int(Qt::Vertical) << QPoint(310, 60) << true;
    QTest::newRow("just left of twelve") << int(Qt::Vertical) << QPoint(289, 60) << false;
}

void DistortionAndGeneratorTest::polarCoordinatesWrapRowsIntoCircles() {
    QFETCH(int, split);
    QFETCH(QPoint, pixel);
    QFETCH(bool, fromFirstHalf);
    const QImage input = halves({600, 447}, Qt::Orientation(split), Qt::red, Qt::blue);
    const Pixel p = pixelAt(renderWith("Polar Coordinates", {}, input), pixel);
    QCOMPARE(p[3], 255);
    QCOMPARE(p[0] > p[2], fromFirstHalf);
}

// An opaque Input gives an opaque disc: no transparent line where the angle returns to twelve o'clock (the
// left and right edges meet) and no hole at the centre (where the top row gathers).
void DistortionAndGeneratorTest::polarCoordinatesCloseWithoutAGap() {
    QImage opaque(600, 447, QImage::Format_RGBA8888_Premultiplied);
    opaque.fill(Qt::darkCyan);
    const QImage output = renderWith("Polar Coordinates", {}, opaque);
    for (int y = 0; y < output.height(); ++y)
        for (int x = 0; x < output.width(); ++x) {
            const double dx = (x + 0.5 - 300) / 300, dy = (y + 0.5 - 223.5) / 223.5;
            if (std::hypot(dx, dy) < 0.98)
                QVERIFY2(pixelAt(output, {x, y})[3] == 255, qPrintable(QString("at %1, %2").arg(x).arg(y)));
        }
}

void DistortionAndGeneratorTest::generatorsRepeatAndIgnoreTheInputsPixels_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantMap>("settings");
    for (const QString& name : filtersOf("Generator"))
        QTest::newRow(qPrintable(name + ", defaults")) << name << QVariantMap{};
    QTest::newRow("Noise, finest") << "Noise"
                                   << QVariantMap{{"Scale", 1.0}, {"Octaves", 8.0}, {"Seed", 37.5}};
    QTest::newRow("Sunbeams, fractional")
        << "Sunbeams" << QVariantMap{{"Rays", 7.3}, {"Center", QPointF(30.25, 17.5)}};
}

// Two filter objects with the same values, on two different pictures of the same size, give the same bits;
// and the output takes the Input's size, whatever it is.
void DistortionAndGeneratorTest::generatorsRepeatAndIgnoreTheInputsPixels() {
    QFETCH(QString, name);
    QFETCH(QVariantMap, settings);
    const QImage first = renderWith(name, settings, noisePicture({211, 97}, false, 1));
    const QImage second = renderWith(name, settings, noisePicture({211, 97}, true, 2));
    QCOMPARE(first.size(), QSize(211, 97));
    QVERIFY(first == second);
    QCOMPARE(renderWith(name, settings, pebbles_).size(), pebbles_.size());
}

void DistortionAndGeneratorTest::solidColorIsItsColour_data() {
    QTest::addColumn<quint32>("argb");
    QTest::newRow("opaque") << 0xFF2E7D32u;
    QTest::newRow("translucent") << 0x802E7D32u;
    QTest::newRow("transparent") << 0x00FFFFFFu;
}

void DistortionAndGeneratorTest::solidColorIsItsColour() {
    QFETCH(quint32, argb);
    const QImage output = renderWith("Solid Color", {{"Color", argb}}, pebbles_);
    QCOMPARE(output.size(), pebbles_.size());
    const Pixel expected = premultiplied(argb);
    for (const QPoint p : {QPoint(0, 0), QPoint(599, 446), QPoint(300, 100)})
        QCOMPARE(pixelAt(output, p), expected);
    QVERIFY(isUniform(output));
}

void DistortionAndGeneratorTest::linearGradientEndsAtItsColours_data() {
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("end");
    QTest::addColumn<QPoint>("beforeStart");
    QTest::addColumn<QPoint>("pastEnd");
    QTest::newRow("left to right") << QPointF(10.5, 20.5) << QPointF(110.5, 20.5) << QPoint(0, 39)
                                   << QPoint(129, 0);
    QTest::newRow("diagonal, upward")
        << QPointF(100.5, 30.5) << QPointF(20.5, 10.5) << QPoint(129, 39) << QPoint(0, 0);
}

// Start and End at pixel centres: those pixels are exactly the two colours, everything before Start is
// Color1 and everything past End is Color2, and halfway between them is the premultiplied average.
void DistortionAndGeneratorTest::linearGradientEndsAtItsColours() {
    QFETCH(QPointF, start);
    QFETCH(QPointF, end);
    QFETCH(QPoint, beforeStart);
    QFETCH(QPoint, pastEnd);
    const quint32 color1 = 0xFFFF5722, color2 = 0x803F51B5;
    const QImage output = renderWith("Linear Gradient",
                                     {{"Start", start}, {"End", end}, {"Color1", color1}, {"Color2", color2}},
                                     noisePicture({130, 40}, true));
    const auto pixelOf = [](QPointF centre) { return QPoint(int(centre.x()), int(centre.y())); };
    QCOMPARE(pixelAt(output, pixelOf(start)), premultiplied(color1));
    QCOMPARE(pixelAt(output, beforeStart), premultiplied(color1));
    QCOMPARE(pixelAt(output, pixelOf(end)), premultiplied(color2));
    QCOMPARE(pixelAt(output, pastEnd), premultiplied(color2));
    QVERIFY(difference(pixelAt(output, pixelOf((start + end) / 2)), halfway(color1, color2)) <= 1);
}

void DistortionAndGeneratorTest::radialGradientRunsFromCentreToRadius() {
    const quint32 color1 = 0xFFFFFFFF, color2 = 0xFF0D47A1;
    const QImage output = renderWith(
        "Radial Gradient",
        {{"Center", QPointF(50.5, 40.5)}, {"Radius", 30.0}, {"Color1", color1}, {"Color2", color2}},
        noisePicture({130, 90}, true));
    QCOMPARE(pixelAt(output, {50, 40}), premultiplied(color1));
    QVERIFY(difference(pixelAt(output, {50, 55}), halfway(color1, color2)) <= 1); // 15 pixels straight down
    QVERIFY(difference(pixelAt(output, {65, 40}), halfway(color1, color2)) <= 1); // 15 pixels to the right
    QCOMPARE(pixelAt(output, {80, 40}), premultiplied(color2));
    QCOMPARE(pixelAt(output, {129, 89}), premultiplied(color2));
}

void DistortionAndGeneratorTest::checkerboardSquaresAreWhereTheyBelong_data() {
    QTest::addColumn<double>("size");
    QTest::newRow("whole pixels") << 10.0;
    QTest::newRow("smallest") << 2.0;
    QTest::newRow("fractional") << 7.5;
}

// Pixels wholly inside a square have exactly its colour (Color1 at the top-left corner); pixels that a
// square's edge crosses blend the two colours by coverage.
void DistortionAndGeneratorTest::checkerboardSquaresAreWhereTheyBelong() {
    QFETCH(double, size);
    const quint32 color1 = 0xFFFFC107, color2 = 0x80263238;
    const QImage output = renderWith("Checkerboard", {{"Size", size}, {"Color1", color1}, {"Color2", color2}},
                                     noisePicture({83, 61}, false));
    QCOMPARE(output.size(), QSize(83, 61));
    const Pixel first = premultiplied(color1), second = premultiplied(color2);
    int blended = 0;
    for (int y = 0; y < output.height(); ++y)
        for (int x = 0; x < output.width(); ++x) {
            const Pixel p = pixelAt(output, {x, y});
            const int column = int(std::floor(x / size)), row = int(std::floor(y / size));
            const bool whole = int(std::floor((x + 1) / size - 1e-9)) == column &&
                               int(std::floor((y + 1) / size - 1e-9)) == row;
            if (whole) {
                QCOMPARE(p, (column + row) % 2 == 0 ? first : second);
                continue;
            }
            ++blended;
            for (std::size_t c = 0; c < 4; ++c)
                QVERIFY(p[c] >= std::min(first[c], second[c]) - 1 &&
                        p[c] <= std::max(first[c], second[c]) + 1);
        }
    QCOMPARE(blended > 0, std::floor(size) != size);
}

void DistortionAndGeneratorTest::stripesAlternateAroundTheMiddle_data() {
    QTest::addColumn<double>("angle");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<bool>("isColor1");
    // 120 x 80 pixels, stripes 10 wide: the middle stripe covers rows (or columns) 35 to 44 around row 40 (or
    // column 60), and the stripes alternate from there.
    QTest::newRow("horizontal, middle stripe top") << 0.0 << QPoint(3, 35) << true;
    QTest::newRow("horizontal, middle stripe bottom") << 0.0 << QPoint(117, 44) << true;
    QTest::newRow("horizontal, next below") << 0.0 << QPoint(50, 45) << false;
    QTest::newRow("horizontal, next above") << 0.0 << QPoint(50, 34) << false;
    QTest::newRow("horizontal, second below") << 0.0 << QPoint(50, 60) << true;
    QTest::newRow("vertical, middle stripe") << 90.0 << QPoint(55, 3) << true;
    QTest::newRow("vertical, next right") << 90.0 << QPoint(65, 77) << false;
    QTest::newRow("vertical, second left") << -90.0 << QPoint(36, 40) << true;
}

void DistortionAndGeneratorTest::stripesAlternateAroundTheMiddle() {
    QFETCH(double, angle);
    QFETCH(QPoint, pixel);
    QFETCH(bool, isColor1);
    const quint32 color1 = 0xFFFFC107, color2 = 0xFF263238;
    const QImage output =
        renderWith("Stripes", {{"Width", 10.0}, {"Angle", angle}, {"Color1", color1}, {"Color2", color2}},
                   noisePicture({120, 80}, true));
    QCOMPARE(pixelAt(output, pixel), premultiplied(isColor1 ? color1 : color2));
}

// Every pixel lies between the two colours, both ends are reached, and each whole seed is its own pattern.
void DistortionAndGeneratorTest::noiseStaysBetweenItsColoursAndFollowsTheSeed() {
    const quint32 color1 = 0xFF203040, color2 = 0xFFE0C080;
    const QImage seed0 = renderWith("Noise", {{"Color1", color1}, {"Color2", color2}}, pebbles_);
    const Pixel low = premultiplied(color1), high = premultiplied(color2);
    int darkest = 255, brightest = 0;
    for (int y = 0; y < seed0.height(); ++y)
        for (int x = 0; x < seed0.width(); ++x) {
            const Pixel p = pixelAt(seed0, {x, y});
            for (std::size_t c = 0; c < 3; ++c)
                QVERIFY(p[c] >= low[c] - 1 && p[c] <= high[c] + 1);
            darkest = std::min(darkest, p[0]);
            brightest = std::max(brightest, p[0]);
        }
    QVERIFY(darkest <= low[0] + 20 && brightest >= high[0] - 20);

    const QImage seed1 =
        renderWith("Noise", {{"Color1", color1}, {"Color2", color2}, {"Seed", 1.0}}, pebbles_);
    QVERIFY(maxChannelDifference(seed0, seed1) > 100);
}

QTEST_GUILESS_MAIN(DistortionAndGeneratorTest)
#include "tst_distortion_and_generator.moc"
