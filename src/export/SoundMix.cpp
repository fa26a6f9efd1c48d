/*
 * Mixes the sound of several files into one encoded audio stream of a muxer. The constructor opens
 * a decoder for each track, then the encoder, then a resampler from each decoder to the encoder's
 * rate and channels. After that writeUntil() and finish() work chunk by chunk: fill() decodes and
 * resamples what a chunk needs, writeChunk() adds it up with the fades, and encode() hands the
 * packets to the muxer. All positions are counted in output samples, with written_ as the common
 * clock. A failure is kept in error_, after which writeUntil() and finish() refuse to go on.
 */
#include "SoundMix.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <QFile>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The samples of each frame the encoder takes (AAC: 1024, Opus: 960 at 48 kHz).
int frameSamples(const AVCodecContext* encoder) {
    // frame_size is 0 for an encoder that takes any number of samples; the chunk size is then free
    // to choose.
    return encoder->frame_size > 0 ? encoder->frame_size : 1024;
}

} // namespace

// One track being decoded, with a sliding window of its resampled sound: samples[c][k] is channel
// c at output sample first + k. decode() adds at the back, and writeChunk() drops from the front
// what it has used and moves `first` on by as much.
struct SoundMix::Source {
    Track track;
    AVFormatContext* in = nullptr;
    int stream = -1;
    AVCodecContext* decoder = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    std::vector<std::vector<float>> samples;            // per channel, the first at output sample `first`
    int64_t first = -1;                                 // -1 until the first frame is decoded
    int64_t last = std::numeric_limits<int64_t>::max(); // the output sample after its fade out
    bool ended = false;

    // The output sample just after the window; it means something only once `first` is set.
    int64_t end() const { return first + int64_t(samples.front().size()); }
    // Sound past the fade out would be mixed at gain 0, so a source counts as done there even if
    // its file goes on.
    bool done() const { return ended || (first >= 0 && end() >= last); }

    // These calls accept null pointers, so a source that the constructor gives up half way is
    // freed in the same way as a complete one.
    ~Source() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&resampler);
        avcodec_free_context(&decoder);
        avformat_close_input(&in);
    }
};

SoundMix::SoundMix(AVFormatContext* muxer, const char* encoder, std::vector<Track> tracks) : muxer_(muxer) {
    for (Track& track : tracks) {
        auto source = std::make_unique<Source>();
        source->track = track;
        const QByteArray name = QFile::encodeName(track.path);
        // Each step below runs only while `error` is not negative, so the first failure is the one
        // reported. A stream index is 0 or more and passes as success.
        int error = avformat_open_input(&source->in, name.constData(), nullptr, nullptr);
        if (error >= 0)
            error = avformat_find_stream_info(source->in, nullptr);
        if (error >= 0)
            error = source->stream = av_find_best_stream(source->in, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        const AVCodec* codec =
            error >= 0 ? avcodec_find_decoder(source->in->streams[source->stream]->codecpar->codec_id)
                       : nullptr;
        if (error >= 0 && !codec)
            error = AVERROR_DECODER_NOT_FOUND;
        source->decoder = error >= 0 ? avcodec_alloc_context3(codec) : nullptr;
        source->packet = av_packet_alloc();
        source->frame = av_frame_alloc();
        if (error >= 0 && (!source->decoder || !source->packet || !source->frame))
            error = AVERROR(ENOMEM);
        if (error >= 0)
            error =
                avcodec_parameters_to_context(source->decoder, source->in->streams[source->stream]->codecpar);
        if (error >= 0) {
            source->decoder->pkt_timebase = source->in->streams[source->stream]->time_base;
            error = avcodec_open2(source->decoder, codec, nullptr);
        }
        if (error < 0) {
            failed(QStringLiteral("the sound of \"%1\"").arg(track.path), error);
            return;
        }
        // The demuxer then leaves out the packets of other streams, such as the video, instead of
        // handing them to fill().
        for (unsigned i = 0; i < source->in->nb_streams; ++i)
            if (int(i) != source->stream)
                source->in->streams[i]->discard = AVDISCARD_ALL;
        sources_.push_back(std::move(source));
    }
    // openEncoder() takes its rate and channels from the first source, so there has to be one.
    if (sources_.empty()) {
        error_ = QStringLiteral("no sound to mix");
        return;
    }
    // The encoder comes before the resamplers, which convert to the rate and channel layout it
    // settles on.
    if (!openEncoder(muxer, encoder))
        return;
    for (const auto& source : sources_) {
        AVChannelLayout input{}; // empty, as av_channel_layout_copy() clears it first
        // Some files tell only the number of channels and not their order; the usual layout for
        // that number stands in, stereo for two.
        if (source->decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&input, source->decoder->ch_layout.nb_channels);
        else
            av_channel_layout_copy(&input, &source->decoder->ch_layout);
        // The output is planar float whatever the encoder takes, so that mixing is a plain sum for
        // each channel; writeChunk() interleaves afterwards if need be.
        int error = swr_alloc_set_opts2(&source->resampler, &encoder_->ch_layout, AV_SAMPLE_FMT_FLTP,
                                        encoder_->sample_rate, &input, source->decoder->sample_fmt,
                                        source->decoder->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&input);
        if (error >= 0)
            error = swr_init(source->resampler);
        if (error < 0) {
            failed(QStringLiteral("resampling the sound"), error);
            return;
        }
        source->samples.resize(std::size_t(encoder_->ch_layout.nb_channels));
        // A fade out ending at 10 s is sample 480000 at 48 kHz. Without one, `last` keeps its huge
        // default and only the end of the file ends the source.
        if (!source->track.out.empty())
            source->last = std::llround(source->track.out.to * encoder_->sample_rate);
    }
}

// The muxer is borrowed and stays with the caller, as does stream_, which belongs to it.
SoundMix::~SoundMix() {
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&encoder_);
}

