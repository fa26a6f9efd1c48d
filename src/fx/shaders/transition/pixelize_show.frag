// Fills every pixel with its cell's texel, on the same centred grid as pixelize_cells.frag.
uniform float CellSize;

vec4 effect(vec2 pixel) {
    vec2 origin = 0.5 * OutputSize - 0.5 * InputSize * CellSize;
    return inputTexel(ivec2(floor((pixel - origin) / CellSize)));
}
