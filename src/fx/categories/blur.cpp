#include "Categories.h"

#include <array>
#include <cmath>

namespace {

// Taps on each side of the centre that the blur shaders can take; matches the shaders' weight arrays.
constexpr int maxTapRadius = 50;

// Normalised one-sided Gaussian weights: weights[0] is the centre, weights[i] the tap i pixels away.
std::array<float, maxTapRadius + 1> gaussianWeights(double radius, int& tapRadius) {
    std::array<float, maxTapRadius + 1> weights{};
    tapRadius = std::clamp(int(std::ceil(radius)), 0, maxTapRadius);
    const double sigma = radius / 3.0;
    double sum = 0.0;
    for (int i = 0; i <= tapRadius; ++i) {
        const double w = sigma > 0.0 ? std::exp(-0.5 * (i * i) / (sigma * sigma)) : (i == 0 ? 1.0 : 0.0);
        weights[std::size_t(i)] = float(w);
        sum += i == 0 ? w : 2.0 * w;
    }
    for (int i = 0; i <= tapRadius; ++i)
        weights[std::size_t(i)] = float(weights[std::size_t(i)] / sum);
    return weights;
}

RenderPass gaussianPass(float dx, float dy) {
    RenderPass pass = shaderPass(QStringLiteral("blur/gaussian"));
    pass.uniforms = [dx, dy](const ParamValues& values, QSize, Uniforms& u) {
        int tapRadius = 0;
        const auto weights = gaussianWeights(values.number(QStringLiteral("Radius")), tapRadius);
        u.set("Direction", QPointF(dx, dy));
        u.set("TapRadius", tapRadius);
        u.setArray("Weights", weights.data(), int(weights.size()));
    };
    return pass;
}

} // namespace

QList<FilterClass> blurFilters() {
    return {
        {"Blur",
         "Gaussian Blur",
         "Softens the picture with a Gaussian bell; the radius is three standard deviations.",
         {number("Radius", "Blur radius in pixels (three standard deviations); 0 leaves the picture as it is",
                 0, 50, 5)},
         {gaussianPass(1, 0), gaussianPass(0, 1)}},
    };
}
