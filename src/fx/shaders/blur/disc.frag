// Flat disc kernel on the shrunken picture, whose texels stand for Scale x Scale pixels. Every tap is
// weighted by how much of its texel the disc covers, so the kernel grows smoothly with the radius instead of
// a ring at a time. The taps are those of the widest disc, DISC_REACH texels (a compile-time constant: the
// loops unroll and the taps outside it drop out); a narrower disc weights the outer ones zero. The output
// leaves out the DISC_REACH texels of the input's margin that the disc cannot reach around.
uniform float Radius;
uniform float Scale;

vec4 effect(vec2 pixel) {
    ivec2 p = ivec2(pixel) + DISC_REACH;
    float outer = Radius / Scale + 0.5;
    const float reach = float(DISC_REACH) + 0.5;
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int dy = -DISC_REACH; dy <= DISC_REACH; ++dy)
        for (int dx = -DISC_REACH; dx <= DISC_REACH; ++dx)
            if (float(dx * dx + dy * dy) <= reach * reach) {
                float weight = clamp(outer - length(vec2(dx, dy)), 0.0, 1.0);
                sum += texelFetch(Input, p + ivec2(dx, dy), 0) * weight;
                total += weight;
            }
    return sum / total;
}
