//! name: Fade
//! category: Transition
//! listed: first
//! description: Cross-fades from the Input to the Target.
//! param Progress: number 0..100 = 30
//!     How far the transition has gone: 0 shows the Input, 100 the Target
//! param Target: target

vec4 effect(vec2 pixel) { return mix(inputPixel(pixel), sampleTarget(pixel), Progress / 100.0); }
