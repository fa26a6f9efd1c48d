uniform float Intensity;

// Input is the blurred glow at half resolution, scaled up smoothly here.
vec4 effect(vec2 pixel) {
    vec4 picture = originalPixel(pixel);
    vec3 glow = Intensity * sampleInputClamped(0.5 * pixel).rgb;
    return vec4(min(picture.rgb + glow, vec3(picture.a)), picture.a);
}
