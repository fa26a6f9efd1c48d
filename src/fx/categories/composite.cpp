#include "Categories.h"

QList<FilterClass> compositeFilters() {
    return {
        {"Composite",
         "Blend",
         "Blends the Target picture, stretched to the Input's size, over the Input. Modes: 0 normal, 1 "
         "multiply, "
         "2 screen, 3 overlay, 4 darken, 5 lighten, 6 difference, 7 exclusion, 8 color dodge, 9 color burn, "
         "10 hard light, 11 soft light.",
         {number("Mode", "Blend mode, rounded to the nearest of the twelve modes listed above", 0, 11, 2),
          number("Mix", "How much of the blended result shows: 0 the Input, 1 fully blended", 0, 1, 0.75),
          target()},
         {shaderPass("composite/blend")}},
    };
}
