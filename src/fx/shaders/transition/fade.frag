uniform float Progress;

vec4 effect(vec2 pixel) { return mix(inputTexel(ivec2(pixel)), sampleTarget(pixel), Progress / 100.0); }
