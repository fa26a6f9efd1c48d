#pragma once

#include "../FilterClass.h"

#include <array>

namespace prismatica {

// Separable blurs: one pass per direction, each a weighted sum of whole pixels along a row or a column.
// The weights are computed on the CPU once per run from the filter's radius parameter.

// Taps on each side of the centre that the separable shader can take.
constexpr int maxTapRadius = 50;

// One-sided weights of a symmetric kernel, summing to 1 over both sides: [0] is the centre, [i] the tap i
// pixels away, zero past tapRadius.
struct TapWeights {
    std::array<float, maxTapRadius + 1> weights{};
    int tapRadius = 0;
};

// A Gaussian with sigma = radius / 3, cut off at ceil(radius).
TapWeights gaussianWeights(double radius);
// A flat kernel over [-radius, radius]; a fractional radius weights the outermost taps by its fraction, so
// the kernel grows continuously.
TapWeights boxWeights(double radius);

// The shaders that sum taps along an axis (blurAlong in common.glsl) are compiled for a few tap counts, so
// that their loops unroll; a kernel runs in the smallest that holds it, its weights padded with zeros.
int tapBucket(int tapRadius);
// "#define TAPS n" for the bucket that holds the kernel.
QByteArray tapDefines(const TapWeights& kernel);
// Uploads the kernel's weights as far as its bucket reaches.
void setTapWeights(const TapWeights& kernel, Uniforms& u);

using Kernel = TapWeights (*)(double radius);

// The horizontal pass of a separable blur whose radius is the parameter `radiusName`, drawn at the size of
// its input.
RenderPass horizontalBlurPass(const QString& radiusName, Kernel kernel);
// The horizontal and the vertical pass of that blur.
QList<RenderPass> separableBlurPasses(const QString& radiusName, Kernel kernel);

// A Gaussian blur whose radius is the parameter `radiusName`. From a radius of 12 on it is blurred on a
// picture shrunk by 2 (by 4 from 30) and scaled back up; the shrinking and the bilinear scaling blur too,
// which a smaller Gaussian makes up for.
QList<RenderPass> gaussianBlurPasses(const QString& radiusName);
// The factor the picture is shrunk by for a Gaussian of this radius: 1, 2 or 4.
int gaussianShrinkFactor(double radius);

} // namespace prismatica
