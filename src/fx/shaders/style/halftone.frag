// Input holds the darkness under each dot (halftone_cells), texel t for the dot centred at t - InputSize / 2
// + 0.5 cells; Original is the picture.
uniform float Size;
uniform float Angle;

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
    vec2 q = rotateDegrees(pixel - OriginalSize * 0.5, -Angle) / Size;
    vec2 corner = floor(q - 0.5) + 0.5;
    float ink = 0.0;
    // Dots reach at most a pixel past their cell's corners, so the four nearest are the ones that ink a pixel.
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            vec2 centre = corner + vec2(i, j);
            float radius = dotRadius(texelFetch(Input, ivec2(centre - 0.5 + 0.5 * InputSize), 0).r);
            float reach = radius - distance(q, centre) * Size + 0.5;
            ink = max(ink, clamp(reach, 0.0, 1.0) * min(radius, 1.0));
        }
    }
    return premultiply(vec4(vec3(1.0 - ink), originalPixel(pixel).a));
}
