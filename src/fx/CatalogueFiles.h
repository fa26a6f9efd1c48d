#pragma once

#include "FilterFileReader.h"

namespace prismatica {

// Filter files as the catalogue lists their filters. A filter file names its filter; the catalogue keeps the
// names of its built-in filters for them, so a transition of the gl-transitions dialect (the collection's, or
// a user's) that has a built-in filter's name, ignoring case, is listed with " (gl-transitions)" after it.

// The name the catalogue lists a transition of the gl-transitions dialect under.
QString transitionListName(const QString& name);

// Reads a filter file of either dialect (FilterFileReader.h), its filter named as the catalogue lists it.
FilterFileRead readCatalogueFile(const QString& path);

} // namespace prismatica
