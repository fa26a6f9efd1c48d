//! name: Radial Gradient
//! category: Generator
//! listed: after Linear Gradient
//! description: Blends two colours in circles around a centre.
//! param Center: point = 0.5, 0.5
//!     Where the gradient is Color1
//! param Radius: number 1..800 = 300 px
//!     Distance from the centre at which the gradient reaches Color2, in pixels
//! param Color1: colour = #FFFFFFFF
//!     Colour at the centre
//! param Color2: colour = #FF0D47A1
//!     Colour at the radius and beyond

vec4 effect(vec2 pixel) {
    float t = clamp(length(pixel - Center) / Radius, 0.0, 1.0);
    // Interpolating premultiplied colours keeps a fade into transparency from darkening.
    return mix(premultiply(Color1), premultiply(Color2), t);
}
