//! name: Pixelate
//! category: Style
//! listed: first
//! description: Shows the picture as square cells, each filled with its average colour.
//! param Size: number 1..100 = 12 px
//!     Side of a cell in pixels
//! pass averageCells
//!     size: ceil(in.w / max(Size, 1)), ceil(in.h / max(Size, 1))
//! pass fillCells

// A cell is at least a pixel: smaller ones, as a shrunk copy of the picture may ask for, would hold none.
float cellSide() { return max(Size, 1.0); }

// One texel per cell: the average of the input pixels whose centres fall in it.
vec4 averageCells(vec2 pixel) {
    float size = cellSide();
    ivec2 cell = ivec2(pixel);
    ivec2 first = ivec2(ceil(vec2(cell) * size - 0.5));
    ivec2 last = min(ivec2(ceil(vec2(cell + 1) * size - 0.5)), ivec2(InputSize)) - 1;
    vec4 sum = vec4(0.0);
    for (int y = first.y; y <= last.y; ++y)
        for (int x = first.x; x <= last.x; ++x)
            sum += texelFetch(Input, ivec2(x, y), 0);
    ivec2 count = max(last - first + 1, ivec2(1));
    return sum / float(count.x * count.y);
}

// Every pixel takes the average colour of its cell.
vec4 fillCells(vec2 pixel) { return texelFetch(Input, ivec2(floor(pixel / cellSide())), 0); }
