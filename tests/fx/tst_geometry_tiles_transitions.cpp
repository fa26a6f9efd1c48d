// Geometry, tile and transition filters rendered for real: output sizes, exact pixels where the geometry is
// exact, periodic tilings, no holes, and transitions that start at the Input, end at the Target and move
// smoothly in between.
#include "Catalogue.h"
#include "Filter.h"
#include "FilterTestSupport.h"
#include "GpuContext.h"

#include <QImageReader>
#include <QScopeGuard>
#include <QTest>
#include <QTransform>

#include <cmath>

using namespace prismatica;

namespace {

// The transitions written here; those of the gl-transitions collection keep their own promises
// (tst_gl_transitions).
QStringList builtinTransitions() {
    QStringList names = filtersOf("Transition");
    names.removeIf([](const QString& name) { return !isBuiltinFilterName(name); });
    return names;
}

// Every number except Progress at one end of its range, and every point at the given place.
QVariantMap extremeSettings(const QString& name, bool maximum, QPointF pointsAt) {
    // Only names that get a value go into the map, so colours and on/off values keep their
    // defaults. Progress is left out because the transition test sets it itself. The name must
    // belong to a known filter, since the result of the lookup is used without a check.
    QVariantMap settings;
    for (const ParameterDeclaration& v : FindFilterClass(name)->Params) {
        if ((v.ValueType == vtFloat || v.ValueType == vtInteger || v.ValueType == vtChoice) &&
            v.Name != "Progress")
            settings[v.Name] = maximum ? v.Max : v.Min;
        else if (v.ValueType == vtPoint)
            settings[v.Name] = PointValue(pointsAt.x(), pointsAt.y());
    }
    return settings;
}

bool isOpaque(const QImage& picture) {
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) != 255)
                return false;
    // A picture without pixels also gets here and counts as opaque, so a caller has to rule out a
    // null picture first.
    return true;
}

double visibleShare(const QImage& picture) {
    int visible = 0;
    // Adds 1 for each pixel with any alpha at all, however faint, and divides by the number of
    // pixels. The picture must not be empty, or this would divide by zero.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            visible += qAlpha(picture.pixel(x, y)) > 0;
    return double(visible) / (picture.width() * picture.height());
}

int channelDifference(QRgb a, QRgb b) {
    // The result is the largest difference among the four channels, not their sum, so a limit of 1
    // allows each channel to be off by 1.
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

// Smooth colour ramps, different in every channel: moving or resampling them changes little, mixing the two
// changes much.
QImage ramps(QSize size, bool reversed) {
    QImage picture(size, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            // Both sides must be at least 2 pixels, or the divisor would be zero. Dividing by size
            // - 1 lets the ramp reach both ends: in a width of 160, column 0 gives 0 and column
            // 159 gives 255.
            const int across = 255 * x / (size.width() - 1), down = 255 * y / (size.height() - 1);
            picture.setPixel(
                x, y, reversed ? qRgba(down, 255 - across, across, 255) : qRgba(across, down, 200, 255));
        }
    return picture;
}

QVariant at(double x, double y) {
    return PointValue(x, y);
}

} // namespace

// The two noise pictures are the only shared state. initTestCase fills them before any table or
// test runs, and the tests only read them, so even a _data function may use them. Most tests
// render through a helper and then compare sizes, pixels or alpha.
class GeometryTilesTransitionsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void transitionsStartAtTheInputAndEndAtTheTarget_data();
    void transitionsStartAtTheInputAndEndAtTheTarget();
    void transitionsMoveSmoothlyWithProgress_data();
    void transitionsMoveSmoothlyWithProgress();

    void geometryOutputSizes_data();
    void geometryOutputSizes();
    void sizeHooksKeepWithinTheGivenLimits_data();
    void sizeHooksKeepWithinTheGivenLimits();
    void enlargingOutputsKeepWithinQtsPictureLimit();
    void exactGeometryKeepsEveryPixel_data();
    void exactGeometryKeepsEveryPixel();
    void scaleFollowsARampAndKeepsAFlatColour_data();
    void scaleFollowsARampAndKeepsAFlatColour();
    void degenerateQuadsStillShowThePicture_data();
    void degenerateQuadsStillShowThePicture();

    void tilingsArePeriodic_data();
    void tilingsArePeriodic();
    void tilesShowTheSquareAroundCenter();
    void hexCellsTakeTheColourAtTheirCentre();

    void opaquePicturesGetNoHoles_data();
    void opaquePicturesGetNoHoles();

private:
    QImage noise_;       // 61 x 37 with varied alpha
    QImage opaqueNoise_; // 61 x 37, opaque
};

void GeometryTilesTransitionsTest::initTestCase() {
    // A failure in initTestCase makes Qt Test skip the other tests of the class, so they need not
    // check for a context themselves.
    QVERIFY2(GpuContext::instance(), "these tests need an OpenGL 3.3 context (Mesa's EGL)");
    // Both sides are odd, so the middle of the picture, (30.5, 18.5), is the centre of a pixel.
    // The points in the transition table and the hexagon test rely on that.
    noise_ = noisePicture({61, 37}, false);
    opaqueNoise_ = noisePicture({61, 37}, true);
}

