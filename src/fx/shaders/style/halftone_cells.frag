// How dark the picture is under each dot of the grid: one texel per dot, so that the pixels around a dot do
// not each sample it again. The grid is turned by Angle around the picture's centre, its cells Size pixels
// wide; it is centred there too, so texel t is the dot centred at t - OutputSize / 2 + 0.5 cells.
uniform float Size;
uniform float Angle;

// Laid on white paper, so that transparent parts print no ink. Edge pixels repeat outside the picture, so
// that dots centred past the border still follow it.
vec4 effect(vec2 pixel) {
    vec2 centre = floor(pixel) - 0.5 * OutputSize + 0.5;
    vec2 pos = InputSize * 0.5 + rotateDegrees(centre * Size, Angle);
    vec2 quarter = vec2(0.25, -0.25) * Size;
    vec4 average = 0.25 * (sampleInputClamped(pos + quarter.xx) + sampleInputClamped(pos + quarter.xy) +
                           sampleInputClamped(pos + quarter.yx) + sampleInputClamped(pos + quarter.yy));
    return vec4(clamp(1.0 - luminance(average.rgb + (1.0 - average.a)), 0.0, 1.0));
}
