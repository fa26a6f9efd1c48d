// Properties of the Blur, Color and Color Adjust filters, rendered for real on the shared GPU context.
#include "Catalogue.h"
#include "Filter.h"
#include "FilterTestSupport.h"
#include "GpuContext.h"

#include <QTest>

#include <array>
#include <cmath>

using namespace prismatica;

namespace {

// The byte order is red, green, blue, alpha on any platform, which is what the 4 * x + channel
// indexing in these tests depends on. The fill stores the colour premultiplied, so a fully
// transparent colour becomes four zero bytes.
QImage uniformPicture(QColor color, QSize size = {4, 4}) {
    QImage picture(size, QImage::Format_RGBA8888_Premultiplied);
    picture.fill(color);
    return picture;
}

// Noise in the middle of a wide uniform frame: blurs no wider than the frame move no colour across the
// picture's edges, so they must keep the mean exactly (up to rounding).
QImage framedNoisePicture() {
    QImage picture = uniformPicture(QColor(90, 140, 200), {160, 120});
    const QImage noise = noisePicture({80, 40}, false);
    // The 80 x 40 noise lands at (40, 40) in the 160 x 120 frame, leaving 40 uniform pixels on all
    // four sides. Each copied row is 320 bytes, written from byte 160 of a 640-byte row.
    for (int y = 0; y < noise.height(); ++y)
        std::memcpy(picture.scanLine(y + 40) + 40 * 4, noise.constScanLine(y),
                    std::size_t(noise.bytesPerLine()));
    return picture;
}

// Averages the stored premultiplied bytes, alpha included. These are the amounts a blur should
// conserve; straight colour would count a nearly clear pixel as much as an opaque one. The inner
// loop runs over bytes, so x % 4 is the channel.
std::array<double, 4> meanChannels(const QImage& picture) {
    std::array<double, 4> sum{};
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width() * 4; ++x)
            sum[std::size_t(x % 4)] += picture.constScanLine(y)[x];
    for (double& s : sum)
        s /= double(picture.width()) * picture.height();
    return sum;
}

// Box blur on the CPU: flat weights out to the radius, the outermost taps weighted by its fraction, edges
// clamped; two separable passes rounded like the GPU's last pass (the first keeps full precision).
QImage cpuBoxBlur(const QImage& picture, double radius) {
    // A radius of 2.3 gives 3 taps to each side: weight 1 up to distance 2 and 0.3 at distance 3,
    // for a total of 5.6. A whole radius such as 6 has no fractional tap and totals 13. The middle
    // tap weighs 1, so the total cannot be zero.
    const int taps = int(std::ceil(radius));
    const auto weight = [&](int i) {
        return std::abs(i) <= std::floor(radius) ? 1.0 : radius - std::floor(radius);
    };
    double total = 0;
    for (int i = -taps; i <= taps; ++i)
        total += weight(i);
    const int w = picture.width(), h = picture.height();
    // Kept as doubles, because rounding between the passes would add an error of its own and use
    // up the tolerance of one level in the comparison.
    std::vector<double> rows(std::size_t(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                double acc = 0;
                // Clamping repeats the edge pixel for taps outside the picture, so the same total
                // is right for pixels at the border too.
                for (int i = -taps; i <= taps; ++i)
                    acc += weight(i) * picture.constScanLine(y)[4 * std::clamp(x + i, 0, w - 1) + c];
                rows[std::size_t((y * w + x) * 4 + c)] = acc / total;
            }
    QImage out(picture.size(), QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                double acc = 0;
                for (int i = -taps; i <= taps; ++i)
                    acc += weight(i) * rows[std::size_t((std::clamp(y + i, 0, h - 1) * w + x) * 4 + c)];
                out.scanLine(y)[4 * x + c] = uchar(std::lround(acc / total));
            }
    return out;
}

// The sepia matrix applied to premultiplied colour, clamped to alpha, mixed with the original by amount.
QImage cpuSepia(const QImage& picture, double amount) {
    static const double matrix[3][3] = {{0.393, 0.769, 0.189}, {0.349, 0.686, 0.168}, {0.272, 0.534, 0.131}};
    QImage out = picture.copy();
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const uchar* in = picture.constScanLine(y) + 4 * x;
            for (int row = 0; row < 3; ++row) {
                // Limiting to alpha keeps the pixel valid as premultiplied colour. No lower limit
                // is needed, as the matrix has no negative entries.
                const double toned = std::min<double>(
                    matrix[row][0] * in[0] + matrix[row][1] * in[1] + matrix[row][2] * in[2], in[3]);
                out.scanLine(y)[4 * x + row] = uchar(std::lround(in[row] + amount * (toned - in[row])));
            }
        }
    return out;
}

