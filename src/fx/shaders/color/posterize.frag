//! name: Posterize
//! category: Color
//! listed: after Mask To Alpha
//! description: Reduces every colour channel to a few evenly spaced levels, for a poster look.
//! param Levels: whole 2..32 = 6
//!     Levels per channel, black and full included

vec4 effect(vec2 pixel) {
    vec4 c = unpremultiply(inputPixel(pixel));
    float steps = float(Levels - 1);
    return premultiply(vec4(floor(c.rgb * steps + 0.5) / steps, c.a));
}
