// The entry of the video library, the module that holds everything here that links FFmpeg and libyuv.
#include "FfmpegEncoder.h"
#include "FfmpegVideoSource.h"
#include "VideoLibrary.h"

namespace {

class FfmpegLibrary final : public VideoLibrary {
public:
    std::unique_ptr<VideoSource> openVideo(const QString& path) const override {
        return std::make_unique<FfmpegVideoSource>(path);
    }
    std::unique_ptr<VideoEncoder> encoderFor(const QString& suffix) const override {
        const FfmpegFormat* format = FfmpegFormat::forSuffix(suffix);
        return format ? std::make_unique<FfmpegEncoder>(*format) : nullptr;
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) const VideoLibrary* prismaticaVideoLibrary() {
    static const FfmpegLibrary library;
    return &library;
}
