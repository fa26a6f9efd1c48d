uniform float subnormal; // = 4.9e-324
vec4 transition(vec2 uv) { return getFromColor(uv); }
