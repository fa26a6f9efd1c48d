//! name: Color Overlay
//! category: Composite
//! listed: after Blend
//! description: Lays a colour over the picture; the colour's alpha sets how much of the picture shows
//!     through, and transparent parts of the picture stay transparent.
//! param Color: colour = #80FF6600
//!     Colour laid over the picture; its alpha is its opacity

vec4 effect(vec2 pixel) { return sourceAtop(premultiply(Color), inputPixel(pixel)); }
