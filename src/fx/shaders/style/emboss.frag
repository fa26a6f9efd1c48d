//! name: Emboss
//! category: Style
//! listed: after Pixelate
//! description: Turns the picture into a grey relief, as if pressed into metal and lit from one side;
//!     brightness is taken as height.
//! param Amount: number 0..5 = 1.5
//!     Depth of the relief: 0 is flat grey
//! param Angle: number -180..180 = 135
//!     Direction the light comes from, in degrees counter-clockwise from the right (90: from above)

vec4 effect(vec2 pixel) {
    ivec2 p = ivec2(pixel);
    // Counter-clockwise on screen, as light directions are in image editors: 90 is light from above.
    vec2 towardLight = vec2(cos(radians(Angle)), -sin(radians(Angle)));
    // Brightness is taken as height: slopes that rise away from the light face it and catch it.
    float relief = 0.5 - 0.5 * Amount * dot(sobelLuminance(p), towardLight);
    return premultiply(vec4(vec3(clamp(relief, 0.0, 1.0)), inputTexel(p).a));
}
