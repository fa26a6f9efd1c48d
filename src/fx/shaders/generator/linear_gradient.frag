//! name: Linear Gradient
//! category: Generator
//! listed: after Stripes
//! description: Blends two colours along the line from Start to End; before Start and past End the colour
//!     stays.
//! param Start: point = 0, 0
//!     Where the gradient is Color1
//! param End: point = 0.667, 0.895
//!     Where the gradient is Color2
//! param Color1: colour = #FFFF5722
//!     Colour at Start and before it
//! param Color2: colour = #FF3F51B5
//!     Colour at End and past it

vec4 effect(vec2 pixel) {
    vec2 axis = End - Start;
    float span = sqrt(dot(axis, axis));
    // A ramp shorter than a pixel is drawn one pixel long, so that it stays anti-aliased; with Start on End
    // there is no direction and the picture is Color1.
    float t = span > 0.0 ? dot(pixel - Start, axis) / (span * max(span, 1.0)) : 0.0;
    // Interpolating premultiplied colours keeps a fade into transparency from darkening.
    return mix(premultiply(Color1), premultiply(Color2), clamp(t, 0.0, 1.0));
}
