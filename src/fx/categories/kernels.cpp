#include "Kernels.h"

#include <algorithm>
#include <cmath>

namespace {

int tapRadiusFor(double radius) {
    return std::clamp(int(std::ceil(radius)), 0, maxTapRadius);
}

TapWeights normalised(TapWeights kernel) {
    double sum = kernel.weights[0];
    for (int i = 1; i <= kernel.tapRadius; ++i)
        sum += 2.0 * kernel.weights[std::size_t(i)];
    for (float& w : kernel.weights)
        w = float(w / sum);
    return kernel;
}

RenderPass separablePass(const QString& radiusName, TapWeights (*kernel)(double), int dx, int dy) {
    RenderPass pass = shaderPass(QStringLiteral("blur/separable"));
    pass.uniforms = [radiusName, kernel, dx, dy](const ParamValues& values, QSize, Uniforms& u) {
        const TapWeights taps = kernel(values.number(radiusName));
        u.set("Direction", QPointF(dx, dy));
        u.set("TapRadius", taps.tapRadius);
        u.setArray("Weights", taps.weights.data(), int(taps.weights.size()));
    };
    return pass;
}

} // namespace

TapWeights gaussianWeights(double radius) {
    TapWeights kernel;
    kernel.tapRadius = tapRadiusFor(radius);
    const double sigma = radius / 3.0;
    for (int i = 0; i <= kernel.tapRadius; ++i)
        kernel.weights[std::size_t(i)] =
            sigma > 0.0 ? float(std::exp(-0.5 * (i * i) / (sigma * sigma))) : (i == 0 ? 1.f : 0.f);
    return normalised(kernel);
}

TapWeights boxWeights(double radius) {
    TapWeights kernel;
    kernel.tapRadius = tapRadiusFor(radius);
    const double whole = std::floor(radius);
    for (int i = 0; i <= kernel.tapRadius; ++i)
        kernel.weights[std::size_t(i)] = i <= whole ? 1.f : float(radius - whole);
    return normalised(kernel);
}

QList<RenderPass> separableBlurPasses(const QString& radiusName, TapWeights (*kernel)(double)) {
    return {separablePass(radiusName, kernel, 1, 0), separablePass(radiusName, kernel, 0, 1)};
}
