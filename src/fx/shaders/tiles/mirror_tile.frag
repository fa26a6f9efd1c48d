//! name: Mirror Tile
//! category: Tiles
//! listed: after Affine Tile
//! description: Repeats the square of the picture around a centre, mirrored in every other row and column, so
//!     that neighbouring copies meet without seams.
//! param Center: point = 0.5, 0.5
//!     Centre of the square that is repeated
//! param Width: number 10..400 = 120 px
//!     Side of the square, in pixels; two mirrored copies make one period
//! param Angle: number -180..180 = 0
//!     Turn of the grid of copies, in degrees; positive turns clockwise
//! define MIRRORED: 1
#include "tile.glsl"
