uniform float Progress;
uniform vec2 Center;
uniform float Softness;

vec4 effect(vec2 pixel) {
    // The circle must pass the farthest corner, soft edge included, by the end.
    float reach = length(max(abs(Center), abs(OutputSize - Center)));
    float edge = max(Softness * reach, 1.0);
    float radius = Progress / 100.0 * (reach + edge);
    float outside = smoothstep(radius - edge, radius, length(pixel - Center));
    return mix(sampleTarget(pixel), inputTexel(ivec2(pixel)), outside);
}
