#include "Categories.h"

namespace {

// Every transition starts with its Progress, from the Input at 0 to the Target at 100.
FilterValueRec progress() {
    return number("Progress", "How far the transition has gone: 0 shows the Input, 100 the Target", 0, 100,
                  30);
}

} // namespace

QList<FilterClass> transitionFilters() {
    return {
        {"Transition",
         "Fade",
         "Cross-fades from the Input to the Target.",
         {progress(), target()},
         {shaderPass("transition/fade")}},
        {"Transition",
         "Circle",
         "A growing circle around a centre reveals the Target.",
         {progress(), point("Center", "Centre of the circle", {300, 223}),
          number("Softness", "Width of the circle's soft edge, as a fraction of the largest radius", 0, 1,
                 0.05),
          target()},
         {shaderPass("transition/circle")}},
    };
}
