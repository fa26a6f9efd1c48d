uniform vec4 Shadow;
uniform vec4 Highlight;

vec4 effect(vec2 pixel) {
    vec4 c = inputTexel(ivec2(pixel));
    // Mixed premultiplied, so that a transparent end of the gradient lends no colour to the other.
    vec4 mapped = mix(premultiply(Shadow), premultiply(Highlight), luminance(unpremultiply(c).rgb));
    return mapped * c.a;
}
