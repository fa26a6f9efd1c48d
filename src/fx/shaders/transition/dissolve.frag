//! name: Dissolve
//! category: Transition
//! listed: after Fade
//! description: Pixels change from the Input to the Target one by one, in a fixed random order.
//! param Progress: number 0..100 = 30
//!     How far the transition has gone: 0 shows the Input, 100 the Target
//! param Target: target

// Each pixel fades over this share of the progress, starting at a random moment of its own.
const float FADE_SPAN = 0.1;

vec4 effect(vec2 pixel) {
    float start = hash12(floor(pixel));
    float amount = clamp((Progress / 100.0 * (1.0 + FADE_SPAN) - start) / FADE_SPAN, 0.0, 1.0);
    return mix(inputPixel(pixel), sampleTarget(pixel), amount);
}
