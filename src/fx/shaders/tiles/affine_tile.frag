//! name: Affine Tile
//! category: Tiles
//! listed: first
//! description: Repeats the square of the picture around a centre over the whole output, the grid turned by an
//!     angle.
//! param Center: point = 0.5, 0.5
//!     Centre of the square that is repeated
//! param Width: number 10..600 = 150 px
//!     Side of the square, in pixels; also the spacing of the repeats
//! param Angle: number -180..180 = 15
//!     Turn of the grid of repeats, in degrees; positive turns clockwise
//! define MIRRORED: 0
#include "tile.glsl"
