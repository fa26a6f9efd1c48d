// One pass of a spin blur: eight samples on the arc around Center, turned by the angles whose cosines and
// sines are given. Rotations about one centre compose, so chained passes add up to one fine arc.
uniform vec2 Center;
uniform float Cosines[8];
uniform float Sines[8];

vec4 effect(vec2 pixel) {
    vec2 offset = pixel - Center;
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 8; ++i) {
        vec2 turned = vec2(Cosines[i] * offset.x - Sines[i] * offset.y, Sines[i] * offset.x + Cosines[i] * offset.y);
        sum += sampleInputClamped(Center + turned);
    }
    return sum / 8.0;
}
