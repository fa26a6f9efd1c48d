uniform vec2 Center;
uniform float Segments;
uniform float Angle;

vec4 effect(vec2 pixel) {
    vec2 offset = pixel - Center;
    float wedge = 2.0 * PI / Segments;
    float start = radians(Angle);
    // Fold the angle into the first wedge, mirroring every other wedge so that neighbours meet seamlessly.
    float a = mod(atan(offset.y, offset.x) - start, 2.0 * wedge);
    a = a > wedge ? 2.0 * wedge - a : a;
    return sampleInput(Center + length(offset) * vec2(cos(a + start), sin(a + start)));
}
