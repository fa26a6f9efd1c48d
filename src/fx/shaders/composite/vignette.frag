uniform vec2 Center;
uniform float Radius;
uniform float Softness;
uniform vec4 Color;

vec4 effect(vec2 pixel) {
    // The fade straddles Radius; at least a pixel wide, so that a hard edge is still anti-aliased.
    float width = max(Radius * Softness, 1.0);
    float t = clamp((distance(pixel, Center) - Radius) / width + 0.5, 0.0, 1.0);
    float amount = t * t * (3.0 - 2.0 * t);
    return sourceAtop(premultiply(Color) * amount, inputTexel(ivec2(pixel)));
}
