#pragma once

#include "../FilterClass.h"

// The built-in filters that need more than one shader pass, hooks or output sizes, one function and one
// source file per category; the others are declared by the headers of their shader files.
QList<FilterClass> blurFilters();
QList<FilterClass> colorAdjustFilters();
QList<FilterClass> distortionFilters();
QList<FilterClass> geometryFilters();
QList<FilterClass> styleFilters();
QList<FilterClass> tilesFilters();
QList<FilterClass> transitionFilters();
