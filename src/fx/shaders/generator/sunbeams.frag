//! name: Sunbeams
//! category: Generator
//! listed: after Noise
//! description: Rays of light from a centre that fade outward, on a transparent picture.
//! param Center: point = 0.667, 0.27
//!     Where the rays start
//! param Rays: number 2..64 = 12
//!     Number of rays around the centre
//! param Color: colour = #FFFFE082
//!     Colour of the light

// Mean of the ray profile over a whole turn, what the rays blur into where they are too thin to draw.
const float MeanRay = 35.0 / 128.0;

// `count` evenly spaced rays, each with its own brightness and length, at an angle and a distance relative to
// the rays' full reach. A ray's profile falls to 0 halfway to its neighbours, so their differences never
// show as a seam.
float rays(float angle, float distance, float count) {
    float turns = angle * count / (2.0 * PI);
    float ray = mod(round(turns), count);
    float profile = 0.5 + 0.5 * cos(2.0 * PI * turns);
    profile *= profile;
    profile *= profile;
    float brightness = mix(0.45, 1.0, hash12(vec2(ray, count)));
    float reachOfRay = mix(0.45, 1.0, hash12(vec2(count, ray + 17.0)));
    float fade = clamp(1.0 - distance / reachOfRay, 0.0, 1.0);
    return profile * brightness * fade * fade;
}

vec4 effect(vec2 pixel) {
    vec2 offset = pixel - Center;
    float reach = length(OutputSize);
    float distance = length(offset) / reach;
    float angle = atan(offset.y, offset.x);
    // A fractional count blends the two whole counts around it.
    float fewer = floor(Rays);
    float beams = mix(rays(angle, distance, fewer), rays(angle, distance, fewer + 1.0),
                      smoothstep(0.0, 1.0, fract(Rays)));
    // Toward the centre the rays get thinner than a few pixels; there they blend into their mean.
    float raySpacing = 2.0 * PI * distance * reach / Rays;
    beams = mix(MeanRay * clamp(1.0 - distance, 0.0, 1.0), beams, smoothstep(2.0, 6.0, raySpacing));
    float sun = exp(-distance / 0.03) + 0.3 * exp(-distance / 0.2);
    return premultiply(Color) * clamp(sun + 0.9 * beams, 0.0, 1.0);
}
