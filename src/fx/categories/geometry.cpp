#include "Categories.h"

#include <QPolygonF>
#include <QRect>
#include <QTransform>

#include <array>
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

// The factor (at most 1) that brings a size within what an output may be: the GPU's longest side and the
// most pixels a picture may have. The sides are rounded up to whole pixels afterwards, so the pixel count
// allows for one more pixel on each side: (w f + 1)(h f + 1) <= maxPixels.
double fitFactor(QSizeF size, const PassInput& input) {
    const double w = size.width(), h = size.height();
    double factor = std::min(1.0, input.maxTextureSide / std::max(w, h));
    if (input.maxPixels > 0) {
        const double excess = double(input.maxPixels) - 1;
        factor =
            std::min(factor, (std::sqrt((w + h) * (w + h) + 4 * w * h * excess) - (w + h)) / (2 * w * h));
    }
    return factor;
}

// Where an output shows a transformed picture: output pixel position p shows the point origin + span * p of
// the transformed plane. The output's top-left corner sits on the top-left corner of the bounds, so that a
// picture turned by quarter turns keeps its pixels exactly; bounds larger than an output may be are shrunk
// (span > 1) to fit.
struct Frame {
    QSize size;
    QPointF origin;
    double span = 1;

    QTransform outputToPlane() const { return QTransform(span, 0, 0, span, origin.x(), origin.y()); }
};

// A transformed picture is at most four times the Input's diagonal on a side, which every rotation at the
// largest scale fits in; far-off corner points would otherwise ask for outputs of any size.
Frame frameAround(const QRectF& bounds, const PassInput& input) {
    constexpr double roundingSlack = 1e-6; // keeps a width of 600.0000000001 from taking a 601st column
    const double diagonal = std::hypot(input.size.width(), input.size.height());
    const QSizeF extent(std::max(bounds.width(), 1.0), std::max(bounds.height(), 1.0));
    const double longest = std::max(extent.width(), extent.height());
    const double span = std::max({1.0, longest / (4 * diagonal), 1 / fitFactor(extent, input)});
    const auto side = [&](double length) {
        return std::clamp(int(std::ceil(length / span - roundingSlack)), 1, input.maxTextureSide);
    };
    return {QSize(side(bounds.width()), side(bounds.height())), bounds.topLeft(), span};
}

// Points are never clamped by the filter object; beyond this distance they are treated as lying this far
// out, which keeps every size computation finite.
QPointF boundedPoint(const ParamValues& values, const QString& name) {
    constexpr double farthest = 1e7;
    const QPointF p = values.point(name);
    return {std::clamp(p.x(), -farthest, farthest), std::clamp(p.y(), -farthest, farthest)};
}

// The shader maps every output pixel back into the Input, either through a 3x3 projective matrix or, for
// quadrilaterals that no projective map can fill, by inverting the bilinear map of the unit square onto them.
// Both mappings set every uniform of the shader, the unused one to its identity, so that none is left unset.
void setMappingUniforms(Uniforms& u, bool bilinear, const QTransform& outputToInput, const QPolygonF& quad) {
    const QTransform& m = outputToInput;
    // Row-major, acting on the column (x, y, 1); QTransform keeps the transposed layout.
    const std::array<float, 9> matrix{float(m.m11()), float(m.m21()), float(m.m31()),
                                      float(m.m12()), float(m.m22()), float(m.m32()),
                                      float(m.m13()), float(m.m23()), float(m.m33())};
    u.set("Bilinear", bilinear ? 1 : 0);
    u.setArray("Matrix", matrix.data(), int(matrix.size()));
    u.set("QuadX", float(quad[0].x()), float(quad[1].x()), float(quad[2].x()), float(quad[3].x()));
    u.set("QuadY", float(quad[0].y()), float(quad[1].y()), float(quad[2].y()), float(quad[3].y()));
}

void setProjectiveMapping(Uniforms& u, const QTransform& outputToInput) {
    setMappingUniforms(u, false, outputToInput, QPolygonF(QRectF(0, 0, 1, 1)));
}

void setBilinearMapping(Uniforms& u, const QPolygonF& quad) {
    setMappingUniforms(u, true, QTransform(), quad);
}

// Rotation and scale around Center, in the plane of the Input.
QTransform affineTransform(const ParamValues& values) {
    const QPointF center = boundedPoint(values, QStringLiteral("Center"));
    return QTransform::fromTranslate(center.x(), center.y())
        .rotate(values.number(QStringLiteral("Rotation")))
        .scale(values.number(QStringLiteral("Scale")), values.number(QStringLiteral("Scale")))
        .translate(-center.x(), -center.y());
}

