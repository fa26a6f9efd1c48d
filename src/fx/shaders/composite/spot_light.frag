//! name: Spot Light
//! category: Composite
//! listed: after Vignette
//! description: Shines a soft round coloured light on the picture; the light fades out toward its rim.
//! param Center: point = 0.634, 0.36
//!     Centre of the light
//! param Radius: number 0..600 = 220 px
//!     Distance from Center, in pixels, at which the light has faded out
//! param Brightness: number 0..3 = 1.5
//!     Light added at the centre: 0 none, 1 doubles white-lit colours
//! param Color: colour = #FFFFF0C0
//!     Colour of the light; its alpha scales it

vec4 effect(vec2 pixel) {
    vec4 surface = inputPixel(pixel);
    vec2 offset = (pixel - Center) / max(Radius, 1e-3);
    // Full light at the centre, fading smoothly (with a flat slope) to none at Radius.
    float fade = clamp(1.0 - dot(offset, offset), 0.0, 1.0) * step(1e-3, Radius);
    vec3 light = Brightness * fade * fade * Color.rgb * Color.a;
    // The surface reflects the added light by its own colour; premultiplied, so alpha stays a bound.
    return vec4(min(surface.rgb * (1.0 + light), vec3(surface.a)), surface.a);
}
