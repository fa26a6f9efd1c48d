// The check that refuses a PNG or JPEG cut short before its decoder sees it, given any bytes as either.

#include "PictureFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView contents(data, qsizetype(size));
    PictureCutShort(contents, "png");
    PictureCutShort(contents, "jpeg");
    return 0;
}
