//! name: Swirl Transition
//! category: Transition
//! listed: after Pixelize
//! description: The Input twists into a swirl around the middle, which unwinds into the Target. Where the
//!     twist reaches past the frame, the pictures show reflected.
//! param Progress: number 0..100 = 30
//!     How far the transition has gone: 0 shows the Input, 100 the Target
//! param Turns: number 0..4 = 1
//!     Full turns of the twist at its strongest; 0 gives a plain cross-fade
//! param Target: target

// Rises from 0 at both ends of the progress to 1 at the middle, easing in and out.
float swell(float t) {
    float w = 4.0 * t * (1.0 - t);
    return w * w * (3.0 - 2.0 * w);
}

vec4 effect(vec2 pixel) {
    float t = Progress / 100.0;
    vec2 middle = 0.5 * OutputSize;
    vec2 offset = pixel - middle;
    float falloff = max(1.0 - length(offset) / length(middle), 0.0);
    float twist = Turns * 360.0 * swell(t) * falloff * falloff;
    vec2 source = middle + rotateDegrees(offset, twist);
    // The pictures cross-fade while the twist is strongest. Where the twist reaches beyond the frame, they
    // show mirrored rather than empty.
    float fade = smoothstep(0.25, 0.75, t);
    vec4 from = fade < 1.0 ? sampleInput(mirroredInto(source, InputSize)) : vec4(0.0);
    vec4 to = fade > 0.0 ? sampleTarget(mirroredInto(source, OutputSize)) : vec4(0.0);
    return mix(from, to, fade);
}
