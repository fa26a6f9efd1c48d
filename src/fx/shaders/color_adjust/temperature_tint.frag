//! name: Temperature Tint
//! category: Color Adjust
//! listed: after Vibrance
//! description: White balance: makes the light warmer or cooler, and greener or more magenta.
//! param Temperature: number -1..1 = 0.3
//!     Toward blue (-1) or orange (1); 0 leaves the colours
//! param Tint: number -1..1 = 0
//!     Toward green (-1) or magenta (1); 0 leaves the colours

vec4 effect(vec2 pixel) {
    vec4 c = unpremultiply(inputPixel(pixel));
    // White balance: channel gains in linear light, toward red/blue for temperature and magenta/green for
    // tint, rescaled so that grey keeps its brightness.
    vec3 gains = vec3(1.0 + 0.4 * Temperature, 1.0, 1.0 - 0.4 * Temperature) *
                 vec3(1.0 + 0.2 * Tint, 1.0 - 0.2 * Tint, 1.0 + 0.2 * Tint);
    gains /= luminance(gains);
    vec3 light = srgbToLinear(c.rgb) * gains;
    return premultiply(vec4(clamp(linearToSrgb(light), 0.0, 1.0), c.a));
}
