// Area resampling down by Scale (input pixels per output texel, at least 1): each texel is the average of
// the square of input it covers, pixels cut by its edges counting by the part inside. A real-valued scale
// keeps the result continuous as the radius, and with it the scale, changes. The texels start Margin texels
// before the picture and end as many after it, over repeated edge pixels, so that the disc never has to
// clamp on the coarse grid: a clamp there would move with the grid and make the rim jump.
uniform float Scale;
uniform int Margin;

vec4 effect(vec2 pixel) {
    vec2 low = (floor(pixel) - float(Margin)) * Scale;
    vec2 high = low + Scale;
    ivec2 first = ivec2(floor(low));
    ivec2 last = ivec2(ceil(high)) - 1;
    vec4 sum = vec4(0.0);
    for (int y = first.y; y <= last.y; ++y) {
        float coverY = min(high.y, float(y + 1)) - max(low.y, float(y));
        for (int x = first.x; x <= last.x; ++x)
            sum += inputTexel(ivec2(x, y)) * coverY * (min(high.x, float(x + 1)) - max(low.x, float(x)));
    }
    return sum / (Scale * Scale);
}