// Sets the encoder up after the first source and adds its stream to the muxer. That has to happen
// before the muxer's header is written, since the header describes the streams.
bool SoundMix::openEncoder(AVFormatContext* muxer, const char* name) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec)
        return failed(QString::fromLatin1(name), AVERROR_ENCODER_NOT_FOUND);
    encoder_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!encoder_ || !frame_ || !packet_)
        return failed(QString::fromLatin1(name), AVERROR(ENOMEM));
    // Planar float where the encoder takes it (AAC), or else interleaved (Opus).
    encoder_->sample_fmt = AV_SAMPLE_FMT_FLT;
    for (const AVSampleFormat* format = codec->sample_fmts; format && *format != AV_SAMPLE_FMT_NONE; ++format)
        if (*format == AV_SAMPLE_FMT_FLTP)
            encoder_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    const AVCodecContext* first = sources_.front()->decoder;
    int rate = first->sample_rate;
    // Keeps the source's rate if the encoder lists it, or else takes the first one listed: 44100
    // Hz becomes 48000 with an encoder that lists 48000 and 24000. The list ends with 0.
    if (const int* rates = codec->supported_samplerates) {
        int best = rates[0];
        for (; *rates; ++rates)
            if (*rates == rate)
                best = rate;
        rate = best;
    }
    encoder_->sample_rate = rate;
    // Mono stays mono; anything with more than two channels, such as 5.1, is mixed down to stereo
    // by the resampler.
    av_channel_layout_default(&encoder_->ch_layout, std::clamp(first->ch_layout.nb_channels, 1, 2));
    encoder_->time_base = {1, rate};
    encoder_->bit_rate = 128000;
    // Such containers keep the codec's setup data in their own header instead of in the packets.
    // The encoder has to know before it is opened.
    if (muxer->oformat->flags & AVFMT_GLOBALHEADER)
        encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int error = avcodec_open2(encoder_, codec, nullptr); error < 0)
        return failed(QString::fromLatin1(name), error);
    stream_ = avformat_new_stream(muxer, nullptr);
    if (!stream_)
        return failed(QStringLiteral("the sound's stream"), AVERROR(ENOMEM));
    stream_->time_base = encoder_->time_base;
    if (int error = avcodec_parameters_from_context(stream_->codecpar, encoder_); error < 0)
        return failed(QString::fromLatin1(name), error);
    return true;
}

// Returns false so that callers can record the problem and leave in one statement.
bool SoundMix::failed(const QString& what, int error) {
    char reason[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, reason, sizeof reason);
    error_ = QStringLiteral("%1: %2").arg(what, QString::fromUtf8(reason));
    return false;
}

