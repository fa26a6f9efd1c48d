// Composite and Style filters rendered for real: neutral settings, continuity under the sliders, alpha, and
// small CPU references where the effect is simple enough to restate.
#include "Catalogue.h"
#include "Filter.h"
#include "FilterTestSupport.h"
#include "GpuContext.h"

#include <QTest>

#include <algorithm>
#include <cmath>

using namespace prismatica;

namespace {

// A picture of one colour, given with straight alpha.
QImage flatPicture(QSize size, QRgb color) {
    // fill() converts the straight colour to the premultiplied format: qRgba(20, 60, 100, 128) is
    // stored as about 10, 30, 50, 128. Expected colours in the tests below are therefore written
    // with straight alpha too.
    QImage picture(size, QImage::Format_RGBA8888_Premultiplied);
    picture.fill(QColor::fromRgba(color));
    return picture;
}

// pixel() returns straight colour, so alpha does not weigh in; the one caller passes a halftone of
// an opaque picture. The result runs from 0 for black to 1 for white, and the picture must not be
// empty.
double meanLuminance(const QImage& picture) {
    double sum = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            sum += 0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p);
        }
    return sum / (picture.width() * picture.height() * 255.0);
}

// Premultiplied RGBA in 0..1, for the CPU references.
struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
};

// Reads four bytes per pixel in R, G, B, A order, so the picture must have that layout and at
// least one pixel. Clamping the coordinates repeats the border pixels outward, which lets a 3 x 3
// kernel run on the border without a special case.
Rgba texel(const QImage& picture, int x, int y) {
    const uchar* p = picture.constScanLine(std::clamp(y, 0, picture.height() - 1)) +
                     4 * std::clamp(x, 0, picture.width() - 1);
    return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
}

// Takes 0xAARRGGBB with straight alpha. For 0x80FF6600, a is 128/255 = 0.502, so red becomes
// 0.502, green 0.4 * 0.502 = 0.201 and blue 0.
Rgba premultipliedColor(quint32 argb) {
    const double a = (argb >> 24) / 255.0;
    return {((argb >> 16) & 0xFF) / 255.0 * a, ((argb >> 8) & 0xFF) / 255.0 * a, (argb & 0xFF) / 255.0 * a,
            a};
}