Frame affineFrame(const ParamValues& values, const PassInput& input) {
    return frameAround(affineTransform(values).mapRect(QRectF(QPointF(0, 0), input.size)), input);
}

// The smallest zoom that, after turning the picture by `degrees` around its middle, still covers every output
// pixel centre with picture, so that no corner shows empty.
double straightenZoom(double degrees, QSize size) {
    const double c = std::abs(std::cos(qDegreesToRadians(degrees)));
    const double s = std::abs(std::sin(qDegreesToRadians(degrees)));
    // Half extents of the pixel centres, which must stay inside the Input's own pixel centres.
    const double a = std::max(size.width() / 2.0 - 0.5, 0.5);
    const double b = std::max(size.height() / 2.0 - 0.5, 0.5);
    return std::max(c + s * b / a, c + s * a / b);
}

QTransform straightenTransform(const ParamValues& values, QSize inputSize) {
    const double angle = values.number(QStringLiteral("Angle"));
    const double zoom = straightenZoom(angle, inputSize);
    const QPointF middle(inputSize.width() / 2.0, inputSize.height() / 2.0);
    return QTransform::fromTranslate(middle.x(), middle.y())
        .rotate(angle)
        .scale(zoom, zoom)
        .translate(-middle.x(), -middle.y());
}

QPolygonF perspectiveCorners(const ParamValues& values) {
    return QPolygonF{boundedPoint(values, QStringLiteral("TopLeft")),
                     boundedPoint(values, QStringLiteral("TopRight")),
                     boundedPoint(values, QStringLiteral("BottomRight")),
                     boundedPoint(values, QStringLiteral("BottomLeft"))};
}

Frame perspectiveFrame(const ParamValues& values, const PassInput& input) {
    return frameAround(perspectiveCorners(values).boundingRect(), input);
}

// A projective map fills a quadrilateral with the whole picture only when it is strictly convex; at a
// straight or reflex corner the picture would run off to infinity.
bool isStrictlyConvex(const QPolygonF& quad) {
    const auto turn = [&](int i) {
        const QPointF a = quad[(i + 1) % 4] - quad[i];
        const QPointF b = quad[(i + 2) % 4] - quad[(i + 1) % 4];
        return a.x() * b.y() - a.y() * b.x();
    };
    const QRectF bounds = quad.boundingRect();
    const double tolerance = 1e-9 * (bounds.width() * bounds.width() + bounds.height() * bounds.height());
    bool allLeft = true, allRight = true;
    for (int i = 0; i < 4; ++i) {
        allLeft = allLeft && turn(i) > tolerance;
        allRight = allRight && turn(i) < -tolerance;
    }
    return allLeft || allRight;
}

void setPerspectiveMapping(const ParamValues& values, const PassInput& input, Uniforms& u) {
    const Frame frame = perspectiveFrame(values, input);
    const QTransform planeToOutput = frame.outputToPlane().inverted();
    const QPolygonF quad = planeToOutput.map(perspectiveCorners(values));
    QTransform outputToInput;
    const QPolygonF picture(QRectF(QPointF(0, 0), input.size));
    if (!isStrictlyConvex(quad) || !QTransform::quadToQuad(quad, picture, outputToInput)) {
        setBilinearMapping(u, quad);
        return;
    }
    // Homogeneous coordinates are defined up to their sign: make the inside of the quad the positive side.
    const QPointF middle = (quad[0] + quad[1] + quad[2] + quad[3]) / 4;
    if (outputToInput.m13() * middle.x() + outputToInput.m23() * middle.y() + outputToInput.m33() < 0)
        outputToInput *= -1;
    setProjectiveMapping(u, outputToInput);
}

// Each side of the filter's Input times Scale, rounded, at least one pixel; a Scale that would make more than
// an output may hold is lowered for both sides alike, so that the picture keeps its shape.
QSize scaledSize(const ParamValues& values, const PassInput& input) {
    const QSizeF original(input.originalSize);
    const double scale = values.number(QStringLiteral("Scale"));
    const double fitted = scale * fitFactor(original * scale, input);
    const auto side = [&](double length) {
        return std::clamp(int(std::round(length * fitted)), 1, input.maxTextureSide);
    };
    return {side(original.width()), side(original.height())};
}

