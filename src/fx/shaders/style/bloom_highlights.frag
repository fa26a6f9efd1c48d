uniform float Threshold;

// Runs at half resolution: each output pixel is the average of a 2 x 2 block of the picture.
vec4 effect(vec2 pixel) {
    vec4 colour = sampleInputClamped(2.0 * pixel);
    // Brightness past Threshold glows increasingly, with the hue kept. The ramp is a little longer than
    // the way from Threshold to white, so that white's glow fades out too as Threshold reaches 1.
    float glow = clamp((luminance(colour.rgb) - Threshold) / (1.1 - Threshold), 0.0, 1.0);
    return colour * glow;
}
