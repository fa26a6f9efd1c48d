//! name: Swirl
//! category: Distortion
//! listed: first
//! description: Twists the picture around a centre; the twist fades out at the radius.
//! param Center: point = 0.5, 0.5
//!     Centre of the twist
//! param Radius: number 0..600 = 200 px
//!     Distance from the centre at which the twist has faded out, in pixels
//! param Angle: number -720..720 = 180
//!     Rotation at the centre, in degrees

vec4 effect(vec2 pixel) {
    vec2 offset = pixel - Center;
    float distance = length(offset);
    if (distance >= Radius)
        return sampleInput(pixel);
    // The twist eases out toward the rim so that the picture stays continuous there.
    float falloff = 1.0 - distance / Radius;
    return sampleInput(Center + rotateDegrees(offset, Angle * falloff * falloff));
}
