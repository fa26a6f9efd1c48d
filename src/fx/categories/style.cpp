#include "Categories.h"
#include "Kernels.h"

namespace prismatica {

namespace {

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
    RenderPass combine = shaderPass(QStringLiteral("style/bloom_combine"));
    // Pixel p samples the half-size glow at p / 2 + 1/4, bilinearly.
    combine.readsFrom = [](const ParamValues&, QSize, const QRect& drawn) {
        return QRect(QPoint(drawn.left() / 2 - 1, drawn.top() / 2 - 1),
                     QPoint(drawn.right() / 2 + 1, drawn.bottom() / 2 + 1));
    };
    passes.append(combine);
    return passes;
}

} // namespace

// The glow's blur weights are computed on the CPU for each radius (Kernels.h).
QList<FilterClass> styleFilters() {
    return {
        {"Style",
         "Bloom",
         "Makes the bright parts of the picture glow: their light is blurred and added back.",
         {pixels(
              number("Radius", "How far the glow spreads, in pixels (three standard deviations)", 0, 50, 12)),
          number("Threshold", "Brightness from which light glows: 0 all of it, 1 none", 0, 1, 0.6),
          number("Intensity", "Strength of the added glow: 0 leaves the picture as it is", 0, 3, 1)},
         bloomPasses()},
    };
}

} // namespace prismatica