// Mixing premultiplied values weights each colour by its alpha, so a transparent end adds no
// hidden colour of its own. t = 0 gives a, and t = 1 gives b.
Rgba mix(const Rgba& a, const Rgba& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Source-atop: the source over the backdrop, inside the backdrop's coverage.
Rgba atop(const Rgba& source, const Rgba& backdrop) {
    // The backdrop's alpha passes through unchanged because source.a * backdrop.a + backdrop.a *
    // (1 - source.a) is just backdrop.a. A transparent source leaves the backdrop as it was; an
    // opaque one replaces its colour, scaled by the backdrop's alpha.
    const double keep = 1.0 - source.a;
    return {source.r * backdrop.a + backdrop.r * keep, source.g * backdrop.a + backdrop.g * keep,
            source.b * backdrop.a + backdrop.b * keep, backdrop.a};
}

// Calls pixel(x, y) once per pixel with whole coordinates and expects a premultiplied Rgba back.
// Channels are clamped and rounded to the nearest byte (0.5 becomes 128), so comparisons with a
// GPU result allow a difference of 1.
template <typename PixelFunction> QImage cpuPicture(QSize size, PixelFunction pixel) {
    QImage picture(size, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const Rgba c = pixel(x, y);
            uchar* p = picture.scanLine(y) + 4 * x;
            for (const double channel : {c.r, c.g, c.b, c.a})
                *p++ = uchar(std::lround(std::clamp(channel, 0.0, 1.0) * 255));
        }
    return picture;
}

// Works on premultiplied channels, so a translucent pixel counts as darker. In the edge reference
// a change in alpha alone is therefore an edge too.
double luminance(const Rgba& c) {
    return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
}

// Edge Detect restated: the Sobel gradient of the luminance, edges repeated, a full step giving 1.
QImage cpuEdgeDetect(const QImage& picture, double intensity) {
    return cpuPicture(picture.size(), [&](int x, int y) {
        const auto l = [&](int dx, int dy) { return luminance(texel(picture, x + dx, y + dy)); };
        // The weights 1, 2, 1 on each side add up to 4, so a step from black to white gives a
        // gradient of 4. Dividing by 4 below brings that back to 1.
        const double gx = (l(1, -1) + 2 * l(1, 0) + l(1, 1)) - (l(-1, -1) + 2 * l(-1, 0) + l(-1, 1));
        const double gy = (l(-1, 1) + 2 * l(0, 1) + l(1, 1)) - (l(-1, -1) + 2 * l(0, -1) + l(1, -1));
        // A vertical step of 0.25 in luminance gives gx = 1 and gy = 0; at intensity 2 the edge is
        // 2 * 1 / 4 = 0.5. Stronger edges stop at 1.
        const double edge = std::min(1.0, intensity * std::hypot(gx, gy) / 4);
        const double a = texel(picture, x, y).a;
        // The edge is a grey multiplied by the pixel's own alpha, which keeps the result validly
        // premultiplied and the input's alpha intact.
        return Rgba{edge * a, edge * a, edge * a, a};
    });
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills a
// table first, and the test of the same name then runs once per row, reading the columns by name
// with QFETCH; names and types must match on both sides.
class CompositeAndStyleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void neutralSettingsLeaveThePictureUnchanged_data();
    void neutralSettingsLeaveThePictureUnchanged();
    void resultsMoveContinuously_data();
    void resultsMoveContinuously();
    void alphaIsKept_data();
    void alphaIsKept();
    void flatPicturesGiveFlatResults_data();
    void flatPicturesGiveFlatResults();
    void lightOnlyBrightensAndVignetteOnlyDarkens_data();
    void lightOnlyBrightensAndVignetteOnlyDarkens();
    void blendAtFullMixInNormalModeIsTheStretchedTarget();
    void overlaysMatchTheCpu_data();
    void overlaysMatchTheCpu();
    void edgeDetectMatchesTheCpu_data();
    void edgeDetectMatchesTheCpu();
    void embossLightsTheSlopesFacingTheLight_data();
    void embossLightsTheSlopesFacingTheLight();
    void halftoneInkFollowsDarkness_data();
    void halftoneInkFollowsDarkness();
    void oilPaintKeepsHardEdges();

private:
    // The three pictures are filled once in initTestCase and shared by the tests, which must only
    // read them: a change made in one test would carry over into the next.
    QImage pebbles_;
    // Handed to the filters by pointer as the second picture, the Target that Blend needs.
    QImage petals_;
    QImage noise_; // the pebbles' size, with every alpha and a fully transparent block
};

void CompositeAndStyleTest::initTestCase() {
    // A failure here returns at once, leaving the pictures null, and Qt Test then skips the test
    // functions instead of running them without a context.
    QVERIFY2(GpuContext::instance(), "these tests need an OpenGL 3.3 context (Mesa's EGL)");
    // Converted because the tests walk its bytes as premultiplied RGBA. The petals are only passed
    // on to filters, so their format does not matter here.
    pebbles_ = builtinPicture("pebbles").convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    petals_ = builtinPicture("petals");
    // Takes its size from the pebbles, so it must come after them. The false asks for varying
    // alpha rather than an opaque picture.
    noise_ = noisePicture(pebbles_.size(), false);
    // Clears rows 100 to 199 in columns 250 to 349, four bytes per pixel. Zeroing colour and alpha
    // together keeps the block validly premultiplied; the picture must be at least 350 x 200.
    for (int y = 100; y < 200; ++y)
        std::fill_n(noise_.scanLine(y) + 4 * 250, 4 * 100, uchar(0));
}

void CompositeAndStyleTest::neutralSettingsLeaveThePictureUnchanged_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantMap>("settings");
    QTest::newRow("Blend at mix 0, normal") << "Blend" << QVariantMap{{"Mode", 0}, {"Mix", 0}};
    QTest::newRow("Blend at mix 0, color dodge") << "Blend" << QVariantMap{{"Mode", 8}, {"Mix", 0}};
    // The colour bytes are not zero but the alpha is, so a filter that forgot to weigh the colour
    // by its alpha would tint the picture.
    QTest::newRow("Color Overlay, transparent colour")
        << "Color Overlay" << QVariantMap{{"Color", 0x00FF6600u}};
    QTest::newRow("Gradient Overlay, transparent colours")
        << "Gradient Overlay" << QVariantMap{{"StartColor", 0x00FF0080u}, {"EndColor", 0x000080FFu}};
    // The diagonal of the 600 x 447 picture is about 748 pixels, so at radius 800 no pixel lies
    // beyond the radius from any centre inside the picture.
    QTest::newRow("Vignette, radius past the corners")
        << "Vignette" << QVariantMap{{"Radius", 800}, {"Softness", 1}};
    QTest::newRow("Vignette, transparent colour") << "Vignette" << QVariantMap{{"Color", 0x00000000u}};
    QTest::newRow("Spot Light, brightness 0") << "Spot Light" << QVariantMap{{"Brightness", 0}};
    QTest::newRow("Spot Light, radius 0") << "Spot Light" << QVariantMap{{"Radius", 0}, {"Brightness", 3}};
    QTest::newRow("Spot Light, transparent colour") << "Spot Light" << QVariantMap{{"Color", 0x00FFFFFFu}};
    QTest::newRow("Bloom, intensity 0") << "Bloom" << QVariantMap{{"Intensity", 0}};
    // The high intensity is there to magnify any light that still slips past the threshold.
    QTest::newRow("Bloom, threshold 1") << "Bloom" << QVariantMap{{"Threshold", 1}, {"Intensity", 3}};
    QTest::newRow("Pixelate, size 1") << "Pixelate" << QVariantMap{{"Size", 1}};
}

