// Shared by every filter shader; each effect file only defines `vec4 effect(vec2 pixel)`.
//
// Positions are in pixels with the origin at the top-left corner of the picture and y pointing down;
// `pixel` is the centre of the output pixel being drawn (x + 0.5, y + 0.5). Textures hold premultiplied
// RGBA, and effect() returns premultiplied RGBA. Colour parameters arrive as straight RGBA in 0..1.

uniform sampler2D Input;    // this pass's input: the filter's Input in the first pass
uniform sampler2D Original; // the filter's Input, in every pass
uniform sampler2D Target;   // the second picture (one transparent pixel when there is none)
uniform vec2 InputSize;
uniform vec2 OriginalSize;
uniform vec2 TargetSize;
uniform vec2 OutputSize;

out vec4 FragColor;

vec4 effect(vec2 pixel);

void main() { FragColor = effect(gl_FragCoord.xy); }

const float PI = 3.14159265358979;

float luminance(vec3 rgb) { return dot(rgb, vec3(0.2126, 0.7152, 0.0722)); }

vec4 premultiply(vec4 c) { return vec4(c.rgb * c.a, c.a); }
vec4 unpremultiply(vec4 c) { return c.a > 0.0 ? vec4(c.rgb / c.a, c.a) : vec4(0.0); }

// The input pixel at integer coordinates, clamped to the edge; no filtering.
vec4 inputTexel(ivec2 p) { return texelFetch(Input, clamp(p, ivec2(0), ivec2(InputSize) - 1), 0); }
vec4 originalTexel(ivec2 p) { return texelFetch(Original, clamp(p, ivec2(0), ivec2(OriginalSize) - 1), 0); }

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
