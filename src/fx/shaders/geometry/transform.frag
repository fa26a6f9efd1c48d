// Shows, at every output pixel, the Input point that a geometric transform brought there.
uniform int Bilinear;    // 0: projective matrix; 1: inverse of the bilinear map onto the quad
uniform float Matrix[9]; // output pixel -> Input pixel, row-major, acting on (x, y, 1)
uniform vec4 QuadX; // the quad's corners in output pixels: top-left, top-right, bottom-right, bottom-left
uniform vec4 QuadY;

const vec2 NOWHERE = vec2(-1e6); // far outside the Input, where it samples transparent

vec2 projected(vec2 pixel) {
    vec3 p = vec3(pixel, 1.0);
    vec3 h =
        vec3(dot(vec3(Matrix[0], Matrix[1], Matrix[2]), p), dot(vec3(Matrix[3], Matrix[4], Matrix[5]), p),
             dot(vec3(Matrix[6], Matrix[7], Matrix[8]), p));
    // The other side of the horizon shows nothing of the picture.
    return h.z > 0.0 ? h.xy / h.z : NOWHERE;
}

float cross2(vec2 a, vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// u along the top edge from the solution v, dividing by the larger component to stay well conditioned.
float alongEdge(vec2 h, vec2 e, vec2 f, vec2 g, float v) {
    vec2 denominator = e + g * v;
    return abs(denominator.x) > abs(denominator.y) ? (h.x - f.x * v) / denominator.x
                                                   : (h.y - f.y * v) / denominator.y;
}

bool inUnitSquare(vec2 uv) {
    return all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0)));
}

// Solves pixel = a + e u + f v + g u v for (u, v), in the form that stays accurate as the quad nears a
// parallelogram. Of two solutions the one inside the unit square wins, so a folded quad shows one layer.
vec2 unitSquarePosition(vec2 pixel) {
    vec2 a = vec2(QuadX.x, QuadY.x), b = vec2(QuadX.y, QuadY.y);
    vec2 c = vec2(QuadX.z, QuadY.z), d = vec2(QuadX.w, QuadY.w);
    vec2 e = b - a, f = d - a, g = a - b + c - d, h = pixel - a;
    float k2 = cross2(g, f);
    float k1 = cross2(e, f) + cross2(h, g);
    float k0 = cross2(h, e);
    float discriminant = k1 * k1 - 4.0 * k0 * k2;
    float q = -0.5 * (k1 + (k1 < 0.0 ? -1.0 : 1.0) * sqrt(max(discriminant, 0.0)));
    if (discriminant < 0.0 || q == 0.0)
        return vec2(-1.0); // no point of the square lands here
    float v1 = k0 / q;
    vec2 first = vec2(alongEdge(h, e, f, g, v1), v1);
    if (k2 == 0.0 || inUnitSquare(first))
        return first;
    float v2 = q / k2;
    vec2 second = vec2(alongEdge(h, e, f, g, v2), v2);
    return inUnitSquare(second) ? second : first;
}

bool finite(vec2 v) {
    return !any(isnan(v)) && !any(isinf(v));
}

vec4 effect(vec2 pixel) {
    vec2 source;
    if (Bilinear == 1)
        source = unitSquarePosition(pixel) * InputSize;
    else
        source = projected(pixel);
    // The pixel's footprint on the Input; derivatives need the whole 2x2 block, so before any return.
    vec2 across = dFdx(source), down = dFdy(source);
    if (!finite(source))
        return vec4(0.0);
    // Where the transform shrinks, four bilinear taps at the quarters of the footprint average the Input
    // pixels it covers; where it does not, they merge into one tap, so unscaled pixels stay exact.
    vec2 spread =
        finite(across + down) ? 0.25 * smoothstep(1.0, 2.0, vec2(length(across), length(down))) : vec2(0.0);
    vec2 a = spread.x * across, d = spread.y * down;
    return 0.25 * (sampleInput(source - a - d) + sampleInput(source + a - d) + sampleInput(source - a + d) +
                   sampleInput(source + a + d));
}
