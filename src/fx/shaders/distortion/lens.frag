//! name: Lens Distortion
//! category: Distortion
//! listed: after Magnifier
//! description: Bends straight lines like a camera lens: barrel for positive strength, pincushion for
//!     negative.
//! param Strength: number -1..1 = 0.4
//!     Positive bows lines outward (barrel), negative inward (pincushion); 0 leaves them straight
//! param Zoom: number 0.5..2 = 1
//!     Enlarges the corrected picture around its centre (1 = as it is)

vec4 effect(vec2 pixel) {
    vec2 centre = 0.5 * InputSize;
    vec2 offset = pixel - centre;
    // Distances relative to the half diagonal, so a corner is at 1 whatever the picture's shape.
    float r2 = dot(offset, offset) / dot(centre, centre);
    // Barrel reads farther out toward the corners; pincushion reads nearer, as the inverse of a barrel so
    // that the mapping never folds over inside the picture.
    float scale = Strength >= 0.0 ? 1.0 + Strength * r2 : 1.0 / (1.0 - Strength * r2);
    return sampleInput(pixel + offset * (scale / Zoom - 1.0));
}
