// One direction of a bicubic (Catmull-Rom) resampling. When shrinking, the kernel widens by the shrink factor
// so that every input pixel contributes; the taps clamp to the edge, so edges neither fade nor darken.
uniform vec2 Direction; // (1, 0) resamples the width, (0, 1) the height

const float MAX_STRETCH = 10.0; // the smallest Scale, 0.1
const int MAX_TAPS = 41;        // 4 * MAX_STRETCH + 1

float catmullRom(float x) {
    x = abs(x);
    if (x < 1.0)
        return (1.5 * x - 2.5) * x * x + 1.0;
    if (x < 2.0)
        return ((-0.5 * x + 2.5) * x - 4.0) * x + 2.0;
    return 0.0;
}

vec4 effect(vec2 pixel) {
    float ratio = dot(InputSize, Direction) / dot(OutputSize, Direction);
    float stretch = clamp(ratio, 1.0, MAX_STRETCH);
    float centre = dot(pixel, Direction) * ratio; // in input pixels
    int first = int(ceil(centre - 0.5 - 2.0 * stretch));
    ivec2 axis = ivec2(Direction);
    ivec2 row = ivec2(pixel) * (ivec2(1) - axis);
    vec4 sum = vec4(0.0);
    float weights = 0.0;
    for (int i = 0; i < MAX_TAPS; ++i) {
        int x = first + i;
        float distance = (float(x) + 0.5 - centre) / stretch;
        if (distance >= 2.0)
            break;
        float w = catmullRom(distance);
        sum += w * inputTexel(row + x * axis);
        weights += w;
    }
    // The negative lobes may overshoot; keep the result a valid premultiplied colour.
    vec4 c = clamp(sum / weights, 0.0, 1.0);
    return vec4(min(c.rgb, c.a), c.a);
}
