//! name: Bulge
//! category: Distortion
//! listed: after Swirl
//! description: Magnifies the middle of a circle, as if the picture swelled toward you.
//! param Center: point = 0.5, 0.5
//!     Centre of the circle
//! param Radius: number 0..600 = 180 px
//!     Radius of the circle that swells, in pixels; 0 leaves the picture as it is
//! param Strength: number 0..1 = 0.5
//!     How much the middle is magnified: 0 not at all, 1 four times
//! uniform CentreScale: 1 - 0.75 * Strength
#include "bulge_pinch.glsl"
