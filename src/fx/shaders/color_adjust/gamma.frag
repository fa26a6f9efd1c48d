uniform float Gamma;

vec4 effect(vec2 pixel) {
    vec4 c = unpremultiply(inputTexel(ivec2(pixel)));
    return premultiply(vec4(pow(c.rgb, vec3(1.0 / Gamma)), c.a));
}
