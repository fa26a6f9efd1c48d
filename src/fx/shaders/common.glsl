// Shared by every filter shader; each effect file only defines `vec4 effect(vec2 pixel)`.
//
// Positions are in pixels with the origin at the top-left corner of the picture and y pointing down;
// `pixel` is the centre of the output pixel being drawn (x + 0.5, y + 0.5). Textures hold premultiplied
// RGBA, and effect() returns premultiplied RGBA. Colour parameters arrive as straight RGBA in 0..1.

uniform sampler2D Input;    // this pass's input: the filter's Input in the first pass
uniform sampler2D Original; // the filter's Input, in every pass
uniform sampler2D Target;   // the second picture (one transparent pixel when there is none)
uniform sampler2D InputEdgeRepeated; // Input again, its edge pixels repeated beyond it
uniform sampler2D Inputs[MAX_PASS_OUTPUTS]; // every picture the previous pass wrote; Inputs[0] is Input
uniform vec2 InputSize;
uniform vec2 OriginalSize;
uniform vec2 TargetSize;
uniform vec2 OutputSize;
// What the pictures are shrunk by from the one the parameters are meant for (1 at full resolution): lengths
// a shader fixes in pixels are multiplied by it, as the renderer multiplies the parameters in pixels.
uniform float PixelScale;

// Written in the byte order of Qt's ARGB32 (STORED_ORDER), which the textures swizzle back when sampled.
#ifdef OUTPUTS
// A pass that writes several pictures at once defines effects() instead of effect().
layout(location = 0) out vec4 FragColors[OUTPUTS];

void effects(vec2 pixel, out vec4 results[OUTPUTS]);

void main() {
    vec4 results[OUTPUTS];
    effects(gl_FragCoord.xy, results);
    for (int i = 0; i < OUTPUTS; ++i)
        FragColors[i] = results[i].STORED_ORDER;
}
#else
out vec4 FragColor;

// A file with several passes defines one function for each, named after the pass, which the renderer names
// here; a file with one defines effect().
#ifndef PASS_ENTRY
#define PASS_ENTRY effect
#endif
vec4 PASS_ENTRY(vec2 pixel);

void main() { FragColor = PASS_ENTRY(gl_FragCoord.xy).STORED_ORDER; }
#endif

#ifdef TRANSITION_GLUE
// The glue for a transition in the gl-transitions dialect, which defines `vec4 transition(vec2 uv)` with uv
// from (0, 0) at the bottom-left of the picture to (1, 1) at the top-right, and sees the pictures as straight
// (not premultiplied) RGBA. It brings its own helpers (many define PI), so the rest of this file stays out.
uniform float Progress;
// Initialised here, before the transition's own globals, which often start from them.
float progress = Progress / 100.0; // 0 at the Input, 1 at the Target
float ratio = OriginalSize.x / OriginalSize.y;

// The dialect was written for older GLSL.
#define texture2D texture

vec2 textureCoordinates(vec2 uv) { return vec2(uv.x, 1.0 - uv.y); }
vec4 straight(vec4 c) { return c.a > 0.0 ? vec4(c.rgb / c.a, c.a) : vec4(0.0); }

// Both pictures are transparent outside the unit square.
vec4 getFromColor(vec2 uv) { return straight(texture(Input, textureCoordinates(uv))); }
vec4 getToColor(vec2 uv) {
    bool inside = all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0)));
    return inside ? straight(texture(Target, textureCoordinates(uv))) : vec4(0.0);
}

vec4 transition(vec2 uv);

vec4 effect(vec2 pixel) {
    vec4 c = clamp(transition(vec2(pixel.x, OutputSize.y - pixel.y) / OutputSize), 0.0, 1.0);
    return vec4(c.rgb * c.a, c.a);
}
#else

const float PI = 3.14159265358979;

float luminance(vec3 rgb) { return dot(rgb, vec3(0.2126, 0.7152, 0.0722)); }

vec4 premultiply(vec4 c) { return vec4(c.rgb * c.a, c.a); }
vec4 unpremultiply(vec4 c) { return c.a > 0.0 ? vec4(c.rgb / c.a, c.a) : vec4(0.0); }

// The input pixel at integer coordinates, clamped to the edge; no filtering.
vec4 inputTexel(ivec2 p) { return texelFetch(Input, clamp(p, ivec2(0), ivec2(InputSize) - 1), 0); }
vec4 originalTexel(ivec2 p) { return texelFetch(Original, clamp(p, ivec2(0), ivec2(OriginalSize) - 1), 0); }

// The pixel under the output pixel, for passes drawn at the size of the picture they read: the position is
// always inside it, so there is no clamp to pay for.
vec4 inputPixel(vec2 pixel) { return texelFetch(Input, ivec2(pixel), 0); }
vec4 originalPixel(vec2 pixel) { return texelFetch(Original, ivec2(pixel), 0); }

// Bilinear samples at a position in pixels; transparent outside the picture.
vec4 sampleInput(vec2 pos) { return texture(Input, pos / InputSize); }
vec4 sampleOriginal(vec2 pos) { return texture(Original, pos / OriginalSize); }

