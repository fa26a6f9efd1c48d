//! name: False Color
//! category: Color
//! listed: after Fill
//! description: Maps the brightness of every pixel onto a gradient from a shadow colour to a highlight
//!     colour.
//! param Shadow: colour = #FF1A0033
//!     The colour that black becomes
//! param Highlight: colour = #FFFFD040
//!     The colour that white becomes

vec4 effect(vec2 pixel) {
    vec4 c = inputPixel(pixel);
    // Mixed premultiplied, so that a transparent end of the gradient lends no colour to the other.
    vec4 mapped = mix(premultiply(Shadow), premultiply(Highlight), luminance(unpremultiply(c).rgb));
    return mapped * c.a;
}