void CompositeAndStyleTest::neutralSettingsLeaveThePictureUnchanged() {
    QFETCH(QString, name);
    QFETCH(QVariantMap, settings);
    const QImage output = renderWith(name, settings, noise_, &petals_);
    QCOMPARE(output.size(), noise_.size());
    // No tolerance: with every alpha present, even a round trip through straight colour would lose
    // bits in the nearly transparent pixels and show up here.
    QCOMPARE(maxChannelDifference(output, noise_), 0);
}

void CompositeAndStyleTest::resultsMoveContinuously_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    // The double parameters matter: the columns are declared double, and a bare 0 streamed into
    // the table would be an int and fail the type check. The range is part of the row's name.
    const auto row = [](const char* name, const char* parameter, double from, double to) {
        QTest::addRow("%s %s %g..%g", name, parameter, from, to) << name << parameter << from << to;
    };
    row("Blend", "Mix", 0, 1);
    row("Vignette", "Radius", 50, 400);
    row("Vignette", "Softness", 0, 1);
    row("Spot Light", "Radius", 0, 600);
    row("Spot Light", "Brightness", 0, 3);
    row("Emboss", "Amount", 0, 5);
    // Half a turn, not a full one: the test compares the first picture with the last, and a full
    // turn would end where it began.
    row("Emboss", "Angle", 0, 180);
    row("Edge Detect", "Intensity", 0, 10);
    row("Sketch", "Intensity", 0, 5);
    // Toon's Levels are bands, which step by nature.
    row("Toon", "Edges", 0, 1);
    // Patterns shift as their grids scale or turn: short sweeps, where one step moves them a little.
    row("Halftone", "Size", 8, 9);
    // Over 40 steps this turns the grid by 0.05 degrees at a time.
    row("Halftone", "Angle", 30, 32);
    row("Crosshatch", "Spacing", 8, 9);
    row("Crosshatch", "Width", 0.5, 5);
    row("Bloom", "Radius", 0, 50);
    row("Bloom", "Threshold", 0, 1);
    row("Bloom", "Intensity", 0, 3);
    row("Oil Paint", "Radius", 1, 10);
    row("Pixelate", "Size", 10, 11);
}

