// Area resampling down by Scale (input pixels per output texel, at least 1): each texel is the average of
// the square of input it covers, pixels cut by its edges counting by the part inside. A real-valued scale
// keeps the result continuous as the radius, and with it the scale, changes. The texels start Margin texels
// before the picture and end as many after it, over repeated edge pixels, so that the disc never has to
// clamp on the coarse grid: a clamp there would move with the grid and make the rim jump. A square covers
// parts of at most SPAN pixels along each side (a compile-time bound, so that the loops unroll); the pixels
// past its edge weigh zero.
uniform float Scale;
uniform int Margin;

float coverage(float low, float high, int pixel) {
    return max(min(high, float(pixel + 1)) - max(low, float(pixel)), 0.0);
}

vec4 effect(vec2 pixel) {
    vec2 low = (floor(pixel) - float(Margin)) * Scale;
    vec2 high = low + Scale;
    ivec2 first = ivec2(floor(low));
    vec4 sum = vec4(0.0);
    for (int y = 0; y < SPAN; ++y) {
        float coverY = coverage(low.y, high.y, first.y + y);
        for (int x = 0; x < SPAN; ++x)
            sum += inputTexel(first + ivec2(x, y)) * coverY * coverage(low.x, high.x, first.x + x);
    }
    return sum / (Scale * Scale);
}
