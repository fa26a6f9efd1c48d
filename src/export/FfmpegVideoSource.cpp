#include "FfmpegVideoSource.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <QFile>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

qint64 frameDuration(const AVFrame* frame) {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 30, 100)
    return frame->duration;
#else
    return frame->pkt_duration;
#endif
}

// The quarter turns clockwise that the stream's display matrix asks for; a matrix that mirrors or turns by
// another angle is taken at the nearest quarter turn, as players do.
int quarterTurns(const AVStream* stream) {
    const auto* matrix =
        reinterpret_cast<const int32_t*>(av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!matrix)
        return 0;
    const double counterclockwise = av_display_rotation_get(matrix);
    if (std::isnan(counterclockwise))
        return 0;
    return (int(std::lround(-counterclockwise / 90)) % 4 + 4) % 4;
}

QString errorText(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace

void FfmpegVideoSource::FreePixels::operator()(uint8_t* pixels) const {
    av_free(pixels);
}

FfmpegVideoSource::FfmpegVideoSource(const QString& path) : VideoSource(path) {
    open(path);
}

FfmpegVideoSource::~FfmpegVideoSource() {
    sws_freeContext(scaler_);
    av_frame_free(&frame_);
    av_frame_free(&passed_);
    av_packet_free(&packet_);
    avcodec_free_context(&decoder_);
    avformat_close_input(&demuxer_);
}

bool FfmpegVideoSource::failed(Problem problem, int error) {
    return failed(problem, errorText(error));
}

bool FfmpegVideoSource::open(const QString& path) {
    if (int error = avformat_open_input(&demuxer_, QFile::encodeName(path).constData(), nullptr, nullptr);
        error < 0)
        return error == AVERROR_INVALIDDATA
                   ? failed(Unreadable,
                            QStringLiteral("libavformat does not read it as a clip: ") + errorText(error))
                   : failed(Unreadable, error);
    if (int error = avformat_find_stream_info(demuxer_, nullptr); error < 0)
        return failed(Unreadable, error);
    videoStream_ = av_find_best_stream(demuxer_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoStream_ < 0)
        return failed(NoVideo, QStringLiteral("it holds no video stream"));
    audioStream_ = av_find_best_stream(demuxer_, AVMEDIA_TYPE_AUDIO, -1, videoStream_, nullptr, 0);
    audioStream_ = audioStream_ < 0 ? -1 : audioStream_;
    for (unsigned i = 0; i < demuxer_->nb_streams; ++i)
        if (int(i) != videoStream_)
            demuxer_->streams[i]->discard = AVDISCARD_ALL;
    const AVStream* stream = demuxer_->streams[videoStream_];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        const char* name = avcodec_get_name(stream->codecpar->codec_id);
        char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
        av_fourcc_make_string(tag, stream->codecpar->codec_tag);
        return failed(UnknownCodec, QStringLiteral("no decoder here reads its video codec (%1, tag %2)")
                                        .arg(QString::fromUtf8(name), QString::fromUtf8(tag)));
    }
    decoder_ = avcodec_alloc_context3(codec);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    passed_ = av_frame_alloc();
    if (!decoder_ || !packet_ || !frame_ || !passed_)
        return failed(Unreadable, AVERROR(ENOMEM));
    if (int error = avcodec_parameters_to_context(decoder_, stream->codecpar); error < 0)
        return failed(Unreadable, error);
    decoder_->pkt_timebase = stream->time_base;
    decoder_->thread_count = 0; // as many as there are cores
    if (int error = avcodec_open2(decoder_, codec, nullptr); error < 0)
        return failed(UnknownCodec, error);
    if (decoder_->width < 1 || decoder_->height < 1)
        return failed(Unreadable, QStringLiteral("its video stream has no frame size"));
    rotation_ = quarterTurns(stream) * 90;
    return true;
}

QSize FfmpegVideoSource::size() const {
    const QSize stored(decoder_->width, decoder_->height);
    return rotation_ % 180 ? stored.transposed() : stored;
}

double FfmpegVideoSource::fps() const {
    const AVStream* stream = demuxer_->streams[videoStream_];
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    return rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25;
}

std::pair<int, int> FfmpegVideoSource::timeBase() const {
    const AVRational unit = demuxer_->streams[videoStream_]->time_base;
    return {unit.num, unit.den};
}

qint64 FfmpegVideoSource::startTime() const {
    const qint64 start = demuxer_->streams[videoStream_]->start_time;
    return start == AV_NOPTS_VALUE ? 0 : start;
}

qint64 FfmpegVideoSource::length() const {
    const AVStream* stream = demuxer_->streams[videoStream_];
    if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE)
        return stream->duration;
    if (demuxer_->duration > 0 && demuxer_->duration != AV_NOPTS_VALUE)
        return av_rescale_q(demuxer_->duration, AV_TIME_BASE_Q, stream->time_base);
    return 0;
}

qint64 FfmpegVideoSource::frameCount() const {
    const AVStream* stream = demuxer_->streams[videoStream_];
    if (stream->nb_frames > 0)
        return stream->nb_frames;
    return std::max<qint64>(1, std::llround(double(length()) * av_q2d(stream->time_base) * fps()));
}

bool FfmpegVideoSource::next() {
    return decode() && convert();
}

bool FfmpegVideoSource::seek(qint64 time) {
    if (!ok())
        return false;
    if (decodedFrames_ > 0 && time_ <= time && time < time_ + duration_)
        return true;
    if (!keyFrameBetween(time))
        return decodeTo(time);
    if (int error = av_seek_frame(demuxer_, videoStream_, std::max(time, startTime()), AVSEEK_FLAG_BACKWARD);
        error < 0)
        return failed(Unreadable, error);
    avcodec_flush_buffers(decoder_);
    drained_ = false;
    sought_ = true;
    return decodeTo(time);
}

