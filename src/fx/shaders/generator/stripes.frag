//! name: Stripes
//! category: Generator
//! listed: after Checkerboard
//! description: Parallel stripes of two colours with anti-aliased edges.
//! param Width: number 1..200 = 20 px
//!     Width of each stripe in pixels
//! param Angle: number -180..180 = 30
//!     Direction of the stripes, in degrees clockwise from horizontal
//! param Color1: colour = #FFFFC107
//!     Colour of the stripe through the middle of the picture, and of every second one
//! param Color2: colour = #FF263238
//!     Colour of the stripes in between

vec4 effect(vec2 pixel) {
    // A Color1 stripe runs through the middle of the picture, so that turning the stripes pivots there.
    vec2 across = rotateDegrees(vec2(0.0, 1.0), Angle);
    float position = dot(pixel - 0.5 * OutputSize, across) + 0.5 * Width;
    // A one-pixel box along the normal has the spread of a square pixel's footprint at any angle.
    float stripe = filteredSquareWave(position, Width, 1.0);
    return mix(premultiply(Color2), premultiply(Color1), 0.5 + 0.5 * stripe);
}
