//! name: Halftone
//! category: Style
//! listed: after Toon
//! description: Prints the picture as black dots on white whose size follows the darkness, like a newspaper.
//! param Size: number 2..40 = 8 px
//!     Distance between dot centres in pixels
//! param Angle: number 0..90 = 45
//!     Turn of the dot grid, in degrees
//! uniform Cosine: abs(cos(radians(Angle)))
//! uniform Sine: abs(sin(radians(Angle)))
//! uniform ReachAcross: ceil((in.w / 2 * Cosine + in.h / 2 * Sine) / Size) + 1
//! uniform ReachDown: ceil((in.w / 2 * Sine + in.h / 2 * Cosine) / Size) + 1
//! uniform FineGrid: clamp(floor(1.9 / Size), 0, 1)
//! define FINE_GRID: FineGrid
//! pass dotDarkness
//!     size: 2 * ReachAcross * (1 - FineGrid), 2 * ReachDown * (1 - FineGrid)
//!     format: float
//! pass dots
// The dots reach over the picture, in cells of the turned grid, to at most ReachAcross and ReachDown cells
// from its centre, the pixels at its edge inking the dots around them. The darkness under each is sampled
// once, as exactly as each pixel would sample it, into a float texel of its own.

// How dark the picture is under each dot of the grid: one texel per dot, so that the pixels around a dot do
// not each sample it again. The grid is turned by Angle around the picture's centre, its cells Size pixels
// wide; it is centred there too, so texel t is the dot centred at t - OutputSize / 2 + 0.5 cells. Laid on
// white paper, so that transparent parts print no ink. Edge pixels repeat outside the picture, so that dots
// centred past the border still follow it.
vec4 dotDarkness(vec2 pixel) {
    vec2 centre = floor(pixel) - 0.5 * OutputSize + 0.5;
    vec2 pos = InputSize * 0.5 + rotateDegrees(centre * Size, Angle);
    vec2 quarter = vec2(0.25, -0.25) * Size;
    vec4 average = 0.25 * (sampleInputClamped(pos + quarter.xx) + sampleInputClamped(pos + quarter.xy) +
                           sampleInputClamped(pos + quarter.yx) + sampleInputClamped(pos + quarter.yy));
    return vec4(clamp(1.0 - luminance(average.rgb + (1.0 - average.a)), 0.0, 1.0));
}

// Radius in pixels of the dot whose ink covers the fraction `darkness` of its cell. Up to a quarter circle's
// coverage the dot lies within its cell; beyond, it is clipped by its neighbours, and a fit to the inverse
// of the clipped circle's area (within 0.3% coverage) takes over. Toward black a part of a pixel is added,
// which closes the anti-aliased gaps where four dots meet.
float dotRadius(float darkness) {
    const float touching = PI / 4.0;
    if (darkness <= touching)
        return Size * sqrt(darkness / PI);
    float light = 1.0 - darkness;
    float overlap = (darkness - touching) / (1.0 - touching);
    return Size * (sqrt(0.5) - sqrt(light / (4.04 + 4.6 * light))) + overlap * overlap;
}

// Input holds the darkness under each dot, texel t for the dot centred at t - InputSize / 2 + 0.5 cells;
// Original is the picture.
vec4 dots(vec2 pixel) {
#if FINE_GRID
    // Cells under two pixels wide, as in a preview of a large picture: a pixel then spans most of a dot or
    // more, whose ink covers the darkness's share of its cell, so it shows that share as grey. That is closer
    // to the dots drawn at full size and shrunk than dots drawn here, which would alias, and the darkness
    // pass shrinks to a single texel. (FineGrid's 1.9 keeps the smallest Size, 2, in dots at full size.)
    vec4 colour = originalPixel(pixel);
    float ink = clamp(1.0 - luminance(colour.rgb + (1.0 - colour.a)), 0.0, 1.0);
#else
    // The dot grid is turned by Angle around the picture's centre; q is in cells, dot centres at k + 0.5.
    vec2 q = rotateDegrees(pixel - OriginalSize * 0.5, -Angle) / Size;
    vec2 corner = floor(q - 0.5) + 0.5;
    float ink = 0.0;
    // Dots reach at most a pixel past their cell's corners, so the four nearest are the ones that ink a pixel.
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            vec2 centre = corner + vec2(i, j);
            float radius = dotRadius(texelFetch(Input, ivec2(centre - 0.5 + 0.5 * InputSize), 0).r);
            float reach = radius - distance(q, centre) * Size + 0.5;
            ink = max(ink, clamp(reach, 0.0, 1.0) * min(radius, 1.0));
        }
    }
#endif
    return premultiply(vec4(vec3(1.0 - ink), originalPixel(pixel).a));
}
