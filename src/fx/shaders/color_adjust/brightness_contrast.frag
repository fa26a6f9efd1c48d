uniform float Brightness;
uniform float Contrast;

vec4 effect(vec2 pixel) {
    vec4 c = unpremultiply(inputTexel(ivec2(pixel)));
    vec3 adjusted = (c.rgb - 0.5) * Contrast + 0.5 + Brightness;
    return premultiply(vec4(clamp(adjusted, 0.0, 1.0), c.a));
}
