//! name: Sepia
//! category: Color
//! listed: after Invert
//! description: Tones the picture in the warm browns of an old photograph.
//! param Amount: number 0..1 = 1
//!     How far toward the sepia tone: 0 leaves the picture as it is, 1 is fully toned

// The classic sepia tone matrix (columns: the contributions of red, green and blue). Being linear, it
// works on premultiplied colour as it is; only the clamp has to respect alpha.
const mat3 SEPIA = mat3(0.393, 0.349, 0.272, 0.769, 0.686, 0.534, 0.189, 0.168, 0.131);

vec4 effect(vec2 pixel) {
    vec4 c = inputPixel(pixel);
    vec3 toned = min(SEPIA * c.rgb, vec3(c.a));
    return vec4(mix(c.rgb, toned, Amount), c.a);
}
