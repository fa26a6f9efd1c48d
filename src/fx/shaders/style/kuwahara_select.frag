// Mixes the means of the four quadrants around the pixel, weighting the calmest most, so that edges stay
// sharp while flat areas are smoothed into strokes. Input holds the top-left quadrant's statistics at each
// pixel, padded by Radius + 1 at the right and the bottom. A fractional Radius samples between texels.
uniform float Radius;

vec4 effect(vec2 pixel) {
    vec3 colour = vec3(0.0);
    float total = 0.0;
    for (int k = 0; k < 4; ++k) {
#ifdef WHOLE_RADIUS
        vec4 stats = texelFetch(Input, ivec2(pixel) + int(Radius) * ivec2(k & 1, k >> 1), 0);
#else
        vec4 stats = texture(Input, (pixel + Radius * vec2(k & 1, k >> 1)) / InputSize);
#endif
        float mean = luminance(stats.rgb);
        float variance = max(stats.a - mean * mean, 0.0);
        // Steep in the deviation (as its 8th power, in 8-bit steps) so that one calm quadrant wins.
        float spread = variance * 65025.0;
        float weight = 1.0 / (1.0 + spread * spread * spread * spread);
        colour += stats.rgb * weight;
        total += weight;
    }
    float alpha = originalPixel(pixel).a;
    return vec4(min(colour / total, vec3(alpha)), alpha);
}
