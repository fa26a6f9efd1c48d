//! name: Mask To Alpha
//! category: Color
//! listed: after Color Key Alpha
//! description: Turns the picture into a white mask whose opacity is the picture's brightness.

vec4 effect(vec2 pixel) {
    // The luminance of a premultiplied colour is its straight luminance times its alpha, so what was
    // transparent stays transparent. Premultiplied white with that alpha is the alpha in every channel.
    return vec4(luminance(inputPixel(pixel).rgb));
}
