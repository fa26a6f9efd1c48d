uniform vec4 Color;
uniform float Intensity;

vec4 effect(vec2 pixel) {
    vec4 c = unpremultiply(inputTexel(ivec2(pixel)));
    float grey = luminance(c.rgb);
    // A toned black-and-white print: black and white stay, mid grey takes the colour, and the two halves
    // meet without a kink in value.
    vec3 toned = grey < 0.5 ? 2.0 * grey * Color.rgb : 1.0 - 2.0 * (1.0 - grey) * (1.0 - Color.rgb);
    return premultiply(vec4(mix(c.rgb, toned, Intensity * Color.a), c.a));
}
