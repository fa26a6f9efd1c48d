// One direction of a separable blur.
uniform vec2 Step; // (1, 0) horizontal, (0, 1) vertical

vec4 effect(vec2 pixel) { return blurAlong(ivec2(pixel), ivec2(Step)); }
