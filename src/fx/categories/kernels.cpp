#include "Kernels.h"

#include <algorithm>
#include <cmath>

namespace prismatica {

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

// Taps of a pass along one axis; the weights of each run come from the radius.
RenderPass blurPass(const QString& radiusName, Kernel kernel, QPoint step) {
    RenderPass pass = shaderPass(QStringLiteral("blur/separable"));
    // The axis is a compile-time constant too: folded into the tap offsets, it took a radius-5 blur of a
    // 6000 x 4000 picture on llvmpipe from 870 to 710 ms beyond the upload and readback.
    pass.defines = [radiusName, kernel, step](const ParamValues& values, QSize) {
        return tapDefines(kernel(values.number(radiusName))) + QByteArrayLiteral("#define STEP ivec2(") +
               QByteArray::number(step.x()) + ", " + QByteArray::number(step.y()) + ")\n";
    };
    pass.uniforms = [radiusName, kernel](const ParamValues& values, QSize, Uniforms& u) {
        setTapWeights(kernel(values.number(radiusName)), u);
    };
    pass.outputSize = [](const ParamValues&, QSize inputSize) { return inputSize; };
    // The shader's loop runs over the whole bucket, zero weights included.
    pass.readsFrom = readsWithin([radiusName, kernel](const ParamValues& values, QSize) {
        return tapBucket(kernel(values.number(radiusName)).tapRadius);
    });
    return pass;
}

QByteArray scaleDefines(int factor) {
    return QByteArrayLiteral("#define SCALE ") + QByteArray::number(factor) + '\n';
}

// By tap counts shrinking would pay from far smaller radii; these keep the error within 2 levels on
// photographs (the tests bound it). Below them, the Gaussian left for the shrunk picture is too narrow to
// hide the shape of the shrinking and scaling.
constexpr double shrinkBy2From = 12;
constexpr double shrinkBy4From = 30;

// Shrinking averages s x s blocks (variance (s^2 - 1) / 12 pixels^2 along each axis) and the bilinear
// scaling back adds, averaged over the phases of the output pixels, s^2 / 6 + 1 / 12: together s^2 / 4. The
// Gaussian on the shrunk picture adds what is missing for sigma, in shrunk texels.
TapWeights shrunkGaussianWeights(double radius) {
    const int factor = gaussianShrinkFactor(radius);
    const double sigma = radius / 3.0 / factor;
    return gaussianWeights(3.0 * std::sqrt(std::max(sigma * sigma - 0.25, 0.0)));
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

int tapBucket(int tapRadius) {
    static constexpr std::array buckets{1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 24, 32, maxTapRadius};
    return *std::lower_bound(buckets.begin(), buckets.end(), std::clamp(tapRadius, 1, maxTapRadius));
}

QByteArray tapDefines(const TapWeights& kernel) {
    return QByteArrayLiteral("#define TAPS ") + QByteArray::number(tapBucket(kernel.tapRadius)) + '\n';
}

void setTapWeights(const TapWeights& kernel, Uniforms& u) {
    u.setArray("Weights", kernel.weights.data(), tapBucket(kernel.tapRadius) + 1);
}

RenderPass horizontalBlurPass(const QString& radiusName, Kernel kernel) {
    return blurPass(radiusName, kernel, {1, 0});
}

QList<RenderPass> separableBlurPasses(const QString& radiusName, Kernel kernel) {
    return {blurPass(radiusName, kernel, {1, 0}), blurPass(radiusName, kernel, {0, 1})};
}

int gaussianShrinkFactor(double radius) {
    return radius >= shrinkBy4From ? 4 : radius >= shrinkBy2From ? 2 : 1;
}

QList<RenderPass> gaussianBlurPasses(const QString& radiusName) {
    const auto factor = [radiusName](const ParamValues& values) {
        return gaussianShrinkFactor(values.number(radiusName));
    };
    const auto shrinks = [factor](const ParamValues& values, QSize) { return factor(values) > 1; };

    RenderPass shrink = shaderPass(QStringLiteral("blur/shrink"));
    shrink.runs = shrinks;
    shrink.defines = [factor](const ParamValues& values, QSize) { return scaleDefines(factor(values)); };
    // One texel of margin on every side repeats the edge pixels, as the full-size blur would see them.
    shrink.outputSize = [factor](const ParamValues& values, QSize inputSize) {
        const int s = factor(values);
        return QSize((inputSize.width() + s - 1) / s + 2, (inputSize.height() + s - 1) / s + 2);
    };

    // Texel i averages the block from pixel (i - 1) * s on.
    shrink.readsFrom = [factor](const ParamValues& values, QSize, const QRect& drawn) {
        const int s = factor(values);
        return QRect((drawn.left() - 1) * s, (drawn.top() - 1) * s, drawn.width() * s, drawn.height() * s);
    };

    QList<RenderPass> passes{shrink};
    for (RenderPass blur : separableBlurPasses(radiusName, [](double radius) {
             return gaussianShrinkFactor(radius) > 1 ? shrunkGaussianWeights(radius)
                                                     : gaussianWeights(radius);
         }))
        passes.append(blur);

    RenderPass grow = shaderPass(QStringLiteral("blur/grow"));
    grow.runs = shrinks;
    grow.defines = shrink.defines;
    // Pixel p samples texel (p + 0.5) / s + 1 bilinearly: between p / s and p / s + 2.
    grow.readsFrom = [factor](const ParamValues& values, QSize, const QRect& drawn) {
        const int s = factor(values);
        return QRect(QPoint(drawn.left() / s, drawn.top() / s),
                     QPoint(drawn.right() / s + 2, drawn.bottom() / s + 2));
    };
    passes.append(grow);
    return passes;
}

} // namespace prismatica
