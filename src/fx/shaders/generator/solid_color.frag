uniform vec4 Color;

vec4 effect(vec2 pixel) { return premultiply(Color); }
