#pragma once

#include "FilterFile.h"

namespace prismatica {

// Reads a transition in the dialect of the gl-transitions collection: GLSL that defines
// `vec4 transition(vec2 uv)`, reads the pictures with getFromColor(uv) and getToColor(uv), the time with
// `progress` (0..1) and the Input's aspect with `ratio`, and declares its settings as
// `uniform TYPE name; // = default`. Authors and licences sit in `// Author: ...` and `// License: ...`
// comments.
//
// The class is a "Transition" named after the file (without ".glsl"; the catalogue may list it under another
// name, see CatalogueFiles.h), with Progress 0..100 first, then one parameter per uniform, then Target. Its
// one pass compiles the file at `path` itself (a resource or a file) with the glue of the shared preamble.
// Problems that keep the file out come with their line numbers.
FilterFileRead readTransitionFile(const QString& path, const QByteArray& source);

} // namespace prismatica
