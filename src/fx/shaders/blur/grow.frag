// Back to full size from a picture shrunk by SCALE with one texel of margin: a bilinear sample, which the
// margin keeps inside the texture.
vec4 effect(vec2 pixel) { return texture(Input, (pixel / float(SCALE) + 1.0) / InputSize); }
