// The body of Bulge and Pinch, which differ in CentreScale: how far from the centre the picture is read at the
// centre itself, relative to the distance drawn. Below 1 magnifies (bulge), above 1 shrinks (pinch), 1 leaves
// the picture as it is.

vec4 effect(vec2 pixel) {
    vec2 offset = pixel - Center;
    float distance = length(offset);
    if (distance >= Radius)
        return sampleInput(pixel);
    // The scale eases back to 1 with a flat slope at the rim, so the picture joins its unchanged surroundings
    // without a crease. The mapping stays monotonic (no fold) for centre scales up to about 2.45.
    float scale = mix(CentreScale, 1.0, smoothstep(0.0, 1.0, distance / Radius));
    return sampleInput(pixel + offset * (scale - 1.0));
}
