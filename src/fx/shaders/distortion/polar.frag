//! name: Polar Coordinates
//! category: Distortion
//! listed: after Lens Distortion
//! description: Wraps the picture into a disc: each row becomes a circle, the top row at the centre and the
//!     bottom row at the rim; left to right runs clockwise from twelve o'clock.

// The Input read with bilinear filtering that wraps around horizontally (the seam where the angle returns to
// 0) and stops at the top and bottom rows (the centre and the rim), so neither shows a transparent line.
vec4 sampleWrapped(vec2 pos) {
    vec2 texel = pos - 0.5;
    vec2 base = floor(texel);
    vec2 f = texel - base;
    ivec2 size = ivec2(InputSize);
    int x0 = int(mod(base.x, InputSize.x));
    int x1 = (x0 + 1) % size.x;
    int y0 = clamp(int(base.y), 0, size.y - 1);
    int y1 = clamp(int(base.y) + 1, 0, size.y - 1);
    vec4 top = mix(texelFetch(Input, ivec2(x0, y0), 0), texelFetch(Input, ivec2(x1, y0), 0), f.x);
    vec4 bottom = mix(texelFetch(Input, ivec2(x0, y1), 0), texelFetch(Input, ivec2(x1, y1), 0), f.x);
    return mix(top, bottom, f.y);
}

vec4 effect(vec2 pixel) {
    // The ellipse inscribed in the picture: its centre shows the top row, its rim the bottom row, and the
    // angle, clockwise from twelve o'clock, runs along the rows from left to right.
    vec2 halfSize = 0.5 * InputSize;
    vec2 offset = (pixel - halfSize) / halfSize;
    float radius = length(offset);
    float turn = atan(offset.x, -offset.y) / (2.0 * PI);
    vec2 source = vec2(fract(turn) * InputSize.x, radius * InputSize.y);
    float coverage = clamp((1.0 - radius) / max(fwidth(radius), 1e-6) + 0.5, 0.0, 1.0);
    return sampleWrapped(source) * coverage;
}
