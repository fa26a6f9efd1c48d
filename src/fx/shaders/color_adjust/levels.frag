//! name: Levels
//! category: Color Adjust
//! listed: after Temperature Tint
//! description: Stretches the range between a black and a white point over the full range, with a mid-tone
//!     gamma.
//! param Black: number 0..1 = 0.05
//!     Input level that becomes black; everything darker is black too
//! param White: number 0..1 = 0.95
//!     Input level that becomes white; everything brighter is white too
//! param Gamma: number 0.1..5 = 1
//!     Mid-tone curve: above 1 brightens, below 1 darkens, 1 is a straight ramp

vec4 effect(vec2 pixel) {
    vec4 c = unpremultiply(inputPixel(pixel));
    // A White below Black gives the mirrored ramp, a negative; when they meet the ramp is a step.
    float range = White - Black;
    range = range < 0.0 ? min(range, -1.0 / 1024.0) : max(range, 1.0 / 1024.0);
    vec3 stretched = clamp((c.rgb - Black) / range, 0.0, 1.0);
    return premultiply(vec4(pow(stretched, vec3(1.0 / Gamma)), c.a));
}
