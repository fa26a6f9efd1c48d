uniform float Amplitude;
uniform float Wavelength;
uniform float Angle;

vec4 effect(vec2 pixel) {
    // Measured from the middle of the picture, so that turning the wave pivots it there.
    vec2 travel = rotateDegrees(vec2(1.0, 0.0), Angle);
    vec2 across = vec2(-travel.y, travel.x);
    float along = dot(pixel - 0.5 * InputSize, travel);
    return sampleInput(pixel + across * (Amplitude * sin(2.0 * PI * along / Wavelength)));
}
