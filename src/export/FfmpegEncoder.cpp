#include "FfmpegEncoder.h"

#include "OutputFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <libyuv/convert_from_argb.h>
#include <libyuv/planar_functions.h>

#include <QFile>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

// QImage's ARGB32 formats are 32-bit words in the machine's byte order, which is what FFmpeg calls RGB32.
constexpr AVPixelFormat qimagePixels = AV_PIX_FMT_RGB32;

// H.264 at x264's "superfast" preset: "veryfast" makes files half the size but takes half as long again, and
// these clips are short. GIF: one palette for the clip, made from frames spread over it, with ordered
// (Bayer) dithering: error diffusion costs ten times as long at 1280x720 and flickers from frame to frame.
// The colours lose their lowest two bits before the palette is looked up, which halves the time paletteuse
// spends searching the palette and is far finer than the dithering's own steps.
constexpr FfmpegFormat formats[] = {
    {"mp4", "mp4", "libx264", AV_PIX_FMT_YUV420P, false, true, "aac", "preset=superfast:crf=20", 0, nullptr,
     nullptr},
    {"webm", "webm", "libvpx-vp9", AV_PIX_FMT_YUVA420P, true, false, "libopus",
     "deadline=realtime:cpu-used=8:row-mt=1:crf=24:b=0", 0, nullptr, nullptr},
    {"gif", "gif", "gif", AV_PIX_FMT_PAL8, true, false, nullptr, nullptr, 8, "palettegen=stats_mode=full",
     "[in]lutrgb=r='bitand(val,252)':g='bitand(val,252)':b='bitand(val,252)'[coarse];"
     "[coarse][palette]paletteuse=dither=bayer:bayer_scale=3"},
};

// libavformat writes through these into the OutputFile.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
int writeToFile(void* file, const uint8_t* data, int size) {
#else
int writeToFile(void* file, uint8_t* data, int size) {
#endif
    const qint64 written = static_cast<QIODevice*>(file)->write(reinterpret_cast<const char*>(data), size);
    return written == size ? size : AVERROR(EIO);
}

int64_t seekInFile(void* opaque, int64_t offset, int whence) {
    // Through QIODevice: the file's own functions are the program's, which this library does not link.
    auto* file = static_cast<QIODevice*>(opaque);
    if (whence & AVSEEK_SIZE)
        return file->size();
    whence &= ~AVSEEK_FORCE;
    const qint64 position = whence == SEEK_SET   ? offset
                            : whence == SEEK_CUR ? file->pos() + offset
                                                 : file->size() + offset;
    return file->seek(position) ? position : AVERROR(EIO);
}

constexpr int ioBufferSize = 1 << 16;

// FFmpeg's libraries speak on stderr; their errors are kept instead (the last one of each thread), to say
// in the writer's one error line why it failed, and the rest is not shown.
thread_local QString lastLibraryError;

void keepLibraryErrors(void* context, int level, const char* format, va_list arguments) {
    if (level > AV_LOG_ERROR)
        return;
    char line[1024];
    int printPrefix = 1;
    av_log_format_line(context, level, format, arguments, line, sizeof line, &printPrefix);
    lastLibraryError = QString::fromUtf8(line).trimmed();
}

} // namespace

const FfmpegFormat* FfmpegFormat::forSuffix(const QString& suffix) {
    for (const FfmpegFormat& format : formats)
        if (suffix == QLatin1String(format.suffix))
            return &format;
    return nullptr;
}

FfmpegEncoder::FfmpegEncoder(const FfmpegFormat& format) : format_(format) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_callback(keepLibraryErrors); });
}

FfmpegEncoder::~FfmpegEncoder() {
    abort();
}

bool FfmpegEncoder::start(OutputFile& file, QSize size, double fps, const ClipStreams& clip) {
    file_ = &file;
    clip_ = clip;
    lastLibraryError.clear();
    size_ = format_.evenSides ? QSize(size.width() & ~1, size.height() & ~1) : size;
    if (size_.isEmpty())
        return fail(QStringLiteral("%1 is too small for %2")
                        .arg(AnimationWriter::sizeText(size), QString::fromLatin1(format_.suffix)));
    if (size_ != size)
        note_ = QStringLiteral("%1 has an odd side, which H.264 in 4:2:0 cannot hold: the video is %2, "
                               "without the last column or row")
                    .arg(AnimationWriter::sizeText(size), AnimationWriter::sizeText(size_));
    if (!openMuxer() || !openEncoder(fps))
        return false;
    if (format_.paletteFrom && !makeGraph(paletteGraph_, format_.paletteFrom, qimagePixels, false))
        return false;
    if (int error = avformat_write_header(muxer_, nullptr); error < 0)
        return ffmpegFailed("the file's header", error);
    trailerOwed_ = true;
    return true;
}

