//! name: Ripple
//! category: Distortion
//! listed: after Pinch
//! description: Concentric waves spreading from a centre, like a stone dropped in water.
//! param Center: point = 0.5, 0.5
//!     Centre of the waves
//! param Amplitude: number 0..50 = 8 px
//!     How far the waves push the picture, in pixels; 0 leaves it as it is
//! param Wavelength: number 4..200 = 40 px
//!     Distance from one crest to the next, in pixels
//! param Phase: number 0..360 = 0
//!     Moves the crests outward, in degrees of a wave (360 is one whole wave)

vec4 effect(vec2 pixel) {
    vec2 offset = pixel - Center;
    float distance = length(offset);
    // The waves build up over the first wavelength, so the centre, where the direction is undefined, stays
    // whole.
    float buildUp = smoothstep(0.0, Wavelength, distance);
    float wave = sin(2.0 * PI * distance / Wavelength - radians(Phase));
    vec2 direction = distance > 0.0 ? offset / distance : vec2(0.0);
    return sampleInput(pixel + direction * (Amplitude * buildUp * wave));
}
