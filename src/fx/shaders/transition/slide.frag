//! name: Slide
//! category: Transition
//! listed: after Wipe
//! description: The Target slides in and pushes the Input out of the frame. Off the axes the pictures leave
//!     the frame's corners empty while they move.
//! param Progress: number 0..100 = 30
//!     How far the transition has gone: 0 shows the Input, 100 the Target
//! param Angle: number -180..180 = 0
//!     Direction of the movement in degrees: 0 moves left to right, 90 top to bottom
//! param Target: target

// How much of the pixel at `pos` (relative to a picture's top-left corner) the picture covers: anti-aliased
// at its edges, so the two pictures meet without a seam.
float coverage(vec2 pos) {
    vec2 inside = clamp(min(pos, OutputSize - pos) + 0.5, 0.0, 1.0);
    return inside.x * inside.y;
}

vec4 effect(vec2 pixel) {
    vec2 direction = rotateDegrees(vec2(1.0, 0.0), Angle);
    // The shortest travel that takes the Input clear of the frame; off the axes the corners show empty.
    vec2 slant = abs(direction);
    float travel =
        min(slant.x > 1e-6 ? OutputSize.x / slant.x : 1e9, slant.y > 1e-6 ? OutputSize.y / slant.y : 1e9);
    vec2 inputPos = pixel - Progress / 100.0 * travel * direction;
    vec2 targetPos = inputPos + travel * direction;
    vec4 leaving = sampleInputClamped(inputPos) * coverage(inputPos);
    vec4 arriving = sampleTarget(clamp(targetPos, vec2(0.0), OutputSize)) * coverage(targetPos);
    return leaving + arriving;
}
