//! name: Paint
//! category: Mine
//! param Paint: colour = #FF00FF00
uniform vec4 Paint;
vec4 effect(vec2 pixel) { return Paint; }
