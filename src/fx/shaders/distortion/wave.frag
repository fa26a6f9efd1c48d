//! name: Wave
//! category: Distortion
//! listed: after Ripple
//! description: Bends the picture along a sine wave that runs across it.
//! param Amplitude: number 0..50 = 10 px
//!     How far the wave bends the picture, in pixels; 0 leaves it as it is
//! param Wavelength: number 10..400 = 120 px
//!     Distance from one crest to the next, in pixels
//! param Angle: number -180..180 = 0
//!     Direction in which the wave runs, in degrees clockwise from the x axis

vec4 effect(vec2 pixel) {
    // Measured from the middle of the picture, so that turning the wave pivots it there.
    vec2 travel = rotateDegrees(vec2(1.0, 0.0), Angle);
    vec2 across = vec2(-travel.y, travel.x);
    float along = dot(pixel - 0.5 * InputSize, travel);
    return sampleInput(pixel + across * (Amplitude * sin(2.0 * PI * along / Wavelength)));
}
