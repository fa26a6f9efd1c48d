//! name: Water Drop
//! category: Transition
//! listed: after Swirl Transition
//! description: A ring of ripples runs out from a centre, carrying the Target in behind it.
//! param Progress: number 0..100 = 30
//!     How far the transition has gone: 0 shows the Input, 100 the Target
//! param Center: point = 0.5, 0.5
//!     Where the drop falls
//! param Amplitude: number 0..50 = 20 px
//!     Height of the ripples: how far they displace the picture, in pixels
//! param Target: target

// In pixels of the picture the values are meant for, as Amplitude is.
const float WAVELENGTH = 36.0; // of the ripples
const float BAND = 90.0;       // width of the ring in which the pictures mix and the ripples run
const float LIGHT = 0.012;     // shading per pixel of ripple height

vec4 effect(vec2 pixel) {
    float t = Progress / 100.0;
    vec2 offset = pixel - Center;
    float r = length(offset);
    float reach = length(max(abs(Center), abs(OutputSize - Center))); // to the farthest corner
    // The front runs out from Center until its whole band has passed the farthest corner.
    float band = BAND * PixelScale;
    float front = t * (reach + band);
    float amount = smoothstep(0.0, 1.0, (front - r) / band);
    // Ripples gather around the middle of the band, and the swell grows and dies with the progress.
    float packet = (r - front + 0.5 * band) / (0.5 * band);
    float height = Amplitude * 4.0 * t * (1.0 - t) * exp(-packet * packet);
    float phase = 2.0 * PI * (r - front) / (WAVELENGTH * PixelScale);
    vec2 source = pixel - offset / max(r, 1.0) * height * sin(phase);
    vec4 from = sampleInputClamped(source);
    vec4 to = sampleTarget(clamp(source, vec2(0.0), OutputSize));
    vec4 c = mix(from, to, amount);
    float light = clamp(LIGHT / PixelScale * height * cos(phase), -0.3, 0.3);
    c.rgb = light >= 0.0 ? mix(c.rgb, vec3(c.a), light) : c.rgb * (1.0 + light);
    return c;
}
