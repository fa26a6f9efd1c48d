//! name: Noise
//! category: Generator
//! listed: after Radial Gradient
//! description: Fractal noise between two colours, like clouds or marble; the same seed always gives the same
//!     pattern.
//! param Scale: number 1..200 = 40 px
//!     Size of the largest blobs, in pixels
//! param Octaves: number 1..8 = 4
//!     Layers of finer detail, each half the size of the one before
//! param Seed: number 0..100 = 0
//!     Picks the pattern: every whole number is a different one
//! param Color1: colour = #FF000000
//!     Colour of the lowest values
//! param Color2: colour = #FFFFFFFF
//!     Colour of the highest values

const int MaxOctaves = 8;
// Each octave is turned against the one before (by about 37 degrees) so that no lattice direction shows.
const mat2 OctaveTurn = mat2(0.8, 0.6, -0.6, 0.8);

// A gradient in [-1, 1]^3 for a lattice point, from integer arithmetic only, so that it is the same bits on
// every run and keeps its precision far from the origin: the coordinates are spread over the bits, then mixed
// (the "lowbias32" integer hash), and each component takes ten bits of the result.
vec3 latticeGradient(ivec3 point) {
    uvec3 spread = uvec3(point) * uvec3(0x8da6b343u, 0xd8163841u, 0xcb1ab31fu);
    uint h = spread.x ^ spread.y ^ spread.z;
    h ^= h >> 16u;
    h *= 0x7feb352du;
    h ^= h >> 15u;
    h *= 0x846ca68bu;
    h ^= h >> 16u;
    return vec3(uvec3(h, h >> 10u, h >> 20u) & 1023u) * (2.0 / 1023.0) - 1.0;
}

float cornerWave(ivec3 cell, ivec3 corner, vec3 f) {
    return dot(latticeGradient(cell + corner), f - vec3(corner));
}

// Gradient noise in three dimensions with quintic easing, about -1 to 1. The seed is the third axis: every
// whole seed is an unrelated pattern, and seeds in between blend continuously.
float gradientNoise(vec3 p) {
    vec3 cell = floor(p);
    vec3 f = p - cell;
    vec3 ease = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
    ivec3 c = ivec3(cell);
    vec4 near = vec4(cornerWave(c, ivec3(0, 0, 0), f), cornerWave(c, ivec3(1, 0, 0), f),
                     cornerWave(c, ivec3(0, 1, 0), f), cornerWave(c, ivec3(1, 1, 0), f));
    vec4 far = vec4(cornerWave(c, ivec3(0, 0, 1), f), cornerWave(c, ivec3(1, 0, 1), f),
                    cornerWave(c, ivec3(0, 1, 1), f), cornerWave(c, ivec3(1, 1, 1), f));
    vec4 corners = mix(near, far, ease.z);
    vec2 rows = mix(corners.xz, corners.yw, ease.x);
    return mix(rows.x, rows.y, ease.y);
}

vec4 effect(vec2 pixel) {
    float sum = 0.0;
    float power = 0.0;
    float amplitude = 1.0;
    vec2 position = pixel / Scale;
    for (int i = 0; i < MaxOctaves; ++i) {
        // A fractional octave count fades the last octave in; octaves finer than two pixels fade out
        // instead of aliasing. The first octave always counts.
        float cellPixels = Scale / float(1 << i);
        float detail = i == 0 ? 1.0 : clamp(cellPixels - 1.0, 0.0, 1.0);
        float weight = amplitude * clamp(Octaves - float(i), 0.0, 1.0) * detail;
        if (weight == 0.0)
            break;
        sum += weight * gradientNoise(vec3(position, Seed));
        power += weight * weight;
        amplitude *= 0.5;
        position = OctaveTurn * position * 2.0 + vec2(19.19, 7.37);
    }
    // Dividing by the root of the summed squared weights keeps the contrast the same for any number of
    // octaves.
    float value = clamp(0.5 + 0.9 * sum * inversesqrt(power), 0.0, 1.0);
    return mix(premultiply(Color1), premultiply(Color2), value);
}
