uniform float Progress;

// Each pixel fades over this share of the progress, starting at a random moment of its own.
const float FADE_SPAN = 0.1;

vec4 effect(vec2 pixel) {
    float start = hash12(floor(pixel));
    float amount = clamp((Progress / 100.0 * (1.0 + FADE_SPAN) - start) / FADE_SPAN, 0.0, 1.0);
    return mix(inputTexel(ivec2(pixel)), sampleTarget(pixel), amount);
}
