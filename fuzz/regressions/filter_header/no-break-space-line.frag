 
//! name: Paint
//! category: Mine
vec4 effect(vec2 pixel) { return vec4(1.0); }
