// One pass of a zoom blur: SAMPLES samples on the ray from the pixel toward Center, at the distances from
// Center that Scales gives. Scalings about one centre compose, so chained passes add up to one fine ray.
uniform vec2 Center;
uniform float Scales[SAMPLES];

vec4 effect(vec2 pixel) {
    vec2 offset = pixel - Center;
    vec4 sum = vec4(0.0);
    for (int i = 0; i < SAMPLES; ++i)
        sum += sampleInputClamped(Center + offset * Scales[i]);
    return sum / float(SAMPLES);
}
