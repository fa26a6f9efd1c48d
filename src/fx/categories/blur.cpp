#include "Categories.h"
#include "Kernels.h"

#include <QtMath>

#include <array>
#include <cmath>

namespace {

// Blurs along a line, an arc or a ray need hundreds of samples at their longest. They run as chained passes
// of a few samples each: pass k spaces its samples samplesPerPass^k times the finest step apart, and since
// the passes' shifts (or turns, or scalings about one centre) compose, together they take
// samplesPerPass^passes evenly spaced samples for the price of samplesPerPass * passes.
constexpr int samplesPerPass = 8; // matches the arrays of the stacked shaders
using SampleFractions = std::array<float, samplesPerPass>;

// Where the samples of pass `index` of `count` lie, as fractions of the blur's whole length, from 0.
SampleFractions sampleFractions(int index, int count) {
    const double finestStep = 1.0 / (std::pow(samplesPerPass, count) - 1.0);
    const double step = finestStep * std::pow(samplesPerPass, index);
    SampleFractions fractions{};
    for (int i = 0; i < samplesPerPass; ++i)
        fractions[std::size_t(i)] = float(i * step);
    return fractions;
}

// The same samples shifted so that each pass, and so the whole blur, is centred on the pixel.
SampleFractions centred(SampleFractions fractions) {
    const float middle = (fractions.front() + fractions.back()) / 2;
    for (float& f : fractions)
        f -= middle;
    return fractions;
}

using StackedUniforms = void (*)(const ParamValues&, const SampleFractions&, Uniforms&);

QList<RenderPass> stackedPasses(const QString& shader, int count, StackedUniforms setUniforms) {
    QList<RenderPass> passes;
    for (int k = 0; k < count; ++k) {
        RenderPass pass = shaderPass(shader);
        const SampleFractions fractions = sampleFractions(k, count);
        pass.uniforms = [fractions, setUniforms](const ParamValues& values, QSize, Uniforms& u) {
            setUniforms(values, fractions, u);
        };
        passes.append(pass);
    }
    return passes;
}

void directionalUniforms(const ParamValues& values, const SampleFractions& fractions, Uniforms& u) {
    const double angle = qDegreesToRadians(values.number(QStringLiteral("Angle")));
    SampleFractions offsets = centred(fractions);
    for (float& offset : offsets)
        offset *= float(values.number(QStringLiteral("Length")));
    u.set("Direction", QPointF(std::cos(angle), std::sin(angle)));
    u.setArray("Offsets", offsets.data(), samplesPerPass);
}

void radialUniforms(const ParamValues& values, const SampleFractions& fractions, Uniforms& u) {
    const double span = qDegreesToRadians(values.number(QStringLiteral("Angle")));
    std::array<float, samplesPerPass> cosines{}, sines{};
    const SampleFractions turns = centred(fractions);
    for (std::size_t i = 0; i < turns.size(); ++i) {
        cosines[i] = float(std::cos(turns[i] * span));
        sines[i] = float(std::sin(turns[i] * span));
    }
    u.setArray("Cosines", cosines.data(), samplesPerPass);
    u.setArray("Sines", sines.data(), samplesPerPass);
}

// The ray runs from the pixel toward Center down to 1 / (1 + Amount / 100) of its distance, in steps
// spaced evenly on a log scale, because scalings compose by multiplying.
void zoomUniforms(const ParamValues& values, const SampleFractions& fractions, Uniforms& u) {
    const double logSpan = std::log1p(values.number(QStringLiteral("Amount")) / 100.0);
    std::array<float, samplesPerPass> scales{};
    for (std::size_t i = 0; i < fractions.size(); ++i)
        scales[i] = float(std::exp(-fractions[i] * logSpan));
    u.setArray("Scales", scales.data(), samplesPerPass);
}

// A wide disc is computed on a picture shrunk by a real factor, so that the disc there keeps a radius of at
// most discTexelRadius texels, about 95 taps. The shrinking softens the disc's rim by about a texel, a fifth
// of the radius, which a lens blur can afford. The shrunk picture has a margin the disc's reach wide.
constexpr double discTexelRadius = 5;
constexpr int discMargin = int(discTexelRadius) + 2;

double discScale(const ParamValues& values) {
    return std::max(1.0, values.number(QStringLiteral("Radius")) / discTexelRadius);
}

void setDiscScale(const ParamValues& values, QSize, Uniforms& u) {
    u.set("Scale", float(discScale(values)));
}

// The passes between the picture and its shrunk copy also place the margin.
void setDiscScaleAndMargin(const ParamValues& values, QSize inputSize, Uniforms& u) {
    setDiscScale(values, inputSize, u);
    u.set("Margin", discMargin);
}

QList<RenderPass> discBlurPasses() {
    RenderPass shrink = shaderPass(QStringLiteral("blur/disc_shrink"));
    shrink.outputSize = [](const ParamValues& values, QSize inputSize) {
        const double scale = discScale(values);
        return QSize(int(std::ceil(inputSize.width() / scale)), int(std::ceil(inputSize.height() / scale))) +
               QSize(2 * discMargin, 2 * discMargin);
    };
    shrink.uniforms = setDiscScaleAndMargin;
    RenderPass disc = shaderPass(QStringLiteral("blur/disc"));
    disc.outputSize = [](const ParamValues&, QSize inputSize) { return inputSize; };
    disc.uniforms = setDiscScale;
    RenderPass grow = shaderPass(QStringLiteral("blur/disc_grow"));
    grow.uniforms = setDiscScaleAndMargin;
    return {shrink, disc, grow};
}

const RelativePoint pictureCentre{0.5, 0.5};

} // namespace

