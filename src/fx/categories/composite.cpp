/*
 * Describes five filters that lay something over the Input: a second picture, a flat colour, a
 * gradient, a fade or a light. Each entry gives category, name, help text, parameters with their
 * defaults, and a single shader pass with no callbacks set here. Blend alone also takes a Target
 * picture.
 */
#include "Categories.h"

// The Mode names are numbered from 0 by their place in the list, so their order must stay in step
// with the numbers in Blend's help text; the default 2 is Screen.
QList<FilterClass> compositeFilters() {
    // Colours are written alpha first: EndColor 0x000080FF has alpha 0, so by default the gradient
    // fades out completely towards End. Point defaults are fractions of the picture, {0.5, 0.5}
    // being its middle. With Vignette's defaults the fade is 0.5 * 320 = 160 pixels wide and
    // centred on Radius, so it runs from about 240 to 400 pixels from Center.
    return {
        {"Composite",
         "Blend",
         "Blends the Target picture, stretched to the Input's size, over the Input. Modes: 0 normal, 1 "
         "multiply, 2 screen, 3 overlay, 4 darken, 5 lighten, 6 difference, 7 exclusion, 8 color dodge, "
         "9 color burn, 10 hard light, 11 soft light.",
         {choice("Mode", "How the Target's colours combine with the Input's",
                 {"Normal", "Multiply", "Screen", "Overlay", "Darken", "Lighten", "Difference", "Exclusion",
                  "Color Dodge", "Color Burn", "Hard Light", "Soft Light"},
                 2),
          number("Mix", "How much of the blended result shows: 0 the Input, 1 fully blended", 0, 1, 0.75),
          target()},
         {shaderPass("composite/blend")}},
        {"Composite",
         "Color Overlay",
         "Lays a colour over the picture; the colour's alpha sets how much of the picture shows through, and "
         "transparent parts of the picture stay transparent.",
         {color("Color", "Colour laid over the picture; its alpha is its opacity", 0x80FF6600)},
         {shaderPass("composite/color_overlay")}},
        {"Composite",
         "Gradient Overlay",
         "Lays a linear colour gradient over the picture, keeping the picture's transparency.",
         {point("Start", "Where the gradient has StartColor; before it the colour stays StartColor", {0, 0}),
          point("End", "Where the gradient has EndColor; beyond it the colour stays EndColor",
                {0.667, 0.895}),
          color("StartColor", "Colour at Start; its alpha is its opacity", 0xC0FF0080),
          color("EndColor", "Colour at End; its alpha is its opacity", 0x000080FF)},
         {shaderPass("composite/gradient_overlay")}},
        {"Composite",
         "Vignette",
         "Fades the picture toward a colour outside a circle, like the darkened corners of an old lens.",
         {point("Center", "Centre of the clear circle", {0.5, 0.5}),
          number("Radius", "Distance from Center, in pixels, halfway through the fade", 0, 800, 320),
          number("Softness", "Width of the fade as a fraction of Radius: 0 a hard edge", 0, 1, 0.5),
          color("Color", "Colour the picture fades to; its alpha is how far it fades", 0xFF000000)},
         {shaderPass("composite/vignette")}},
        {"Composite",
         "Spot Light",
         "Shines a soft round coloured light on the picture; the light fades out toward its rim.",
         {point("Center", "Centre of the light", {0.634, 0.36}),
          number("Radius", "Distance from Center, in pixels, at which the light has faded out", 0, 600, 220),
          number("Brightness", "Light added at the centre: 0 none, 1 doubles white-lit colours", 0, 3, 1.5),
          color("Color", "Colour of the light; its alpha scales it", 0xFFFFF0C0)},
         {shaderPass("composite/spot_light")}},
    };
}
