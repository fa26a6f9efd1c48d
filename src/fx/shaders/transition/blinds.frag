//! name: Blinds
//! category: Transition
//! listed: after Clock Wipe
//! description: The picture is cut into slats that open one beside the other onto the Target.
//! param Progress: number 0..100 = 30
//!     How far the transition has gone: 0 shows the Input, 100 the Target
//! param Count: number 2..50 = 10
//!     Number of slats
//! param Angle: number -180..180 = 0
//!     Turn of the slats in degrees: 0 gives horizontal slats opening downward
//! param Target: target

vec4 effect(vec2 pixel) {
    // At Angle 0 the slats lie horizontally and each opens downward from its top edge.
    vec2 across = rotateDegrees(vec2(0.0, 1.0), Angle);
    float span = dot(OutputSize, abs(across)); // of the picture, across the slats
    float slat = span / Count;
    float position = mod(dot(pixel - 0.5 * OutputSize, across) + 0.5 * span, slat);
    // One pixel of soft edge follows the opening, and is through the whole slat at 100.
    float opened = Progress / 100.0 * (slat + 1.0);
    float amount = clamp(opened - position, 0.0, 1.0);
    return mix(inputPixel(pixel), sampleTarget(pixel), amount);
}