bool FfmpegEncoder::openMuxer() {
    if (int error = avformat_alloc_output_context2(&muxer_, nullptr, format_.muxer, nullptr); error < 0)
        return ffmpegFailed(format_.muxer, error);
    auto* buffer = static_cast<unsigned char*>(av_malloc(ioBufferSize));
    muxer_->pb = avio_alloc_context(buffer, ioBufferSize, 1, static_cast<QIODevice*>(file_), nullptr,
                                    writeToFile, seekInFile);
    if (!muxer_->pb) {
        av_free(buffer);
        return ffmpegFailed("the output", AVERROR(ENOMEM));
    }
    muxer_->flags |= AVFMT_FLAG_CUSTOM_IO;
    stream_ = avformat_new_stream(muxer_, nullptr);
    if (!stream_)
        return ffmpegFailed("the stream", AVERROR(ENOMEM));
    if (!holdsSound())
        return true;
    const ClipStreams& clip = clip_;
    if (clip.soundThen.isEmpty())
        return clip.soundFrom.isEmpty() || openSound();
    // Two clips joined: the first's sound fades out over the overlap as the second's fades in.
    const SoundMix::Fade overlap{clip.joinAt, clip.joinAt + clip.overlap};
    std::vector<SoundMix::Track> tracks;
    if (!clip.soundFrom.isEmpty())
        tracks.push_back({clip.soundFrom, 0, {}, overlap});
    tracks.push_back({clip.soundThen, clip.thenOffset, overlap, {}});
    return mixSound(std::move(tracks));
}

bool FfmpegEncoder::mixSound(std::vector<SoundMix::Track> tracks) {
    mix_ = std::make_unique<SoundMix>(muxer_, format_.soundEncoder, std::move(tracks));
    return mix_->error().isEmpty() || fail(mix_->error());
}

