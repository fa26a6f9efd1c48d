// Back to full size from a picture shrunk by SCALE with one texel of margin: a bilinear sample, which the
// margin keeps inside the texture. It is weighed here from four fetched texels: on llvmpipe that made a
// radius-15 Gaussian of a 6000 x 4000 picture 5 to 7 percent faster than the sampler's bilinear filtering, at
// most a level apart.
vec4 effect(vec2 pixel) {
    vec2 position = pixel / float(SCALE) + 0.5;
    ivec2 base = ivec2(position);
    vec2 f = position - vec2(base);
    vec4 top = mix(texelFetch(Input, base, 0), texelFetch(Input, base + ivec2(1, 0), 0), f.x);
    vec4 bottom =
        mix(texelFetch(Input, base + ivec2(0, 1), 0), texelFetch(Input, base + ivec2(1, 1), 0), f.x);
    return mix(top, bottom, f.y);
}
