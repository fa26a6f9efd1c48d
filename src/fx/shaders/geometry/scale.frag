//! name: Scale
//! category: Geometry
//! listed: after Perspective Transform
//! description: Resizes the picture with a bicubic (Catmull-Rom) kernel, widened when shrinking so that no
//!     detail aliases. The output is the Input's size times Scale, rounded, at least one pixel; a result larger
//!     than the GPU and memory allow is made as large as they allow, in the same shape.
//! param Scale: number 0.1..4 = 0.5
//!     Size factor: 0.5 halves each side, 2 doubles it
//! size: round(in.w * Scale), round(in.h * Scale)
//! pass across
//!     size: out.w, in.h
//! pass down
// A bicubic (Catmull-Rom) resampling, one direction a pass. When shrinking, the kernel widens by the shrink
// factor so that every input pixel contributes; the taps clamp to the edge, so edges neither fade nor darken.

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

// `direction` (1, 0) resamples the width, (0, 1) the height.
vec4 resample(vec2 pixel, vec2 direction) {
    float ratio = dot(InputSize, direction) / dot(OutputSize, direction);
    float stretch = clamp(ratio, 1.0, MAX_STRETCH);
    float centre = dot(pixel, direction) * ratio; // in input pixels
    int first = int(ceil(centre - 0.5 - 2.0 * stretch));
    ivec2 axis = ivec2(direction);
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

vec4 across(vec2 pixel) { return resample(pixel, vec2(1.0, 0.0)); }
vec4 down(vec2 pixel) { return resample(pixel, vec2(0.0, 1.0)); }
