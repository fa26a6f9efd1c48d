// One direction of a separable blur; the symmetric weights come from the CPU, zero past TapRadius.
uniform vec2 Direction; // (1, 0) horizontal, (0, 1) vertical
uniform int TapRadius;
uniform float Weights[53];

vec4 effect(vec2 pixel) {
    ivec2 p = ivec2(pixel);
    ivec2 step = ivec2(Direction);
    vec4 sum = inputTexel(p) * Weights[0];
    // Pairs of taps in runs of four: the fixed inner bound lets the compiler unroll it, which is much faster
    // on a software rasteriser than a loop over a uniform count.
    for (int run = 0; run < 13; ++run) {
        if (4 * run >= TapRadius)
            break;
        for (int k = 1; k <= 4; ++k) {
            int i = 4 * run + k;
            sum += (inputTexel(p + step * i) + inputTexel(p - step * i)) * Weights[i];
        }
    }
    return sum;
}
