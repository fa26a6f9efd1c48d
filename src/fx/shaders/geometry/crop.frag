//! name: Crop
//! category: Geometry
//! listed: first
//! description: Cuts out the rectangle between two corner points.
//! param TopLeft: point = 0.167, 0.18
//!     Top-left corner of the rectangle to keep
//! param BottomRight: point = 0.667, 0.895
//!     Bottom-right corner of the rectangle to keep
//! uniform Left: clamp(round(TopLeft.x), 0, in.w - 1)
//! uniform Top: clamp(round(TopLeft.y), 0, in.h - 1)
//! size: max(clamp(round(BottomRight.x), 0, in.w) - Left, 1), max(clamp(round(BottomRight.y), 0, in.h) - Top, 1)
// The pixels between the two corner points, clipped to the picture. An empty or inverted rectangle, or one
// entirely outside, keeps a single pixel at the clipped top-left corner, so that the output is never empty.

vec4 effect(vec2 pixel) { return inputTexel(ivec2(pixel + vec2(Left, Top))); }
