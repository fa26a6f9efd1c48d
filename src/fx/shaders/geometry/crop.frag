uniform vec2 Origin; // top-left pixel of the kept rectangle

vec4 effect(vec2 pixel) { return inputTexel(ivec2(pixel + Origin)); }
