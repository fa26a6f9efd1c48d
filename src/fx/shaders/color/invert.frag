//! name: Invert
//! category: Color
//! listed: first
//! description: Inverts the red, green and blue channels; alpha is kept.

vec4 effect(vec2 pixel) {
    vec4 c = inputPixel(pixel);
    // In premultiplied alpha, 1 - colour becomes alpha - colour.
    return vec4(c.a - c.rgb, c.a);
}
