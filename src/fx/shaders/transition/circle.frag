//! name: Circle
//! category: Transition
//! listed: after Slide
//! description: A growing circle around a centre reveals the Target.
//! param Progress: number 0..100 = 30
//!     How far the transition has gone: 0 shows the Input, 100 the Target
//! param Center: point = 0.5, 0.5
//!     Centre of the circle
//! param Softness: number 0..1 = 0.05
//!     Width of the circle's soft edge, as a fraction of the largest radius
//! param Target: target

vec4 effect(vec2 pixel) {
    // The circle must pass the farthest corner, soft edge included, by the end.
    float reach = length(max(abs(Center), abs(OutputSize - Center)));
    float edge = max(Softness * reach, 1.0);
    float radius = Progress / 100.0 * (reach + edge);
    float outside = smoothstep(radius - edge, radius, length(pixel - Center));
    return mix(sampleTarget(pixel), inputPixel(pixel), outside);
}