void GeometryTilesTransitionsTest::transitionsStartAtTheInputAndEndAtTheTarget_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QSize>("targetSize");
    // Guards against a lookup that finds too little: with an empty list the loop would add no
    // rows, and the test would check nothing.
    QVERIFY(builtinTransitions().size() >= 10);
    for (const QString& name : builtinTransitions()) {
        // Three groups of settings times two Target sizes give six rows for each transition. The
        // point (-40, 500) lies outside the 61 x 37 picture on both axes.
        const QList<QPair<const char*, QVariantMap>> variants{
            {"defaults", {}},
            {"numbers at minimum, points outside", extremeSettings(name, false, {-40, 500})},
            // A point on a pixel centre meets the shader's degenerate cases (zero distance, undefined angle).
            {"numbers at maximum, points on a pixel centre", extremeSettings(name, true, {30.5, 18.5})}};
        for (const auto& [variant, settings] : variants) {
            QTest::addRow("%s, %s, Target of the same size", qPrintable(name), variant)
                << name << settings << QSize(61, 37);
            QTest::addRow("%s, %s, Target stretched", qPrintable(name), variant)
                << name << settings << QSize(23, 17);
        }
    }
}

void GeometryTilesTransitionsTest::transitionsStartAtTheInputAndEndAtTheTarget() {
    QFETCH(QString, name);
    QFETCH(QVariantMap, settings);
    QFETCH(QSize, targetSize);
    const QImage target = noisePicture(targetSize, false, 11);
    auto filter = CreateFilter(name);
    QVERIFY(filter);
    // The transitions share a convention that Progress is their first parameter and that they
    // declare a Target. The settings of the row go in before Progress, which is then set for each
    // of the two renders.
    QCOMPARE(filter->filterClass().Params.first().Name, QString("Progress"));
    QVERIFY(filter->filterClass().declaresTarget());
    applySettings(*filter, settings);

    filter->Values["Progress"] = 0.0;
    const QImage start = render(*filter, noise_, &target);
    QCOMPARE(start.size(), noise_.size());
    // No tolerance here: at progress 0 each pixel has to be the Input's own, alpha included. The
    // noise has varied alpha, so a filter that loses or rescales transparency would show up.
    QCOMPARE(maxChannelDifference(start, noise_), 0);

    filter->Values["Progress"] = 100.0;
    const QImage end = render(*filter, noise_, &target);
    QCOMPARE(end.size(), noise_.size());
    // Bilinear weights on the GPU have a few bits less than the reference's doubles.
    const int tolerance = targetSize == noise_.size() ? 0 : 1;
    QVERIFY(maxChannelDifference(end, stretched(target, noise_.size())) <= tolerance);
    QVERIFY(!GpuContext::instance()->takeError());
}

void GeometryTilesTransitionsTest::transitionsMoveSmoothlyWithProgress_data() {
    QTest::addColumn<QString>("name");
    for (const QString& name : builtinTransitions())
        QTest::newRow(qPrintable(name)) << name;
}

// On smooth pictures, with every point in the middle: no step of half a percent of progress carries more than
// a tenth of the whole change, near the ends included; and the largest step, halved, changes about half as
// much in each half, which a jump hidden inside it would not.
void GeometryTilesTransitionsTest::transitionsMoveSmoothlyWithProgress() {
    QFETCH(QString, name);
    // The two pictures differ in size, so the Target is stretched during the whole run. Their
    // ramps also run in different directions, which keeps the mixed pictures far from both ends.
    const QImage input = ramps({160, 120}, false);
    const QImage target = ramps({90, 70}, true);
    auto filter = CreateFilter(name);
    QVERIFY(filter);
    for (const ParameterDeclaration& v : filter->filterClass().Params)
        if (v.ValueType == vtPoint)
            filter->Values[v.Name] = PointValue(80, 60);
    // Sets the progress and renders anew with the same filter. Later calls jump back to earlier
    // values, so the picture must depend on the current progress alone and not on the order of the
    // calls. Inside this test the name hides the helper for points, which is why the points above
    // are built with PointValue.
    const auto at = [&](double progress) {
        filter->Values["Progress"] = progress;
        return render(*filter, input, &target);
    };
    const double whole = meanChannelDifference(at(0), at(100));
    // If the two ends were nearly alike, the limits below would shrink to the level of rounding
    // noise. A whole change above 30 keeps them meaningful, and it also means that the largest
    // step cannot be zero.
    QVERIFY(whole > 30);

    // A step of 0.5 is exact in binary, so 200 additions arrive at exactly 100 and the last step
    // is not lost. If the change were spread evenly, each step would carry 0.5 percent of it; the
    // limit of a tenth allows twenty times as much.
    constexpr double step = 0.5;
    QImage previous = at(0);
    double largest = 0, largestFrom = 0;
    for (double progress = step; progress <= 100; progress += step) {
        const QImage current = at(progress);
        const double change = meanChannelDifference(previous, current);
        if (change > largest) {
            largest = change;
            largestFrom = progress - step;
        }
        previous = current;
    }
    QVERIFY2(largest <= 0.1 * whole, qPrintable(QString("from progress %1 a step of %2 changes %3 of %4")
                                                    .arg(largestFrom)
                                                    .arg(step)
                                                    .arg(largest)
                                                    .arg(whole)));
    // Renders the point halfway through the largest step. A smooth change puts about 0.5 of the
    // step into each half, while a jump puts nearly all of it into one, so 0.75 separates the two
    // cases.
    const QImage middle = at(largestFrom + step / 2);
    const double halves = std::max(meanChannelDifference(at(largestFrom), middle),
                                   meanChannelDifference(middle, at(largestFrom + step)));
    QVERIFY2(halves <= 0.75 * largest, qPrintable(QString("from progress %1 half a step changes %2 of %3")
                                                      .arg(largestFrom)
                                                      .arg(halves)
                                                      .arg(largest)));
}

