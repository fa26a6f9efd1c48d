uniform float Intensity;

const vec3 paper = vec3(1.0, 0.99, 0.96);
const vec3 graphite = vec3(0.12, 0.12, 0.14);

vec4 effect(vec2 pixel) {
    ivec2 p = ivec2(pixel);
    // Pressure saturates like graphite does: strong edges darken, weak ones leave a light trace.
    float pressure = 1.0 - exp(-3.0 * Intensity * length(sobelLuminance(p)));
    return premultiply(vec4(mix(paper, graphite, pressure), inputTexel(p).a));
}
