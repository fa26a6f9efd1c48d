#include "Categories.h"

namespace {

FilterValueRec center(const QString& what) {
    return point(QStringLiteral("Center"), what, {0.5, 0.5});
}

// Bulge and Pinch share one shader: the scale at the centre of the circle sets which of the two it is.
// A bulge of strength 1 magnifies the centre four times; a pinch of strength 1 shrinks it 2.4 times, just
// short of where the mapping would fold over.
RenderPass radialScalePass(double centreScalePerStrength) {
    RenderPass pass = shaderPass(QStringLiteral("distortion/bulge_pinch"));
    pass.uniforms = [centreScalePerStrength](const ParamValues& values, QSize, Uniforms& u) {
        u.set("CentreScale", float(1.0 + centreScalePerStrength * values.number(QStringLiteral("Strength"))));
    };
    return pass;
}

} // namespace

QList<FilterClass> distortionFilters() {
    return {
        {"Distortion",
         "Bulge",
         "Magnifies the middle of a circle, as if the picture swelled toward you.",
         {center(QStringLiteral("Centre of the circle")),
          pixels(number("Radius",
                        "Radius of the circle that swells, in pixels; 0 leaves the picture as it is", 0, 600,
                        180)),
          number("Strength", "How much the middle is magnified: 0 not at all, 1 four times", 0, 1, 0.5)},
         {radialScalePass(-0.75)}},
        {"Distortion",
         "Pinch",
         "Shrinks the middle of a circle, as if the picture were pulled into its centre.",
         {center(QStringLiteral("Centre of the circle")),
          pixels(number("Radius",
                        "Radius of the circle that is pinched, in pixels; 0 leaves the picture as it is", 0,
                        600, 180)),
          number("Strength", "How much the middle shrinks: 0 not at all, 1 to about 40 %", 0, 1, 0.5)},
         {radialScalePass(1.4)}},
    };
}
