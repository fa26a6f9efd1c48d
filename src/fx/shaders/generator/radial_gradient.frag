uniform vec2 Center;
uniform float Radius;
uniform vec4 Color1;
uniform vec4 Color2;

vec4 effect(vec2 pixel) {
    float t = clamp(length(pixel - Center) / Radius, 0.0, 1.0);
    // Interpolating premultiplied colours keeps a fade into transparency from darkening.
    return mix(premultiply(Color1), premultiply(Color2), t);
}