void GeometryTilesTransitionsTest::geometryOutputSizes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QSize>("inputSize");
    QTest::addColumn<QSize>("expected");
    const QSize in(61, 37);
    // Scale rounds each side to the nearest pixel, halves upwards: 61 * 0.5 = 30.5 gives 31 and 37
    // * 0.5 = 18.5 gives 19. At 0.1 the sides 6.1 and 3.7 become 6 and 4.
    QTest::newRow("scale half, rounded") << "Scale" << QVariantMap{{"Scale", 0.5}} << in << QSize(31, 19);
    QTest::newRow("scale at its minimum") << "Scale" << QVariantMap{{"Scale", 0.1}} << in << QSize(6, 4);
    // 4 x 3 at 0.1 would be 0.4 x 0.3, which rounds to nothing. The output must still be one pixel
    // each way.
    QTest::newRow("scale at its minimum, tiny picture")
        << "Scale" << QVariantMap{{"Scale", 0.1}} << QSize(4, 3) << QSize(1, 1);
    QTest::newRow("scale at its maximum") << "Scale" << QVariantMap{{"Scale", 4.0}} << in << QSize(244, 148);
    QTest::newRow("affine, unchanged")
        << "Affine Transform" << QVariantMap{{"Rotation", 0.0}, {"Scale", 1.0}} << in << in;
    // The sides must swap exactly. The sizes of this filter are rounded up, so a tiny error in the
    // cosine of 90 degrees must not turn 37 into 38.
    QTest::newRow("affine, quarter turn")
        << "Affine Transform" << QVariantMap{{"Rotation", -90.0}, {"Scale", 1.0}} << in << QSize(37, 61);
    QTest::newRow("affine, doubled") << "Affine Transform" << QVariantMap{{"Rotation", 180.0}, {"Scale", 2.0}}
                                     << in << QSize(122, 74);
    // (61 + 37) / sqrt(2) = 69.3 both ways.
    QTest::newRow("affine, 45 degrees")
        << "Affine Transform" << QVariantMap{{"Rotation", 45.0}, {"Scale", 1.0}} << in << QSize(70, 70);
    // Rounded up, unlike Scale: 6.1 becomes 7, where the Scale row above expects 6. The remote
    // centre must not affect the size.
    QTest::newRow("affine, smallest scale, far centre")
        << "Affine Transform" << QVariantMap{{"Rotation", 0.0}, {"Scale", 0.1}, {"Center", at(-1e6, 3e5)}}
        << in << QSize(7, 4);
    QTest::newRow("perspective, the picture's corners") << "Perspective Transform"
                                                        << QVariantMap{{"TopLeft", at(0, 0)},
                                                                       {"TopRight", at(61, 0)},
                                                                       {"BottomRight", at(61, 37)},
                                                                       {"BottomLeft", at(0, 37)}}
                                                        << in << in;
    // The output is the box around the four corners: x runs from -20 to 100, which makes 120, and
    // y from -10 to 60, which makes 70.
    QTest::newRow("perspective, corners outside the picture") << "Perspective Transform"
                                                              << QVariantMap{{"TopLeft", at(-20, -10)},
                                                                             {"TopRight", at(100, 0)},
                                                                             {"BottomRight", at(90, 50)},
                                                                             {"BottomLeft", at(0, 60)}}
                                                              << in << QSize(120, 70);
    // A quad that has collapsed to a triangle or a line still has a box, and the size follows from
    // it. When all four corners meet, the box is empty, and the output is held at 1 x 1.
    QTest::newRow("perspective, three corners on a line") << "Perspective Transform"
                                                          << QVariantMap{{"TopLeft", at(0, 0)},
                                                                         {"TopRight", at(30, 0)},
                                                                         {"BottomRight", at(60, 0)},
                                                                         {"BottomLeft", at(0, 40)}}
                                                          << in << QSize(60, 40);
    QTest::newRow("perspective, all corners on a line") << "Perspective Transform"
                                                        << QVariantMap{{"TopLeft", at(0, 0)},
                                                                       {"TopRight", at(10, 10)},
                                                                       {"BottomRight", at(20, 20)},
                                                                       {"BottomLeft", at(30, 30)}}
                                                        << in << QSize(30, 30);
    QTest::newRow("perspective, all corners on one point") << "Perspective Transform"
                                                           << QVariantMap{{"TopLeft", at(5, 5)},
                                                                          {"TopRight", at(5, 5)},
                                                                          {"BottomRight", at(5, 5)},
                                                                          {"BottomLeft", at(5, 5)}}
                                                           << in << QSize(1, 1);
    // Four times the diagonal of 61 x 37 is 285.4: the longer side is capped at 286, the other follows.
    QTest::newRow("perspective, corners far away, capped") << "Perspective Transform"
                                                           << QVariantMap{{"TopLeft", at(-1e6, 0)},
                                                                          {"TopRight", at(1e6, 0)},
                                                                          {"BottomRight", at(1e6, 1e6)},
                                                                          {"BottomLeft", at(-1e6, 1e6)}}
                                                           << in << QSize(286, 143);
    // The frame does not grow with the angle, unlike that of Affine Transform, which becomes 70 x
    // 70 at 45 degrees.
    QTest::newRow("straighten keeps the size") << "Straighten" << QVariantMap{{"Angle", 45.0}} << in << in;
}

