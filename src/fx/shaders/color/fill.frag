uniform vec4 Color;

vec4 effect(vec2 pixel) {
    float alpha = Color.a * inputTexel(ivec2(pixel)).a;
    return vec4(Color.rgb * alpha, alpha);
}
