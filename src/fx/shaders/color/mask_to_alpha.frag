vec4 effect(vec2 pixel) {
    // The luminance of a premultiplied colour is its straight luminance times its alpha, so what was
    // transparent stays transparent. Premultiplied white with that alpha is the alpha in every channel.
    return vec4(luminance(inputTexel(ivec2(pixel)).rgb));
}
