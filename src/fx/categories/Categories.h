#pragma once

#include "../FilterClass.h"

namespace prismatica {

// The built-in filters whose kernel weights, sample counts or mapping matrices are computed on the CPU, one
// function and one source file per category; every other filter is declared by the header of its shader
// file, passes and sizes included.
QList<FilterClass> blurFilters();
QList<FilterClass> colorAdjustFilters();
QList<FilterClass> geometryFilters();
QList<FilterClass> styleFilters();

} // namespace prismatica
