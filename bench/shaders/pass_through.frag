// The least a filter can do: copy its input. Its time is the pipeline's floor on this machine.
vec4 effect(vec2 pixel) { return texelFetch(Input, ivec2(pixel), 0); }
