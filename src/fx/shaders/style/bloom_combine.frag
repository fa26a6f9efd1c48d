uniform float Intensity;

vec4 effect(vec2 pixel) {
    ivec2 p = ivec2(pixel);
    vec4 picture = originalTexel(p);
    vec3 glow = Intensity * inputTexel(p).rgb;
    return vec4(min(picture.rgb + glow, vec3(picture.a)), picture.a);
}
