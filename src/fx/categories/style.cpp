#include "Categories.h"

#include <cmath>

namespace {

// One texel per cell: the cells' average colours.
QSize cellGridSize(const ParamValues& values, QSize inputSize) {
    const double cell = values.number(QStringLiteral("Size"));
    return {int(std::ceil(inputSize.width() / cell)), int(std::ceil(inputSize.height() / cell))};
}

} // namespace

QList<FilterClass> styleFilters() {
    RenderPass averageCells = shaderPass(QStringLiteral("style/pixelate_average"));
    averageCells.outputSize = cellGridSize;
    return {
        {"Style",
         "Pixelate",
         "Shows the picture as square cells, each filled with its average colour.",
         {number("Size", "Side of a cell in pixels", 1, 100, 12)},
         {averageCells, shaderPass(QStringLiteral("style/pixelate_cells"))}},
    };
}