// The Target picture stretched over the whole output.
vec4 sampleTarget(vec2 pixel) { return texture(Target, pixel / OutputSize); }

// Rotation of a 2-D vector by an angle in degrees (clockwise on screen, since y points down).
vec2 rotateDegrees(vec2 v, float degrees) {
    float a = radians(degrees);
    float c = cos(a), s = sin(a);
    return vec2(c * v.x - s * v.y, s * v.x + c * v.y);
}

vec3 rgbToHsl(vec3 c) {
    float maxC = max(max(c.r, c.g), c.b);
    float minC = min(min(c.r, c.g), c.b);
    float l = (maxC + minC) * 0.5;
    float d = maxC - minC;
    if (d <= 0.0)
        return vec3(0.0, 0.0, l);
    float s = d / (1.0 - abs(2.0 * l - 1.0));
    float h;
    if (maxC == c.r)
        h = mod((c.g - c.b) / d, 6.0);
    else if (maxC == c.g)
        h = (c.b - c.r) / d + 2.0;
    else
        h = (c.r - c.g) / d + 4.0;
    return vec3(h / 6.0, s, l);
}

vec3 hslToRgb(vec3 hsl) {
    vec3 k = mod(hsl.x * 6.0 + vec3(0.0, 4.0, 2.0), 6.0);
    vec3 rgb = clamp(abs(k - 3.0) - 1.0, 0.0, 1.0);
    float chroma = (1.0 - abs(2.0 * hsl.z - 1.0)) * hsl.y;
    return hsl.z + chroma * (rgb - 0.5);
}

vec3 srgbToLinear(vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c));
}

vec3 linearToSrgb(vec3 c) {
    c = max(c, vec3(0.0));
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}

// A deterministic pseudo-random number in [0, 1) for a position (and a seed folded into it).
float hash12(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

// Integral of a square wave that is +1 on [0, halfPeriod) and -1 on [halfPeriod, 2 halfPeriod).
float squareWaveIntegral(float x, float halfPeriod) {
    float t = mod(x, 2.0 * halfPeriod);
    return t < halfPeriod ? t : 2.0 * halfPeriod - t;
}

// That square wave averaged over a window of `width` around x: stripes of halfPeriod, anti-aliased.
float filteredSquareWave(float x, float halfPeriod, float width) {
    float after = squareWaveIntegral(x + 0.5 * width, halfPeriod);
    float before = squareWaveIntegral(x - 0.5 * width, halfPeriod);
    return (after - before) / width;
}

#ifdef TAPS
// A symmetric kernel of TAPS taps on each side of p along `step` (a unit step along an axis), the Input's
// edge pixels repeated beyond it. TAPS is a compile-time constant, so that the loop unrolls; the weights past
// the kernel's reach are zero. Each side can only leave the picture on its own side, so it clamps only there.
uniform float Weights[TAPS + 1];

vec4 blurAlong(ivec2 p, ivec2 step) {
    ivec2 last = ivec2(InputSize) - 1;
    vec4 sum = texelFetch(Input, p, 0) * Weights[0];
    for (int i = 1; i <= TAPS; ++i)
        sum += (texelFetch(Input, min(p + step * i, last), 0) + texelFetch(Input, max(p - step * i, ivec2(0)), 0)) *
               Weights[i];
    return sum;
}
#endif

// A bilinear sample that repeats the edge pixels outside the picture, for blurs: they must not fade the
// border toward transparency.
vec4 sampleInputClamped(vec2 pos) { return texture(InputEdgeRepeated, pos / InputSize); }

// `source` composited over `backdrop` only where the backdrop is (source-atop), both premultiplied: the
// backdrop keeps its alpha, so transparent pixels stay transparent.
vec4 sourceAtop(vec4 source, vec4 backdrop) {
    return vec4(source.rgb * backdrop.a + backdrop.rgb * (1.0 - source.a), backdrop.a);
}

// Sobel gradient of the Input's (premultiplied) luminance around p, scaled so that a black-to-white step
// gives a length of 1.
vec2 sobelLuminance(ivec2 p) {
    float l[9];
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            l[3 * j + i] = luminance(inputTexel(p + ivec2(i - 1, j - 1)).rgb);
    float gx = (l[2] + 2.0 * l[5] + l[8]) - (l[0] + 2.0 * l[3] + l[6]);
    float gy = (l[6] + 2.0 * l[7] + l[8]) - (l[0] + 2.0 * l[1] + l[2]);
    return vec2(gx, gy) * 0.25;
}

// A position folded back into a picture of `size` by mirroring at its edges, and kept half a pixel inside so
// that bilinear samples stay within it: for effects that must not show the emptiness beyond the frame.
vec2 mirroredInto(vec2 pos, vec2 size) {
    vec2 folded = vec2(squareWaveIntegral(pos.x, size.x), squareWaveIntegral(pos.y, size.y));
    return clamp(folded, vec2(0.5), size - 0.5);
}
#endif
