// Back to full size: a bilinear sample of the texel grid, each texel standing for Scale x Scale pixels,
// the picture starting Margin texels in.
uniform float Scale;
uniform int Margin;

vec4 effect(vec2 pixel) { return sampleInput(pixel / Scale + float(Margin)); }
