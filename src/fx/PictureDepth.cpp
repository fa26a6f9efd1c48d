#include "PictureDepth.h"

namespace prismatica {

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
    picture.convertTo(filteredFormat(depth));
    return picture;
}

} // namespace prismatica
