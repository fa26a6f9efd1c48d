#include "ScreenColours.h"

#include <algorithm>

namespace prismatica {

namespace {

bool opaque(const QImage& picture) {
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        if (!std::all_of(line, line + picture.width(), [](QRgb pixel) { return qAlpha(pixel) == 255; }))
            return false;
    }
    return true;
}

} // namespace

// An opaque picture is converted as RGB32, which is the same bytes: Qt then skips unpremultiplying and
// premultiplying every pixel, which takes about as long as the conversion itself.
void convertColours(QImage& picture, const QColorTransform& transform) {
    Q_ASSERT(picture.format() == QImage::Format_ARGB32_Premultiplied);
    const bool asRgb32 = opaque(picture);
    if (asRgb32)
        picture.reinterpretAsFormat(QImage::Format_RGB32);
    picture.applyColorTransform(transform);
    if (asRgb32)
        picture.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace prismatica
