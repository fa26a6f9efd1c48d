/*
 * Builds a list with one generator, a single-pass checkerboard whose squares default to 32 pixels,
 * in opaque white and dark grey.
 */
#include "Categories.h"

QList<FilterClass> generatorFilters() {
    return {
        {"Generator",
         "Checkerboard",
         "A checkerboard of two colours with anti-aliased edges.",
         {number("Size", "Side of a square in pixels", 2, 200, 32),
          color("Color1", "Colour of the square at the top-left corner", 0xFFFFFFFF),
          color("Color2", "Colour of the other squares", 0xFF303030)},
         {shaderPass("generator/checkerboard")}},
    };
}
