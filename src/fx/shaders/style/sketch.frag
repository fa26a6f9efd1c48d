//! name: Sketch
//! category: Style
//! listed: after Edge Detect
//! description: Draws the picture's edges in pencil on white paper.
//! param Intensity: number 0..5 = 1.5
//!     Pencil pressure: 0 is blank paper, higher draws fainter edges darker

const vec3 paper = vec3(1.0, 0.99, 0.96);
const vec3 graphite = vec3(0.12, 0.12, 0.14);

vec4 effect(vec2 pixel) {
    ivec2 p = ivec2(pixel);
    // Pressure saturates like graphite does: strong edges darken, weak ones leave a light trace.
    float pressure = 1.0 - exp(-3.0 * Intensity * length(sobelLuminance(p)));
    return premultiply(vec4(mix(paper, graphite, pressure), inputTexel(p).a));
}
