// One direction of a separable blur: STEP is (1, 0) horizontal, (0, 1) vertical.
vec4 effect(vec2 pixel) { return blurAlong(ivec2(pixel), STEP); }