// Expects straight, not premultiplied, colour and returns 0 to 1. The three weights add up to 1,
// so white gives exactly the top of the range.
double luminance(QRgb straight) {
    return (0.2126 * qRed(straight) + 0.7152 * qGreen(straight) + 0.0722 * qBlue(straight)) / 255.0;
}

} // namespace

// Renders filters by name through renderWith and judges the resulting pixels. Some tests check
// properties, such as neutral settings changing nothing, blurs keeping the mean colour, or colour
// filters respecting alpha; others compare with known colours or with the CPU versions above. Most
// inputs are synthetic noise or flat pictures, while the slider sweep uses the crop that
// initTestCase stores in pebbles_. Filter names come partly from the catalogue, so new colour
// filters and blurs join some tests by themselves, and partly from lists kept by hand.
class ColorAndBlurTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void neutralSettingsLeaveThePictureUnchanged_data();
    void neutralSettingsLeaveThePictureUnchanged();
    void aSmallSliderStepGivesASmallChange_data();
    void aSmallSliderStepGivesASmallChange();
    void colorFiltersHitTheirAnchors_data();
    void colorFiltersHitTheirAnchors();
    void colorFiltersKeepTransparency_data();
    void colorFiltersKeepTransparency();
    void blursKeepTheMeanColour_data();
    void blursKeepTheMeanColour();
    void blursDoNotDarkenTransparentEdges_data();
    void blursDoNotDarkenTransparentEdges();
    void blursSmearAlongTheirPath_data();
    void blursSmearAlongTheirPath();
    void boxBlurMatchesTheCpu_data();
    void boxBlurMatchesTheCpu();
    void sepiaMatchesTheCpu_data();
    void sepiaMatchesTheCpu();
    void posterizeGivesOnlyItsLevels_data();
    void posterizeGivesOnlyItsLevels();
    void thresholdGivesBlackOrWhiteByLuminance();

private:
    QImage pebbles_;
};

// A failure here makes Qt Test skip the remaining tests, so a machine without a usable context
// reports one clear message instead of a failure per row.
void ColorAndBlurTest::initTestCase() {
    QVERIFY2(GpuContext::instance(), "these tests need an OpenGL 3.3 context (Mesa's EGL)");
    // A quarter of the built-in picture keeps the sweeps quick while keeping its edges and texture.
    pebbles_ = builtinPicture("pebbles").copy(150, 110, 200, 150);
}

void ColorAndBlurTest::neutralSettingsLeaveThePictureUnchanged_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantMap>("settings");
    QTest::newRow("Gaussian Blur, radius 0") << "Gaussian Blur" << QVariantMap{{"Radius", 0.0}};
    QTest::newRow("Box Blur, radius 0") << "Box Blur" << QVariantMap{{"Radius", 0.0}};
    QTest::newRow("Directional Blur, length 0") << "Directional Blur" << QVariantMap{{"Length", 0.0}};
    QTest::newRow("Radial Blur, angle 0") << "Radial Blur" << QVariantMap{{"Angle", 0.0}};
    QTest::newRow("Zoom Blur, amount 0") << "Zoom Blur" << QVariantMap{{"Amount", 0.0}};
    QTest::newRow("Disc Blur, radius 0") << "Disc Blur" << QVariantMap{{"Radius", 0.0}};
    QTest::newRow("Sepia, amount 0") << "Sepia" << QVariantMap{{"Amount", 0.0}};
    QTest::newRow("Monochrome, intensity 0") << "Monochrome" << QVariantMap{{"Intensity", 0.0}};
    // The top byte of this colour is its alpha. With it at zero the red must have no effect,
    // although the intensity is left alone.
    QTest::newRow("Monochrome, transparent colour") << "Monochrome" << QVariantMap{{"Color", 0x00FF0000u}};
    QTest::newRow("Brightness Contrast, 0 and 1")
        << "Brightness Contrast" << QVariantMap{{"Brightness", 0.0}, {"Contrast", 1.0}};
    QTest::newRow("Hue Saturation, 0, 1, 0")
        << "Hue Saturation" << QVariantMap{{"Hue", 0.0}, {"Saturation", 1.0}, {"Lightness", 0.0}};
    QTest::newRow("Exposure, EV 0") << "Exposure" << QVariantMap{{"EV", 0.0}};
    QTest::newRow("Gamma 1") << "Gamma" << QVariantMap{{"Gamma", 1.0}};
    QTest::newRow("Vibrance, amount 0") << "Vibrance" << QVariantMap{{"Amount", 0.0}};
    QTest::newRow("Temperature Tint, 0 and 0")
        << "Temperature Tint" << QVariantMap{{"Temperature", 0.0}, {"Tint", 0.0}};
    QTest::newRow("Levels, 0 to 1, gamma 1")
        << "Levels" << QVariantMap{{"Black", 0.0}, {"White", 1.0}, {"Gamma", 1.0}};
    // Sharpen has two independent ways to do nothing, so each is set alone.
    QTest::newRow("Sharpen, amount 0") << "Sharpen" << QVariantMap{{"Amount", 0.0}};
    QTest::newRow("Sharpen, radius 0") << "Sharpen" << QVariantMap{{"Radius", 0.0}};
}