// Decodes `source` until its samples reach output sample `until`, its fade out ends, or its sound does.
bool SoundMix::fill(Source& source, int64_t until) {
    // Until the first frame is decoded, end() tells nothing, so decoding goes on regardless of
    // `until`.
    while (!source.done() && (source.first < 0 || source.end() < until)) {
        // The decoder is asked for a frame first and is given a packet only when it answers
        // EAGAIN. One packet may yield several frames, or none yet.
        const int received = avcodec_receive_frame(source.decoder, source.frame);
        if (received >= 0) {
            const bool added = decode(source, source.frame);
            av_frame_unref(source.frame);
            if (!added)
                return false;
            continue;
        }
        if (received == AVERROR_EOF) {
            source.ended = true;
            return decode(source, nullptr); // what the resampler still holds
        }
        if (received != AVERROR(EAGAIN))
            return failed(QStringLiteral("the sound of \"%1\"").arg(source.track.path), received);
        const int read = av_read_frame(source.in, source.packet);
        if (read == AVERROR_EOF) {
            // An empty packet starts the draining: the next rounds take the frames still held
            // back, until the decoder answers AVERROR_EOF above.
            avcodec_send_packet(source.decoder, nullptr);
            continue;
        }
        if (read < 0)
            return failed(QStringLiteral("the sound of \"%1\"").arg(source.track.path), read);
        const int sent = source.packet->stream_index == source.stream
                             ? avcodec_send_packet(source.decoder, source.packet)
                             : 0;
        av_packet_unref(source.packet);
        if (sent < 0 && sent != AVERROR(EAGAIN))
            return failed(QStringLiteral("the sound of \"%1\"").arg(source.track.path), sent);
    }
    return true;
}

// Resamples a decoded frame (or, for none, what the resampler holds) onto the end of the source's samples;
// the first frame's time places them in the output.
bool SoundMix::decode(Source& source, AVFrame* frame) {
    if (source.first < 0) {
        // The file ended without a single frame: `first` stays -1 and the source adds nothing to
        // the mix.
        if (!frame)
            return true;
        const AVRational unit = source.in->streams[source.stream]->time_base;
        const int64_t time = frame->best_effort_timestamp;
        const double seconds = time == AV_NOPTS_VALUE ? 0 : double(time) * av_q2d(unit);
        // A first frame at 0.5 s with an offset of 2 s starts at sample 120000 at 48 kHz. Later
        // frames are simply joined on, whatever their times.
        source.first = std::llround((seconds + source.track.offset) * encoder_->sample_rate);
    }
    // An upper bound that includes what the resampler still holds from before. The channels grow
    // by that much and are cut back below to what was really made.
    const int room = swr_get_out_samples(source.resampler, frame ? frame->nb_samples : 0);
    if (room <= 0)
        return true;
    std::vector<uint8_t*> planes;
    const std::size_t had = source.samples.front().size();
    for (std::vector<float>& channel : source.samples) {
        channel.resize(had + std::size_t(room));
        // Taken after the resize, which may move the channel's memory.
        planes.push_back(reinterpret_cast<uint8_t*>(channel.data() + had));
    }
    const int made = swr_convert(source.resampler, planes.data(), room,
                                 frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
                                 frame ? frame->nb_samples : 0);
    for (std::vector<float>& channel : source.samples)
        channel.resize(had + std::size_t(std::max(made, 0)));
    return made >= 0 || failed(QStringLiteral("resampling the sound"), made);
}

// The product of both fades at an output sample. With a fade in from 0 to 2 s, the gain at 0.5 s
// is 0.25; with a fade out from 8 to 10 s, it is 0.5 at 9 s and 0 from 10 s on. An empty range
// leaves the gain as it is.
double SoundMix::gain(const Track& track, int64_t sample) const {
    const double time = double(sample) / encoder_->sample_rate;
    double gain = 1;
    if (!track.in.empty())
        gain *= std::clamp((time - track.in.from) / (track.in.to - track.in.from), 0.0, 1.0);
    if (!track.out.empty())
        gain *= std::clamp((track.out.to - time) / (track.out.to - track.out.from), 0.0, 1.0);
    return gain;
}

