#pragma once

#include "FilterFile.h"

#include <QByteArray>

// A filter file of our own dialect: a fragment shader that defines `vec4 effect(vec2 pixel)` and starts with
// a header of `//!` lines declaring the filter (the format is documented in the README, "Adding a filter"):
//
//   //! name: Threshold
//   //! category: Color
//   //! description: Makes every pixel black or white by comparing its brightness with a level.
//   //! param Level: number 0..1 = 0.5
//   //!     Brightness from which a pixel becomes white
//   //! param Radius: number 0..50 = 5 px
//   //!     A length in pixels of the Input ("px" after the default), which a preview shrinks with it
//
// Lines indented under an entry continue its description.

// Whether the source's first non-blank line is a header line.
bool hasFilterHeader(const QByteArray& source);

// The filter class the file declares, with one pass that runs the file itself (`path` is the shader path the
// pass reads, a file or a ":/" resource), or the problems that keep it out, each on its line. The header is
// checked against the shader text: every uniform the shader declares must be a parameter of the matching
// kind (or one the renderer sets), and every parameter must reach a uniform.
FilterFileRead readFilterHeader(const QString& path, const QByteArray& source);