// A stream for the clip's sound, copied packet by packet from a reader of its own over the clip's file.
bool FfmpegEncoder::openSound() {
    const QByteArray name = QFile::encodeName(clip_.soundFrom);
    if (int error = avformat_open_input(&soundIn_, name.constData(), nullptr, nullptr); error < 0)
        return ffmpegFailed("the clip's sound", error);
    if (int error = avformat_find_stream_info(soundIn_, nullptr); error < 0)
        return ffmpegFailed("the clip's sound", error);
    soundInStream_ = av_find_best_stream(soundIn_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (soundInStream_ < 0) {
        avformat_close_input(&soundIn_);
        return true;
    }
    for (unsigned i = 0; i < soundIn_->nb_streams; ++i)
        if (int(i) != soundInStream_)
            soundIn_->streams[i]->discard = AVDISCARD_ALL;
    const AVCodecParameters* sound = soundIn_->streams[soundInStream_]->codecpar;
    // A sound that the container does not hold as it is (AAC in WebM) is re-encoded.
    if (avformat_query_codec(muxer_->oformat, sound->codec_id, FF_COMPLIANCE_NORMAL) != 1) {
        avformat_close_input(&soundIn_);
        return mixSound({{clip_.soundFrom, 0, {}, {}}});
    }
    soundOut_ = avformat_new_stream(muxer_, nullptr);
    soundPacket_ = av_packet_alloc();
    if (!soundOut_ || !soundPacket_)
        return ffmpegFailed("the sound", AVERROR(ENOMEM));
    if (int error = avcodec_parameters_copy(soundOut_->codecpar, sound); error < 0)
        return ffmpegFailed("the sound", error);
    soundOut_->codecpar->codec_tag = 0; // the container's own
    soundOut_->time_base = soundIn_->streams[soundInStream_]->time_base;
    return true;
}

// Reads the sound's next packet into soundPacket_; false at its end (soundIn_ closed) or on an error.
bool FfmpegEncoder::readSound() {
    for (;;) {
        const int error = av_read_frame(soundIn_, soundPacket_);
        if (error == AVERROR_EOF) {
            avformat_close_input(&soundIn_);
            return false;
        }
        if (error < 0)
            return ffmpegFailed("the clip's sound", error);
        if (soundPacket_->stream_index == soundInStream_) {
            soundWaiting_ = true;
            return true;
        }
        av_packet_unref(soundPacket_);
    }
}

// Copies the sound up to time `until` (in units of unitNum/unitDen seconds), so that it goes into the file
// beside the frames of the same time; all that is left when `until` is INT64_MAX.
bool FfmpegEncoder::copySound(int64_t until, int unitNum, int unitDen) {
    while (soundIn_) {
        if (!soundWaiting_ && !readSound())
            return !soundIn_; // its end, or else an error
        const AVRational unit = soundIn_->streams[soundInStream_]->time_base;
        const int64_t time = soundPacket_->dts != AV_NOPTS_VALUE ? soundPacket_->dts : soundPacket_->pts;
        if (until != INT64_MAX && time != AV_NOPTS_VALUE &&
            av_compare_ts(time, unit, until, {unitNum, unitDen}) > 0)
            return true;
        av_packet_rescale_ts(soundPacket_, unit, soundOut_->time_base);
        soundPacket_->stream_index = soundOut_->index;
        soundPacket_->pos = -1;
        soundWaiting_ = false;
        if (int error = av_interleaved_write_frame(muxer_, soundPacket_);
            error < 0 || !fileTrouble().isEmpty())
            return ffmpegFailed("the file", error);
    }
    return true;
}

bool FfmpegEncoder::openEncoder(double fps) {
    const AVCodec* codec = avcodec_find_encoder_by_name(format_.encoder);
    if (!codec)
        return ffmpegFailed(format_.encoder, AVERROR_ENCODER_NOT_FOUND);
    encoder_ = avcodec_alloc_context3(codec);
    if (!encoder_)
        return ffmpegFailed(format_.encoder, AVERROR(ENOMEM));
    const AVRational rate = av_d2q(fps, 1000000);
    encoder_->width = size_.width();
    encoder_->height = size_.height();
    encoder_->pix_fmt = format_.pixels;
    encoder_->time_base =
        clip_.timeBaseNum > 0 ? AVRational{clip_.timeBaseNum, clip_.timeBaseDen} : av_inv_q(rate);
    encoder_->framerate = rate;
    encoder_->sample_aspect_ratio = {1, 1};
    // libyuv's RGB to YUV conversion (convert()), said in the file so that players convert back alike.
    if (format_.pixels != AV_PIX_FMT_PAL8) {
        encoder_->colorspace = AVCOL_SPC_SMPTE170M;
        encoder_->color_range = AVCOL_RANGE_MPEG;
    }
    if (muxer_->oformat->flags & AVFMT_GLOBALHEADER)
        encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (format_.options)
        av_dict_parse_string(&options, format_.options, "=", ":", 0);
    const int error = avcodec_open2(encoder_, codec, &options);
    av_dict_free(&options);
    if (error < 0)
        return ffmpegFailed(format_.encoder, error);
    if (int e = avcodec_parameters_from_context(stream_->codecpar, encoder_); e < 0)
        return ffmpegFailed(format_.encoder, e);
    stream_->time_base = encoder_->time_base;
    stream_->avg_frame_rate = rate;
    stream_->r_frame_rate = rate;

    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!frame_ || !packet_)
        return ffmpegFailed("a frame", AVERROR(ENOMEM));
    frame_->format = format_.paletteFrom ? qimagePixels : format_.pixels;
    frame_->width = size_.width();
    frame_->height = size_.height();
    if (int e = av_frame_get_buffer(frame_, 0); e < 0)
        return ffmpegFailed("a frame", e);
    return true;
}

