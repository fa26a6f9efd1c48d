//! name: Wipe
//! category: Transition
//! listed: after Dissolve
//! description: A straight edge sweeps across the picture, uncovering the Target behind it.
//! param Progress: number 0..100 = 30
//!     How far the transition has gone: 0 shows the Input, 100 the Target
//! param Angle: number -180..180 = 0
//!     Direction of the sweep in degrees: 0 runs left to right, 90 top to bottom
//! param Softness: number 0..1 = 0.1
//!     Width of the edge's soft band, as a fraction of the picture's length
//! param Target: target

vec4 effect(vec2 pixel) {
    vec2 direction = rotateDegrees(vec2(1.0, 0.0), Angle);
    float halfLength = 0.5 * dot(OutputSize, abs(direction)); // of the picture, along the direction of travel
    float along = dot(pixel - 0.5 * OutputSize, direction);
    // The soft band trails the edge, which starts at the picture's near end and stops once the band has
    // passed the far end, so both ends of the progress are exact.
    float band = max(Softness * 2.0 * halfLength, 1.0);
    float edge = mix(-halfLength, halfLength + band, Progress / 100.0);
    float amount = smoothstep(0.0, 1.0, (edge - along) / band);
    return mix(inputPixel(pixel), sampleTarget(pixel), amount);
}
