//! name: Pinch
//! category: Distortion
//! listed: after Bulge
//! description: Shrinks the middle of a circle, as if the picture were pulled into its centre.
//! param Center: point = 0.5, 0.5
//!     Centre of the circle
//! param Radius: number 0..600 = 180 px
//!     Radius of the circle that is pinched, in pixels; 0 leaves the picture as it is
//! param Strength: number 0..1 = 0.5
//!     How much the middle shrinks: 0 not at all, 1 to about 40 %
//! uniform CentreScale: 1 + 1.4 * Strength
// At strength 1 the centre shrinks 2.4 times, just short of where the mapping would fold over.
#include "bulge_pinch.glsl"
