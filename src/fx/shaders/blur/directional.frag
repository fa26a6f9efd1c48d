// One pass of a motion blur: eight samples on the line through the pixel, Offsets pixels along Direction.
// Chained passes whose offsets grow eightfold add up to one evenly spaced run of samples.
uniform vec2 Direction;
uniform float Offsets[8];

vec4 effect(vec2 pixel) {
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 8; ++i)
        sum += sampleInputClamped(pixel + Offsets[i] * Direction);
    return sum / 8.0;
}
