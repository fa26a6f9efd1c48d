// The Input's colours in the screen's colour space (GpuColourConversion): each channel to linear light, the
// matrix to the screen's primaries, clipped to its gamut, then the screen's curve. Premultiplied colours are
// converted as the straight colour they stand for.

uniform sampler2D Decode; // 256 x 1: linear light of each 8-bit value, channel by channel
uniform sampler2D Encode; // n x 1: the screen's value of linear light t * t, for t from 0 to 1 along it
uniform mat3 ToScreen;

vec4 effect(vec2 pixel) {
    vec4 c = inputPixel(pixel);
    if (c.a <= 0.0)
        return vec4(0.0);
    ivec3 value = ivec3(round(clamp(c.rgb / c.a, 0.0, 1.0) * 255.0));
    vec3 light = vec3(texelFetch(Decode, ivec2(value.r, 0), 0).r, texelFetch(Decode, ivec2(value.g, 0), 0).g,
                      texelFetch(Decode, ivec2(value.b, 0), 0).b);
    // Spaced by the square root of the light, the table is finest in the dark, where curves bend most.
    float n = float(textureSize(Encode, 0).x);
    vec3 at = (sqrt(clamp(ToScreen * light, 0.0, 1.0)) * (n - 1.0) + 0.5) / n;
    vec3 shown = vec3(texture(Encode, vec2(at.r, 0.5)).r, texture(Encode, vec2(at.g, 0.5)).g,
                      texture(Encode, vec2(at.b, 0.5)).b);
    return vec4(shown * c.a, c.a);
}
