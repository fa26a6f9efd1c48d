// The second half of the flat disc: the rows' sums of the first half, DISC_REACH above and below, each row's
// sum weighted by its share of the disc (RowShares, by distance from the middle row). The output leaves out
// the DISC_REACH rows at the top and the bottom that the disc cannot reach around.
uniform float RowShares[DISC_REACH + 1];

#if DISC_REACH != 5
#error "the sum below names each row of a disc that reaches 5 texels"
#endif

// Samplers in an array take only constant indexes, so the rows are named one by one.
#define ROWS_AT(r) ((texelFetch(Inputs[r], p + ivec2(0, r), 0) + texelFetch(Inputs[r], p - ivec2(0, r), 0)) * RowShares[r])

vec4 effect(vec2 pixel) {
    ivec2 p = ivec2(pixel) + ivec2(0, DISC_REACH);
    return texelFetch(Inputs[0], p, 0) * RowShares[0] + ROWS_AT(1) + ROWS_AT(2) + ROWS_AT(3) + ROWS_AT(4) +
           ROWS_AT(5);
}
