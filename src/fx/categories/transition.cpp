#include "Categories.h"

#include <cmath>

namespace {

double progressFraction(const ParamValues& values) {
    return values.number(QStringLiteral("Progress")) / 100.0;
}

FilterValueRec angle(const QString& desc) {
    return number("Angle", desc, -180, 180, 0);
}

// Pixelize: the cells grow from single pixels to Size at the midpoint and shrink back, easing in and out,
// while the pictures cross-fade under the coarsest cells. The size changes by equal ratios rather than equal
// steps, so small cells do not rush.
double pixelizeCellSize(const ParamValues& values) {
    const double t = progressFraction(values);
    const double w = 4 * t * (1 - t);
    const double swell = w * w * (3 - 2 * w);
    return std::pow(values.number(QStringLiteral("Size")), swell);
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
         "Fade",
         "Cross-fades from the Input to the Target.",
         {progress(), target()},
         {shaderPass("transition/fade")}},
        {"Transition",
         "Dissolve",
         "Pixels change from the Input to the Target one by one, in a fixed random order.",
         {progress(), target()},
         {shaderPass("transition/dissolve")}},
        {"Transition",
         "Wipe",
         "A straight edge sweeps across the picture, uncovering the Target behind it.",
         {progress(), angle("Direction of the sweep in degrees: 0 runs left to right, 90 top to bottom"),
          number("Softness", "Width of the edge's soft band, as a fraction of the picture's length", 0, 1,
                 0.1),
          target()},
         {shaderPass("transition/wipe")}},
        {"Transition",
         "Slide",
         "The Target slides in and pushes the Input out of the frame. Off the axes the pictures leave the "
         "frame's corners empty while they move.",
         {progress(), angle("Direction of the movement in degrees: 0 moves left to right, 90 top to bottom"),
          target()},
         {shaderPass("transition/slide")}},
        {"Transition",
         "Circle",
         "A growing circle around a centre reveals the Target.",
         {progress(), point("Center", "Centre of the circle", {0.5, 0.5}),
          number("Softness", "Width of the circle's soft edge, as a fraction of the largest radius", 0, 1,
                 0.05),
          target()},
         {shaderPass("transition/circle")}},
        {"Transition",
         "Clock Wipe",
         "A hand turning clockwise from twelve o'clock around a centre uncovers the Target.",
         {progress(), point("Center", "Point the hand turns around", {0.5, 0.5}), target()},
         {shaderPass("transition/clock_wipe")}},
        {"Transition",
         "Blinds",
         "The picture is cut into slats that open one beside the other onto the Target.",
         {progress(), number("Count", "Number of slats", 2, 50, 10),
          angle("Turn of the slats in degrees: 0 gives horizontal slats opening downward"), target()},
         {shaderPass("transition/blinds")}},
        {"Transition",
         "Pixelize",
         "The Input breaks into growing square cells, which turn into the Target's at the midpoint and "
         "shrink back to pixels.",
         {progress(), number("Size", "Side of the cells at the midpoint, in pixels", 4, 100, 40), target()},
         pixelizePasses()},
        {"Transition",
         "Swirl Transition",
         "The Input twists into a swirl around the middle, which unwinds into the Target. Where the twist "
         "reaches past the frame, the pictures show reflected.",
         {progress(),
          number("Turns", "Full turns of the twist at its strongest; 0 gives a plain cross-fade", 0, 4, 1),
          target()},
         {shaderPass("transition/swirl")}},
        {"Transition",
         "Water Drop",
         "A ring of ripples runs out from a centre, carrying the Target in behind it.",
         {progress(), point("Center", "Where the drop falls", {0.5, 0.5}),
          number("Amplitude", "Height of the ripples: how far they displace the picture, in pixels", 0, 50,
                 20),
          target()},
         {shaderPass("transition/water_drop")}},
    };
}
