#include "Categories.h"
#include "Kernels.h"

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
    return {horizontalBlurPass(QStringLiteral("Radius"), gaussianWeights), sharpen};
}

} // namespace

QList<FilterClass> colorAdjustFilters() {
    return {
        {"Color Adjust",
         "Brightness Contrast",
         "Adds brightness and stretches the colours away from mid grey (or pulls them toward it).",
         {number("Brightness", "Added to every channel: -1 is black, 1 is white, 0 leaves it as it is", -1, 1,
                 0.1),
          number("Contrast", "Factor on the distance from mid grey: 0 is flat grey, 1 unchanged", 0, 4, 1.3)},
         {shaderPass("color_adjust/brightness_contrast")}},
        {"Color Adjust",
         "Hue Saturation",
         "Turns the hue, scales the saturation and shifts the lightness (HSL).",
         {number("Hue", "Turn of the colour wheel in degrees", -180, 180, 45),
          number("Saturation", "Factor on the saturation: 0 is grey, 1 unchanged, 2 doubled", 0, 2, 1.2),
          number("Lightness", "Toward black (-1) or white (1); 0 leaves the lightness as it is", -1, 1, 0)},
         {shaderPass("color_adjust/hue_saturation")}},
        {"Color Adjust",
         "Exposure",
         "Brightens or darkens as a camera's exposure would, multiplying the light itself.",
         {number("EV", "Exposure change in stops: +1 doubles the light, -1 halves it, 0 leaves it", -5, 5,
                 0.8)},
         {shaderPass("color_adjust/exposure")}},
        {"Color Adjust",
         "Gamma",
         "Bends every channel with a power curve: lifts or deepens the mid tones, keeps black and white.",
         {number("Gamma", "Above 1 brightens the mid tones, below 1 darkens them; 1 leaves them", 0.1, 5,
                 1.6)},
         {shaderPass("color_adjust/gamma")}},
        {"Color Adjust",
         "Vibrance",
         "Raises the saturation of dull colours more than of vivid ones, or lowers it the same way.",
         {number("Amount", "Saturation change for dull colours: -1 makes them grey, 0 leaves them", -1, 1,
                 0.5)},
         {shaderPass("color_adjust/vibrance")}},
        {"Color Adjust",
         "Temperature Tint",
         "White balance: makes the light warmer or cooler, and greener or more magenta.",
         {number("Temperature", "Toward blue (-1) or orange (1); 0 leaves the colours", -1, 1, 0.3),
          number("Tint", "Toward green (-1) or magenta (1); 0 leaves the colours", -1, 1, 0)},
         {shaderPass("color_adjust/temperature_tint")}},
        {"Color Adjust",
         "Levels",
         "Stretches the range between a black and a white point over the full range, with a mid-tone "
         "gamma.",
         {number("Black", "Input level that becomes black; everything darker is black too", 0, 1, 0.05),
          number("White", "Input level that becomes white; everything brighter is white too", 0, 1, 0.95),
          number("Gamma", "Mid-tone curve: above 1 brightens, below 1 darkens, 1 is a straight ramp", 0.1, 5,
                 1)},
         {shaderPass("color_adjust/levels")}},
        {"Color Adjust",
         "Sharpen",
         "Unsharp mask: adds the difference between the picture and a blurred copy, crisping edges.",
         {number("Radius", "Radius of the blur in pixels: the width of the detail that is sharpened", 0, 10,
                 2),
          number("Amount", "Strength: how much of the difference is added; 0 leaves the picture as it is", 0,
                 5, 1.5)},
         unsharpMaskPasses()},
    };
}
