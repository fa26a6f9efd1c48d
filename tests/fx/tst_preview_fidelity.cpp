// A preview renders a shrunk copy of the Input with the lengths in pixels scaled to it: it must look like the
// full-resolution result shrunk the same way, for every built-in filter.
#include "FilterTestSupport.h"
#include "ShrinkPicture.h"

#include <QTest>

using namespace prismatica;

namespace {

// The built-in pebbles stand for the full picture; the preview is it shrunk by 2.5, enough that a filter
// that ignored the shrink (a radius left in full-resolution pixels, a size from the wrong picture) shows.
constexpr double previewScale = 1 / 2.5;

// Each side is rounded on its own to the nearest whole pixel, so the two may not shrink by quite
// the same factor: 447 rows give 178.8, rounded to 179, a factor of about 0.4004 rather than 0.4.
// A side of one pixel would round to 0. The test applies the same rule to a filter's output to
// know what size its preview should have.
QSize previewSizeOf(QSize full) {
    return {int(std::lround(full.width() * previewScale)), int(std::lround(full.height() * previewScale))};
}

// The two pictures a filter can read, each at full size and shrunk. The shrunk ones are made from
// the full ones, so a difference between the two renders comes from the filter and the resampling,
// not from other source material.
struct Pictures {
    QImage input, target, previewInput, previewTarget;
};

// Builds the four pictures on the first call and hands out the same ones from then on, so the rows
// of the table share one decoding and one shrinking. Callers get a const reference, which stays
// valid until the program ends.
const Pictures& pictures() {
    // A lambda run on the spot lets the static be const although it is filled in several steps.
    static const Pictures p = [] {
        Pictures made;
        // Premultiplied pixels weight colour by alpha, so averaging them at a translucent rim does
        // not pull in the colour of transparent neighbours. The conversion comes before the
        // shrinking, so the full and the shrunk copy start from the same pixels.
        made.input = builtinPicture("pebbles").convertToFormat(QImage::Format_ARGB32_Premultiplied);
        made.target = builtinPicture("petals").convertToFormat(QImage::Format_ARGB32_Premultiplied);
        made.previewInput = shrinkPicture(made.input, previewSizeOf(made.input.size()));
        // Sized from the target's own size, not the Input's: nothing here requires the two
        // pictures to be equally large.
        made.previewTarget = shrinkPicture(made.target, previewSizeOf(made.target.size()));
        return made;
    }();
    return p;
}

// One row of the table: a filter at some values, and how far its preview may be from the full result shrunk,
// in 8-bit levels of any channel: on average and at worst.
struct Fidelity {
    // Must be spelled as the catalogue has it: CreateFilter makes the filter from this name, and
    // the coverage test compares it with the built-in names.
    const char* filter;
    // Set unchanged on both renders. For a Radius of 20 the preview's filter is given 20 too, and
    // has to turn it into 8 of its own pixels through its pixel scale.
    QVariantMap values; // those changed from the defaults, in full-resolution units
    // Inclusive. It catches a difference spread over the whole picture, such as a blur that is too
    // wide, which may never be large at one pixel.
    double mean;
    // Inclusive as well, and it catches a local difference the mean would hide. Two 8-bit channels
    // cannot differ by more than 255, so in a row with 255 here only the mean can fail.
    int max;
    // Why the bound is as wide as it is, where that is more than resampling the same picture at two sizes.
    const char* why = "";
};

// An empty map: applySettings has no value to change, and describe turns it into the word
// "defaults".
const QVariantMap defaults;

// Spells out the QPointF type, which a bare pair of numbers in a QVariantMap would not have.
// describe depends on that type to recognise a point.
QPointF at(double x, double y) {
    return {x, y};
}

// The bounds are what llvmpipe measures with a margin of about a third. Filters that only mix pixels
// linearly (blurs, gradients, overlays) stay within a level or two on average, though bilinear samples at two
// sizes keep tens of levels apart at the pebbles' hard edges, and distortions, which move those edges by
// amounts that differ between the two grids, more. Rows wider than that say why; those whose look depends on
// the pixel grid itself (Sobel edges, hatching, dots, noise, hard seams) are the widest.
const QList<Fidelity>& fidelityTable() {
    // Built on the first call and shared by the coverage test and the data function. A filter may
    // have several rows, which need different values, since the filter and its values make up the
    // row's name in the results. A new built-in filter needs at least one row. Rows without a
    // reason get the empty default, which the failure message leaves out.
    static const QList<Fidelity> table{
        {"Gaussian Blur", defaults, 0.7, 10},
        {"Gaussian Blur", {{"Radius", 20}}, 0.4, 10},
        {"Box Blur", defaults, 1.6, 20},
        {"Box Blur", {{"Radius", 15}}, 1, 13},
        {"Directional Blur", defaults, 1.7, 28},
        {"Directional Blur", {{"Length", 60}}, 1.1, 14},
        {"Radial Blur", defaults, 1.2, 32},
        {"Radial Blur", {{"Center", at(150, 300)}}, 1.2, 32},
        {"Zoom Blur", defaults, 1.3, 31},
        {"Zoom Blur", {{"Center", at(150, 300)}}, 1.2, 26},
        {"Disc Blur", defaults, 0.4, 12},
        {"Disc Blur", {{"Radius", 20}}, 0.4, 9},
        {"Invert", defaults, 0.1, 1},
        {"Sepia", defaults, 0.5, 54,
         "a curve on colours: the curve of a mean is not the mean of the curve where dark outlines and "
         "translucent rims are shrunk together"},
        {"Monochrome", defaults, 0.6, 43,
         "a curve on colours: the curve of a mean is not the mean of the curve where dark outlines and "
         "translucent rims are shrunk together"},
        {"Fill", defaults, 0.1, 1},
        {"False Color", defaults, 0.3, 5},
        {"Color Key Alpha", defaults, 8.8, 255,
         "keys colours out by a threshold: the mean of keyed and kept pixels is not the key of their mean, "
         "so rims between them differ by up to the whole alpha"},
        {"Mask To Alpha", defaults, 0.3, 5},
        {"Posterize", defaults, 6.6, 58,
         "steps every channel: a shrunk mean of steps lies between steps, the preview's steps do not"},
        {"Threshold", defaults, 15.3, 255,
         "a step: each pixel is black or white, so the shrunk full result has greys where the preview, "
         "thresholding shrunk pixels, has one or the other"},
        {"Brightness Contrast", defaults, 0.6, 46,
         "a curve on colours: the curve of a mean is not the mean of the curve where dark outlines and "
         "translucent rims are shrunk together"},
        {"Hue Saturation", defaults, 0.5, 15,
         "a curve on colours: the curve of a mean is not the mean of the curve where dark outlines and "
         "translucent rims are shrunk together"},
        {"Exposure", defaults, 0.6, 49,
         "a curve on colours: the curve of a mean is not the mean of the curve where dark outlines and "
         "translucent rims are shrunk together"},
        {"Gamma", defaults, 0.6, 22,
         "a curve on colours: the curve of a mean is not the mean of the curve where dark outlines and "
         "translucent rims are shrunk together"},
        {"Vibrance", defaults, 0.4, 14,
         "a curve on colours: the curve of a mean is not the mean of the curve where dark outlines and "
         "translucent rims are shrunk together"},
        {"Temperature Tint", defaults, 0.3, 14,
         "a curve on colours: the curve of a mean is not the mean of the curve where dark outlines and "
         "translucent rims are shrunk together"},
        {"Levels", defaults, 0.4, 17,
         "a curve on colours: the curve of a mean is not the mean of the curve where dark outlines and "
         "translucent rims are shrunk together"},
        {"Sharpen", defaults, 2.1, 39},
        {"Sharpen", {{"Radius", 6}}, 1.4, 66},
        {"Blend", defaults, 0.9, 43,
         "a curve on colours: the curve of a mean is not the mean of the curve where dark outlines and "
         "translucent rims are shrunk together"},
        {"Color Overlay", defaults, 0.2, 5},
        {"Gradient Overlay", defaults, 0.3, 5},
        {"Gradient Overlay", {{"End", at(500, 100)}}, 0.3, 5},
        {"Vignette", defaults, 0.2, 6},
        {"Vignette", {{"Radius", 150}}, 0.2, 7},
        {"Spot Light", defaults, 0.6, 81},
        {"Spot Light", {{"Radius", 120}}, 0.3, 75},
        {"Swirl", defaults, 1.4, 52},
        {"Swirl", {{"Radius", 120}}, 0.6, 41},
        {"Bulge", defaults, 1.1, 55},
        {"Bulge", {{"Radius", 100}}, 0.4, 53},
        {"Pinch", defaults, 1.2, 49},
        {"Pinch", {{"Radius", 100}}, 0.4, 38},
        {"Ripple", defaults, 3.1, 97,
         "moves the pebbles' hard edges by sub-pixel amounts that differ between the two grids"},
        {"Ripple", {{"Wavelength", 20}}, 3.6, 140},
        {"Wave", defaults, 1.7, 37},
        {"Wave", {{"Amplitude", 25}}, 2, 49},
        {"Magnifier", defaults, 1.1, 72},
        {"Magnifier", {{"Center", at(300, 223)}, {"Radius", 60}}, 0.4, 69},
        {"Lens Distortion", defaults, 1.7, 62},
        {"Polar Coordinates", defaults, 2.3, 84,
         "squeezes the top rows into the centre, where a pixel of the preview spans many of the full result"},
        {"Solid Color", defaults, 0.1, 1},
        {"Checkerboard", defaults, 1.6, 47,
         "squares anti-aliased over one pixel of the grid they are drawn on: the preview's edges are 2.5 "
         "times as soft"},
        {"Checkerboard", {{"Size", 10}}, 5.1, 51},
        {"Stripes", defaults, 1.2, 35,
         "stripes anti-aliased over one pixel of the grid they are drawn on: the preview's edges are 2.5 "
         "times as soft"},
        {"Stripes", {{"Width", 7}}, 3, 36},
        {"Linear Gradient", defaults, 0.2, 5},
        {"Linear Gradient", {{"End", at(100, 400)}}, 0.2, 5},
        {"Radial Gradient", defaults, 0.2, 5},
        {"Radial Gradient", {{"Radius", 120}}, 0.2, 5},
        {"Noise", defaults, 1.5, 14,
         "octaves finer than two pixels fade out; the preview's pixels are larger, so it fades them sooner"},
        {"Noise", {{"Scale", 15}}, 3.8, 30},
        {"Sunbeams", defaults, 0.6, 62},
        {"Sunbeams", {{"Center", at(100, 100)}}, 0.5, 62},
        {"Crop", defaults, 1.7, 48},
        {"Crop", {{"BottomRight", at(333, 250)}}, 2, 47},
        {"Affine Transform", defaults, 3.1, 161,
         "the shrunk Input is 179 rows for 178.8, so the hard edge of the turned picture lands a fifth of a "
         "pixel apart"},
        {"Affine Transform", {{"Center", at(100, 100)}}, 3.1, 161},
        {"Perspective Transform", defaults, 2.1, 44},
        {"Perspective Transform", {{"TopRight", at(500, 100)}}, 1.9, 45},
        {"Scale", defaults, 1.5, 18},
        {"Rotate 90", defaults, 0.1, 1},
        {"Straighten", defaults, 3.1, 63},
        {"Pixelate", defaults, 3.4, 105, "cell edges on whole full pixels fall between preview pixels"},
        {"Pixelate", {{"Size", 5}}, 1.2, 33},
        {"Emboss", defaults, 8, 108,
         "reads the difference to the neighbouring pixels (Sobel): the preview's neighbours lie 2.5 pixels "
         "apart, so its slopes are steeper and its reliefs wider"},
        {"Edge Detect", defaults, 23.7, 255,
         "Sobel differences of neighbouring pixels: the preview's neighbours lie 2.5 pixels apart, so it "
         "finds stronger, thicker edges than the full result shows shrunk"},
        {"Sketch", defaults, 27.2, 190,
         "Sobel differences of neighbouring pixels, as Edge Detect: the preview draws stronger, thicker "
         "lines"},
        {"Toon", defaults, 9.6, 255,
         "Sobel outlines (thicker in the preview, as Edge Detect) over colour steps (as Posterize)"},
        {"Halftone", defaults, 11.6, 116,
         "round dots anti-aliased on the pixel grid: the preview draws dots of 3 pixels, where the full "
         "result's shrunk dots are softer"},
        {"Halftone", {{"Size", 16}}, 6.8, 131},
        {"Halftone",
         {{"Size", 3}},
         15.7,
         133,
         "cells of 1.2 pixels in the preview, too fine for dots: it shows each pixel's share of ink as "
         "grey, where the full result's dots shrunk keep some of their pattern"},
        {"Crosshatch", defaults, 27.1, 255,
         "hatch lines a pixel or so wide, drawn on the pixel grid; shrunk, the full result's lines blur into "
         "grey, the preview draws them anew, and its Sobel outlines are thicker"},
        {"Crosshatch", {{"Spacing", 14}}, 25.1, 255},
        {"Bloom", defaults, 1, 46},
        {"Bloom", {{"Radius", 25}}, 1, 46},
        {"Oil Paint", defaults, 4.3, 116,
         "each pixel takes the calmest of four squares, a choice the shrunk picture makes differently near "
         "edges"},
        {"Oil Paint", {{"Radius", 8}}, 3.8, 136},
        {"Affine Tile", defaults, 3.4, 75,
         "copies meet at hard seams, which fall on a preview pixel or between two"},
        {"Affine Tile", {{"Width", 80}}, 4.5, 70},
        {"Mirror Tile", defaults, 4.2, 105,
         "copies meet at hard seams, which fall on a preview pixel or between two"},
        {"Mirror Tile", {{"Width", 60}}, 5.8, 93},
        {"Kaleidoscope", defaults, 2.8, 63,
         "wedges meet at hard seams, which fall on a preview pixel or between two"},
        {"Kaleidoscope", {{"Center", at(200, 150)}}, 1.9, 52},
        {"Hex Tiles", defaults, 9.2, 107,
         "each cell shows the one pixel under its centre, which the shrink has averaged, and its border is a "
         "pixel wide on the grid it is drawn on"},
        {"Hex Tiles", {{"Size", 40}}, 7.6, 104},
        {"Glass Tiles", defaults, 5.4, 95,
         "tile edges cut hard through the picture; a seam falls on a preview pixel or between two"},
        {"Glass Tiles", {{"Size", 50}}, 4.3, 98},
        {"Fade", defaults, 0.7, 22,
         "a curve on colours: the curve of a mean is not the mean of the curve where dark outlines and "
         "translucent rims are shrunk together"},
        {"Dissolve", defaults, 27.7, 255,
         "per-pixel noise: every pixel switches at its own random moment, which the shrink averages into a "
         "partial fade the preview does not have"},
        {"Wipe", defaults, 0.6, 63},
        {"Slide", defaults, 0.7, 68},
        {"Circle", defaults, 0.5, 53},
        {"Circle", {{"Center", at(100, 100)}}, 0.6, 59},
        {"Clock Wipe", defaults, 0.8, 93,
         "the hand's edge is anti-aliased over one pixel of the grid it is drawn on"},
        {"Clock Wipe", {{"Center", at(100, 100)}}, 0.9, 99},
        {"Blinds", defaults, 2.1, 99, "slat edges anti-aliased over one pixel of the grid they are drawn on"},
        {"Pixelize", defaults, 2.2, 90, "cell edges on whole full pixels fall between preview pixels"},
        {"Pixelize", {{"Size", 20}, {"Progress", 50}}, 1.4, 29},
        {"Swirl Transition", defaults, 3.5, 62,
         "the twist mirrors the pictures at the frame, hard folds that fall between preview pixels"},
        {"Water Drop", defaults, 1, 66},
        {"Water Drop", {{"Amplitude", 35}}, 1.1, 63},
    };
    return table;
}

// The part of a row's name that tells the rows of one filter apart. A QVariantMap iterates in key
// order, not in the order written in the table: {Size 20, Progress 50} becomes "Progress 50, Size
// 20".
QString describe(const QVariantMap& values) {
    QStringList parts;
    // Points are formatted by hand because QVariant has no string conversion for QPointF: toString
    // would give an empty text, and two rows that differ only in their Center would get the same
    // name.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        parts << (it.value().typeId() == QMetaType::QPointF
                      ? QStringLiteral("%1 (%2, %3)")
                            .arg(it.key())
                            .arg(it.value().toPointF().x())
                            .arg(it.value().toPointF().y())
                      : QStringLiteral("%1 %2").arg(it.key(), it.value().toString()));
    return parts.isEmpty() ? QStringLiteral("defaults") : parts.join(QStringLiteral(", "));
}

