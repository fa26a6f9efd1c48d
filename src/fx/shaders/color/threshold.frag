uniform float Level;

vec4 effect(vec2 pixel) {
    vec4 c = inputTexel(ivec2(pixel));
    float white = step(Level, luminance(unpremultiply(c).rgb));
    return vec4(vec3(white * c.a), c.a);
}