// A graph of `description` from the frames ("in", and "palette" when there is one) to the format `output`.
bool FfmpegEncoder::makeGraph(Graph& graph, const char* description, AVPixelFormat output, bool withPalette) {
    graph.graph = avfilter_graph_alloc();
    if (!graph.graph)
        return ffmpegFailed("the filter graph", AVERROR(ENOMEM));
    const auto sourceArguments = [&](QSize size) {
        return QStringLiteral("video_size=%1x%2:pix_fmt=%3:time_base=%4/%5:pixel_aspect=1/1")
            .arg(size.width())
            .arg(size.height())
            .arg(int(qimagePixels))
            .arg(encoder_->time_base.num)
            .arg(encoder_->time_base.den)
            .toLatin1();
    };
    const AVFilter* buffer = avfilter_get_by_name("buffer");
    int error = avfilter_graph_create_filter(&graph.source, buffer, "in", sourceArguments(size_).constData(),
                                             nullptr, graph.graph);
    if (error >= 0 && withPalette)
        error = avfilter_graph_create_filter(&graph.palette, buffer, "palette",
                                             sourceArguments({palette_->width, palette_->height}).constData(),
                                             nullptr, graph.graph);
    if (error >= 0)
        error = avfilter_graph_create_filter(&graph.sink, avfilter_get_by_name("buffersink"), "out", nullptr,
                                             nullptr, graph.graph);
    const AVPixelFormat sinkPixels[] = {output, AV_PIX_FMT_NONE};
    if (error >= 0)
        error =
            av_opt_set_int_list(graph.sink, "pix_fmts", sinkPixels, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN);
    if (error < 0)
        return ffmpegFailed("the filter graph", error);

    // The description's open ends: its inputs are fed by the sources, its output feeds the sink.
    AVFilterInOut* inputs = nullptr;
    AVFilterInOut* outputs = avfilter_inout_alloc();
    for (AVFilterContext* source : {graph.palette, graph.source}) {
        if (!source)
            continue;
        AVFilterInOut* input = avfilter_inout_alloc();
        if (input) {
            input->name = av_strdup(source == graph.palette ? "palette" : "in");
            input->filter_ctx = source;
            input->next = inputs;
        }
        inputs = input;
    }
    if (inputs && outputs) {
        outputs->name = av_strdup("out");
        outputs->filter_ctx = graph.sink;
        error = avfilter_graph_parse_ptr(graph.graph, description, &outputs, &inputs, nullptr);
    } else {
        error = AVERROR(ENOMEM);
    }
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (error >= 0)
        error = avfilter_graph_config(graph.graph, nullptr);
    return error >= 0 || ffmpegFailed("the filter graph", error);
}

bool FfmpegEncoder::sample(const QImage& frame) {
    if (!paletteGraph_.graph)
        return true;
    if (!convert(frame))
        return false;
    frame_->pts = samples_++;
    if (int error = av_buffersrc_add_frame_flags(paletteGraph_.source, frame_, AV_BUFFERSRC_FLAG_KEEP_REF);
        error < 0)
        return ffmpegFailed("the palette", error);
    return true;
}

// Ends the samples, takes the palette made from them and starts the graphs that use it.
bool FfmpegEncoder::usePalette() {
    int error = av_buffersrc_add_frame_flags(paletteGraph_.source, nullptr, 0);
    palette_ = av_frame_alloc();
    if (error >= 0)
        error = palette_ ? av_buffersink_get_frame(paletteGraph_.sink, palette_) : AVERROR(ENOMEM);
    if (error < 0)
        return ffmpegFailed("the palette", error);
    palette_->pts = 0;
    mappings_.resize(std::clamp(QThread::idealThreadCount(), 1, 4));
    for (Mapping& mapping : mappings_) {
        if (!makeGraph(mapping.graph, format_.paletteUse, format_.pixels, true))
            return false;
        // The palette is each graph's second input for the whole clip: it holds it after the palette's end.
        error = av_buffersrc_add_frame_flags(mapping.graph.palette, palette_, AV_BUFFERSRC_FLAG_KEEP_REF);
        if (error >= 0)
            error = av_buffersrc_add_frame_flags(mapping.graph.palette, nullptr, 0);
        if (error < 0)
            return ffmpegFailed("the palette", error);
    }
    return true;
}

bool FfmpegEncoder::write(const QImage& frame, FrameTime time) {
    if (!convert(frame))
        return false;
    frame_->pts = time.time >= 0 ? time.time : nextPts_++;
    durations_[frame_->pts] = std::max<qint64>(1, time.duration);
    if (!paletteGraph_.graph)
        return encode(frame_);
    mappedOrder_.push_back(frame_->pts);
    if (mappings_.empty() && !usePalette())
        return false;
    AVFrame* copy = av_frame_clone(frame_);
    return copy ? mapFrame(copy) : ffmpegFailed("a frame", AVERROR(ENOMEM));
}

