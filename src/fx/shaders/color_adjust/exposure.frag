uniform float EV;

vec4 effect(vec2 pixel) {
    vec4 c = unpremultiply(inputTexel(ivec2(pixel)));
    vec3 light = srgbToLinear(c.rgb) * exp2(EV);
    return premultiply(vec4(clamp(linearToSrgb(light), 0.0, 1.0), c.a));
}
