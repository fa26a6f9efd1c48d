//! name: Gamma
//! category: Color Adjust
//! listed: after Exposure
//! description: Bends every channel with a power curve: lifts or deepens the mid tones, keeps black and
//!     white.
//! param Gamma: number 0.1..5 = 1.6
//!     Above 1 brightens the mid tones, below 1 darkens them; 1 leaves them

vec4 effect(vec2 pixel) {
    vec4 c = unpremultiply(inputPixel(pixel));
    return premultiply(vec4(pow(c.rgb, vec3(1.0 / Gamma)), c.a));
}