// On a picture with every level of alpha: the neutral setting must not even round differently.
void ColorAndBlurTest::neutralSettingsLeaveThePictureUnchanged() {
    QFETCH(QString, name);
    QFETCH(QVariantMap, settings);
    const QImage input = noisePicture({61, 37}, false);
    const QImage output = renderWith(name, settings, input);
    // The size is checked first, since a comparison by pixel means something only for pictures of
    // equal size.
    QCOMPARE(output.size(), input.size());
    QCOMPARE(maxChannelDifference(output, input), 0);
}

void ColorAndBlurTest::aSmallSliderStepGivesASmallChange_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parameter");
    // Posterize and Threshold are left out: their output steps by design.
    const QStringList filters{"Gaussian Blur",
                              "Box Blur",
                              "Directional Blur",
                              "Radial Blur",
                              "Zoom Blur",
                              "Disc Blur",
                              "Sepia",
                              "Monochrome",
                              "Color Key Alpha",
                              "Brightness Contrast",
                              "Hue Saturation",
                              "Exposure",
                              "Gamma",
                              "Vibrance",
                              "Temperature Tint",
                              "Levels",
                              "Sharpen"};
    // Rows come from the declarations, so a new float parameter on a listed filter is swept
    // without any change here. A new filter has to be added to the list.
    for (const QString& name : filters)
        for (const ParameterDeclaration& v : FindFilterClass(name)->Params)
            if (v.ValueType == vtFloat)
                QTest::addRow("%s: %s", qPrintable(name), qPrintable(v.Name)) << name << v.Name;
}

// At eleven points across the range, which include the whole numbers where a radius rounded somewhere
// would jump: a step of a thousandth of the range changes the picture a little, and a step ten times
// smaller changes it about ten times less. A jump stays the same size however small the step.
void ColorAndBlurTest::aSmallSliderStepGivesASmallChange() {
    QFETCH(QString, name);
    QFETCH(QString, parameter);
    ParameterDeclaration rec;
    for (const ParameterDeclaration& v : FindFilterClass(name)->Params)
        if (v.Name == parameter)
            rec = v;
    const double min = rec.Min.toDouble(), max = rec.Max.toDouble();
    const auto changeAcross = [&](double value, double step) {
        // The step is centred on the value, so that it straddles a whole number where a jump could
        // hide. At the ends it is shifted inside the range: for 0 to 100 with a step of 0.1, value
        // 0 compares 0 with 0.1, and value 100 compares 99.9 with 100.
        const double from = std::clamp(value - step / 2, min, max - step);
        return maxChannelDifference(renderWith(name, {{parameter, from}}, pebbles_),
                                    renderWith(name, {{parameter, from + step}}, pebbles_));
    };
    const double step = (max - min) / 1000;
    for (int k = 0; k <= 10; ++k) {
        const double value = min + (max - min) * k / 10;
        const int change = changeAcross(value, step);
        const int smallerChange = changeAcross(value, step / 10);
        // A jump of 30 levels stays 30 for the smaller step and exceeds the allowed 30 / 3 = 10.
        // The floor of 2 is for rounding: a change of 4 would otherwise allow only 1.
        QVERIFY2(
            change <= 40 && smallerChange <= std::max(2, change / 3),
            qPrintable(QStringLiteral("around %1: a step of %2 changes a channel by %3, a tenth of it by %4")
                           .arg(value)
                           .arg(step)
                           .arg(change)
                           .arg(smallerChange)));
    }
}