// Sweeps a parameter in small steps: the picture changes, and no step changes it much more than the steps
// beside it (a value rounded to whole numbers would change it only at some steps, and then by a lot).
void CompositeAndStyleTest::resultsMoveContinuously() {
    QFETCH(QString, name);
    QFETCH(QString, parameter);
    QFETCH(double, from);
    QFETCH(double, to);
    // One filter object serves the whole sweep, so the other parameters stay at their defaults and
    // each difference comes from this parameter alone.
    auto filter = CreateFilter(name);
    QVERIFY(filter);
    constexpr int steps = 40;
    // Entry i is the mean change between render i and render i + 1, so 41 renders give 40 entries.
    QList<double> changes;
    QImage first, previous;
    for (int i = 0; i <= steps; ++i) {
        // Both ends are included: for Mix from 0 to 1, i = 10 gives 0.25 and i = 40 gives 1.
        filter->Values[parameter] = from + (to - from) * i / steps;
        const QImage output = render(*filter, pebbles_, &petals_);
        if (i == 0)
            first = output;
        else
            changes.append(meanChannelDifference(previous, output));
        // After the loop this holds the last render, which the check below compares with the
        // first. Without that check a parameter that does nothing would pass as perfectly smooth.
        previous = output;
    }
    QVERIFY2(meanChannelDifference(first, previous) > 2.0, "the parameter changes nothing");
    for (qsizetype i = 0; i < changes.size(); ++i) {
        // A missing neighbour counts as 0, so the first and last steps are judged against their
        // single neighbour.
        const double before = i > 0 ? changes[i - 1] : 0.0;
        const double after = i + 1 < changes.size() ? changes[i + 1] : 0.0;
        const double neighbours = std::max(before, after);
        // With neighbours at 0.3 a step may change the picture by up to 0.95. A rounded value
        // gives changes like 0, 0, 2, 0, where 2 exceeds the 0.05 left for quiet neighbours. That
        // allowance keeps tiny changes beside a still step from failing.
        QVERIFY2(changes[i] <= 3 * neighbours + 0.05,
                 qPrintable(QStringLiteral("step %1 changes %2, its neighbours at most %3")
                                .arg(i)
                                .arg(changes[i])
                                .arg(neighbours)));
    }
}

// The rows come from the catalogue, so a filter added to either category is tested here
// automatically and must keep alpha or be excluded by name.
void CompositeAndStyleTest::alphaIsKept_data() {
    QTest::addColumn<QString>("name");
    // Blend composes the Target's alpha and Pixelate averages it; every other filter here keeps it.
    for (const char* category : {"Composite", "Style"})
        for (const QString& name : filtersOf(category))
            if (name != "Blend" && name != "Pixelate")
                QTest::newRow(qPrintable(name)) << name;
}

// Every pixel keeps its alpha exactly, so transparent ones stay transparent, and no colour exceeds its alpha.
void CompositeAndStyleTest::alphaIsKept() {
    QFETCH(QString, name);
    const QImage output = renderWith(name, {}, noise_);
    QCOMPARE(output.size(), noise_.size());
    for (int y = 0; y < output.height(); ++y) {
        const uchar* in = noise_.constScanLine(y);
        const uchar* out = output.constScanLine(y);
        for (int x = 0; x < output.width(); ++x) {
            const uchar* p = out + 4 * x;
            // A colour above its alpha is not a valid premultiplied pixel. Where the input alpha
            // is 0 the two conditions together force all four output bytes to 0.
            if (p[3] != in[4 * x + 3] || std::max({p[0], p[1], p[2]}) > p[3])
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2): input alpha %3, output %4 %5 %6 %7")
                                     .arg(x)
                                     .arg(y)
                                     .arg(in[4 * x + 3])
                                     .arg(p[0])
                                     .arg(p[1])
                                     .arg(p[2])
                                     .arg(p[3])));
        }
    }
}