// Hands `frame` (or the end of the frames, null) to its graph once that graph's last frame is collected.
bool FfmpegEncoder::mapFrame(AVFrame* frame) {
    Mapping& mapping = mappings_[std::size_t(framesMapped_++) % mappings_.size()];
    if (!collect(mapping)) {
        av_frame_free(&frame);
        return false;
    }
    mapping.job = std::async(std::launch::async, runGraph, mapping.graph, frame);
    return encodeMapped();
}

FfmpegEncoder::Mapped FfmpegEncoder::runGraph(const Graph& graph, AVFrame* frame) {
    lastLibraryError.clear();
    Mapped mapped;
    mapped.error = av_buffersrc_add_frame_flags(graph.source, frame, 0);
    av_frame_free(&frame);
    while (mapped.error >= 0) {
        AVFrame* out = av_frame_alloc();
        const int error = out ? av_buffersink_get_frame(graph.sink, out) : AVERROR(ENOMEM);
        if (error < 0) {
            av_frame_free(&out);
            if (error != AVERROR(EAGAIN) && error != AVERROR_EOF)
                mapped.error = error;
            break;
        }
        mapped.frames.push_back(out);
    }
    mapped.libraryError = lastLibraryError;
    return mapped;
}

// Waits for the frame `mapping` works on, if any, and keeps what it made.
bool FfmpegEncoder::collect(Mapping& mapping) {
    return !mapping.job.valid() || keep(mapping.job.get());
}

bool FfmpegEncoder::keep(Mapped mapped) {
    for (AVFrame* frame : mapped.frames)
        mapped_.emplace(frame->pts, frame);
    if (mapped.error >= 0)
        return true;
    lastLibraryError = mapped.libraryError;
    return ffmpegFailed("the filter graph", mapped.error);
}

// Encodes the mapped frames whose turn has come.
bool FfmpegEncoder::encodeMapped() {
    for (auto next = mapped_.begin();
         next != mapped_.end() && !mappedOrder_.empty() && next->first == mappedOrder_.front();
         next = mapped_.erase(next)) {
        const bool encoded = encode(next->second);
        av_frame_free(&next->second);
        if (!encoded)
            return false;
        mappedOrder_.pop_front();
    }
    return true;
}

bool FfmpegEncoder::convert(const QImage& frame) {
    // Without alpha in the file, premultiplied colours are the frame laid over black.
    const QImage pixels = frame.convertToFormat(format_.keepsAlpha ? QImage::Format_ARGB32
                                                                   : QImage::Format_ARGB32_Premultiplied);
    // The encoder or the filter graph may still hold the last frame's buffer.
    if (int error = av_frame_make_writable(frame_); error < 0)
        return ffmpegFailed("a frame", error);
    const uint8_t* bits = pixels.constBits();
    const int stride = int(pixels.bytesPerLine());
    const int width = size_.width(), height = size_.height();
    if (frame_->format == qimagePixels) {
        av_image_copy_plane(frame_->data[0], frame_->linesize[0], bits, stride, width * 4, height);
        return true;
    }
    // BT.601 in limited range, with each chroma sample the mean of its 2x2 pixels. libyuv's ARGB is QImage's
    // ARGB32 byte for byte, as qimagePixels is.
    uint8_t* const* planes = frame_->data;
    const int* strides = frame_->linesize;
    int error = libyuv::ARGBToI420(bits, stride, planes[0], strides[0], planes[1], strides[1], planes[2],
                                   strides[2], width, height);
    if (error == 0 && frame_->format == AV_PIX_FMT_YUVA420P)
        error = libyuv::ARGBExtractAlpha(bits, stride, planes[3], strides[3], width, height);
    return error == 0 || ffmpegFailed("the colour conversion", AVERROR(EINVAL));
}

