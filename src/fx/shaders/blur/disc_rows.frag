// The first half of the flat disc on the shrunken picture: for every distance r = 0..DISC_REACH from the
// middle row, the sum of the row's texels weighted by how much of each the disc covers r rows away,
// the weights of a row scaled to add up to 1 (RowWeights: row r's weights by |dx| at r * (DISC_REACH + 1)).
// Rows r above and below share their weights, so one read of the row serves all of them. The output leaves
// out the DISC_REACH columns on either side that the rows cannot reach around.
uniform float RowWeights[(DISC_REACH + 1) * (DISC_REACH + 1)];

void effects(vec2 pixel, out vec4 rows[OUTPUTS]) {
    ivec2 p = ivec2(pixel) + ivec2(DISC_REACH, 0);
    vec4 pairs[DISC_REACH + 1];
    pairs[0] = texelFetch(Input, p, 0);
    for (int dx = 1; dx <= DISC_REACH; ++dx)
        pairs[dx] = texelFetch(Input, p + ivec2(dx, 0), 0) + texelFetch(Input, p - ivec2(dx, 0), 0);
    const float reach = float(DISC_REACH) + 0.5;
    for (int r = 0; r <= DISC_REACH; ++r) {
        rows[r] = vec4(0.0);
        for (int dx = 0; dx <= DISC_REACH; ++dx)
            if (float(dx * dx + r * r) <= reach * reach)
                rows[r] += pairs[dx] * RowWeights[r * (DISC_REACH + 1) + dx];
    }
}
