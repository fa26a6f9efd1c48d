//! name: Crosshatch
//! category: Style
//! listed: after Halftone
//! description: Shades the picture with pen hatching: darker tones add lines in up to four directions.
//! param Spacing: number 2..30 = 8 px
//!     Distance between neighbouring lines in pixels
//! param Width: number 0.5..5 = 1 px
//!     Line width in pixels

// Ink of a family of parallel lines, Spacing apart, running across `normal`; anti-aliased over a pixel.
float lines(vec2 pixel, vec2 normal) {
    float offset = abs(mod(dot(pixel, normal), Spacing) - 0.5 * Spacing);
    return clamp(0.5 * Width - offset + 0.5, 0.0, 1.0);
}

vec4 effect(vec2 pixel) {
    vec4 colour = inputPixel(pixel);
    float darkness = 1.0 - luminance(colour.rgb + (1.0 - colour.a));
    // Each darker tone band adds a direction; each fades in so that tones never jump.
    const float diagonal = 0.70710678;
    float ink = smoothstep(0.15, 0.3, darkness) * lines(pixel, vec2(diagonal, diagonal));
    ink = max(ink, smoothstep(0.45, 0.55, darkness) * lines(pixel, vec2(diagonal, -diagonal)));
    ink = max(ink, smoothstep(0.65, 0.75, darkness) * lines(pixel, vec2(0.0, 1.0)));
    ink = max(ink, smoothstep(0.82, 0.92, darkness) * lines(pixel, vec2(1.0, 0.0)));
    // Outlines along strong edges keep the shapes readable where neighbouring tones hatch alike.
    ink = max(ink, smoothstep(0.15, 0.35, length(sobelLuminance(ivec2(pixel)))));
    return premultiply(vec4(vec3(1.0 - ink), colour.a));
}