// Empty settings exercise the defaults, so changing a default in the catalogue can move the
// expected colours here. The expected values are rounded, which the test allows for with a
// tolerance of one level.
void ColorAndBlurTest::colorFiltersHitTheirAnchors_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QColor>("input");
    QTest::addColumn<QColor>("expected");
    const QColor black(0, 0, 0), white(255, 255, 255), grey(128, 128, 128), red(255, 0, 0);
    const QColor transparent(0, 0, 0, 0);
    // The matrix rows add up to 1.351, 1.203 and 0.937. Red and green are cut at 255, and blue is
    // 0.937 * 255 = 239.
    QTest::newRow("Sepia: white saturates but for blue")
        << "Sepia" << QVariantMap{} << white << QColor(255, 255, 239);
    QTest::newRow("Monochrome: black stays") << "Monochrome" << QVariantMap{} << black << black;
    QTest::newRow("Monochrome: white stays") << "Monochrome" << QVariantMap{} << white << white;
    QTest::newRow("Monochrome: mid grey takes the colour")
        << "Monochrome" << QVariantMap{} << QColor(127, 127, 127) << QColor(0xB0, 0x90, 0x6A);
    // Red has luminance 0.2126, and twice that scales the default colour (176, 144, 106) to about
    // (75, 61, 45). The mean of this and (255, 0, 0) is (165, 31, 23).
    QTest::newRow("Monochrome: half intensity")
        << "Monochrome" << QVariantMap{{"Intensity", 0.5}} << red << QColor(165, 31, 23);
    QTest::newRow("False Color: black is Shadow")
        << "False Color" << QVariantMap{} << black << QColor(0x1A, 0, 0x33);
    QTest::newRow("False Color: white is Highlight")
        << "False Color" << QVariantMap{} << white << QColor(0xFF, 0xD0, 0x40);
    QTest::newRow("Color Key Alpha: the key goes")
        << "Color Key Alpha" << QVariantMap{} << QColor(0x5A, 0x78, 0x94) << transparent;
    QTest::newRow("Color Key Alpha: near the key goes")
        << "Color Key Alpha" << QVariantMap{} << QColor(0x60, 0x70, 0x99) << transparent;
    QTest::newRow("Color Key Alpha: far from the key stays")
        << "Color Key Alpha" << QVariantMap{} << red << red;
    // Only blue differs from the key, by two levels, which a tolerance of zero must already tell
    // apart.
    QTest::newRow("Color Key Alpha: tolerance 0 keeps a near colour")
        << "Color Key Alpha" << QVariantMap{{"Tolerance", 0.0}} << QColor(0x5A, 0x78, 0x96)
        << QColor(0x5A, 0x78, 0x96);
    QTest::newRow("Mask To Alpha: white is opaque white")
        << "Mask To Alpha" << QVariantMap{} << white << white;
    QTest::newRow("Mask To Alpha: black is transparent")
        << "Mask To Alpha" << QVariantMap{} << black << transparent;
    // Green's share of luminance is 0.7152, and 0.7152 * 255 = 182 becomes the alpha of a white
    // pixel.
    QTest::newRow("Mask To Alpha: green is mostly opaque")
        << "Mask To Alpha" << QVariantMap{} << QColor(0, 255, 0) << QColor(255, 255, 255, 182);
    QTest::newRow("Brightness Contrast: contrast 0 is mid grey")
        << "Brightness Contrast" << QVariantMap{{"Brightness", 0.0}, {"Contrast", 0.0}} << red << grey;
    QTest::newRow("Brightness Contrast: brightness 1 is white")
        << "Brightness Contrast" << QVariantMap{{"Brightness", 1.0}, {"Contrast", 1.0}} << black << white;
    // Doubling happens in linear light, not on the stored value: 128 is 0.502, or 0.216 in linear
    // light by the sRGB curve; twice that is 0.432, which goes back to 0.688, or 176. Doubling the
    // stored value would have given white.
    QTest::newRow("Exposure: +1 EV doubles linear light")
        << "Exposure" << QVariantMap{{"EV", 1.0}} << grey << QColor(176, 176, 176);
    QTest::newRow("Exposure: -5 EV keeps black") << "Exposure" << QVariantMap{{"EV", -5.0}} << black << black;
    // sqrt(64 / 255) * 255 is about 128, and sqrt(16 / 255) * 255 about 64.
    QTest::newRow("Gamma 2: square root")
        << "Gamma" << QVariantMap{{"Gamma", 2.0}} << QColor(64, 16, 0) << QColor(128, 64, 0);
    QTest::newRow("Vibrance spares a pure colour")
        << "Vibrance" << QVariantMap{{"Amount", 1.0}} << red << red;
    // The grey is the colour's luminance: 0.2126 * 120 + 0.7152 * 128 + 0.0722 * 136 = 126.9.
    QTest::newRow("Vibrance -1 greys a dull colour")
        << "Vibrance" << QVariantMap{{"Amount", -1.0}} << QColor(120, 128, 136) << QColor(127, 127, 127);
    QTest::newRow("Temperature Tint: warm grey")
        << "Temperature Tint" << QVariantMap{{"Temperature", 1.0}} << grey << QColor(146, 125, 98);
    QTest::newRow("Levels: the black point is black")
        << "Levels" << QVariantMap{} << QColor(13, 13, 13) << black;
    QTest::newRow("Levels: the white point is white")
        << "Levels" << QVariantMap{} << QColor(242, 242, 242) << white;
    // With the points swapped, the span is negative: 64 is 0.251, and (0.251 - 0.75) / -0.5 is
    // about 1, so it turns white. In the same way 191 turns black, and 128 gives 126.5, within one
    // level of 127.
    QTest::newRow("Levels: white below black inverts")
        << "Levels" << QVariantMap{{"Black", 0.75}, {"White", 0.25}} << QColor(64, 191, 128)
        << QColor(255, 0, 127);
    QTest::newRow("Sharpen: a flat picture stays flat")
        << "Sharpen" << QVariantMap{{"Amount", 5.0}} << grey << grey;
}

