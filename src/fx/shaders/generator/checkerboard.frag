uniform float Size;
uniform vec4 Color1;
uniform vec4 Color2;

// Integral of a square wave of half-period Size that is +1 on [0, Size) and -1 on [Size, 2 Size).
float squareWaveIntegral(float x) {
    float t = mod(x, 2.0 * Size);
    return t < Size ? t : 2.0 * Size - t;
}

// The square wave averaged over the width of one pixel around x, which anti-aliases the edges.
float filteredSquareWave(float x) { return squareWaveIntegral(x + 0.5) - squareWaveIntegral(x - 0.5); }

vec4 effect(vec2 pixel) {
    float checker = filteredSquareWave(pixel.x) * filteredSquareWave(pixel.y);
    return premultiply(mix(Color2, Color1, 0.5 + 0.5 * checker));
}
