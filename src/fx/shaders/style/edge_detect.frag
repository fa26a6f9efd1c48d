uniform float Intensity;

vec4 effect(vec2 pixel) {
    ivec2 p = ivec2(pixel);
    float edge = clamp(Intensity * length(sobelLuminance(p)), 0.0, 1.0);
    return premultiply(vec4(vec3(edge), inputTexel(p).a));
}