// Colours whose result is known exactly, on a small uniform picture.
void ColorAndBlurTest::colorFiltersHitTheirAnchors() {
    QFETCH(QString, name);
    QFETCH(QVariantMap, settings);
    QFETCH(QColor, input);
    QFETCH(QColor, expected);
    // A uniform picture makes the result independent of position, so one expected colour describes
    // the whole output.
    const QImage output = renderWith(name, settings, uniformPicture(input));
    QVERIFY(!output.isNull());
    QCOMPARE(maxChannelDifference(output, uniformPicture(expected)) <= 1, true);
}

void ColorAndBlurTest::colorFiltersKeepTransparency_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("keepsAlpha");
    // The categories are read from the catalogue, so a new colour filter is held to these rules at
    // once. One that changes alpha on purpose has to be named in the exception.
    for (const char* category : {"Color", "Color Adjust"})
        for (const QString& name : filtersOf(category))
            QTest::newRow(qPrintable(name)) << name << (name != "Color Key Alpha" && name != "Mask To Alpha");
}

// Every colour filter keeps a fully transparent pixel fully transparent; those not about alpha keep every
// pixel's alpha as it was.
void ColorAndBlurTest::colorFiltersKeepTransparency() {
    QFETCH(QString, name);
    QFETCH(bool, keepsAlpha);
    QImage input = noisePicture({40, 30}, false);
    // Zeroing whole rows gives valid premultiplied pixels and makes sure that alpha 0 occurs,
    // whatever the noise contains.
    for (int y = 0; y < input.height(); y += 3)
        std::memset(input.scanLine(y), 0, std::size_t(input.bytesPerLine())); // a transparent row in three
    const QImage output = renderWith(name, {}, input);
    QCOMPARE(output.size(), input.size());
    for (int y = 0; y < input.height(); ++y)
        for (int x = 0; x < input.width(); ++x) {
            const int alphaIn = input.constScanLine(y)[4 * x + 3];
            const uchar* out = output.constScanLine(y) + 4 * x;
            // The colour bytes must be zero as well: colour left behind under alpha 0 would show
            // up again in later premultiplied arithmetic.
            if (alphaIn == 0)
                QCOMPARE(qRgba(out[0], out[1], out[2], out[3]), qRgba(0, 0, 0, 0));
            if (keepsAlpha)
                QCOMPARE(int(out[3]), alphaIn);
            QVERIFY(out[0] <= out[3] && out[1] <= out[3] && out[2] <= out[3]); // still premultiplied
        }
}

