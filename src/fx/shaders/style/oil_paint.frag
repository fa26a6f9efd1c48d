//! name: Oil Paint
//! category: Style
//! listed: after Bloom
//! description: Paints the picture in flat strokes that keep its edges (Kuwahara filter): every pixel takes the
//!     mean colour of the calmest of the four squares around it.
//! param Radius: number 1..10 = 4 px
//!     Reach of the four squares around each pixel: each spans Radius + 1 pixels a side
//! pass rows
//!     size: in.w + 11, in.h
//!     format: float
//!     define WINDOW_TAPS: ceil(Radius) + 1
//! pass columns
//!     size: in.w, in.h + 11
//!     format: float
//!     reach: ceil(Radius)
//!     define WINDOW_TAPS: ceil(Radius) + 1
//! pass calmest
//!     reach: ceil(Radius) + 1
//!     define FRACTIONAL_RADIUS: ceil(Radius) - floor(Radius)
// The window passes keep 11 more columns (then rows) than they read, the most a Radius of 10 needs, so that
// the quadrants to the right of and below the last pixels are there to sample. Padding by this Radius's
// reach instead would change the passes' sizes, and make the renderer allocate their float pictures anew,
// on every move of its slider.

#ifdef WINDOW_TAPS
// Means over a window of Radius + 1 pixels that ends at this pixel (to the left, or above), of the
// premultiplied colour and the squared luminance: the first pass reads the picture, the second its own
// horizontal means. A fractional Radius weights the farthest pixel by its fraction. WINDOW_TAPS is
// ceil(Radius) + 1, a compile-time constant so that the loop unrolls.
vec4 statistics(ivec2 p, bool fromPicture) {
    vec4 c = inputTexel(p);
    float l = luminance(c.rgb);
    return fromPicture ? vec4(c.rgb, l * l) : c;
}

vec4 windowMeans(vec2 pixel, ivec2 back, bool fromPicture) {
    ivec2 p = ivec2(pixel);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < WINDOW_TAPS; ++i)
        sum += statistics(p - back * i, fromPicture) * clamp(Radius + 1.0 - float(i), 0.0, 1.0);
    return sum / (Radius + 1.0);
}

vec4 rows(vec2 pixel) { return windowMeans(pixel, ivec2(1, 0), true); }
vec4 columns(vec2 pixel) { return windowMeans(pixel, ivec2(0, 1), false); }
#else
// Mixes the means of the four quadrants around the pixel, weighting the calmest most, so that edges stay
// sharp while flat areas are smoothed into strokes. Input holds the top-left quadrant's statistics at each
// pixel, padded by 11 texels (at least Radius + 1) at the right and the bottom. A fractional Radius samples
// between texels; a whole one puts the quadrants' corners on texel centres, where a texel fetch gives what
// the bilinear sample would, for a fraction of its cost.
vec4 calmest(vec2 pixel) {
    vec3 colour = vec3(0.0);
    float total = 0.0;
    for (int k = 0; k < 4; ++k) {
#if FRACTIONAL_RADIUS
        vec4 stats = texture(Input, (pixel + Radius * vec2(k & 1, k >> 1)) / InputSize);
#else
        vec4 stats = texelFetch(Input, ivec2(pixel) + int(Radius) * ivec2(k & 1, k >> 1), 0);
#endif
        float mean = luminance(stats.rgb);
        float variance = max(stats.a - mean * mean, 0.0);
        // Steep in the deviation (as its 8th power, in 8-bit steps) so that one calm quadrant wins.
        float spread = variance * 65025.0;
        float weight = 1.0 / (1.0 + spread * spread * spread * spread);
        colour += stats.rgb * weight;
        total += weight;
    }
    float alpha = originalPixel(pixel).a;
    return vec4(min(colour / total, vec3(alpha)), alpha);
}
#endif
