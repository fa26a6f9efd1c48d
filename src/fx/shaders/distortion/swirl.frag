uniform vec2 Center;
uniform float Radius;
uniform float Angle;

vec4 effect(vec2 pixel) {
    vec2 offset = pixel - Center;
    float distance = length(offset);
    if (distance >= Radius)
        return sampleInput(pixel);
    // The twist eases out toward the rim so that the picture stays continuous there.
    float falloff = 1.0 - distance / Radius;
    return sampleInput(Center + rotateDegrees(offset, Angle * falloff * falloff));
}