void ColorAndBlurTest::blursKeepTheMeanColour_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantMap>("settings");
    QTest::newRow("Gaussian Blur") << "Gaussian Blur" << QVariantMap{{"Radius", 30.0}};
    QTest::newRow("Box Blur") << "Box Blur" << QVariantMap{{"Radius", 12.5}};
    QTest::newRow("Directional Blur") << "Directional Blur" << QVariantMap{{"Angle", 40.0}, {"Length", 50.0}};
    // Center is the middle of the noise. Its corners are hypot(40, 20) = 45 pixels away, less than
    // the 60 to the top and bottom edges, so turning does not carry noise out of the picture.
    QTest::newRow("Radial Blur") << "Radial Blur"
                                 << QVariantMap{{"Center", QPointF(80, 60)}, {"Angle", 90.0}};
    QTest::newRow("Disc Blur, small") << "Disc Blur" << QVariantMap{{"Radius", 3.5}};
    QTest::newRow("Disc Blur, wide") << "Disc Blur" << QVariantMap{{"Radius", 30.0}};
}

// The picture's colour is only moved around, not gained or lost (Zoom Blur is left out: it magnifies, so
// the middle's colour takes more room).
void ColorAndBlurTest::blursKeepTheMeanColour() {
    QFETCH(QString, name);
    QFETCH(QVariantMap, settings);
    const QImage input = framedNoisePicture();
    const QImage output = renderWith(name, settings, input);
    // Without this, a filter that returned its input untouched would keep the mean perfectly and
    // pass.
    QVERIFY(maxChannelDifference(output, input) > 20); // it did blur
    const auto before = meanChannels(input);
    const auto after = meanChannels(output);
    // Alpha is compared too, so a blur that loses coverage fails even if its colours look right.
    for (std::size_t c = 0; c < 4; ++c)
        QVERIFY2(std::abs(after[c] - before[c]) < 0.5,
                 qPrintable(QStringLiteral("channel %1: %2 -> %3").arg(c).arg(before[c]).arg(after[c])));
}

void ColorAndBlurTest::blursDoNotDarkenTransparentEdges_data() {
    QTest::addColumn<QString>("name");
    for (const QString& name : filtersOf("Blur"))
        QTest::newRow(qPrintable(name)) << name;
    QTest::newRow("Sharpen") << "Sharpen";
}

// An orange shape on a transparent picture: wherever the blur spreads it, it is the same orange, only more
// transparent, and where it did not reach the picture stays transparent.
void ColorAndBlurTest::blursDoNotDarkenTransparentEdges() {
    QFETCH(QString, name);
    QImage input(120, 90, QImage::Format_RGBA8888_Premultiplied);
    input.fill(Qt::transparent);
    const QColor orange(230, 120, 20);
    // The right edge slants, from x = 80 in the top row to 66 in the bottom one, so the shape has
    // more than straight horizontal and vertical borders.
    for (int y = 30; y < 60; ++y)
        for (int x = 40; x < 80 - (y - 30) / 2; ++x)
            input.setPixelColor(x, y, orange);
    // Straight colour shows a dark fringe directly. Mixing orange half and half with transparent
    // black without weighting by alpha would give (115, 60, 10) instead of (230, 120, 20).
    const QImage output = renderWith(name, {}, input).convertToFormat(QImage::Format_RGBA8888);
    int spread = 0;
    for (int y = 0; y < output.height(); ++y)
        for (int x = 0; x < output.width(); ++x) {
            const QColor c = output.pixelColor(x, y);
            if (c.alpha() < 32)
                continue; // too few bits left to tell the colour
            spread += c.alpha() < 250;
            // One rounding step in premultiplied colour grows by 255 / alpha when made straight,
            // so faint pixels get more room: 3 levels at alpha 255, 9 at alpha 32.
            const int tolerance = 2 + 255 / c.alpha();
            QVERIFY2(
                std::abs(c.red() - orange.red()) <= tolerance &&
                    std::abs(c.green() - orange.green()) <= tolerance &&
                    std::abs(c.blue() - orange.blue()) <= tolerance,
                qPrintable(
                    QStringLiteral("(%1, %2) is %3 at alpha %4").arg(x).arg(y).arg(c.name()).arg(c.alpha())));
        }
    // Sharpen is held to the colour rule only, since it is not expected to soften the edge.
    if (name != "Sharpen")
        QVERIFY(spread > 50); // the edge did soften
    // The far corner is at least 40 columns and 30 rows from the shape, so at default settings
    // nothing may reach it.
    QCOMPARE(output.pixelColor(119, 0).alpha(), 0);
}

