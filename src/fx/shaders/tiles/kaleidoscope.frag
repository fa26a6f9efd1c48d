//! name: Kaleidoscope
//! category: Tiles
//! listed: after Mirror Tile
//! description: Repeats a mirrored wedge of the picture around a centre, like a kaleidoscope; where a wedge
//!     reaches past the picture, it sees the picture mirrored at the edge.
//! param Center: point = 0.5, 0.5
//!     Centre of the kaleidoscope
//! param Segments: number 2..24 = 6
//!     Number of wedges around the centre
//! param Angle: number 0..360 = 0
//!     Turn of the wedges, in degrees

vec4 effect(vec2 pixel) {
    vec2 offset = pixel - Center;
    float wedge = 2.0 * PI / Segments;
    float start = radians(Angle);
    // Fold the angle into the first wedge, mirroring every other wedge so that neighbours meet seamlessly.
    // The angle of the centre itself is undefined; any will do there.
    float a = mod((offset == vec2(0.0) ? 0.0 : atan(offset.y, offset.x)) - start, 2.0 * wedge);
    a = a > wedge ? 2.0 * wedge - a : a;
    // A wedge reaching past the picture's edge sees the picture mirrored there, as in a real kaleidoscope.
    return sampleInput(
        mirroredInto(Center + length(offset) * vec2(cos(a + start), sin(a + start)), InputSize));
}
