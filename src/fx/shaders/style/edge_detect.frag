//! name: Edge Detect
//! category: Style
//! listed: after Emboss
//! description: Shows the edges of the picture as light lines on black (Sobel gradient of the brightness).
//! param Intensity: number 0..10 = 2
//!     Gain on the edge strength: 0 is black, higher shows fainter edges

vec4 effect(vec2 pixel) {
    ivec2 p = ivec2(pixel);
    float edge = clamp(Intensity * length(sobelLuminance(p)), 0.0, 1.0);
    return premultiply(vec4(vec3(edge), inputTexel(p).a));
}
