/*
 * Builds the list of two single-pass colour filters, Invert without parameters and Fill with one
 * colour whose default 0xFF3366AA is opaque, alpha coming first.
 */
#include "Categories.h"

QList<FilterClass> colorFilters() {
    return {
        {"Color",
         "Invert",
         "Inverts the red, green and blue channels; alpha is kept.",
         {},
         {shaderPass("color/invert")}},
        {"Color",
         "Fill",
         "Paints every pixel in one colour, keeping the picture's transparency.",
         {color("Color", "The colour to fill with; its alpha is multiplied with the picture's", 0xFF3366AA)},
         {shaderPass("color/fill")}},
    };
}
