uniform float Hue;
uniform float Saturation;
uniform float Lightness;

vec4 effect(vec2 pixel) {
    vec4 c = unpremultiply(inputTexel(ivec2(pixel)));
    vec3 hsl = rgbToHsl(c.rgb);
    hsl.x = fract(hsl.x + Hue / 360.0);
    hsl.y = clamp(hsl.y * Saturation, 0.0, 1.0);
    hsl.z = Lightness < 0.0 ? hsl.z * (1.0 + Lightness) : mix(hsl.z, 1.0, Lightness);
    return premultiply(vec4(hslToRgb(hsl), c.a));
}
