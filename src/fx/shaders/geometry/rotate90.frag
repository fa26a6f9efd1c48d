// Output pixel (x, y) shows input pixel (y, height - 1 - x): a quarter turn clockwise.
vec4 effect(vec2 pixel) {
    ivec2 p = ivec2(pixel);
    return inputTexel(ivec2(p.y, int(InputSize.y) - 1 - p.x));
}
