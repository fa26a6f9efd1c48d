/*
 * Describes two filters that repeat a square of the picture, each as a name, parameters with their
 * ranges and defaults, and a single render pass. Both passes run the same shader and differ only
 * in the Mirrored uniform, which tilePass settles when the list is built.
 */
#include "Categories.h"

namespace {

// Affine Tile and Mirror Tile share one shader; the mirrored one reflects every other copy.
RenderPass tilePass(bool mirrored) {
    RenderPass pass = shaderPass(QStringLiteral("tiles/tile"));
    // The flag is captured by value because the callback is kept in the returned pass and outlives
    // this call's parameter.
    pass.uniforms = [mirrored](const ParamValues&, QSize, Uniforms& u) {
        u.set("Mirrored", mirrored ? 1 : 0);
    };
    return pass;
}

} // namespace

// At the mirrored filter's default width of 120, the pattern recurs every 240 pixels.
QList<FilterClass> tilesFilters() {
    return {
        {"Tiles",
         "Affine Tile",
         "Repeats the square of the picture around a centre over the whole output, the grid turned by an "
         "angle.",
         {point("Center", "Centre of the square that is repeated", {0.5, 0.5}),
          pixels(number("Width", "Side of the square, in pixels; also the spacing of the repeats", 10, 600,
                        150)),
          number("Angle", "Turn of the grid of repeats, in degrees; positive turns clockwise", -180, 180,
                 15)},
         {tilePass(false)}},
        {"Tiles",
         "Mirror Tile",
         "Repeats the square of the picture around a centre, mirrored in every other row and column, so that "
         "neighbouring copies meet without seams.",
         {point("Center", "Centre of the square that is repeated", {0.5, 0.5}),
          pixels(number("Width", "Side of the square, in pixels; two mirrored copies make one period", 10,
                        400, 120)),
          number("Angle", "Turn of the grid of copies, in degrees; positive turns clockwise", -180, 180, 0)},
         {tilePass(true)}},
    };
}
