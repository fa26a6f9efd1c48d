//! name: Blend
//! category: Composite
//! listed: first
//! description: Blends the Target picture, stretched to the Input's size, over the Input. Modes: 0 normal, 1
//!     multiply, 2 screen, 3 overlay, 4 darken, 5 lighten, 6 difference, 7 exclusion, 8 color dodge, 9 color
//!     burn, 10 hard light, 11 soft light.
//! param Mode: choice Normal | Multiply | Screen | Overlay | Darken | Lighten | Difference | Exclusion |
//!     Color Dodge | Color Burn | Hard Light | Soft Light = Screen
//!     How the Target's colours combine with the Input's
//! param Mix: number 0..1 = 0.75
//!     How much of the blended result shows: 0 the Input, 1 fully blended
//! param Target: target

float softLightChannel(float b, float s) {
    if (s <= 0.5)
        return b - (1.0 - 2.0 * s) * b * (1.0 - b);
    float d = b <= 0.25 ? ((16.0 * b - 12.0) * b + 4.0) * b : sqrt(b);
    return b + (2.0 * s - 1.0) * (d - b);
}

vec3 hardLight(vec3 b, vec3 s) {
    return mix(b * 2.0 * s, 1.0 - (1.0 - b) * (1.0 - (2.0 * s - 1.0)), step(0.5, s));
}

// The separable blend modes on straight colours: b is the backdrop (Input), s the source (Target).
vec3 blendColors(int mode, vec3 b, vec3 s) {
    switch (mode) {
    case 1: return b * s;
    case 2: return b + s - b * s;
    case 3: return hardLight(s, b);
    case 4: return min(b, s);
    case 5: return max(b, s);
    case 6: return abs(b - s);
    case 7: return b + s - 2.0 * b * s;
    case 8: return mix(min(vec3(1.0), b / max(1.0 - s, 1e-6)), vec3(0.0), step(b, vec3(0.0)));
    case 9: return mix(1.0 - min(vec3(1.0), (1.0 - b) / max(s, 1e-6)), vec3(1.0), step(vec3(1.0), b));
    case 10: return hardLight(b, s);
    case 11: return vec3(softLightChannel(b.r, s.r), softLightChannel(b.g, s.g), softLightChannel(b.b, s.b));
    default: return s;
    }
}

vec4 effect(vec2 pixel) {
    vec4 backdrop = inputPixel(pixel);
    vec4 source = sampleTarget(pixel);
    vec3 b = unpremultiply(backdrop).rgb;
    vec3 s = unpremultiply(source).rgb;
    // Source-over compositing where the overlap takes the blended colour.
    vec3 blended = clamp(blendColors(Mode, b, s), 0.0, 1.0);
    vec4 composed = vec4(source.a * backdrop.a * blended + source.rgb * (1.0 - backdrop.a) +
                             backdrop.rgb * (1.0 - source.a),
                         source.a + backdrop.a * (1.0 - source.a));
    return mix(backdrop, composed, Mix);
}