QList<FilterClass> blurFilters() {
    return {
        {"Blur",
         "Gaussian Blur",
         "Softens the picture with a Gaussian bell; the radius is three standard deviations.",
         {number("Radius", "Blur radius in pixels (three standard deviations); 0 leaves the picture as it is",
                 0, 50, 5)},
         separableBlurPasses(QStringLiteral("Radius"), gaussianWeights)},
        {"Blur",
         "Box Blur",
         "Replaces every pixel with the plain average of the square around it.",
         {number("Radius", "Half the side of the averaged square, in pixels; 0 leaves the picture as it is",
                 0, 50, 6)},
         separableBlurPasses(QStringLiteral("Radius"), boxWeights)},
        {"Blur",
         "Directional Blur",
         "Motion blur: smears every pixel along a straight line, as if the camera moved while the shutter "
         "was open.",
         {number("Angle", "Direction of the motion in degrees, clockwise from the right", -180, 180, 30),
          number("Length", "Length of the smear in pixels; 0 leaves the picture as it is", 0, 100, 20)},
         stackedPasses(QStringLiteral("blur/directional"), 2, directionalUniforms)},
        {"Blur",
         "Radial Blur",
         "Spin blur: smears every pixel along the circle around a centre, as if the picture turned.",
         {point("Center", "Centre of the rotation", pictureCentre),
          number("Angle", "Angle of the arc that is averaged, in degrees; 0 leaves the picture as it is", 0,
                 90, 10)},
         stackedPasses(QStringLiteral("blur/radial"), 3, radialUniforms)},
        {"Blur",
         "Zoom Blur",
         "Smears every pixel along the ray toward a centre, as if the camera zoomed during the exposure; "
         "the farther from the centre, the longer the smear.",
         {point("Center", "Centre of the zoom", pictureCentre),
          number("Amount",
                 "Strength of the zoom; at 100 the smear reaches halfway to the centre, at 0 "
                 "the picture is left as it is",
                 0, 100, 20)},
         stackedPasses(QStringLiteral("blur/zoom"), 3, zoomUniforms)},
        {"Blur",
         "Disc Blur",
         "Lens blur: averages a flat disc around every pixel, as an out-of-focus lens does, so small "
         "highlights become round spots.",
         {number("Radius", "Radius of the disc in pixels; 0 leaves the picture as it is", 0, 30, 8)},
         discBlurPasses()},
    };
}
