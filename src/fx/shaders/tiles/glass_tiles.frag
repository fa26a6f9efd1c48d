//! name: Glass Tiles
//! category: Tiles
//! listed: after Hex Tiles
//! description: Shows the picture through a grid of square glass tiles: each tile magnifies what lies under
//!     it and its bevelled rim bends and shades the view.
//! param Size: number 4..100 = 30 px
//!     Side of a tile, in pixels
//! param Bevel: number 0..1 = 0.3
//!     Width of each tile's slanted rim, as a fraction of half the tile; 0 gives flat tiles

// Square glass tiles, one centred on the middle of the picture. Each magnifies what lies under it; the
// slanted rim (Bevel, a fraction of half the tile) bends the view back toward the tile's middle and catches
// the light from the top left.

const float MAGNIFICATION = 1.25;
const float RIM_SHIFT = 0.25; // how far the steepest rim bends the view, in tiles
const float RIM_LIGHT = 0.35;

vec4 effect(vec2 pixel) {
    vec2 middle = 0.5 * InputSize;
    vec2 centre = floor((pixel - middle) / Size + 0.5) * Size + middle;
    vec2 across = (pixel - centre) / (0.5 * Size); // -1 .. 1 over the tile
    vec2 rim = Bevel > 0.0 ? clamp((abs(across) - (1.0 - Bevel)) / Bevel, 0.0, 1.0) : vec2(0.0);
    vec2 slope = sign(across) * rim * rim;
    vec2 source = centre + (pixel - centre) / MAGNIFICATION - slope * RIM_SHIFT * Size;
    // Tiles cut by the picture's edge show its nearest pixels rather than the void beyond.
    vec4 c = sampleInputClamped(source);
    float light = -(slope.x + slope.y) * RIM_LIGHT;
    c.rgb = light >= 0.0 ? mix(c.rgb, vec3(c.a), light) : c.rgb * (1.0 + light);
    return c;
}
