#pragma once

#include "../FilterClass.h"

// The built-in filters, one function and one source file per category.
QList<FilterClass> blurFilters();
QList<FilterClass> colorFilters();
QList<FilterClass> colorAdjustFilters();
QList<FilterClass> compositeFilters();
QList<FilterClass> distortionFilters();
QList<FilterClass> generatorFilters();
QList<FilterClass> geometryFilters();
QList<FilterClass> styleFilters();
QList<FilterClass> tilesFilters();
QList<FilterClass> transitionFilters();
