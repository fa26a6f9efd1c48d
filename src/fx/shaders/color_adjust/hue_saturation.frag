//! name: Hue Saturation
//! category: Color Adjust
//! listed: after Brightness Contrast
//! description: Turns the hue, scales the saturation and shifts the lightness (HSL).
//! param Hue: number -180..180 = 45
//!     Turn of the colour wheel in degrees
//! param Saturation: number 0..2 = 1.2
//!     Factor on the saturation: 0 is grey, 1 unchanged, 2 doubled
//! param Lightness: number -1..1 = 0
//!     Toward black (-1) or white (1); 0 leaves the lightness as it is

vec4 effect(vec2 pixel) {
    vec4 c = unpremultiply(inputPixel(pixel));
    vec3 hsl = rgbToHsl(c.rgb);
    hsl.x = fract(hsl.x + Hue / 360.0);
    hsl.y = clamp(hsl.y * Saturation, 0.0, 1.0);
    hsl.z = Lightness < 0.0 ? hsl.z * (1.0 + Lightness) : mix(hsl.z, 1.0, Lightness);
    return premultiply(vec4(hslToRgb(hsl), c.a));
}