// Mixes and encodes the next `count` output samples.
bool SoundMix::writeChunk(int count) {
    const int channels = encoder_->ch_layout.nb_channels;
    std::vector<float> mixed(std::size_t(channels) * std::size_t(count), 0.0f); // channel by channel
    for (const auto& source : sources_) {
        if (!fill(*source, written_ + count))
            return false;
        if (source->first < 0)
            continue;
        for (int i = 0; i < count; ++i) {
            // The place in the source's window: output sample 48000 is number 1000 of a window
            // that starts at 47000. Outside the window the source is silent and the zeros in
            // `mixed` stay.
            const int64_t at = written_ + i - source->first;
            if (at < 0 || at >= int64_t(source->samples.front().size()))
                continue;
            const float weight = float(gain(source->track, written_ + i));
            for (int c = 0; c < channels; ++c)
                mixed[std::size_t(c) * std::size_t(count) + std::size_t(i)] +=
                    weight * source->samples[std::size_t(c)][std::size_t(at)];
        }
    }
    // The encoder may still hold a reference to the last frame's buffer, so each chunk gets a new
    // one instead of writing over it.
    av_frame_unref(frame_);
    frame_->nb_samples = count;
    frame_->format = encoder_->sample_fmt;
    frame_->sample_rate = encoder_->sample_rate;
    if (int error = av_channel_layout_copy(&frame_->ch_layout, &encoder_->ch_layout); error < 0)
        return failed(QStringLiteral("the sound"), error);
    if (int error = av_frame_get_buffer(frame_, 0); error < 0)
        return failed(QStringLiteral("the sound"), error);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < count; ++i) {
            const float value = mixed[std::size_t(c) * std::size_t(count) + std::size_t(i)];
            if (encoder_->sample_fmt == AV_SAMPLE_FMT_FLTP)
                reinterpret_cast<float*>(frame_->data[c])[i] = value;
            else
                reinterpret_cast<float*>(frame_->data[0])[i * channels + c] = value;
        }
    // The encoder's time base is one sample, so the sample count serves as the timestamp.
    frame_->pts = written_;
    written_ += count;
    // What is behind the output is needed no more.
    for (const auto& source : sources_) {
        if (source->first < 0)
            continue;
        // With a window of 3000 samples from 0 and 2048 written, 2048 go and 952 stay, with
        // `first` at 2048. A source that starts later than the output has reached loses none.
        const int64_t spent =
            std::clamp<int64_t>(written_ - source->first, 0, source->samples.front().size());
        for (std::vector<float>& channel : source->samples)
            channel.erase(channel.begin(), channel.begin() + spent);
        source->first += spent;
    }
    return encode(frame_);
}

// Sends one frame, or null to drain the encoder, then writes every packet that is ready. EAGAIN
// (it wants more input) and AVERROR_EOF (it is drained) both end the loop as success.
bool SoundMix::encode(AVFrame* frame) {
    if (int error = avcodec_send_frame(encoder_, frame); error < 0)
        return failed(QStringLiteral("encoding the sound"), error);
    for (;;) {
        const int error = avcodec_receive_packet(encoder_, packet_);
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF)
            return true;
        if (error < 0)
            return failed(QStringLiteral("encoding the sound"), error);
        // The muxer may change the stream's time base when it writes its header, so the times are
        // converted from the encoder's.
        av_packet_rescale_ts(packet_, encoder_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        // This takes over the packet's data and leaves the packet blank, ready for the next round.
        if (int e = av_interleaved_write_frame(muxer_, packet_); e < 0)
            return failed(QStringLiteral("writing the sound"), e);
    }
}

// Writes whole chunks only and never goes past `seconds`: at 48 kHz with chunks of 1024, 0.05 s is
// sample 2400, so 2048 are written and the rest waits for a later call or finish().
bool SoundMix::writeUntil(double seconds) {
    if (!error_.isEmpty())
        return false;
    const int size = frameSamples(encoder_);
    const int64_t until = std::llround(seconds * encoder_->sample_rate);
    while (written_ + size <= until)
        if (!writeChunk(size))
            return false;
    return true;
}

// Writes what is left of the longest source and drains the encoder, which takes no more frames
// after that.
bool SoundMix::finish() {
    if (!error_.isEmpty())
        return false;
    const int size = frameSamples(encoder_);
    for (;;) {
        int64_t end = 0;
        bool done = true;
        for (const auto& source : sources_) {
            // Decoding ahead by one chunk shows whether this is the last one before its length is
            // chosen; writeChunk() then finds the samples already there.
            if (!fill(*source, written_ + size))
                return false;
            done = done && source->done();
            if (source->first >= 0)
                end = std::max(end, std::min(source->end(), source->last));
        }
        if (done && written_ >= end)
            break;
        // The last frame may be short where the encoder takes one; otherwise it is filled with silence.
        const bool shortLast = encoder_->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
        // With 47104 samples written and the sound ending at 47600, a short last frame has 496
        // samples; a full one of 1024 ends in 528 of silence.
        const int count = done && shortLast ? int(std::min<int64_t>(size, end - written_)) : size;
        if (!writeChunk(count))
            return false;
    }
    return encode(nullptr);
}
