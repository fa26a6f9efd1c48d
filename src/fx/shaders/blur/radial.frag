// One pass of a spin blur: SAMPLES samples on the arc around Center, turned by the angles whose cosines and
// sines are given. Rotations about one centre compose, so chained passes add up to one fine arc.
uniform vec2 Center;
uniform float Cosines[SAMPLES];
uniform float Sines[SAMPLES];

vec4 effect(vec2 pixel) {
    vec2 offset = pixel - Center;
    vec4 sum = vec4(0.0);
    for (int i = 0; i < SAMPLES; ++i) {
        vec2 turned = vec2(Cosines[i] * offset.x - Sines[i] * offset.y, Sines[i] * offset.x + Cosines[i] * offset.y);
        sum += sampleInputClamped(Center + turned);
    }
    return sum / float(SAMPLES);
}
