// Author: Some One
// License: MIT
// Custom parameters
uniform float amplitude; // = 30
uniform int bars; // = -1
uniform bool fade; // = true
uniform vec3 color /* = vec3(0.9, 0.4, 0.2) */;
uniform float phase; // = 0.4 ; // how long the colour shows
// the middle of the circle
uniform vec2 center; // = vec2(0.5)
uniform vec2 direction; // = vec2(1.0, -0.5)
uniform ivec2 size; // = ivec2(4)
uniform vec4 bgcolor; // = vec4(0.0, 0.0, 0.0, 1.0)
uniform float k;
uniform sampler2D notASetting;

vec4 transition(vec2 uv) {
  return mix(getFromColor(uv), getToColor(uv), progress * ratio);
}
