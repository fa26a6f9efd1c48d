#pragma once

#include "../FilterClass.h"

#include <array>

// Separable blurs: one pass per direction, each a weighted sum of whole pixels along a row or a column.
// The weights are computed on the CPU once per run from the filter's radius parameter.

// Taps on each side of the centre that the separable shader can take; matches its weight array.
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

// The horizontal and the vertical pass of a separable blur whose radius is the parameter `radiusName`.
QList<RenderPass> separableBlurPasses(const QString& radiusName, TapWeights (*kernel)(double radius));
