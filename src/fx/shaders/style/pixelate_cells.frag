// Fills every pixel with the average colour of its cell.
uniform float Size;

vec4 effect(vec2 pixel) { return texelFetch(Input, ivec2(floor(pixel / max(Size, 1.0))), 0); }