void GeometryTilesTransitionsTest::geometryOutputSizes() {
    QFETCH(QString, name);
    QFETCH(QVariantMap, settings);
    QFETCH(QSize, inputSize);
    QFETCH(QSize, expected);
    const QImage output = renderWith(name, settings, noisePicture(inputSize, false));
    QCOMPARE(output.size(), expected);
    QVERIFY(!GpuContext::instance()->takeError());
}

void GeometryTilesTransitionsTest::sizeHooksKeepWithinTheGivenLimits_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QSize>("unlimited"); // what the filter makes of 600 x 447 when nothing limits it
    QTest::addColumn<int>("sideLimit");
    QTest::addColumn<qint64>("pixelLimit");

    const QVariantMap scale4{{"Scale", 4.0}};
    const QVariantMap affine4{{"Scale", 4.0}, {"Rotation", 0.0}};
    const QVariantMap affineTurned{{"Scale", 4.0}, {"Rotation", 30.0}};
    const QVariantMap wideQuad{{"TopLeft", PointValue(0, 0)},
                               {"TopRight", PointValue(4000, 0)},
                               {"BottomRight", PointValue(4000, 2000)},
                               {"BottomLeft", PointValue(0, 2000)}};
    const QSize scaled4(2400, 1788);
    // The 2400 x 1788 picture has about 4.3 million pixels, far below 32 << 20, and neither side
    // reaches 16384, so this row expects the size untouched. In the other rows a pixel limit of 0
    // means that there is none.
    QTest::newRow("Scale within limits") << "Scale" << scale4 << scaled4 << 16384 << qint64(32 << 20);
    // The longer side falls from 2400 to 1000, and the shorter one follows: 1788 / 2.4 = 745.
    QTest::newRow("Scale, side limit") << "Scale" << scale4 << scaled4 << 1000 << qint64(0);
    QTest::newRow("Scale, pixel limit") << "Scale" << scale4 << scaled4 << 16384 << qint64(1000000);
    QTest::newRow("Affine Transform, side limit")
        << "Affine Transform" << affine4 << scaled4 << 1000 << qint64(0);
    QTest::newRow("Affine Transform, pixel limit")
        << "Affine Transform" << affine4 << scaled4 << 16384 << qint64(1000000);
    // At 30 degrees the box is 2400 * cos 30 + 1788 * sin 30 = 2972.5 wide and 2400 * sin 30 +
    // 1788 * cos 30 = 2748.5 high, both rounded up.
    QTest::newRow("Affine Transform turned, pixel limit")
        << "Affine Transform" << affineTurned << QSize(2973, 2749) << 16384 << qint64(777777);
    // The quad is 4000 x 2000, but the filter has a cap of its own: four times the diagonal of 600
    // x 447 is 2992.8, so the width becomes 2993 and the height half of that, rounded up to 1497.
    QTest::newRow("Perspective Transform, side limit")
        << "Perspective Transform" << wideQuad << QSize(2993, 1497) << 1000 << qint64(0);
    // The side limit alone would leave about 2000 x 1000, which is two million pixels. The pixel
    // limit is the tighter one here and has to win.
    QTest::newRow("Perspective Transform, both limits")
        << "Perspective Transform" << wideQuad << QSize(2993, 1497) << 2000 << qint64(500000);
}

