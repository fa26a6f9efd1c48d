uniform float Size;
uniform float Angle;

// How dark the picture is around a point, laid on white paper so that transparent parts print no ink. Edge
// pixels repeat outside the picture, so that dots centred past the border still follow it.
float darkness(vec2 pos) {
    vec2 quarter = vec2(0.25, -0.25) * Size;
    vec4 average = 0.25 * (sampleInputClamped(pos + quarter.xx) + sampleInputClamped(pos + quarter.xy) +
                           sampleInputClamped(pos + quarter.yx) + sampleInputClamped(pos + quarter.yy));
    return clamp(1.0 - luminance(average.rgb + (1.0 - average.a)), 0.0, 1.0);
}

// Radius in pixels of the dot whose ink covers the fraction `darkness` of its cell. Up to a quarter circle's
// coverage the dot lies within its cell; beyond, it is clipped by its neighbours, and a fit to the inverse
// of the clipped circle's area (within 0.3% coverage) takes over. Toward black a part of a pixel is added,
// which closes the anti-aliased gaps where four dots meet.
float dotRadius(float darkness) {
    const float touching = PI / 4.0;
    if (darkness <= touching)
        return Size * sqrt(darkness / PI);
    float light = 1.0 - darkness;
    float overlap = (darkness - touching) / (1.0 - touching);
    return Size * (sqrt(0.5) - sqrt(light / (4.04 + 4.6 * light))) + overlap * overlap;
}

vec4 effect(vec2 pixel) {
    // The dot grid is turned by Angle around the picture's centre; q is in cells, dot centres at k + 0.5.
    vec2 middle = InputSize * 0.5;
    vec2 q = rotateDegrees(pixel - middle, -Angle) / Size;
    vec2 corner = floor(q - 0.5) + 0.5;
    float ink = 0.0;
    // Dots reach at most a pixel past their cell's corners, so the four nearest are the ones that ink a pixel.
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            vec2 centre = corner + vec2(i, j);
            float radius = dotRadius(darkness(middle + rotateDegrees(centre * Size, Angle)));
            float reach = radius - distance(q, centre) * Size + 0.5;
            ink = max(ink, clamp(reach, 0.0, 1.0) * min(radius, 1.0));
        }
    }
    return premultiply(vec4(vec3(1.0 - ink), inputTexel(ivec2(pixel)).a));
}
