//! name: Fill
//! category: Color
//! listed: after Monochrome
//! description: Paints every pixel in one colour, keeping the picture's transparency.
//! param Color: colour = #FF3366AA
//!     The colour to fill with; its alpha is multiplied with the picture's

vec4 effect(vec2 pixel) {
    float alpha = Color.a * inputPixel(pixel).a;
    return vec4(Color.rgb * alpha, alpha);
}
