#include "Categories.h"

namespace {

// Affine Tile and Mirror Tile share one shader; the mirrored one reflects every other copy.
RenderPass tilePass(bool mirrored) {
    RenderPass pass = shaderPass(QStringLiteral("tiles/tile"));
    pass.uniforms = [mirrored](const ParamValues&, QSize, Uniforms& u) {
        u.set("Mirrored", mirrored ? 1 : 0);
    };
    return pass;
}

} // namespace

QList<FilterClass> tilesFilters() {
    return {
        {"Tiles",
         "Affine Tile",
         "Repeats the square of the picture around a centre over the whole output, the grid turned by an "
         "angle.",
         {point("Center", "Centre of the square that is repeated", {0.5, 0.5}),
          number("Width", "Side of the square, in pixels; also the spacing of the repeats", 10, 600, 150),
          number("Angle", "Turn of the grid of repeats, in degrees; positive turns clockwise", -180, 180,
                 15)},
         {tilePass(false)}},
        {"Tiles",
         "Mirror Tile",
         "Repeats the square of the picture around a centre, mirrored in every other row and column, so that "
         "neighbouring copies meet without seams.",
         {point("Center", "Centre of the square that is repeated", {0.5, 0.5}),
          number("Width", "Side of the square, in pixels; two mirrored copies make one period", 10, 400, 120),
          number("Angle", "Turn of the grid of copies, in degrees; positive turns clockwise", -180, 180, 0)},
         {tilePass(true)}},
        {"Tiles",
         "Kaleidoscope",
         "Repeats a mirrored wedge of the picture around a centre, like a kaleidoscope; where a wedge "
         "reaches "
         "past the picture, it sees the picture mirrored at the edge.",
         {point("Center", "Centre of the kaleidoscope", {0.5, 0.5}),
          number("Segments", "Number of wedges around the centre", 2, 24, 6),
          number("Angle", "Turn of the wedges, in degrees", 0, 360, 0)},
         {shaderPass("tiles/kaleidoscope")}},
        {"Tiles",
         "Hex Tiles",
         "Divides the picture into hexagonal cells, each filled with the colour at its centre and outlined "
         "by a "
         "thin darker border.",
         {number("Size", "Width of a cell (the distance between neighbouring centres), in pixels", 4, 100,
                 24)},
         {shaderPass("tiles/hex_tiles")}},
        {"Tiles",
         "Glass Tiles",
         "Shows the picture through a grid of square glass tiles: each tile magnifies what lies under it and "
         "its bevelled rim bends and shades the view.",
         {number("Size", "Side of a tile, in pixels", 4, 100, 30),
          number("Bevel",
                 "Width of each tile's slanted rim, as a fraction of half the tile; 0 gives flat tiles", 0, 1,
                 0.3)},
         {shaderPass("tiles/glass_tiles")}},
    };
}