// The filter's output for the Input, or for its shrunk copy as a preview renders it.
QImage renderAt(const QString& name, const QVariantMap& values, bool preview) {
    // A fresh filter for each render, so no value, scale or picture carries over from the full
    // render to the preview or from one row to the next.
    auto filter = CreateFilter(name);
    // A name that makes no filter ends as a null image, which the test's null checks turn into a
    // failure of that row.
    if (!filter)
        return {};
    const Pictures& p = pictures();
    // Only the preview gets a scale; the full render keeps the one the filter starts with. The
    // scale is worked out from the two actual sizes, not taken from previewScale, because rounding
    // to whole pixels has already moved them slightly away from 1 / 2.5. The full size is passed
    // along because the filter is otherwise given only the shrunk picture.
    if (preview)
        filter->setPixelScale(shrinkScale(p.input.size(), p.previewInput.size()), p.input.size());
    // The values stay in full-resolution units here for the preview too. Scaling them at this
    // point as well would shrink lengths twice.
    applySettings(*filter, values);
    filter->setInput(preview ? p.previewInput : p.input);
    // Set for every filter, whether or not it mixes two pictures, so the transitions need no case
    // of their own. The preview must get the shrunk target to go with its shrunk input.
    filter->setTarget(preview ? p.previewTarget : p.target);
    return filter->render();
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// is not a test: it is called first to fill the table for the slot of the same name, which then
// runs once for each row.
class PreviewFidelityTest : public QObject {
    Q_OBJECT

private slots:
    void everyBuiltInFilterHasARow();
    void previewIsTheFullResultShrunk_data();
    void previewIsTheFullResultShrunk();
};

// Collects the filter names of the table and looks up each built-in filter among them, so a filter
// added without bounds fails here instead of going unmeasured. The check runs one way only: a row
// naming a filter that does not exist passes here and fails in the comparison, where its render is
// null.
void PreviewFidelityTest::everyBuiltInFilterHasARow() {
    // A set, since several rows may name the same filter.
    QSet<QString> covered;
    for (const Fidelity& row : fidelityTable())
        covered.insert(QString::fromLatin1(row.filter));
    // Names that are not built in are skipped, as the table makes no promise about them. QVERIFY2
    // leaves the function when it fails, so one run reports only the first filter without a row.
    for (const QString& name : allFilterNames())
        if (isBuiltinFilterName(name))
            QVERIFY2(covered.contains(name), qPrintable(name + " has no fidelity row"));
}

// Turns each Fidelity into a row of test data. The values must be streamed in the order the
// columns are added and with exactly their types, hence the conversions from char pointers to
// QString. The column names are what QFETCH looks up in the test.
void PreviewFidelityTest::previewIsTheFullResultShrunk_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<double>("meanBound");
    QTest::addColumn<int>("maxBound");
    QTest::addColumn<QString>("why");
    // Gives names such as "Gaussian Blur, Radius 20" or "Invert, defaults", which identify a
    // failing row and can be passed on the command line to run that row alone.
    for (const Fidelity& row : fidelityTable())
        QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(row.filter, describe(row.values))))
            << QString::fromLatin1(row.filter) << row.values << row.mean << row.max
            << QString::fromUtf8(row.why);
}

