uniform int Levels;

vec4 effect(vec2 pixel) {
    vec4 c = unpremultiply(inputTexel(ivec2(pixel)));
    float steps = float(Levels - 1);
    return premultiply(vec4(floor(c.rgb * steps + 0.5) / steps, c.a));
}