// Names the set of pixels a smear may touch. It goes through the data table as an int and is cast
// back in the switch.
enum class Path { Row, Column, Circle, Ray };

void ColorAndBlurTest::blursSmearAlongTheirPath_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<int>("path");
    QTest::newRow("Directional Blur, 0 degrees is along the row")
        << "Directional Blur" << QVariantMap{{"Angle", 0.0}, {"Length", 20.0}} << int(Path::Row);
    QTest::newRow("Directional Blur, 180 degrees is along the row")
        << "Directional Blur" << QVariantMap{{"Angle", 180.0}, {"Length", 20.0}} << int(Path::Row);
    QTest::newRow("Directional Blur, 90 degrees is along the column")
        << "Directional Blur" << QVariantMap{{"Angle", 90.0}, {"Length", 20.0}} << int(Path::Column);
    // (60.5, 45.5) is the middle of pixel (60, 45), so distances between pixel indices equal true
    // distances from Center.
    QTest::newRow("Radial Blur keeps the distance to Center")
        << "Radial Blur" << QVariantMap{{"Center", QPointF(60.5, 45.5)}, {"Angle", 40.0}}
        << int(Path::Circle);
    QTest::newRow("Zoom Blur pulls a point away from Center")
        << "Zoom Blur" << QVariantMap{{"Center", QPointF(60.5, 45.5)}, {"Amount", 100.0}} << int(Path::Ray);
}

// A single white pixel at (90, 45), 30 pixels right of pixel (60, 45) where the centre is, smeared by the
// blur: every pixel it reaches lies on the expected path, and it reaches a good stretch of it.
void ColorAndBlurTest::blursSmearAlongTheirPath() {
    QFETCH(QString, name);
    QFETCH(QVariantMap, settings);
    QFETCH(int, path);
    QImage input = uniformPicture(Qt::black, {121, 91});
    input.setPixelColor(90, 45, Qt::white);
    const QImage output = renderWith(name, settings, input);
    int reached = 0;
    for (int y = 0; y < output.height(); ++y)
        for (int x = 0; x < output.width(); ++x) {
            if (qRed(output.pixel(x, y)) == 0)
                continue;
            ++reached;
            const double distance = std::hypot(x - 60, y - 45);
            bool onPath = false;
            switch (Path(path)) {
            case Path::Row:
                // A length of 20 reaches 10 pixels to each side, and one more is allowed for
                // interpolation.
                onPath = y == 45 && std::abs(x - 90) <= 11;
                break;
            case Path::Column:
                onPath = x == 90 && std::abs(y - 45) <= 11;
                break;
            case Path::Circle:
                // Turning keeps the 30 pixels to the centre. The margin of 1.5 covers the pixel
                // grid, on which a circle cannot be followed exactly.
                onPath = std::abs(distance - 30) <= 1.5;
                break;
            case Path::Ray: // out to twice the distance, the bilinear footprint magnified up to twice too
                onPath = std::abs(y - 45) <= 2 && x >= 89 && x <= 122;
                break;
            }
            QVERIFY2(onPath, qPrintable(QStringLiteral("reached (%1, %2)").arg(x).arg(y)));
        }
    // Staying on the path is not enough, as an unblurred pixel would do that too. 40 degrees at
    // distance 30 is an arc of about 21 pixels, and a length of 20 covers about as many, so 12
    // leaves room for faint ends rounded to zero.
    QVERIFY2(reached >= 12, qPrintable(QString::number(reached)));
}

// The rows cover a whole radius, one with a fractional outer tap, one where the fraction is all
// there is beside the middle, and one whose 101 taps are wider than the 70 x 50 picture, so
// clamping at the edges decides much of the result.
void ColorAndBlurTest::boxBlurMatchesTheCpu_data() {
    QTest::addColumn<double>("radius");
    QTest::newRow("default") << 6.0;
    QTest::newRow("fractional") << 2.3;
    QTest::newRow("below one pixel") << 0.4;
    QTest::newRow("widest") << 50.0;
}

