//! name: Color Key Alpha
//! category: Color
//! listed: after False Color
//! description: Chroma key: makes the pixels close to a key colour transparent, with a soft edge.
//! param Key: colour = #FF5A7894
//!     The colour to remove; its alpha is not used
//! param Tolerance: number 0..1 = 0.2
//!     How far a colour may be from the key and still go: within half of it fully, then fading out; 0 removes
//!     only the key itself

vec4 effect(vec2 pixel) {
    vec4 c = inputPixel(pixel);
    float distance = length(unpremultiply(c).rgb - Key.rgb) / sqrt(3.0);
    // Fully transparent within half the tolerance, then a soft ramp back to opaque at the tolerance.
    float halfTolerance = 0.5 * Tolerance;
    float kept = clamp((distance - halfTolerance) / max(halfTolerance, 1e-4), 0.0, 1.0);
    return c * kept * kept * (3.0 - 2.0 * kept);
}
