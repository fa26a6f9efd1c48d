// Averages the input pixels whose centres fall in the cell of this output texel.
uniform float Size;

vec4 effect(vec2 pixel) {
    // A cell is at least a pixel: smaller ones, as a shrunk copy of the picture may ask for, would hold none.
    float size = max(Size, 1.0);
    ivec2 cell = ivec2(pixel);
    ivec2 first = ivec2(ceil(vec2(cell) * size - 0.5));
    ivec2 last = min(ivec2(ceil(vec2(cell + 1) * size - 0.5)), ivec2(InputSize)) - 1;
    vec4 sum = vec4(0.0);
    for (int y = first.y; y <= last.y; ++y)
        for (int x = first.x; x <= last.x; ++x)
            sum += texelFetch(Input, ivec2(x, y), 0);
    ivec2 count = max(last - first + 1, ivec2(1));
    return sum / float(count.x * count.y);
}