void CompositeAndStyleTest::flatPicturesGiveFlatResults_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QRgb>("input");
    QTest::addColumn<QRgb>("expected");
    const QRgb grey = qRgba(140, 140, 140, 255);
    QTest::newRow("Edge Detect: black")
        << "Edge Detect" << QVariantMap{{"Intensity", 10}} << grey << qRgba(0, 0, 0, 255);
    QTest::newRow("Emboss: mid grey")
        << "Emboss" << QVariantMap{{"Amount", 5}} << qRgba(30, 200, 90, 255) << qRgba(128, 128, 128, 255);
    QTest::newRow("Emboss: mid grey, half transparent")
        << "Emboss" << QVariantMap{} << qRgba(20, 60, 100, 128) << qRgba(128, 128, 128, 128);
    QTest::newRow("Sketch: blank paper")
        << "Sketch" << QVariantMap{{"Intensity", 5}} << grey << qRgba(255, 252, 245, 255);
    // The numbers fit a brightest channel snapped to five levels: 200/255 = 0.784 is nearest to
    // 0.75, which is 191.25. Scaling the others by the same 0.956 gives 95.6 and 47.8, so the hue
    // stays.
    QTest::newRow("Toon: one band, no outline") << "Toon" << QVariantMap{{"Levels", 5}, {"Edges", 1}}
                                                << qRgba(200, 100, 50, 255) << qRgba(191, 96, 48, 255);
    QTest::newRow("Halftone: white prints no ink")
        << "Halftone" << QVariantMap{} << qRgba(255, 255, 255, 255) << qRgba(255, 255, 255, 255);
    QTest::newRow("Halftone: black prints solid ink")
        << "Halftone" << QVariantMap{{"Angle", 30}} << qRgba(0, 0, 0, 255) << qRgba(0, 0, 0, 255);
    QTest::newRow("Crosshatch: white is not hatched")
        << "Crosshatch" << QVariantMap{{"Width", 5}} << qRgba(255, 255, 255, 255)
        << qRgba(255, 255, 255, 255);
    QTest::newRow("Oil Paint: unchanged")
        << "Oil Paint" << QVariantMap{{"Radius", 10}} << qRgba(30, 200, 90, 255) << qRgba(30, 200, 90, 255);
    QTest::newRow("Oil Paint: unchanged, half transparent")
        << "Oil Paint" << QVariantMap{{"Radius", 2.5}} << qRgba(20, 60, 100, 128) << qRgba(20, 60, 100, 128);
}

// A flat picture has no edges anywhere, not even at its border, and nothing to shade or print.
void CompositeAndStyleTest::flatPicturesGiveFlatResults() {
    QFETCH(QString, name);
    QFETCH(QVariantMap, settings);
    QFETCH(QRgb, input);
    QFETCH(QRgb, expected);
    const QImage output = renderWith(name, settings, flatPicture({45, 31}, input));
    QCOMPARE(output.size(), QSize(45, 31));
    // The expected colour goes through the same premultiplication as the input, so 128 at alpha
    // 128 is compared as 64. The tolerance of 1 covers rounding.
    QVERIFY(maxChannelDifference(output, flatPicture(output.size(), expected)) <= 1);
}

void CompositeAndStyleTest::lightOnlyBrightensAndVignetteOnlyDarkens_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("sign");
    QTest::newRow("Spot Light") << "Spot Light" << 1;
    QTest::newRow("Bloom") << "Bloom" << 1;
    QTest::newRow("Vignette") << "Vignette" << -1;
}

void CompositeAndStyleTest::lightOnlyBrightensAndVignetteOnlyDarkens() {
    QFETCH(QString, name);
    QFETCH(int, sign);
    const QImage output = renderWith(name, {}, pebbles_);
    int changed = 0;
    for (int y = 0; y < output.height(); ++y) {
        const uchar* in = pebbles_.constScanLine(y);
        const uchar* out = output.constScanLine(y);
        for (int i = 0; i < output.width() * 4; ++i) {
            // The sign turns the wanted direction positive: for the Vignette, 100 becoming 90
            // gives -1 * -10 = 10. Alpha is among the bytes compared, and an unchanged channel
            // gives 0, which is allowed.
            const int change = sign * (int(out[i]) - int(in[i]));
            QVERIFY(change >= 0);
            changed += change > 0;
        }
    }
    // Counts channels, not pixels: for 600 x 447 more than 13410 must move, so a filter that
    // returns its input cannot pass.
    QVERIFY(changed > output.width() * output.height() / 20);
}

// At Mix 1 in normal mode an opaque Target replaces the Input, stretched to its size.
void CompositeAndStyleTest::blendAtFullMixInNormalModeIsTheStretchedTarget() {
    const QImage input = noisePicture({40, 30}, false);
    // The Target is opaque so that nothing of the translucent input may show through, and its size
    // gives uneven scales (40/17 and 30/11), so the stretching must interpolate.
    const QImage target = noisePicture({17, 11}, true, 99);
    const QImage output = renderWith("Blend", {{"Mode", 0}, {"Mix", 1}}, input, &target);
    QCOMPARE(output.size(), input.size());
    QVERIFY(maxChannelDifference(output, stretched(target, input.size())) <= 2);
}

