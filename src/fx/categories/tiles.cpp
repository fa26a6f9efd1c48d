#include "Categories.h"

QList<FilterClass> tilesFilters() {
    return {
        {"Tiles",
         "Kaleidoscope",
         "Repeats a mirrored wedge of the picture around a centre, like a kaleidoscope.",
         {point("Center", "Centre of the kaleidoscope", {300, 223}),
          number("Segments", "Number of wedges around the centre", 2, 24, 6),
          number("Angle", "Turn of the wedges, in degrees", 0, 360, 0)},
         {shaderPass("tiles/kaleidoscope")}},
    };
}
