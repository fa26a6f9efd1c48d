//! name: Exposure
//! category: Color Adjust
//! listed: after Hue Saturation
//! description: Brightens or darkens as a camera's exposure would, multiplying the light itself.
//! param EV: number -5..5 = 0.8
//!     Exposure change in stops: +1 doubles the light, -1 halves it, 0 leaves it

vec4 effect(vec2 pixel) {
    vec4 c = unpremultiply(inputPixel(pixel));
    vec3 light = srgbToLinear(c.rgb) * exp2(EV);
    return premultiply(vec4(clamp(linearToSrgb(light), 0.0, 1.0), c.a));
}
