// Unsharp mask: Input is the picture blurred along its rows, which the blur down the columns here completes;
// Original is the picture itself.
uniform float Amount;

vec4 effect(vec2 pixel) {
    vec4 original = originalPixel(pixel);
    // Straight colours, so that transparent neighbours do not count as dark ones and draw halos.
    vec3 colour = unpremultiply(original).rgb;
    vec3 blurred = unpremultiply(blurAlong(ivec2(pixel), ivec2(0, 1))).rgb;
    vec3 sharpened = clamp(colour + Amount * (colour - blurred), 0.0, 1.0);
    return premultiply(vec4(sharpened, original.a));
}
