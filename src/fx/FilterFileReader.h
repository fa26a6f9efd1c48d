#pragma once

#include "FilterFile.h"

namespace prismatica {

// Reads one filter file in either dialect: ours, or the gl-transitions one (a file with no header of ours
// that calls or defines `transition`). The filter keeps the name the file gives it; CatalogueFiles.h reads a
// file as the catalogue lists it.
FilterFileRead readFilterFile(const QString& path);

// The built-in filter files: every .frag under ":/shaders" that carries a header, by path.
QList<FilterFileRead> readBuiltInFilterFiles();

} // namespace prismatica
