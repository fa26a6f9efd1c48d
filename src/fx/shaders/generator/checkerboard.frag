uniform float Size;
uniform vec4 Color1;
uniform vec4 Color2;

vec4 effect(vec2 pixel) {
    // Averaging each axis over the pixel's width, and multiplying, is the exact box-filtered checkerboard.
    float checker = filteredSquareWave(pixel.x, Size, 1.0) * filteredSquareWave(pixel.y, Size, 1.0);
    return mix(premultiply(Color2), premultiply(Color1), 0.5 + 0.5 * checker);
}
