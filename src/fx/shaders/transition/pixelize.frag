//! name: Pixelize
//! category: Transition
//! listed: after Blinds
//! description: The Input breaks into growing square cells, which turn into the Target's at the midpoint and
//!     shrink back to pixels.
//! param Progress: number 0..100 = 30
//!     How far the transition has gone: 0 shows the Input, 100 the Target
//! param Size: number 4..100 = 40 px
//!     Side of the cells at the midpoint, in pixels
//! param Target: target
//! uniform Rise: 4 * (Progress / 100) * (1 - Progress / 100)
//! uniform Swell: Rise * Rise * (3 - 2 * Rise)
//! uniform CellSize: max(1, pow(Size / PixelScale, Swell) * PixelScale)
//! uniform FadeStep: clamp((Progress / 100 - 0.35) / 0.3, 0, 1)
//! uniform Fade: FadeStep * FadeStep * (3 - 2 * FadeStep)
//! pass averageCells
//!     size: 2 * ceil(in.w / (2 * CellSize)), 2 * ceil(in.h / (2 * CellSize))
//! pass showCells
// The cells grow from single pixels to Size at the midpoint and shrink back, easing in and out, while the
// pictures cross-fade under the coarsest cells. The size changes by equal ratios rather than equal steps, so
// small cells do not rush. The ratios are those of the picture the values are meant for; on a shrunk copy of
// it the cells shrink with it, though never below a pixel. The grid has an even number of cells on each
// axis, so that a cell edge runs through the middle of the picture and the grid overhangs both edges alike.

// One texel per cell: the average of the cell's pixels, Input and Target mixed by Fade. The grid is centred
// on the picture: its OutputSize cells of CellSize pixels overhang both edges equally.
vec4 averageCells(vec2 pixel) {
    vec2 origin = 0.5 * InputSize - 0.5 * OutputSize * CellSize;
    vec2 cell = floor(pixel);
    ivec2 first = max(ivec2(ceil(origin + cell * CellSize - 0.5)), ivec2(0));
    ivec2 last = min(ivec2(ceil(origin + (cell + 1.0) * CellSize - 0.5)), ivec2(InputSize)) - 1;
    vec4 from = vec4(0.0), to = vec4(0.0);
    for (int y = first.y; y <= last.y; ++y)
        for (int x = first.x; x <= last.x; ++x) {
            if (Fade < 1.0)
                from += texelFetch(Input, ivec2(x, y), 0);
            // The Target stretched over the final output, which has the Input's size.
            if (Fade > 0.0)
                to += texture(Target, (vec2(x, y) + 0.5) / InputSize);
        }
    ivec2 count = max(last - first + 1, ivec2(0));
    float pixels = float(count.x * count.y);
    return pixels > 0.0 ? mix(from, to, Fade) / pixels : vec4(0.0);
}

// Fills every pixel with its cell's texel, on the same centred grid.
vec4 showCells(vec2 pixel) {
    vec2 origin = 0.5 * OutputSize - 0.5 * InputSize * CellSize;
    return inputTexel(ivec2(floor((pixel - origin) / CellSize)));
}
