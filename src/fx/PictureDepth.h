#pragma once

#include <QImage>

namespace prismatica {

// The bits each colour channel of a picture is filtered at. Filters run on premultiplied pixels of either
// depth: 8 bits (Qt's ARGB32) as most pictures hold them, or 16 (Qt's RGBA64) for pictures with more levels
// than 256 a channel, which every pass then keeps.
enum class ChannelDepth { Eight, Sixteen };

// Sixteen for a picture of more than 8 bits a channel (16-bit or floating-point), else Eight.
ChannelDepth depthOf(const QImage& picture);

// The premultiplied format filters work on at `depth`.
QImage::Format filteredFormat(ChannelDepth depth);

// The bytes a pixel takes at `depth`.
int bytesPerPixel(ChannelDepth depth);

// The picture in the format filters work on at `depth`; itself when it is in that format already.
QImage atDepth(QImage picture, ChannelDepth depth);

} // namespace prismatica
