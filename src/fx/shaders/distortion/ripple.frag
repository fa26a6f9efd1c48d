uniform vec2 Center;
uniform float Amplitude;
uniform float Wavelength;
uniform float Phase;

vec4 effect(vec2 pixel) {
    vec2 offset = pixel - Center;
    float distance = length(offset);
    // The waves build up over the first wavelength, so the centre, where the direction is undefined, stays
    // whole.
    float buildUp = smoothstep(0.0, Wavelength, distance);
    float wave = sin(2.0 * PI * distance / Wavelength - radians(Phase));
    vec2 direction = distance > 0.0 ? offset / distance : vec2(0.0);
    return sampleInput(pixel + direction * (Amplitude * buildUp * wave));
}