// The output-size hooks learn the GPU's texture limit and the most pixels a picture may have from the
// renderer. Given small ones, what they ask for keeps within both, keeps the shape of what they would make
// without limits (to a pixel) and is no smaller than the limits make it.
void GeometryTilesTransitionsTest::sizeHooksKeepWithinTheGivenLimits() {
    QFETCH(QString, name);
    QFETCH(QVariantMap, settings);
    QFETCH(QSize, unlimited);
    QFETCH(int, sideLimit);
    QFETCH(qint64, pixelLimit);

    const QList<ParameterDeclaration>& declared = FindFilterClass(name)->Params;
    // The values stand in the same order as the declared parameters, so a setting is put in by the
    // index of its declaration. Parameters that the row does not mention keep their defaults.
    QList<QVariant> values = FindFilterClass(name)->defaultValues(DesignInputSize);
    for (qsizetype i = 0; i < declared.size(); ++i)
        if (settings.contains(declared[i].Name))
            values[i] = settings[declared[i].Name];
    const ParamValues params(declared, values);
    const QSize inputSize(600, 447);
    // Walks through the passes without rendering: the size that one pass asks for becomes the
    // input size of the next, while the filter's original input size is handed on unchanged. The
    // size after the last pass is that of the output.
    const auto sizeWithin = [&](int side, qint64 pixels) {
        QSize passSize = inputSize;
        for (const RenderPass& pass : FindFilterClass(name)->Passes)
            passSize = pass.outputSize(params, PassInput{passSize, side, pixels, inputSize});
        return passSize;
    };
    // A side limit of about a million and no pixel limit stand in for "unlimited". This proves the
    // size in the table first, since the checks below compare with it.
    QCOMPARE(sizeWithin(1 << 20, 0), unlimited);

    const QSize size = sizeWithin(sideLimit, pixelLimit);
    QVERIFY2(size.width() <= sideLimit && size.height() <= sideLimit, qPrintable(QDebug::toString(size)));
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixelLimit > 0)
        QVERIFY2(pixels <= pixelLimit, qPrintable(QString::number(pixels)));
    // The factor is taken from the width, which is itself a rounded number, and the height has its
    // own rounding. Together they can differ by slightly more than one pixel, hence 1.5.
    const double shrink = double(size.width()) / unlimited.width();
    QVERIFY2(std::abs(unlimited.height() * shrink - size.height()) <= 1.5,
             qPrintable(QDebug::toString(size)));
    // Fitting within the limits is not enough, as a far too small picture would do that as well.
    // The result has to come within one pixel of the side limit or within one percent of the pixel
    // limit, which leaves room for rounding.
    const bool reachesSideLimit = std::max(size.width(), size.height()) >= sideLimit - 1;
    const bool reachesPixelLimit = pixelLimit > 0 && pixels >= 0.99 * double(pixelLimit);
    if (std::max(unlimited.width(), unlimited.height()) > sideLimit ||
        (pixelLimit > 0 && qint64(unlimited.width()) * unlimited.height() > pixelLimit))
        QVERIFY2(reachesSideLimit || reachesPixelLimit, qPrintable(QDebug::toString(size)));
    else
        QCOMPARE(size, unlimited);
}

// The renderer hands the hooks Qt's allocation limit for one picture: with it lowered to 4 MB (a million
// pixels), enlarging a 600 x 447 picture four times over stays within a million pixels.
void GeometryTilesTransitionsTest::enlargingOutputsKeepWithinQtsPictureLimit() {
    const int savedLimit = QImageReader::allocationLimit();
    // The allocation limit belongs to the whole process. The guard puts it back even when a
    // failing check leaves the function early; otherwise later tests would run with 4 MB.
    const auto restore = qScopeGuard([&] { QImageReader::setAllocationLimit(savedLimit); });
    QImageReader::setAllocationLimit(4);
    // The limit is in megabytes, and a pixel takes four bytes: 4 MB / 4 is 1 << 20 pixels.
    QCOMPARE(maxPicturePixels(), qint64(1 << 20));
    for (const QString name : {"Scale", "Affine Transform"}) {
        const QImage output =
            renderWith(name, {{"Scale", 4.0}, {"Rotation", 0.0}}, noisePicture({600, 447}, false));
        QVERIFY2(qint64(output.width()) * output.height() <= maxPicturePixels(), qPrintable(name));
        // Four times 600 x 447 is 2400 x 1788, about 4.3 million pixels. Shrunk to 1048576 pixels
        // in the same shape it is about 1186 wide, so 1000 is a safe lower mark.
        QVERIFY2(output.width() > 1000, qPrintable(name)); // shrunk to fit, not refused
        QVERIFY(!GpuContext::instance()->takeError());
    }
}

