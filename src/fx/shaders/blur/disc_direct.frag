// A narrow flat disc, summed directly: every texel within REACH of the pixel, the edge pixels repeated beyond
// the picture, weighted by how much of it the disc covers (Weights by |dx| and |dy|, at |dy| * (REACH + 1) +
// |dx|, adding up to 1 over the disc). The disc ends within REACH + 1 texels of the pixel, so the corner taps
// beyond drop out when the loops unroll.
uniform float Weights[(REACH + 1) * (REACH + 1)];

vec4 effect(vec2 pixel) {
    ivec2 p = ivec2(pixel);
    vec4 sum = vec4(0.0);
    for (int dy = -REACH; dy <= REACH; ++dy)
        for (int dx = -REACH; dx <= REACH; ++dx)
            if (dx * dx + dy * dy < (REACH + 1) * (REACH + 1))
                sum += inputTexel(p + ivec2(dx, dy)) * Weights[abs(dy) * (REACH + 1) + abs(dx)];
    return sum;
}
