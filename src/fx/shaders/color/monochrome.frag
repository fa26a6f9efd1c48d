//! name: Monochrome
//! category: Color
//! listed: after Sepia
//! description: A black-and-white picture toned with one colour: black and white stay, mid grey takes the
//!     colour.
//! param Color: colour = #FFB0906A
//!     The tone of the mid greys; its alpha scales the intensity
//! param Intensity: number 0..1 = 1
//!     How far toward the toned picture: 0 leaves the picture as it is

vec4 effect(vec2 pixel) {
    vec4 c = unpremultiply(inputPixel(pixel));
    float grey = luminance(c.rgb);
    // A toned black-and-white print: black and white stay, mid grey takes the colour, and the two halves
    // meet without a kink in value.
    vec3 toned = grey < 0.5 ? 2.0 * grey * Color.rgb : 1.0 - 2.0 * (1.0 - grey) * (1.0 - Color.rgb);
    return premultiply(vec4(mix(c.rgb, toned, Intensity * Color.a), c.a));
}
