//! name: Straighten
//! category: Geometry
//! listed: after Rotate 90
//! description: Turns the picture around its middle and zooms in just enough that no empty corner shows; the
//!     size stays the same.
//! param Angle: number -45..45 = 8
//!     Turn in degrees; positive turns clockwise, 0 leaves the picture as it is

// The smallest zoom that, after turning the picture by Angle around its middle, still covers every output
// pixel centre with picture: the half extents of the pixel centres must stay inside the Input's own.
float zoom() {
    float c = abs(cos(radians(Angle)));
    float s = abs(sin(radians(Angle)));
    float a = max(InputSize.x / 2.0 - 0.5, 0.5);
    float b = max(InputSize.y / 2.0 - 0.5, 0.5);
    return max(c + s * b / a, c + s * a / b);
}

// The zoom never shrinks the picture, so one bilinear sample takes all an output pixel covers.
vec4 effect(vec2 pixel) {
    vec2 middle = 0.5 * InputSize;
    return sampleInput(middle + rotateDegrees(pixel - middle, -Angle) / zoom());
}
