/*
 * Encodes frames into an animated WebP held in memory by libwebp, and writes the file in one go at
 * the end. start() must succeed before write(), since it creates both the output file and the
 * encoder. Each write() places its frame by the running count frames_, which finish() then uses
 * for the end of the last frame. abort(), which the destructor also calls, drops the encoder and
 * discards the file.
 */
#include "WebpWriter.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <cmath>
#include <cstring>

namespace {

// Lossy at a quality where photos show no artefacts at a glance; method 1 of 0 (fastest) to 6, as a clip
// has many frames to encode.
constexpr float quality = 80;
constexpr int method = 1;

} // namespace

WebpWriter::WebpWriter(const QString& path) : AnimationWriter(path), file_(path) {}

WebpWriter::~WebpWriter() {
    abort();
}

bool WebpWriter::start(QSize size, double fps) {
    // Tested before the file is created, so a refused size leaves nothing behind.
    if (size.width() > WEBP_MAX_DIMENSION || size.height() > WEBP_MAX_DIMENSION)
        return fail(QStringLiteral("WebP takes at most %1 pixels a side, not %2")
                        .arg(WEBP_MAX_DIMENSION)
                        .arg(sizeText(size)));
    if (!file_.create())
        return fail(file_.reason());
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options))
        return fail(QStringLiteral("libwebp's version differs"));
    options.anim_params.loop_count = 0; // for ever
    options.anim_params.bgcolor = 0;    // transparent
    encoder_ = WebPAnimEncoderNew(size.width(), size.height(), &options);
    if (!encoder_)
        return fail(QStringLiteral("WebP cannot start an animation of %1").arg(sizeText(size)));
    fps_ = fps;
    return true;
}

// Computed from the frame's number, not by adding rounded steps, so errors do not build up: at 30
// fps frames 1, 2 and 3 start at 33, 67 and 100 ms.
int WebpWriter::timestamp(qint64 frame) const {
    return int(std::llround(double(frame) * 1000 / fps_));
}

bool WebpWriter::write(const QImage& frame, FrameTime) {
    // QImage's ARGB32 is WebP's own ARGB word, unpremultiplied: a plain copy.
    const QImage pixels = frame.convertToFormat(QImage::Format_ARGB32);
    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture))
        return fail(QStringLiteral("libwebp's version differs"));
    config.quality = quality;
    config.method = method;
    // Must be set before WebPPictureAlloc(), which otherwise allocates YUV planes and no argb
    // buffer.
    picture.use_argb = 1;
    picture.width = pixels.width();
    picture.height = pixels.height();
    bool added = WebPPictureAlloc(&picture);
    if (added) {
        // Row by row, as the two images may pad their rows differently; argb_stride counts pixels,
        // memcpy() bytes.
        for (int y = 0; y < pixels.height(); ++y)
            std::memcpy(picture.argb + qsizetype(y) * picture.argb_stride, pixels.constScanLine(y),
                        std::size_t(pixels.width()) * 4);
        added = WebPAnimEncoderAdd(encoder_, &picture, timestamp(frames_), &config);
    }
    WebPPictureFree(&picture);
    if (!added)
        return fail(QString::fromUtf8(WebPAnimEncoderGetError(encoder_)));
    // Counted only once added, so a failed frame leaves no gap in the times.
    ++frames_;
    return true;
}

bool WebpWriter::finish() {
    // The last frame's end, given as a frame without a picture.
    WebPData data;
    WebPDataInit(&data);
    // The error text belongs to the encoder, so it is copied before release(); the assembled data
    // is the caller's and outlives it until WebPDataClear().
    const bool assembled = WebPAnimEncoderAdd(encoder_, nullptr, timestamp(frames_), nullptr) &&
                           WebPAnimEncoderAssemble(encoder_, &data);
    const QString encoderError = QString::fromUtf8(WebPAnimEncoderGetError(encoder_));
    release();
    const bool written = assembled && file_.write(reinterpret_cast<const char*>(data.bytes),
                                                  qint64(data.size)) == qint64(data.size);
    WebPDataClear(&data);
    if (!assembled)
        return fail(encoderError);
    if (!written || !file_.commit())
        return fail(file_.reason());
    return true;
}

void WebpWriter::abort() {
    release();
    file_.discard();
}

// Can be called repeatedly: the pointer is reset, and WebPAnimEncoderDelete() accepts null.
void WebpWriter::release() {
    WebPAnimEncoderDelete(encoder_);
    encoder_ = nullptr;
}
