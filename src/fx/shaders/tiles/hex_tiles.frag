//! name: Hex Tiles
//! category: Tiles
//! listed: after Kaleidoscope
//! description: Divides the picture into hexagonal cells, each filled with the colour at its centre and
//!     outlined by a thin darker border.
//! param Size: number 4..100 = 24 px
//!     Width of a cell (the distance between neighbouring centres), in pixels

// Hexagons with their flat sides facing left and right, one centred on the middle of the picture. Each shows
// the colour at its centre; a border one pixel wide on each side of every edge darkens it.

const float SQRT3 = 1.7320508;
const float BORDER_SHADE = 0.55;

vec4 effect(vec2 pixel) {
    vec2 p = pixel - 0.5 * InputSize;
    // The centres form two rectangular grids, the second offset by half a period; the nearer centre wins.
    vec2 period = vec2(Size, Size * SQRT3);
    vec2 a = floor(p / period + 0.5) * period;
    vec2 b = (floor(p / period) + 0.5) * period;
    vec2 centre = dot(p - a, p - a) <= dot(p - b, p - b) ? a : b;
    vec2 d = p - centre;
    // Edges lie half a period from the centre, across the directions of the six neighbours.
    float reach =
        max(abs(d.x), max(abs(dot(d, vec2(0.5, 0.5 * SQRT3))), abs(dot(d, vec2(-0.5, 0.5 * SQRT3)))));
    float toEdge = 0.5 * Size - reach;
    // Cells cut by the picture's edge take the colour of the nearest pixel inside.
    vec4 colour = sampleInput(clamp(centre + 0.5 * InputSize, vec2(0.5), InputSize - 0.5));
    float border = 1.0 - clamp(toEdge, 0.0, 1.0);
    return vec4(colour.rgb * mix(1.0, BORDER_SHADE, border), colour.a);
}
