#include "Categories.h"
#include "Kernels.h"

#include <QtMath>

#include <cmath>

namespace {

// One texel per cell: the cells' average colours.
QSize cellGridSize(const ParamValues& values, QSize inputSize) {
    const double cell = std::max(values.number(QStringLiteral("Size")), 1.0); // as pixelate_average.frag
    return {int(std::ceil(inputSize.width() / cell)), int(std::ceil(inputSize.height() / cell))};
}

// The Kuwahara window passes keep Radius + 1 more columns (then rows) than they read, so that the quadrants
// to the right of and below the last pixels are there to sample.
int kuwaharaPadding(const ParamValues& values) {
    return int(std::ceil(values.number(QStringLiteral("Radius")))) + 1;
}

RenderPass kuwaharaWindowPass(int dx, int dy) {
    RenderPass pass = shaderPass(QStringLiteral("style/kuwahara_window"));
    pass.uniforms = [dx, dy](const ParamValues&, QSize, Uniforms& u) {
        u.set("Direction", QPointF(dx, dy));
        u.set("FromPicture", dx == 1);
    };
    pass.outputSize = [dx, dy](const ParamValues& values, QSize inputSize) {
        return inputSize + QSize(dx, dy) * kuwaharaPadding(values);
    };
    pass.defines = [](const ParamValues& values, QSize) {
        return QByteArrayLiteral("#define WINDOW_TAPS ") + QByteArray::number(kuwaharaPadding(values)) + '\n';
    };
    pass.output = PassOutput::Statistics;
    return pass;
}

// A whole Radius puts the quadrants' corners on texel centres, where a texel fetch gives what the bilinear
// sample would, for a fraction of its cost.
RenderPass kuwaharaSelectPass() {
    RenderPass pass = shaderPass(QStringLiteral("style/kuwahara_select"));
    pass.defines = [](const ParamValues& values, QSize) {
        const double radius = values.number(QStringLiteral("Radius"));
        return radius == std::floor(radius) ? QByteArrayLiteral("#define WHOLE_RADIUS\n") : QByteArray();
    };
    return pass;
}

// The halftone's dots, in cells of the turned grid, reach over the picture to at most this many cells from
// its centre in either direction, plus one: the pixels at its edge ink the dots around them. The grid of
// dots is twice that, centred on the picture's centre.
QSize halftoneReach(const ParamValues& values, QSize pictureSize) {
    const double angle = qDegreesToRadians(values.number(QStringLiteral("Angle")));
    const double c = std::abs(std::cos(angle)), s = std::abs(std::sin(angle));
    const double size = values.number(QStringLiteral("Size"));
    const double halfWidth = pictureSize.width() / 2.0, halfHeight = pictureSize.height() / 2.0;
    return {int(std::ceil((halfWidth * c + halfHeight * s) / size)) + 1,
            int(std::ceil((halfWidth * s + halfHeight * c) / size)) + 1};
}

// The darkness under each dot is sampled once, into a texel of its own, rather than by every pixel near it.
QList<RenderPass> halftonePasses() {
    RenderPass cells = shaderPass(QStringLiteral("style/halftone_cells"));
    cells.outputSize = [](const ParamValues& values, QSize inputSize) {
        return halftoneReach(values, inputSize) * 2;
    };
    cells.output = PassOutput::Statistics; // darkness as exact as when each pixel sampled it
    return {cells, shaderPass(QStringLiteral("style/halftone"))};
}

// The glow is soft, so it is made at half resolution, where its blur costs an eighth: a quarter of the pixels
// and half the taps.
QSize halfSize(const ParamValues&, QSize inputSize) {
    return {(inputSize.width() + 1) / 2, (inputSize.height() + 1) / 2};
}

TapWeights halfResolutionGaussian(double radius) {
    return gaussianWeights(radius / 2);
}

QList<RenderPass> bloomPasses() {
    RenderPass highlights = shaderPass(QStringLiteral("style/bloom_highlights"));
    highlights.outputSize = halfSize;
    QList<RenderPass> passes{highlights};
    for (RenderPass blur : separableBlurPasses(QStringLiteral("Radius"), halfResolutionGaussian)) {
        blur.outputSize = [](const ParamValues&, QSize inputSize) { return inputSize; };
        passes.append(blur);
    }
    passes.append(shaderPass(QStringLiteral("style/bloom_combine")));
    return passes;
}

} // namespace

QList<FilterClass> styleFilters() {
    RenderPass averageCells = shaderPass(QStringLiteral("style/pixelate_average"));
    averageCells.outputSize = cellGridSize;
    return {
        {"Style",
         "Pixelate",
         "Shows the picture as square cells, each filled with its average colour.",
         {pixels(number("Size", "Side of a cell in pixels", 1, 100, 12))},
         {averageCells, shaderPass(QStringLiteral("style/pixelate_cells"))}},
        {"Style",
         "Halftone",
         "Prints the picture as black dots on white whose size follows the darkness, like a newspaper.",
         {pixels(number("Size", "Distance between dot centres in pixels", 2, 40, 8)),
          number("Angle", "Turn of the dot grid, in degrees", 0, 90, 45)},
         halftonePasses()},
        {"Style",
         "Bloom",
         "Makes the bright parts of the picture glow: their light is blurred and added back.",
         {pixels(
              number("Radius", "How far the glow spreads, in pixels (three standard deviations)", 0, 50, 12)),
          number("Threshold", "Brightness from which light glows: 0 all of it, 1 none", 0, 1, 0.6),
          number("Intensity", "Strength of the added glow: 0 leaves the picture as it is", 0, 3, 1)},
         bloomPasses()},
        {"Style",
         "Oil Paint",
         "Paints the picture in flat strokes that keep its edges (Kuwahara filter): every pixel takes the "
         "mean colour of the calmest of the four squares around it.",
         {pixels(number("Radius",
                        "Reach of the four squares around each pixel: each spans Radius + 1 pixels a side", 1,
                        10, 4))},
         {kuwaharaWindowPass(1, 0), kuwaharaWindowPass(0, 1), kuwaharaSelectPass()}},
    };
}
