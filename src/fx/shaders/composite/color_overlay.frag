uniform vec4 Color;

vec4 effect(vec2 pixel) { return sourceAtop(premultiply(Color), inputTexel(ivec2(pixel))); }
