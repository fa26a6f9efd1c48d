// One pass of a motion blur: SAMPLES samples on the line through the pixel, Offsets pixels along Direction.
// Chained passes whose offsets grow SAMPLES-fold add up to one evenly spaced run of samples.
uniform vec2 Direction;
uniform float Offsets[SAMPLES];

vec4 effect(vec2 pixel) {
    vec4 sum = vec4(0.0);
    for (int i = 0; i < SAMPLES; ++i)
        sum += sampleInputClamped(pixel + Offsets[i] * Direction);
    return sum / float(SAMPLES);
}
