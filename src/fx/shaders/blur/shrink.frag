// The picture shrunk by SCALE: every texel is the average of a SCALE x SCALE block. The texels start one
// before the picture and end one after it; those repeat the edge pixels, which the blur reaches for.
vec4 effect(vec2 pixel) {
    ivec2 first = (ivec2(pixel) - 1) * SCALE;
    ivec2 last = ivec2(InputSize) - 1;
    vec4 sum = vec4(0.0);
    for (int y = 0; y < SCALE; ++y)
        for (int x = 0; x < SCALE; ++x)
            sum += texelFetch(Input, clamp(first + ivec2(x, y), ivec2(0), last), 0);
    return sum / float(SCALE * SCALE);
}
