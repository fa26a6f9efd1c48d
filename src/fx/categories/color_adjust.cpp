#include "Categories.h"

QList<FilterClass> colorAdjustFilters() {
    return {
        {"Color Adjust",
         "Hue Saturation",
         "Turns the hue, scales the saturation and shifts the lightness (HSL).",
         {number("Hue", "Turn of the colour wheel in degrees", -180, 180, 45),
          number("Saturation", "Factor on the saturation: 0 is grey, 1 unchanged, 2 doubled", 0, 2, 1.2),
          number("Lightness", "Toward black (-1) or white (1); 0 leaves the lightness as it is", -1, 1, 0)},
         {shaderPass("color_adjust/hue_saturation")}},
    };
}
