uniform vec2 Start;
uniform vec2 End;
uniform vec4 StartColor;
uniform vec4 EndColor;

vec4 effect(vec2 pixel) {
    vec2 axis = End - Start;
    // With Start on End the gradient has no direction: StartColor everywhere.
    float t = clamp(dot(pixel - Start, axis) / max(dot(axis, axis), 1e-6), 0.0, 1.0);
    // Mixed premultiplied, so that a transparent end fades out without greying the colour on the way.
    vec4 overlay = mix(premultiply(StartColor), premultiply(EndColor), t);
    return sourceAtop(overlay, inputTexel(ivec2(pixel)));
}
