// Means over a window of Radius + 1 pixels that ends at this pixel (to the left, or above), of the
// premultiplied colour and the squared luminance. The first pass reads the picture, the second its own
// horizontal means. A fractional Radius weights the farthest pixel by its fraction.
uniform float Radius;
uniform vec2 Direction; // (1, 0) rows, (0, 1) columns
uniform bool FromPicture;

vec4 statistics(ivec2 p) {
    vec4 c = inputTexel(p);
    float l = luminance(c.rgb);
    return FromPicture ? vec4(c.rgb, l * l) : c;
}

vec4 effect(vec2 pixel) {
    ivec2 p = ivec2(pixel);
    ivec2 back = ivec2(Direction);
    vec4 sum = vec4(0.0);
    // WINDOW_TAPS = ceil(Radius) + 1, a compile-time constant so that the loop unrolls.
    for (int i = 0; i < WINDOW_TAPS; ++i)
        sum += statistics(p - back * i) * clamp(Radius + 1.0 - float(i), 0.0, 1.0);
    return sum / (Radius + 1.0);
}
