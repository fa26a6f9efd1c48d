//! name: Toon
//! category: Style
//! listed: after Sketch
//! description: Cartoon look: colours reduced to a few flat bands, with dark outlines along strong edges.
//! param Levels: number 2..16 = 6
//!     Tones per colour channel
//! param Edges: number 0..1 = 0.3
//!     Outline strength: 0 draws none, higher outlines fainter edges too

vec4 effect(vec2 pixel) {
    ivec2 p = ivec2(pixel);
    vec4 colour = unpremultiply(inputTexel(p));
    // Bands of brightness with the hue kept, as in cel shading; a channel-wise cut would shift hues.
    float value = max(max(colour.r, colour.g), colour.b);
    float steps = Levels - 1.0;
    float banded = floor(value * steps + 0.5) / steps;
    vec3 shade = colour.rgb * (banded / max(value, 1e-4));
    // Edges scales how strong an edge must be to be outlined; 0 draws none.
    float outline = smoothstep(0.5, 1.0, 8.0 * Edges * length(sobelLuminance(p)));
    return premultiply(vec4(min(shade, 1.0) * (1.0 - outline), colour.a));
}
