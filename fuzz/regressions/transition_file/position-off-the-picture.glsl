uniform vec2 center; // = vec2(-.5)
vec4 transition(vec2 uv) { return getFromColor(uv); }
