uniform vec2 Start;
uniform vec2 End;
uniform vec4 Color1;
uniform vec4 Color2;

vec4 effect(vec2 pixel) {
    vec2 axis = End - Start;
    float span = sqrt(dot(axis, axis));
    // A ramp shorter than a pixel is drawn one pixel long, so that it stays anti-aliased; with Start on End
    // there is no direction and the picture is Color1.
    float t = span > 0.0 ? dot(pixel - Start, axis) / (span * max(span, 1.0)) : 0.0;
    // Interpolating premultiplied colours keeps a fade into transparency from darkening.
    return mix(premultiply(Color1), premultiply(Color2), clamp(t, 0.0, 1.0));
}