// The colours and points repeat the settings for the CPU reference. A plain colour is passed as a
// gradient with two equal ends and both points at the origin.
void CompositeAndStyleTest::overlaysMatchTheCpu_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<quint32>("startColor");
    QTest::addColumn<quint32>("endColor");
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("end");
    QTest::newRow("Color Overlay, default")
        << "Color Overlay" << QVariantMap{} << 0x80FF6600u << 0x80FF6600u << QPointF() << QPointF();
    QTest::newRow("Color Overlay, opaque") << "Color Overlay" << QVariantMap{{"Color", 0xFF2040C0u}}
                                           << 0xFF2040C0u << 0xFF2040C0u << QPointF() << QPointF();
    QTest::newRow("Gradient Overlay, slanted")
        << "Gradient Overlay"
        << QVariantMap{{"Start", QPointF(5, 3)},
                       {"End", QPointF(40, 20)},
                       {"StartColor", 0xC0FF0080u},
                       {"EndColor", 0x400080FFu}}
        << 0xC0FF0080u << 0x400080FFu << QPointF(5, 3) << QPointF(40, 20);
    // The axis has no length here. Both reference colours are the start's green, so any red from
    // EndColor fails the row.
    QTest::newRow("Gradient Overlay, start on end") << "Gradient Overlay"
                                                    << QVariantMap{{"Start", QPointF(20, 10)},
                                                                   {"End", QPointF(20, 10)},
                                                                   {"StartColor", 0xFF00FF00u},
                                                                   {"EndColor", 0xFFFF0000u}}
                                                    << 0xFF00FF00u << 0xFF00FF00u << QPointF() << QPointF();
}

void CompositeAndStyleTest::overlaysMatchTheCpu() {
    QFETCH(QString, name);
    QFETCH(QVariantMap, settings);
    QFETCH(quint32, startColor);
    QFETCH(quint32, endColor);
    QFETCH(QPointF, start);
    QFETCH(QPointF, end);
    const QImage input = noisePicture({47, 29}, false);
    const QImage expected = cpuPicture(input.size(), [&](int x, int y) {
        const QPointF axis = end - start;
        // For the slanted row the axis is (35, 17) and length2 is 1514. Pixel (22, 11) has its
        // centre at (22.5, 11.5), an offset of (17.5, 8.5) and a dot product of 757, so t is
        // exactly 0.5 and the mixed alpha is 128/255.
        const double length2 = QPointF::dotProduct(axis, axis);
        const QPointF offset = QPointF(x + 0.5, y + 0.5) - start;
        // Clamping extends the end colours past Start and End, and the length check avoids
        // dividing by zero when the two points coincide.
        const double t =
            length2 > 0 ? std::clamp(QPointF::dotProduct(offset, axis) / length2, 0.0, 1.0) : 0.0;
        return atop(mix(premultipliedColor(startColor), premultipliedColor(endColor), t), texel(input, x, y));
    });
    QVERIFY(maxChannelDifference(renderWith(name, settings, input), expected) <= 1);
}

void CompositeAndStyleTest::edgeDetectMatchesTheCpu_data() {
    QTest::addColumn<bool>("opaque");
    QTest::addColumn<double>("intensity");
    QTest::newRow("opaque, default") << true << 2.0;
    // Low enough that the limit of 1 cannot hide a wrong gradient: even with gx and gy both at 4
    // the edge is 0.3 * 5.66 / 4 = 0.42.
    QTest::newRow("opaque, faint") << true << 0.3;
    QTest::newRow("with alpha") << false << 1.0;
}

void CompositeAndStyleTest::edgeDetectMatchesTheCpu() {
    QFETCH(bool, opaque);
    QFETCH(double, intensity);
    // In so small a picture 40 of the 117 pixels lie on the border, so the repeated edges get a
    // real share of the test.
    const QImage input = noisePicture({13, 9}, opaque);
    const QImage output = renderWith("Edge Detect", {{"Intensity", intensity}}, input);
    QVERIFY(maxChannelDifference(output, cpuEdgeDetect(input, intensity)) <= 1);
}