bool FfmpegEncoder::encode(AVFrame* frame) {
    if (int error = avcodec_send_frame(encoder_, frame); error < 0)
        return ffmpegFailed(format_.encoder, error);
    for (;;) {
        const int error = avcodec_receive_packet(encoder_, packet_);
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF)
            return true;
        if (error < 0)
            return ffmpegFailed(format_.encoder, error);
        // Each frame lasts until the next one's time in the stream's units (a GIF's are hundredths), so that
        // the last one ends at the clip's exact length too.
        const auto duration = durations_.find(packet_->pts);
        const int64_t end = av_rescale_q(packet_->pts + (duration != durations_.end() ? duration->second : 1),
                                         encoder_->time_base, stream_->time_base);
        if (duration != durations_.end())
            durations_.erase(duration);
        const int64_t decoded = packet_->dts != AV_NOPTS_VALUE ? packet_->dts : packet_->pts;
        if (soundIn_ && !copySound(decoded, encoder_->time_base.num, encoder_->time_base.den))
            return false;
        if (mix_ && !mix_->writeUntil(double(decoded) * av_q2d(encoder_->time_base)))
            return fail(mix_->error());
        av_packet_rescale_ts(packet_, encoder_->time_base, stream_->time_base);
        packet_->duration = end - packet_->pts;
        lastDuration_ = packet_->duration;
        packet_->stream_index = stream_->index;
        if (int e = av_interleaved_write_frame(muxer_, packet_); e < 0 || !fileTrouble().isEmpty())
            return ffmpegFailed("the file", e);
    }
}

bool FfmpegEncoder::finish() {
    for (Mapping& mapping : mappings_)
        if (!collect(mapping) || !keep(runGraph(mapping.graph, nullptr)))
            return false;
    if (!encodeMapped())
        return false;
    if (!mapped_.empty())
        return fail(QStringLiteral("a frame did not come out of the palette"));
    if (!encode(nullptr) || !copySound(INT64_MAX, 1, 1))
        return false;
    if (mix_ && !mix_->finish())
        return fail(mix_->error());
    // GIF's muxer gives the last frame the one before's delay unless told its own.
    av_opt_set_int(muxer_->priv_data, "final_delay", lastDuration_, 0);
    trailerOwed_ = false;
    if (int error = av_write_trailer(muxer_); error < 0)
        return ffmpegFailed("the file", error);
    avio_flush(muxer_->pb);
    release();
    return true;
}

void FfmpegEncoder::abort() {
    // Some muxers free what they hold only in the trailer (GIF's keeps the last packet for its delay), so an
    // abandoned file gets one too before it is thrown away.
    if (std::exchange(trailerOwed_, false))
        av_write_trailer(muxer_);
    release();
}

bool FfmpegEncoder::ffmpegFailed(const char* what, int error) {
    // A write that failed has the file's own reason (e.g. a full disk).
    if (const QString trouble = fileTrouble(); !trouble.isEmpty())
        return fail(QStringLiteral("%1: %2").arg(QString::fromLatin1(what), trouble));
    char reason[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, reason, sizeof reason);
    QString why = QString::fromUtf8(reason);
    if (!lastLibraryError.isEmpty())
        why += QStringLiteral(" (%1)").arg(lastLibraryError);
    return fail(QStringLiteral("%1: %2").arg(QString::fromLatin1(what), why));
}

bool FfmpegEncoder::fail(const QString& why) {
    error_ = why;
    return false;
}

QString FfmpegEncoder::fileTrouble() const {
    return file_ ? file_->reason() : QString();
}

void FfmpegEncoder::release() {
    mix_.reset();
    for (Mapping& mapping : mappings_) {
        if (mapping.job.valid())
            for (AVFrame* frame : mapping.job.get().frames)
                av_frame_free(&frame);
        avfilter_graph_free(&mapping.graph.graph);
    }
    mappings_.clear();
    for (auto& [pts, frame] : mapped_)
        av_frame_free(&frame);
    mapped_.clear();
    avfilter_graph_free(&paletteGraph_.graph);
    paletteGraph_ = {};
    av_frame_free(&palette_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    av_packet_free(&soundPacket_);
    avformat_close_input(&soundIn_);
    soundOut_ = nullptr;
    soundWaiting_ = false;
    durations_.clear();
    mappedOrder_.clear();
    avcodec_free_context(&encoder_);
    if (muxer_) {
        if (muxer_->pb)
            av_freep(&muxer_->pb->buffer);
        avio_context_free(&muxer_->pb);
        avformat_free_context(muxer_);
        muxer_ = nullptr;
    }
    stream_ = nullptr;
}
