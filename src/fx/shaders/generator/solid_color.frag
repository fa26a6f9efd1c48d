//! name: Solid Color
//! category: Generator
//! listed: first
//! description: Fills the picture with one colour.
//! param Color: colour = #FF2E7D32
//!     The colour of every pixel

vec4 effect(vec2 pixel) { return premultiply(Color); }
