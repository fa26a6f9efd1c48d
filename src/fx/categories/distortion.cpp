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
         "Swirl",
         "Twists the picture around a centre; the twist fades out at the radius.",
         {center(QStringLiteral("Centre of the twist")),
          number("Radius", "Distance from the centre at which the twist has faded out, in pixels", 0, 600,
                 200),
          number("Angle", "Rotation at the centre, in degrees", -720, 720, 180)},
         {shaderPass("distortion/swirl")}},
        {"Distortion",
         "Bulge",
         "Magnifies the middle of a circle, as if the picture swelled toward you.",
         {center(QStringLiteral("Centre of the circle")),
          number("Radius", "Radius of the circle that swells, in pixels; 0 leaves the picture as it is", 0,
                 600, 180),
          number("Strength", "How much the middle is magnified: 0 not at all, 1 four times", 0, 1, 0.5)},
         {radialScalePass(-0.75)}},
        {"Distortion",
         "Pinch",
         "Shrinks the middle of a circle, as if the picture were pulled into its centre.",
         {center(QStringLiteral("Centre of the circle")),
          number("Radius", "Radius of the circle that is pinched, in pixels; 0 leaves the picture as it is",
                 0, 600, 180),
          number("Strength", "How much the middle shrinks: 0 not at all, 1 to about 40 %", 0, 1, 0.5)},
         {radialScalePass(1.4)}},
        {"Distortion",
         "Ripple",
         "Concentric waves spreading from a centre, like a stone dropped in water.",
         {center(QStringLiteral("Centre of the waves")),
          number("Amplitude", "How far the waves push the picture, in pixels; 0 leaves it as it is", 0, 50,
                 8),
          number("Wavelength", "Distance from one crest to the next, in pixels", 4, 200, 40),
          number("Phase", "Moves the crests outward, in degrees of a wave (360 is one whole wave)", 0, 360,
                 0)},
         {shaderPass("distortion/ripple")}},
        {"Distortion",
         "Wave",
         "Bends the picture along a sine wave that runs across it.",
         {number("Amplitude", "How far the wave bends the picture, in pixels; 0 leaves it as it is", 0, 50,
                 10),
          number("Wavelength", "Distance from one crest to the next, in pixels", 10, 400, 120),
          number("Angle", "Direction in which the wave runs, in degrees clockwise from the x axis", -180, 180,
                 0)},
         {shaderPass("distortion/wave")}},
        {"Distortion",
         "Magnifier",
         "A round magnifying glass with a thin frame held over the picture.",
         {point("Center", "Centre of the glass", {0.667, 0.895}),
          number("Radius", "Radius of the glass, in pixels", 10, 400, 120),
          number("Magnification", "How many times the glass enlarges; at 1 it, and its frame, vanish", 1, 5,
                 2)},
         {shaderPass("distortion/magnifier")}},
        {"Distortion",
         "Lens Distortion",
         "Bends straight lines like a camera lens: barrel for positive strength, pincushion for negative.",
         {number("Strength",
                 "Positive bows lines outward (barrel), negative inward (pincushion); 0 leaves them straight",
                 -1, 1, 0.4),
          number("Zoom", "Enlarges the corrected picture around its centre (1 = as it is)", 0.5, 2, 1)},
         {shaderPass("distortion/lens")}},
        {"Distortion",
         "Polar Coordinates",
         "Wraps the picture into a disc: each row becomes a circle, the top row at the centre and the bottom "
         "row at the rim; left to right runs clockwise from twelve o'clock.",
         {},
         {shaderPass("distortion/polar")}},
    };
}
