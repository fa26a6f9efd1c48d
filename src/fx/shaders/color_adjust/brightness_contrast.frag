//! name: Brightness Contrast
//! category: Color Adjust
//! listed: first
//! description: Adds brightness and stretches the colours away from mid grey (or pulls them toward it).
//! param Brightness: number -1..1 = 0.1
//!     Added to every channel: -1 is black, 1 is white, 0 leaves it as it is
//! param Contrast: number 0..4 = 1.3
//!     Factor on the distance from mid grey: 0 is flat grey, 1 unchanged

vec4 effect(vec2 pixel) {
    vec4 c = unpremultiply(inputPixel(pixel));
    vec3 adjusted = (c.rgb - 0.5) * Contrast + 0.5 + Brightness;
    return premultiply(vec4(clamp(adjusted, 0.0, 1.0), c.a));
}
