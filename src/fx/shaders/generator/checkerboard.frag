//! name: Checkerboard
//! category: Generator
//! listed: after Solid Color
//! description: A checkerboard of two colours with anti-aliased edges.
//! param Size: number 2..200 = 32 px
//!     Side of a square in pixels
//! param Color1: colour = #FFFFFFFF
//!     Colour of the square at the top-left corner
//! param Color2: colour = #FF303030
//!     Colour of the other squares

vec4 effect(vec2 pixel) {
    // Averaging each axis over the pixel's width, and multiplying, is the exact box-filtered checkerboard.
    float checker = filteredSquareWave(pixel.x, Size, 1.0) * filteredSquareWave(pixel.y, Size, 1.0);
    return mix(premultiply(Color2), premultiply(Color1), 0.5 + 0.5 * checker);
}
