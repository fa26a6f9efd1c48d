// The body of Affine Tile and Mirror Tile: the square of side Width around Center, repeated over the plane on
// a grid turned by Angle; every other copy is mirrored when MIRRORED is 1. The bilinear taps are folded into
// the square one by one, so the copies join without a seam of pixels from outside the square.

// A position along one axis of the grid, folded into the square [0, Width).
float fold(float x) {
    return MIRRORED == 0 ? mod(x, Width) : squareWaveIntegral(x, Width);
}

// The Input pixel under a tap centre given in grid coordinates; transparent outside the Input.
vec4 tapTexel(vec2 tap, vec2 corner) {
    ivec2 p = ivec2(floor(corner + vec2(fold(tap.x), fold(tap.y))));
    bool inside = all(greaterThanEqual(p, ivec2(0))) && all(lessThan(p, ivec2(InputSize)));
    return inside ? texelFetch(Input, p, 0) : vec4(0.0);
}

vec4 effect(vec2 pixel) {
    vec2 corner = Center - 0.5 * Width;
    vec2 grid = rotateDegrees(pixel - Center, -Angle) + 0.5 * Width;
    vec2 base = floor(grid - 0.5);
    vec2 f = grid - 0.5 - base;
    vec2 tap = base + 0.5;
    vec4 top = mix(tapTexel(tap, corner), tapTexel(tap + vec2(1.0, 0.0), corner), f.x);
    vec4 bottom = mix(tapTexel(tap + vec2(0.0, 1.0), corner), tapTexel(tap + vec2(1.0), corner), f.x);
    return mix(top, bottom, f.y);
}
