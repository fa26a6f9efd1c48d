#include "Categories.h"

QList<FilterClass> distortionFilters() {
    return {
        {"Distortion",
         "Swirl",
         "Twists the picture around a centre; the twist fades out at the radius.",
         {point("Center", "Centre of the twist", {300, 223}),
          number("Radius", "Distance from the centre at which the twist has faded out, in pixels", 0, 600,
                 200),
          number("Angle", "Rotation at the centre, in degrees", -720, 720, 180)},
         {shaderPass("distortion/swirl")}},
    };
}