// Whether the clip's index holds a key frame after the frame decoded last and at or before `time`; true
// without an index, or before the first frame. Without one, decoding on from there is cheaper than going back
// to the key frame before `time`.
bool FfmpegVideoSource::keyFrameBetween(qint64 time) const {
    if (decodedFrames_ == 0 || drained_ || time < time_)
        return true;
    const AVStream* stream = demuxer_->streams[videoStream_];
    const int key = av_index_search_timestamp(const_cast<AVStream*>(stream), time, AVSEEK_FLAG_BACKWARD);
    const AVIndexEntry* entry =
        key < 0 ? nullptr : avformat_index_get_entry(const_cast<AVStream*>(stream), key);
    return !entry || entry->timestamp > time_;
}

// Decodes on to the frame showing at `time`. Frames before it are decoded but not converted, which would
// cost as much again.
bool FfmpegVideoSource::decodeTo(qint64 time) {
    av_frame_unref(passed_);
    while (decode()) {
        if (time_ + duration_ > time)
            return convert();
        av_frame_unref(passed_);
        av_frame_move_ref(passed_, frame_);
    }
    if (!ok() || !passed_->buf[0])
        return false;
    av_frame_move_ref(frame_, passed_); // the time sought is past the last frame, which time_ still tells
    return convert();
}

// Takes the next frame from the decoder, feeding it packets as it asks; false at the end or on a problem.
bool FfmpegVideoSource::decode() {
    if (!ok())
        return false;
    while (!receive()) {
        if (drained_ && ok() && decodedFrames_ == 0)
            return failed(Unreadable, QStringLiteral("it holds no frame"));
        if (!ok() || drained_)
            return false;
        const int read = av_read_frame(demuxer_, packet_);
        if (read == AVERROR_EOF) {
            if (cutShort())
                return false;
            drained_ = true;
            avcodec_send_packet(decoder_, nullptr);
            continue;
        }
        if (read < 0)
            return failed(Unreadable, read);
        const bool damaged = packet_->flags & AV_PKT_FLAG_CORRUPT;
        const bool video = packet_->stream_index == videoStream_;
        videoPackets_ += video;
        const int sent = video ? avcodec_send_packet(decoder_, packet_) : 0;
        av_packet_unref(packet_);
        if (damaged)
            return failed(Unreadable, QStringLiteral("it is cut short or damaged"));
        if (sent < 0 && sent != AVERROR(EAGAIN))
            return failed(Unreadable, sent);
    }
    return true;
}

// True, with the problem said, when the file ends before the frames its index counts.
bool FfmpegVideoSource::cutShort() {
    const qint64 counted = demuxer_->streams[videoStream_]->nb_frames;
    if (sought_ || counted <= videoPackets_)
        return false;
    failed(
        Unreadable,
        QStringLiteral("it is cut short: it ends after %1 of its %2 frames").arg(videoPackets_).arg(counted));
    return true;
}

// Takes a decoded frame, if the decoder has one ready.
bool FfmpegVideoSource::receive() {
    const int error = avcodec_receive_frame(decoder_, frame_);
    if (error == AVERROR(EAGAIN) || error == AVERROR_EOF)
        return false;
    if (error < 0)
        return failed(Unreadable, error);
    ++decodedFrames_;
    const AVStream* stream = demuxer_->streams[videoStream_];
    time_ =
        frame_->best_effort_timestamp != AV_NOPTS_VALUE ? frame_->best_effort_timestamp : time_ + duration_;
    duration_ = frameDuration(frame_);
    if (duration_ <= 0)
        duration_ = std::max<qint64>(1, av_rescale_q(1, av_inv_q(av_d2q(fps(), 100000)), stream->time_base));
    return true;
}

bool FfmpegVideoSource::convert() {
    const int width = frame_->width, height = frame_->height;
    // swscale's vector code writes whole blocks of pixels, past the end of a row whose width is not a
    // multiple of theirs: the rows are padded, and a spare row follows the last.
    const int stride = FFALIGN(width * 4, 64);
    if (decoded_.size() != QSize(width, height)) {
        decoded_ = QImage();
        pixels_.reset(static_cast<uint8_t*>(av_malloc(std::size_t(stride) * (height + 1))));
        if (!pixels_)
            return failed(Unreadable, AVERROR(ENOMEM));
    }
    // A new picture over the same pixels each frame: nothing keeps a copy of the last one. swscale writes
    // RGB32's alpha as opaque, so the pixels are premultiplied ARGB32 as they are, the format the filters
    // take without converting a copy of each frame.
    decoded_ = QImage(pixels_.get(), width, height, stride, QImage::Format_ARGB32_Premultiplied);
    scaler_ = sws_getCachedContext(scaler_, width, height, AVPixelFormat(frame_->format), width, height,
                                   AV_PIX_FMT_RGB32, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!scaler_)
        return failed(Unreadable, QStringLiteral("its frames' pixel format cannot be converted"));
    // YUV to RGB with the matrix and range that the frame says it was made with (BT.601 when it says none).
    const int matrix = frame_->colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : int(frame_->colorspace);
    const int* coefficients = sws_getCoefficients(matrix);
    sws_setColorspaceDetails(scaler_, coefficients, frame_->color_range == AVCOL_RANGE_JPEG,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    uint8_t* const planes[] = {pixels_.get()};
    const int strides[] = {stride};
    sws_scale(scaler_, frame_->data, frame_->linesize, 0, height, planes, strides);
    av_frame_unref(frame_);
    if (rotation_)
        turned_ = decoded_.transformed(QTransform().rotate(rotation_));
    return true;
}
