#include "Categories.h"
#include "Kernels.h"

namespace prismatica {

namespace {

// The vertical half of the blur is summed in the sharpening pass itself, which saves a pass and a texture.
QList<RenderPass> unsharpMaskPasses() {
    RenderPass sharpen = shaderPass(QStringLiteral("color_adjust/sharpen"));
    sharpen.defines = [](const ParamValues& values, QSize) {
        return tapDefines(gaussianWeights(values.number(QStringLiteral("Radius"))));
    };
    sharpen.uniforms = [](const ParamValues& values, QSize, Uniforms& u) {
        setTapWeights(gaussianWeights(values.number(QStringLiteral("Radius"))), u);
    };
    sharpen.readsFrom = readsWithin([](const ParamValues& values, QSize) {
        return tapBucket(gaussianWeights(values.number(QStringLiteral("Radius"))).tapRadius);
    });
    return {horizontalBlurPass(QStringLiteral("Radius"), gaussianWeights), sharpen};
}

} // namespace

// Its blur's Gaussian weights are computed on the CPU for each radius (Kernels.h).
QList<FilterClass> colorAdjustFilters() {
    return {
        {"Color Adjust",
         "Sharpen",
         "Unsharp mask: adds the difference between the picture and a blurred copy, crisping edges.",
         {pixels(number("Radius", "Radius of the blur in pixels: the width of the detail that is sharpened",
                        0, 10, 2)),
          number("Amount", "Strength: how much of the difference is added; 0 leaves the picture as it is", 0,
                 5, 1.5)},
         unsharpMaskPasses()},
    };
}

} // namespace prismatica
