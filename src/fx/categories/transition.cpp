#include "Categories.h"

#include <cmath>

namespace {

double progressFraction(const ParamValues& values) {
    return values.number(QStringLiteral("Progress")) / 100.0;
}

// Pixelize: the cells grow from single pixels to Size at the midpoint and shrink back, easing in and out,
// while the pictures cross-fade under the coarsest cells. The size changes by equal ratios rather than equal
// steps, so small cells do not rush. The ratios are those of the picture the values are meant for; on a
// shrunk copy of it the cells shrink with it, though never below a pixel.
double pixelizeCellSize(const ParamValues& values) {
    const double t = progressFraction(values);
    const double w = 4 * t * (1 - t);
    const double swell = w * w * (3 - 2 * w);
    const double scale = values.pixelScale();
    return std::max(1.0, std::pow(values.number(QStringLiteral("Size")) / scale, swell) * scale);
}

double pixelizeFade(const ParamValues& values) {
    const double x = std::clamp((progressFraction(values) - 0.35) / 0.3, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

// An even number of cells on each axis, so that a cell edge runs through the middle of the picture and the
// grid overhangs both edges alike.
QSize pixelizeGrid(const ParamValues& values, QSize inputSize) {
    const double cell = pixelizeCellSize(values);
    const auto cells = [&](int side) { return 2 * int(std::ceil(side / (2 * cell))); };
    return {cells(inputSize.width()), cells(inputSize.height())};
}

QList<RenderPass> pixelizePasses() {
    RenderPass average = shaderPass(QStringLiteral("transition/pixelize_cells"));
    average.outputSize = pixelizeGrid;
    average.uniforms = [](const ParamValues& values, QSize, Uniforms& u) {
        u.set("CellSize", float(pixelizeCellSize(values)));
        u.set("Fade", float(pixelizeFade(values)));
    };
    RenderPass show = shaderPass(QStringLiteral("transition/pixelize_show"));
    show.uniforms = [](const ParamValues& values, QSize, Uniforms& u) {
        u.set("CellSize", float(pixelizeCellSize(values)));
    };
    return {average, show};
}

} // namespace

QList<FilterClass> transitionFilters() {
    return {
        {"Transition",
         "Pixelize",
         "The Input breaks into growing square cells, which turn into the Target's at the midpoint and "
         "shrink back to pixels.",
         {progress(), pixels(number("Size", "Side of the cells at the midpoint, in pixels", 4, 100, 40)),
          target()},
         pixelizePasses()},
    };
}