// One direction of the bicubic resampling; the shader takes the scale from the sizes of its input and output.
RenderPass cubicPass(float dx, float dy) {
    RenderPass pass = shaderPass(QStringLiteral("geometry/scale_cubic"));
    pass.uniforms = [dx, dy](const ParamValues&, QSize, Uniforms& u) { u.set("Direction", QPointF(dx, dy)); };
    return pass;
}

QString sizeLimitNote() {
    return QStringLiteral(
        " The output is at most four times the Input's diagonal on a side, and within what the GPU and "
        "memory allow; a larger result is shrunk to fit.");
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

    RenderPass affine = shaderPass(QStringLiteral("geometry/transform"));
    affine.outputSize = [](const ParamValues& values, const PassInput& input) {
        return affineFrame(values, input).size;
    };
    affine.uniforms = [](const ParamValues& values, const PassInput& input, Uniforms& u) {
        const Frame frame = affineFrame(values, input);
        setProjectiveMapping(u, frame.outputToPlane() * affineTransform(values).inverted());
    };

    RenderPass perspective = shaderPass(QStringLiteral("geometry/transform"));
    perspective.outputSize = [](const ParamValues& values, const PassInput& input) {
        return perspectiveFrame(values, input).size;
    };
    perspective.uniforms = setPerspectiveMapping;

    RenderPass scaleAcross = cubicPass(1, 0);
    scaleAcross.outputSize = [](const ParamValues& values, const PassInput& input) {
        return QSize(scaledSize(values, input).width(), input.size.height());
    };
    RenderPass scaleDown = cubicPass(0, 1);
    scaleDown.outputSize = [](const ParamValues& values, const PassInput& input) {
        return QSize(input.size.width(), scaledSize(values, input).height());
    };

    RenderPass rotate = shaderPass(QStringLiteral("geometry/rotate90"));
    rotate.outputSize = [](const ParamValues&, QSize inputSize) { return inputSize.transposed(); };

    RenderPass straighten = shaderPass(QStringLiteral("geometry/transform"));
    straighten.uniforms = [](const ParamValues& values, QSize inputSize, Uniforms& u) {
        setProjectiveMapping(u, straightenTransform(values, inputSize).inverted());
    };

    return {
        {"Geometry",
         "Crop",
         "Cuts out the rectangle between two corner points.",
         {point("TopLeft", "Top-left corner of the rectangle to keep", {0.167, 0.18}),
          point("BottomRight", "Bottom-right corner of the rectangle to keep", {0.667, 0.895})},
         {crop}},
        {"Geometry",
         "Affine Transform",
         "Rotates and scales the picture around a centre; the output is just large enough to hold the "
         "result." +
             sizeLimitNote(),
         {point("Center",
                "Pivot of the turn and the scaling; as the output is framed around the result, the pivot "
                "does not change what it shows",
                {0.5, 0.5}),
          number("Rotation", "Turn in degrees; positive turns clockwise", -180, 180, 20),
          number("Scale", "Size factor: 1 keeps the size, 2 doubles it", 0.1, 4, 0.8)},
         {affine}},
        {"Geometry",
         "Perspective Transform",
         "Moves the picture's four corners onto four points, with true perspective; the output is the box "
         "around "
         "the points. A quadrilateral that is not convex cannot be reached in perspective and is filled by "
         "stretching instead." +
             sizeLimitNote(),
         {point("TopLeft", "Where the picture's top-left corner goes", {0.1, 0.09}),
          point("TopRight", "Where the picture's top-right corner goes", {0.934, 0.045}),
          point("BottomRight", "Where the picture's bottom-right corner goes", {0.9, 0.94}),
          point("BottomLeft", "Where the picture's bottom-left corner goes", {0.067, 0.895})},
         {perspective}},
        {"Geometry",
         "Scale",
         "Resizes the picture with a bicubic (Catmull-Rom) kernel, widened when shrinking so that no detail "
         "aliases. The output is the Input's size times Scale, rounded, at least one pixel; a result larger "
         "than the GPU "
         "and memory allow is made as large as they allow, in the same shape.",
         {number("Scale", "Size factor: 0.5 halves each side, 2 doubles it", 0.1, 4, 0.5)},
         {scaleAcross, scaleDown}},
        {"Geometry", "Rotate 90", "Turns the picture a quarter turn clockwise.", {}, {rotate}},
        {"Geometry",
         "Straighten",
         "Turns the picture around its middle and zooms in just enough that no empty corner shows; the size "
         "stays the same.",
         {number("Angle", "Turn in degrees; positive turns clockwise, 0 leaves the picture as it is", -45, 45,
                 8)},
         {straighten}},
    };
}