void ColorAndBlurTest::boxBlurMatchesTheCpu() {
    QFETCH(double, radius);
    const QImage input = noisePicture({70, 50}, false);
    const QImage output = renderWith("Box Blur", {{"Radius", radius}}, input);
    // One level of difference is allowed because GPU and CPU arithmetic can round a value near a
    // half to different sides.
    QVERIFY(maxChannelDifference(output, cpuBoxBlur(input, radius)) <= 1);
}

void ColorAndBlurTest::sepiaMatchesTheCpu_data() {
    QTest::addColumn<double>("amount");
    QTest::newRow("full") << 1.0;
    QTest::newRow("partial") << 0.35;
}

void ColorAndBlurTest::sepiaMatchesTheCpu() {
    QFETCH(double, amount);
    // The noise includes partly transparent pixels, so the limit to alpha is tested along with the
    // matrix.
    const QImage input = noisePicture({50, 40}, false);
    QVERIFY(maxChannelDifference(renderWith("Sepia", {{"Amount", amount}}, input), cpuSepia(input, amount)) <=
            1);
}

// Levels is a continuous slider but the filter works with a whole count, so fractions on both
// sides of a half are checked.
void ColorAndBlurTest::posterizeGivesOnlyItsLevels_data() {
    QTest::addColumn<double>("levels");
    QTest::addColumn<int>("expectedLevels");
    QTest::newRow("2") << 2.0 << 2;
    QTest::newRow("default 6") << 6.0 << 6;
    QTest::newRow("6.4 rounds to 6") << 6.4 << 6;
    QTest::newRow("6.6 rounds to 7") << 6.6 << 7;
    QTest::newRow("32") << 32.0 << 32;
}

// Every channel lands on the level nearest to it (within rounding), and on a picture with every value each
// level is used.
void ColorAndBlurTest::posterizeGivesOnlyItsLevels() {
    QFETCH(double, levels);
    QFETCH(int, expectedLevels);
    const QImage input = noisePicture({64, 64}, true);
    const QImage output = renderWith("Posterize", {{"Levels", levels}}, input);
    QSet<int> seen;
    // Six levels lie 255 / 5 = 51 apart: 0, 51, 102 and so on up to 255. An input of 70 is 1.37
    // steps, which rounds to 1 and must come out as 51. Comparing stored bytes this way holds only
    // for opaque pixels, where premultiplying changes nothing.
    const double step = 255.0 / (expectedLevels - 1);
    for (int y = 0; y < input.height(); ++y)
        for (int x = 0; x < input.width(); ++x)
            for (int c = 0; c < 3; ++c) {
                const int in = input.constScanLine(y)[4 * x + c];
                const int out = output.constScanLine(y)[4 * x + c];
                QVERIFY(std::abs(out - std::round(in / step) * step) <= 1);
                seen.insert(out);
            }
    // The tolerance above would let one level come out as both 50 and 51. Counting distinct bytes
    // rules that out, and it also shows that no level is missing.
    QCOMPARE(seen.size(), expectedLevels);
}

void ColorAndBlurTest::thresholdGivesBlackOrWhiteByLuminance() {
    const QImage input = noisePicture({64, 64}, false);
    // Two levels prove that the setting matters: a pixel of luminance 0.4 must be white at 0.3 and
    // black at 0.5.
    for (double level : {0.3, 0.5}) {
        const QImage output = renderWith("Threshold", {{"Level", level}}, input);
        for (int y = 0; y < input.height(); ++y)
            for (int x = 0; x < input.width(); ++x) {
                // The filter decides on straight colour, so both pictures are unpremultiplied
                // first; otherwise a half-transparent white would look like grey.
                const QRgb in = qUnpremultiply(input.pixel(x, y));
                const QRgb out = qUnpremultiply(output.pixel(x, y));
                QCOMPARE(qAlpha(out), qAlpha(in));
                // Below alpha 64, one stored step is more than 255 / 64, or about 4 levels, of
                // straight colour. Alpha itself has already been compared for these pixels.
                if (qAlpha(in) < 64)
                    continue; // too few bits to know the straight luminance closely
                const double lum = luminance(in);
                // The margin of 0.02 is about 5 levels of 255 on each side of the threshold.
                if (std::abs(lum - level) < 0.02)
                    continue; // either side is right within rounding
                const int expected = lum > level ? 255 : 0;
                QCOMPARE(qRgb(qRed(out), qGreen(out), qBlue(out)), qRgb(expected, expected, expected));
            }
    }
}

QTEST_GUILESS_MAIN(ColorAndBlurTest)
#include "tst_color_and_blur.moc"
