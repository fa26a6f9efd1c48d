#include "PictureDepth.h"

namespace prismatica {

namespace {

// 16-bit and floating-point formats whose colours are not premultiplied by their alpha.
bool straightDeep(QImage::Format format) {
    return format == QImage::Format_RGBA64 || format == QImage::Format_RGBA16FPx4 ||
           format == QImage::Format_RGBA32FPx4;
}

// Qt 6.4, premultiplying those into RGBA64, multiplies the alpha by itself as well (half transparent comes
// out a quarter); QRgba64 premultiplies one pixel right.
QImage premultipliedDeep(QImage picture) {
    picture.convertTo(QImage::Format_RGBA64);
    for (int y = 0; y < picture.height(); ++y) {
        QRgba64* row = reinterpret_cast<QRgba64*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            row[x] = row[x].premultiplied();
    }
    picture.reinterpretAsFormat(QImage::Format_RGBA64_Premultiplied);
    return picture;
}

} // namespace

ChannelDepth depthOf(const QImage& picture) {
    switch (picture.format()) {
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
        return ChannelDepth::Sixteen;
    default:
        return ChannelDepth::Eight;
    }
}

QImage::Format filteredFormat(ChannelDepth depth) {
    return depth == ChannelDepth::Sixteen ? QImage::Format_RGBA64_Premultiplied
                                          : QImage::Format_ARGB32_Premultiplied;
}

int bytesPerPixel(ChannelDepth depth) {
    return depth == ChannelDepth::Sixteen ? 8 : 4;
}

QImage atDepth(QImage picture, ChannelDepth depth) {
    if (depth == ChannelDepth::Sixteen && straightDeep(picture.format()))
        return premultipliedDeep(std::move(picture));
    picture.convertTo(filteredFormat(depth));
    return picture;
}

} // namespace prismatica