void GeometryTilesTransitionsTest::exactGeometryKeepsEveryPixel_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QImage>("expected");
    const QImage& in = noise_;
    const QVariantMap unscaled{{"Scale", 1.0}};
    const auto turned = [&](double degrees) {
        QVariantMap settings = unscaled;
        settings["Rotation"] = degrees;
        settings["Center"] = at(10.3, 7.7); // the centre moves the result, never the framed pixels
        return settings;
    };
    // Takes the places to which the picture's top left, top right, bottom right and bottom left
    // corners go, in that order. Changing the order of the points therefore mirrors the picture,
    // as the rows below do.
    const auto quad = [](QPointF tl, QPointF tr, QPointF br, QPointF bl) {
        return QVariantMap{{"TopLeft", tl}, {"TopRight", tr}, {"BottomRight", br}, {"BottomLeft", bl}};
    };
    QTest::newRow("affine identity") << "Affine Transform" << turned(0) << in;
    QTest::newRow("affine identity, far centre")
        << "Affine Transform" << QVariantMap{{"Rotation", 0.0}, {"Scale", 1.0}, {"Center", at(1e5, -1e5)}}
        << in;
    // The y axis points down, so a positive angle turns clockwise both in QTransform and in the
    // filter. Quarter turns only move whole pixels, which makes an exact reference possible.
    QTest::newRow("affine quarter turn clockwise")
        << "Affine Transform" << turned(90) << in.transformed(QTransform().rotate(90));
    QTest::newRow("affine quarter turn back")
        << "Affine Transform" << turned(-90) << in.transformed(QTransform().rotate(-90));
    QTest::newRow("affine half turn")
        << "Affine Transform" << turned(180) << in.transformed(QTransform().rotate(180));
    // The corners are the outer edges of the picture, (61, 37), and not the last pixel, (60, 36).
    // With the latter the picture would be resampled and the exact comparison would fail.
    QTest::newRow("perspective onto the picture's own corners")
        << "Perspective Transform" << quad({0, 0}, {61, 0}, {61, 37}, {0, 37}) << in;
    QTest::newRow("perspective mirrored left to right")
        << "Perspective Transform" << quad({61, 0}, {0, 0}, {0, 37}, {61, 37}) << in.mirrored(true, false);
    QTest::newRow("perspective upside down")
        << "Perspective Transform" << quad({0, 37}, {61, 37}, {61, 0}, {0, 0}) << in.mirrored(false, true);
    QTest::newRow("scale 1") << "Scale" << unscaled << in;
    QTest::newRow("straighten by 0") << "Straighten" << QVariantMap{{"Angle", 0.0}} << in;
}

void GeometryTilesTransitionsTest::exactGeometryKeepsEveryPixel() {
    QFETCH(QString, name);
    QFETCH(QVariantMap, settings);
    QFETCH(QImage, expected);
    const QImage output = renderWith(name, settings, noise_);
    QCOMPARE(output.size(), expected.size());
    QCOMPARE(maxChannelDifference(output, expected), 0);
}

void GeometryTilesTransitionsTest::scaleFollowsARampAndKeepsAFlatColour_data() {
    QTest::addColumn<double>("scale");
    QTest::newRow("smallest") << 0.1;
    QTest::newRow("odd shrink") << 0.37;
    QTest::newRow("half") << 0.5;
    QTest::newRow("odd growth") << 2.5;
    QTest::newRow("largest") << 4.0;
}

// A cubic kernel reproduces a linear ramp exactly, so away from the edges every output pixel must show the
// ramp's value at its own centre mapped back into the Input; and a flat colour, alpha included, must come
// out unchanged everywhere, edges included.
void GeometryTilesTransitionsTest::scaleFollowsARampAndKeepsAFlatColour() {
    QFETCH(double, scale);
    QImage ramp(256, 8, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < ramp.height(); ++y)
        for (int x = 0; x < ramp.width(); ++x)
            ramp.setPixel(x, y, qRgba(x, 90, 255 - x, 255));
    const QImage output = renderWith("Scale", {{"Scale", scale}}, ramp);
    QCOMPARE(output.width(), int(std::lround(256 * scale)));
    // Taken from the real output width, not from the scale, since the width has been rounded. At
    // 0.37 the width is 94.72, rounded to 95, so the ratio is 2.695 and not 1 / 0.37 = 2.703.
    const double ratio = 256.0 / output.width();
    // The cubic kernel spans two input pixels to each side. When shrinking it is widened by the
    // ratio, so that it covers all the pixels that fall into one output pixel; when enlarging it
    // keeps its width.
    const double reach = 2 * std::max(ratio, 1.0); // of the kernel, in input pixels
    for (int x = 0; x < output.width(); ++x) {
        const double centre = (x + 0.5) * ratio;
        // The centres of the input pixels run from 0.5 to 255.5. Columns whose kernel reaches
        // beyond them are skipped, because the ramp does not go on there. At a scale of 0.1 the
        // reach is about 19.7, so the first two columns drop out.
        if (centre - reach < 0.5 || centre + reach > 255.5)
            continue;
        const QRgb pixel = output.pixel(x, output.height() / 2);
        // Input column x holds red x and has its centre at x + 0.5, so the ramp at a position is
        // that position minus 0.5. At half size, output column 10 has its centre at 21 and should
        // show 20.5; the tolerance of 1 covers the rounding.
        QVERIFY2(std::abs(qRed(pixel) - (centre - 0.5)) <= 1, qPrintable(QString("column %1").arg(x)));
        QCOMPARE(qGreen(pixel), 90);
    }

    QImage flat(61, 37, QImage::Format_RGBA8888_Premultiplied);
    // The colour channels stay below the alpha of 128, as a premultiplied pixel requires. A kernel
    // whose weights did not add up to one would change this colour, and near the edges first.
    flat.fill(qRgba(40, 100, 20, 128));
    const QImage flatOutput = renderWith("Scale", {{"Scale", scale}}, flat);
    QImage expected(flatOutput.size(), flat.format());
    expected.fill(qRgba(40, 100, 20, 128));
    QCOMPARE(maxChannelDifference(flatOutput, expected), 0);
}

