#include "Categories.h"

#include <QRect>

#include <cmath>

namespace {

// The pixels between the two corner points, clipped to the picture. An empty or inverted rectangle, or one
// entirely outside, keeps a single pixel at the clipped top-left corner so that the output is never empty.
QRect cropRect(const ParamValues& values, QSize inputSize) {
    const QPointF topLeft = values.point(QStringLiteral("TopLeft"));
    const QPointF bottomRight = values.point(QStringLiteral("BottomRight"));
    const auto clampTo = [](double v, int limit) {
        return int(std::clamp(std::round(v), 0.0, double(limit)));
    };
    const int left = clampTo(topLeft.x(), inputSize.width() - 1);
    const int top = clampTo(topLeft.y(), inputSize.height() - 1);
    const int right = clampTo(bottomRight.x(), inputSize.width());
    const int bottom = clampTo(bottomRight.y(), inputSize.height());
    return QRect(left, top, std::max(right - left, 1), std::max(bottom - top, 1));
}

} // namespace

QList<FilterClass> geometryFilters() {
    RenderPass crop = shaderPass(QStringLiteral("geometry/crop"));
    crop.outputSize = [](const ParamValues& values, QSize inputSize) {
        return cropRect(values, inputSize).size();
    };
    crop.uniforms = [](const ParamValues& values, QSize inputSize, Uniforms& u) {
        u.set("Origin", QPointF(cropRect(values, inputSize).topLeft()));
    };

    RenderPass rotate = shaderPass(QStringLiteral("geometry/rotate90"));
    rotate.outputSize = [](const ParamValues&, QSize inputSize) { return inputSize.transposed(); };

    return {
        {"Geometry",
         "Crop",
         "Cuts out the rectangle between two corner points.",
         {point("TopLeft", "Top-left corner of the rectangle to keep", {100, 80}),
          point("BottomRight", "Bottom-right corner of the rectangle to keep", {400, 400})},
         {crop}},
        {"Geometry", "Rotate 90", "Turns the picture a quarter turn clockwise.", {}, {rotate}},
    };
}
