// One texel per cell: the average of the cell's pixels, Input and Target mixed by Fade. The grid is centred
// on the picture: its OutputSize cells of CellSize pixels overhang both edges equally.
uniform float CellSize;
uniform float Fade;

vec4 effect(vec2 pixel) {
    vec2 origin = 0.5 * InputSize - 0.5 * OutputSize * CellSize;
    vec2 cell = floor(pixel);
    ivec2 first = max(ivec2(ceil(origin + cell * CellSize - 0.5)), ivec2(0));
    ivec2 last = min(ivec2(ceil(origin + (cell + 1.0) * CellSize - 0.5)), ivec2(InputSize)) - 1;
    vec4 from = vec4(0.0), to = vec4(0.0);
    for (int y = first.y; y <= last.y; ++y)
        for (int x = first.x; x <= last.x; ++x) {
            if (Fade < 1.0)
                from += texelFetch(Input, ivec2(x, y), 0);
            // The Target stretched over the final output, which has the Input's size.
            if (Fade > 0.0)
                to += texture(Target, (vec2(x, y) + 0.5) / InputSize);
        }
    ivec2 count = max(last - first + 1, ivec2(0));
    float pixels = float(count.x * count.y);
    return pixels > 0.0 ? mix(from, to, Fade) / pixels : vec4(0.0);
}
