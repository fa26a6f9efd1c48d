#pragma once

#include <QImage>
#include <QSize>

namespace prismatica {

// Screen-size copies of pictures, for previews that render at the size they are shown.

// The picture shrunk to `size` by area averaging: every output pixel is the mean of the picture over the
// rectangle it covers, each input pixel weighted by the part of it inside (premultiplied, so transparent
// pixels add no colour). A side that grows takes the pixel under each output pixel's area, blended where two
// meet. The result is premultiplied ARGB32; null for a null picture or an empty size.
QImage shrinkPicture(const QImage& picture, QSize size);

// The largest size with the picture's shape (each side rounded, at least 1) that fits in `view`, and never
// larger than the picture itself; empty when either is empty.
QSize fittedSize(QSize picture, QSize view);

// The factor a picture was shrunk by to `shrunk` (what Filter::setPixelScale takes): the ratio of the longer
// sides, whose rounding moves the ratio least; 1 for an empty picture.
double shrinkScale(QSize picture, QSize shrunk);

} // namespace prismatica
