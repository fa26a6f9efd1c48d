uniform float Progress;
uniform float Angle;
uniform float Softness;

vec4 effect(vec2 pixel) {
    vec2 direction = rotateDegrees(vec2(1.0, 0.0), Angle);
    float halfLength = 0.5 * dot(OutputSize, abs(direction)); // of the picture, along the direction of travel
    float along = dot(pixel - 0.5 * OutputSize, direction);
    // The soft band trails the edge, which starts at the picture's near end and stops once the band has
    // passed the far end, so both ends of the progress are exact.
    float band = max(Softness * 2.0 * halfLength, 1.0);
    float edge = mix(-halfLength, halfLength + band, Progress / 100.0);
    float amount = smoothstep(0.0, 1.0, (edge - along) / band);
    return mix(inputTexel(ivec2(pixel)), sampleTarget(pixel), amount);
}