void GeometryTilesTransitionsTest::degenerateQuadsStillShowThePicture_data() {
    QTest::addColumn<QVariantMap>("corners");
    const auto quad = [](QPointF tl, QPointF tr, QPointF br, QPointF bl) {
        return QVariantMap{{"TopLeft", tl}, {"TopRight", tr}, {"BottomRight", br}, {"BottomLeft", bl}};
    };
    // These four shapes have the same box of 60 x 40, so the test can expect one size for every
    // row. They are the cases where the mapping from picture to quad breaks down or folds over.
    QTest::newRow("three corners on a line (a triangle)") << quad({0, 0}, {30, 0}, {60, 0}, {0, 40});
    QTest::newRow("a reflex corner (a dart)") << quad({0, 0}, {60, 0}, {20, 12}, {0, 40});
    QTest::newRow("crossed edges (a bow tie)") << quad({0, 0}, {60, 40}, {60, 0}, {0, 40});
    QTest::newRow("nearly a triangle") << quad({0, 0}, {30, 0}, {60, 0.01}, {0, 40});
}

void GeometryTilesTransitionsTest::degenerateQuadsStillShowThePicture() {
    QFETCH(QVariantMap, corners);
    const QImage output = renderWith("Perspective Transform", corners, opaqueNoise_);
    QVERIFY(!GpuContext::instance()->takeError());
    QCOMPARE(output.size(), QSize(60, 40));
    // The picture fills the shape the corners span, which is at least a fifth of the box around them.
    QVERIFY2(visibleShare(output) > 0.2, qPrintable(QString::number(visibleShare(output))));
}

void GeometryTilesTransitionsTest::tilingsArePeriodic_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("angle");
    QTest::addColumn<QPoint>("period");
    // Width 20 around (30, 18) keeps the square inside the 61 x 37 picture, on whole pixels.
    for (double angle : {0.0, 90.0, -90.0, 180.0}) {
        // The affine tiling repeats after one square of 20 pixels. The mirrored one needs two,
        // since a square and its reflection have to pass before the pattern starts again, hence
        // 40.
        QTest::addRow("Affine Tile at %g across", angle) << "Affine Tile" << angle << QPoint(20, 0);
        QTest::addRow("Affine Tile at %g down", angle) << "Affine Tile" << angle << QPoint(0, 20);
        QTest::addRow("Mirror Tile at %g across", angle) << "Mirror Tile" << angle << QPoint(40, 0);
        QTest::addRow("Mirror Tile at %g down", angle) << "Mirror Tile" << angle << QPoint(0, 40);
    }
}

void GeometryTilesTransitionsTest::tilingsArePeriodic() {
    QFETCH(QString, name);
    QFETCH(double, angle);
    QFETCH(QPoint, period);
    // Large enough for several periods both ways.
    const QImage output = renderWith(name, {{"Center", at(30, 18)}, {"Width", 20.0}, {"Angle", angle}},
                                     noisePicture({150, 120}, false));
    int worst = 0;
    // Each pixel is compared with the one a full period further on, so the loops stop one period
    // before the edge. Of the two parts of the period one is zero, and that direction is scanned
    // completely.
    for (int y = 0; y + period.y() < output.height(); ++y)
        for (int x = 0; x + period.x() < output.width(); ++x)
            worst = std::max(
                worst, channelDifference(output.pixel(x, y), output.pixel(x + period.x(), y + period.y())));
    // Turning by a quarter in single precision leaves bilinear weights of about 1e-6.
    QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
}

