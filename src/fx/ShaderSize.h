#pragma once

#include <QString>

namespace prismatica {

// An estimate from above of how many characters a GLSL source holds once its macros are expanded, for
// refusing a source that would take the driver's preprocessor minutes and gigabytes. Every #define counts,
// whatever #if or #undef hides it (the largest definition of a name is the one used); a function-like macro's
// arguments count as often as its body, expanded, uses their parameter. Token pasting (##) is counted as
// written. The estimate stops as soon as it passes `limit`.
double expandedSizeEstimate(const QString& source, double limit);

} // namespace prismatica