// Renders the filter twice, at full size and as a preview, shrinks the full result to the
// preview's size and compares the two pixel by pixel. Shrinking after the filter is the reference;
// shrinking before it is what is being tested.
void PreviewFidelityTest::previewIsTheFullResultShrunk() {
    QFETCH(QString, filter);
    QFETCH(QVariantMap, values);
    QFETCH(double, meanBound);
    QFETCH(int, maxBound);
    QFETCH(QString, why);
    const QImage full = renderAt(filter, values, false);
    const QImage preview = renderAt(filter, values, true);
    // Has to come before the size check: two null images are both 0 by 0, and would pass it.
    QVERIFY(!full.isNull());
    QVERIFY(!preview.isNull());
    // Outputs whose size the values set are shrunk with the picture, within the rounding of each side.
    const QSize expectedSize = previewSizeOf(full.size());
    // One pixel of slack on each side, as a filter that computes its output size from scaled
    // values may round differently from previewSizeOf. For a full result of 447 rows the expected
    // height is 179, and 178 to 180 are accepted.
    QVERIFY2(std::abs(preview.width() - expectedSize.width()) <= 1 &&
                 std::abs(preview.height() - expectedSize.height()) <= 1,
             qPrintable(QStringLiteral("preview %1x%2, full %3x%4")
                            .arg(preview.width())
                            .arg(preview.height())
                            .arg(full.width())
                            .arg(full.height())));
    // Shrunk to the preview's actual size, not to expectedSize: the two may differ by the pixel
    // allowed above, and the comparison needs images whose pixels pair up.
    const QImage shrunk = shrinkPicture(full, preview.size());
    const double mean = meanChannelDifference(preview, shrunk);
    const int max = maxChannelDifference(preview, shrunk);
    // Both bounds must hold. The message gives the measured figures next to the bounds, and the
    // row's reason if it has one, so a bound can be judged from the log. The mean is printed with
    // two decimals: 0.704 against a bound of 0.7 fails, yet reads as 0.70.
    QVERIFY2(mean <= meanBound && max <= maxBound,
             qPrintable(QStringLiteral("measured mean %1 max %2 (bounds %3, %4%5)")
                            .arg(mean, 0, 'f', 2)
                            .arg(max)
                            .arg(meanBound)
                            .arg(maxBound)
                            .arg(why.isEmpty() ? QString() : QStringLiteral(": ") + why)));
}

// Creates a QCoreApplication, not a QGuiApplication, which is enough for QImage and needs no
// window system. The moc output is included below because the class with Q_OBJECT is declared in a
// .cpp file.
QTEST_GUILESS_MAIN(PreviewFidelityTest)
#include "tst_preview_fidelity.moc"
