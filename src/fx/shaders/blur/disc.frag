// Flat disc kernel on the shrunken picture, whose texels stand for Scale x Scale pixels. Every tap is
// weighted by how much of its texel the disc covers, so the kernel grows smoothly with the radius instead of
// a ring at a time.
uniform float Radius;
uniform float Scale;

vec4 effect(vec2 pixel) {
    ivec2 p = ivec2(pixel);
    float outer = Radius / Scale + 0.5;
    int reach = int(outer);
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int dy = -reach; dy <= reach; ++dy) {
        int halfWidth = int(sqrt(outer * outer - float(dy * dy)));
        for (int dx = -halfWidth; dx <= halfWidth; ++dx) {
            float weight = clamp(outer - length(vec2(dx, dy)), 0.0, 1.0);
            sum += inputTexel(p + ivec2(dx, dy)) * weight;
            total += weight;
        }
    }
    return sum / total;
}
