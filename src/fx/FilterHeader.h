#pragma once

#include "FilterFile.h"

#include <QByteArray>

namespace prismatica {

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
//   //! uniform Cosine: abs(cos(radians(Angle)))
//   //!     A value computed from the parameters, uploaded as a float uniform
//   //! pass cells
//   //!     size: ceil(in.w / Size), ceil(in.h / Size)
//   //!     format: 16-bit
//   //!     define TAPS: ceil(Size) + 1
//   //! pass show
//
// Lines indented under an entry continue its description, or give a pass's settings. A file with passes
// defines one function `vec4 NAME(vec2 pixel)` for each; expressions are HeaderExpression's.

// Whether the source's first non-blank line is a header line.
bool hasFilterHeader(const QByteArray& source);

// The filter class the file declares, with its passes all drawn by the file itself (`path` is the shader path
// they read, a file or a ":/" resource), or the problems that keep it out, each on its line. The header is
// checked against the shader text (with the files it includes): every uniform the shader declares must be a
// parameter of the matching kind (or one the renderer sets), and every parameter must be used. The passes
// declare the uniforms of the parameters the shader leaves undeclared.
FilterFileRead readFilterHeader(const QString& path, const QByteArray& source);

} // namespace prismatica
