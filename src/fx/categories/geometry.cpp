#include "Categories.h"

#include <QPolygonF>
#include <QRect>
#include <QTransform>

#include <array>
#include <cmath>

namespace prismatica {

namespace {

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

QString sizeLimitNote() {
    return QStringLiteral(
        " The output is at most four times the Input's diagonal on a side, and within what the GPU and "
        "memory allow; a larger result is shrunk to fit.");
}

} // namespace

// Both map the Input through a matrix computed on the CPU: the frame around the transformed picture, shrunk
// to what an output may be, and (for Perspective) the projective solution for four points, or the bilinear
// map where the quadrilateral is not convex.
QList<FilterClass> geometryFilters() {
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

    return {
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
    };
}

} // namespace prismatica
