//! name: Rotate 90
//! category: Geometry
//! listed: after Scale
//! description: Turns the picture a quarter turn clockwise.
//! size: in.h, in.w
// Output pixel (x, y) shows input pixel (y, height - 1 - x).
vec4 effect(vec2 pixel) {
    ivec2 p = ivec2(pixel);
    return inputTexel(ivec2(p.y, int(InputSize.y) - 1 - p.x));
}
