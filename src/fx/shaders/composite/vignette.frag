//! name: Vignette
//! category: Composite
//! listed: after Gradient Overlay
//! description: Fades the picture toward a colour outside a circle, like the darkened corners of an old lens.
//! param Center: point = 0.5, 0.5
//!     Centre of the clear circle
//! param Radius: number 0..800 = 320 px
//!     Distance from Center, in pixels, halfway through the fade
//! param Softness: number 0..1 = 0.5
//!     Width of the fade as a fraction of Radius: 0 a hard edge
//! param Color: colour = #FF000000
//!     Colour the picture fades to; its alpha is how far it fades

vec4 effect(vec2 pixel) {
    // The fade straddles Radius; at least a pixel wide, so that a hard edge is still anti-aliased.
    float width = max(Radius * Softness, 1.0);
    float t = clamp((distance(pixel, Center) - Radius) / width + 0.5, 0.0, 1.0);
    float amount = t * t * (3.0 - 2.0 * t);
    return sourceAtop(premultiply(Color) * amount, inputPixel(pixel));
}
