#pragma once

#include <QColorTransform>
#include <QImage>

namespace prismatica {

// Converts a premultiplied ARGB32 picture's colours in place on the CPU, with Qt (which spreads the work over
// the cores): what the renderer does to a preview as its last step, and the view to a picture it shows that
// no renderer converted.
void convertColours(QImage& picture, const QColorTransform& transform);

} // namespace prismatica