void CompositeAndStyleTest::embossLightsTheSlopesFacingTheLight_data() {
    QTest::addColumn<double>("angle");
    QTest::addColumn<bool>("brightBelow"); // else bright on the right
    QTest::addColumn<int>("sign");         // of the edge's difference from mid grey
    // Angles name where the light comes from, counterclockwise from the right. With the bright
    // half on the right the slope rises to the right and faces left, so light at 180 brightens it
    // and light at 0 darkens it.
    QTest::newRow("lit from the left") << 180.0 << false << 1;
    QTest::newRow("lit from the right") << 0.0 << false << -1;
    QTest::newRow("lit from above") << 90.0 << true << 1;
    QTest::newRow("lit from below") << -90.0 << true << -1;
    QTest::newRow("lit from the top left") << 135.0 << true << 1;
}

// Brightness is height: a step up from dark to bright is a slope, lit when it faces the light.
void CompositeAndStyleTest::embossLightsTheSlopesFacingTheLight() {
    QFETCH(double, angle);
    QFETCH(bool, brightBelow);
    QFETCH(int, sign);
    QImage input = flatPicture({20, 20}, qRgba(40, 40, 40, 255));
    const QRect brightHalf = brightBelow ? QRect(0, 10, 20, 10) : QRect(10, 0, 10, 20);
    for (int y = brightHalf.top(); y <= brightHalf.bottom(); ++y)
        for (int x = brightHalf.left(); x <= brightHalf.right(); ++x)
            input.setPixel(x, y, qRgba(220, 220, 220, 255));
    const QImage output = renderWith("Emboss", {{"Angle", angle}}, input);
    // The first bright row or column, well away from the ends of the edge. The other point is 8
    // pixels inside the dark half, where there is no slope and the result must be exactly mid
    // grey.
    const QPoint onEdge = brightBelow ? QPoint(5, 10) : QPoint(10, 5);
    const QPoint farFromEdge(2, 2);
    QCOMPARE(qRed(output.pixel(farFromEdge)), 128);
    QVERIFY(sign * (qRed(output.pixel(onEdge)) - 128) > 40);
}

void CompositeAndStyleTest::halftoneInkFollowsDarkness_data() {
    QTest::addColumn<int>("grey");
    QTest::addColumn<double>("size");
    QTest::newRow("light") << 200 << 8.0;
    QTest::newRow("middle") << 128 << 8.0;
    // Grey 40 needs ink on 1 - 40/255 = 84% of the paper, more than the 79% (a quarter of pi) that
    // round dots on a square grid can cover without overlapping.
    QTest::newRow("dark, dots overlap") << 40 << 8.0;
    QTest::newRow("middle, large dots") << 128 << 20.0;
}

// The dots cover as much of the paper as the picture is dark.
void CompositeAndStyleTest::halftoneInkFollowsDarkness() {
    QFETCH(int, grey);
    QFETCH(double, size);
    // Both sides of the picture are multiples of 8 and of 20, and the grid is not turned, so
    // cut-off dots at the border do not skew the mean.
    const QImage output = renderWith("Halftone", {{"Size", size}, {"Angle", 0}},
                                     flatPicture({160, 120}, qRgba(grey, grey, grey, 255)));
    // A plain grey output would have the right mean as well, so the picture must first prove to
    // have a pattern.
    QVERIFY(!isUniform(output));
    QVERIFY(std::abs(meanLuminance(output) - grey / 255.0) < 0.04);
}

// Kuwahara takes every pixel from a calm side of an edge, so a hard edge between flat areas stays exact.
void CompositeAndStyleTest::oilPaintKeepsHardEdges() {
    QImage input = flatPicture({40, 30}, qRgba(20, 60, 100, 255));
    // Row y has y + 5 yellow pixels, from 5 at the top to 34 at the bottom, so the edge is a
    // diagonal staircase and not one aligned with the filter's axes.
    for (int y = 0; y < input.height(); ++y)
        for (int x = 0; x < y + 5; ++x)
            input.setPixel(std::min(x, 39), y, qRgba(240, 200, 40, 255));
    const QImage output = renderWith("Oil Paint", {{"Radius", 4}}, input);
    QVERIFY(maxChannelDifference(output, input) <= 1);
}

// Starts a QCoreApplication without a GUI, which is enough because QImage needs no window system.
QTEST_GUILESS_MAIN(CompositeAndStyleTest)
#include "tst_composite_and_style.moc"
