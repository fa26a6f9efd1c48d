//! name: Clock Wipe
//! category: Transition
//! listed: after Circle
//! description: A hand turning clockwise from twelve o'clock around a centre uncovers the Target.
//! param Progress: number 0..100 = 30
//!     How far the transition has gone: 0 shows the Input, 100 the Target
//! param Center: point = 0.5, 0.5
//!     Point the hand turns around
//! param Target: target

// The hand sweeps a little past a full turn, so that the edge softening behind it has finished at 100.
const float OVERSHOOT = 0.05; // radians
// Nearer the centre than this, the soft edge spans the overshoot angle rather than one pixel.
const float SOFT_RADIUS = 1.0 / OVERSHOOT;

vec4 effect(vec2 pixel) {
    vec2 d = pixel - Center;
    // Clockwise from twelve o'clock, in 0 .. 2 pi.
    float angle = d == vec2(0.0) ? 0.0 : atan(d.x, -d.y);
    angle = angle < 0.0 ? angle + 2.0 * PI : angle;
    float hand = Progress / 100.0 * (2.0 * PI + OVERSHOOT);
    float amount = clamp((hand - angle) * max(length(d), SOFT_RADIUS), 0.0, 1.0);
    return mix(inputPixel(pixel), sampleTarget(pixel), amount);
}
