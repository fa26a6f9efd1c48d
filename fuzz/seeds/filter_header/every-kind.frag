
//! name: Everything
//! category: Tests
//! listed: after Other
//! description: Declares a parameter of each kind.
//!   Indented lines continue the description.
//! param Amount: number -1.5..2 = 0.25
//!     How much
//! param Center: point = 0.25, 1
//! param Tint: colour = #80102030
//! param Solid: color = #102030
//! param Target: target
//! param Count: whole -3..12 = 4 px
//! param Mode: choice Plain | Two Words |
//!     Last = Two Words
//! param Flip: on/off = on
uniform float Amount; // a comment
uniform vec2 Center;
uniform vec4 Tint, Solid;
uniform highp int Count;
uniform  int Mode;
uniform bool Flip[2];
/* uniform float NotReally; */
vec4 effect(vec2 pixel) { return Tint * Amount + Solid + sampleTarget(Center); }
