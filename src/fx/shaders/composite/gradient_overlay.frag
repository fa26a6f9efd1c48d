//! name: Gradient Overlay
//! category: Composite
//! listed: after Color Overlay
//! description: Lays a linear colour gradient over the picture, keeping the picture's transparency.
//! param Start: point = 0, 0
//!     Where the gradient has StartColor; before it the colour stays StartColor
//! param End: point = 0.667, 0.895
//!     Where the gradient has EndColor; beyond it the colour stays EndColor
//! param StartColor: colour = #C0FF0080
//!     Colour at Start; its alpha is its opacity
//! param EndColor: colour = #000080FF
//!     Colour at End; its alpha is its opacity

vec4 effect(vec2 pixel) {
    vec2 axis = End - Start;
    // With Start on End the gradient has no direction: StartColor everywhere.
    float t = clamp(dot(pixel - Start, axis) / max(dot(axis, axis), 1e-6), 0.0, 1.0);
    // Mixed premultiplied, so that a transparent end fades out without greying the colour on the way.
    vec4 overlay = mix(premultiply(StartColor), premultiply(EndColor), t);
    return sourceAtop(overlay, inputPixel(pixel));
}
