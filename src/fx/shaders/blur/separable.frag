// One direction of a separable blur; the symmetric weights come from the CPU.
uniform vec2 Direction; // (1, 0) horizontal, (0, 1) vertical
uniform int TapRadius;
uniform float Weights[51];

vec4 effect(vec2 pixel) {
    ivec2 p = ivec2(pixel);
    ivec2 step = ivec2(Direction);
    vec4 sum = inputTexel(p) * Weights[0];
    for (int i = 1; i <= TapRadius; ++i)
        sum += (inputTexel(p + step * i) + inputTexel(p - step * i)) * Weights[i];
    return sum;
}
