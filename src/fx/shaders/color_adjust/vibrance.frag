//! name: Vibrance
//! category: Color Adjust
//! listed: after Gamma
//! description: Raises the saturation of dull colours more than of vivid ones, or lowers it the same way.
//! param Amount: number -1..1 = 0.5
//!     Saturation change for dull colours: -1 makes them grey, 0 leaves them

vec4 effect(vec2 pixel) {
    vec4 c = unpremultiply(inputPixel(pixel));
    float chroma = max(max(c.r, c.g), c.b) - min(min(c.r, c.g), c.b);
    // Dull colours get the whole change, fully saturated ones none, so skin and sky do not go garish.
    float factor = 1.0 + Amount * (1.0 - chroma);
    vec3 adjusted = mix(vec3(luminance(c.rgb)), c.rgb, factor);
    return premultiply(vec4(clamp(adjusted, 0.0, 1.0), c.a));
}