// Affine Tile at angle 0 shows the square around Center exactly where it was; Mirror Tile shows it too, and
// reflects it at the square's edges.
void GeometryTilesTransitionsTest::tilesShowTheSquareAroundCenter() {
    const QVariantMap settings{{"Center", at(30, 18)}, {"Width", 20.0}, {"Angle", 0.0}};
    // A width of 20 around (30, 18) reaches from 20 to 40 across and from 8 to 28 down, so the
    // edges of the square fall between pixels.
    const QRect square(20, 8, 20, 20);
    const QImage affine = renderWith("Affine Tile", settings, noise_);
    const QImage mirror = renderWith("Mirror Tile", settings, noise_);
    QCOMPARE(maxChannelDifference(affine.copy(square), noise_.copy(square)), 0);
    QCOMPARE(maxChannelDifference(mirror.copy(square), noise_.copy(square)), 0);
    // Beyond the right edge the affine tile starts again at the square's left edge; the mirror turns back.
    for (int i = 0; i < 5; ++i) {
        // QRect::right() is the last column inside, 39, so column 40 is the first one beyond.
        // There the affine tile shows column 20 and then 21, while the mirror shows 39 and then
        // 38. The last line checks the same reflection downwards: row 28 shows row 27.
        QCOMPARE(affine.pixel(square.right() + 1 + i, 12), noise_.pixel(square.left() + i, 12));
        QCOMPARE(mirror.pixel(square.right() + 1 + i, 12), noise_.pixel(square.right() - i, 12));
        QCOMPARE(mirror.pixel(25, square.bottom() + 1 + i), noise_.pixel(25, square.bottom() - i));
    }
}

void GeometryTilesTransitionsTest::hexCellsTakeTheColourAtTheirCentre() {
    // One cell is centred on the middle of the picture, (30.5, 18.5): the centre of pixel (30, 18).
    const QImage output = renderWith("Hex Tiles", {{"Size", 16.0}}, noise_);
    const QRgb centre = noise_.pixel(30, 18);
    // Neighbouring cells are 16 pixels apart, so the nearest edge is 8 from the centre. The
    // corners of this 9 x 9 block are 5.7 away, which keeps it inside the cell and clear of the
    // dark border.
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx)
            QCOMPARE(output.pixel(30 + dx, 18 + dy), centre);
    // Pixel (38, 18) lies on the edge to the right-hand neighbour, centred on pixel (46, 18): clearly darker,
    // alpha kept, whichever of the two cells it takes.
    const QRgb border = output.pixel(38, 18);
    const auto darkened = [&](QRgb cell) {
        // The border must have lost at least 30 percent of its brightness; the 1 that is added
        // covers rounding when the cell is dark. The alpha has to match exactly, so darkening by
        // transparency would fail.
        return qAlpha(border) == qAlpha(cell) && qGray(border) <= 0.7 * qGray(cell) + 1;
    };
    QVERIFY(darkened(centre) || darkened(noise_.pixel(46, 18)));
}

void GeometryTilesTransitionsTest::opaquePicturesGetNoHoles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantMap>("settings");
    for (double angle : {-45.0, -8.0, 3.0, 30.0, 45.0})
        QTest::addRow("Straighten by %g", angle) << "Straighten" << QVariantMap{{"Angle", angle}};
    for (double size : {4.0, 30.0, 100.0})
        for (double bevel : {0.0, 0.3, 1.0})
            QTest::addRow("Glass Tiles of %g, bevel %g", size, bevel)
                << "Glass Tiles" << QVariantMap{{"Size", size}, {"Bevel", bevel}};
    for (double size : {4.0, 24.0, 100.0})
        QTest::addRow("Hex Tiles of %g", size) << "Hex Tiles" << QVariantMap{{"Size", size}};
    // Fractional progress puts the moving edges between pixels.
    for (double progress : {0.7, 37.3, 50.0, 81.9, 99.6})
        for (const QString& name : builtinTransitions()) {
            QVariantMap settings{{"Progress", progress}};
            if (name == "Swirl Transition")
                settings["Turns"] = 4.0;
            if (name == "Water Drop")
                settings["Amplitude"] = 50.0;
            QTest::addRow("%s at %g", qPrintable(name), progress) << name << settings;
        }
    // The loop above runs Slide with its default angle only. These rows add other directions, in
    // which the boundary between the two pictures lies elsewhere.
    for (double angle : {-90.0, 90.0, 180.0})
        QTest::addRow("Slide at %g", angle) << "Slide" << QVariantMap{{"Progress", 37.3}, {"Angle", angle}};
}

// Nothing here should pull in emptiness from outside a picture, nor leave a seam between two of them.
void GeometryTilesTransitionsTest::opaquePicturesGetNoHoles() {
    QFETCH(QString, name);
    QFETCH(QVariantMap, settings);
    // The Target is opaque like the Input, so any alpha below 255 in the output comes from the
    // filter itself. It is also smaller, so the transitions have to stretch it over the whole
    // frame without leaving gaps at its edges.
    const QImage target = noisePicture({23, 17}, true, 11);
    const QImage output = renderWith(name, settings, opaqueNoise_, &target);
    // Has to come first: a null picture has no pixels, and isOpaque would return true for it.
    QVERIFY(!output.isNull());
    QVERIFY(isOpaque(output));
}

// The tests need an OpenGL context but no window, so a QCoreApplication is enough and no display
// has to be present.
QTEST_GUILESS_MAIN(GeometryTilesTransitionsTest)
#include "tst_geometry_tiles_transitions.moc"
