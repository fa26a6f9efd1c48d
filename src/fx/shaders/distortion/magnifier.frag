//! name: Magnifier
//! category: Distortion
//! listed: after Wave
//! description: A round magnifying glass with a thin frame held over the picture.
//! param Center: point = 0.667, 0.895
//!     Centre of the glass
//! param Radius: number 10..400 = 120 px
//!     Radius of the glass, in pixels
//! param Magnification: number 1..5 = 2
//!     How many times the glass enlarges; at 1 it, and its frame, vanish

const float RimWidth = 3.0; // in pixels of the picture the values are meant for

// Coverage of the pixel by the region closer than `edge` to the centre, with a one-pixel soft edge.
float inside(float distance, float edge) { return clamp(edge - distance + 0.5, 0.0, 1.0); }

// A metal frame lit from the top-left, premultiplied.
vec4 rim(vec2 offset) {
    float lit = 0.5 - 0.5 * dot(normalize(offset + vec2(1e-6)), vec2(0.70710678));
    return vec4(vec3(mix(0.12, 0.85, lit)), 1.0);
}

vec4 effect(vec2 pixel) {
    vec2 offset = pixel - Center;
    float distance = length(offset);
    vec4 magnified = sampleInput(Center + offset / Magnification);
    vec4 seen = mix(sampleInput(pixel), magnified, inside(distance, Radius));
    // The frame fades in with the magnification, so that a lens of 1x leaves the picture untouched.
    float frame = (inside(distance, Radius) - inside(distance, Radius - RimWidth * PixelScale)) *
                  clamp((Magnification - 1.0) * 4.0, 0.0, 1.0);
    return mix(seen, rim(offset), frame);
}
