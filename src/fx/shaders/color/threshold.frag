//! name: Threshold
//! category: Color
//! listed: after Posterize
//! description: Makes every pixel black or white by comparing its brightness with a level.
//! param Level: number 0..1 = 0.5
//!     Brightness from which a pixel becomes white; 0 makes everything white

vec4 effect(vec2 pixel) {
    vec4 c = inputPixel(pixel);
    float white = step(Level, luminance(unpremultiply(c).rgb));
    return vec4(vec3(white * c.a), c.a);
}
