// A movie's sound track over FFmpeg's AVI demuxer and audio decoders, converted
// to 16-bit PCM by hand (any sample format the decoders give), then handed to
// the mixer as one buffer.
#include "platform/detail/MovieSound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

namespace plat::detail {

namespace {

int16_t FromFloat(double v) {
    // NaN passes through clamp unchanged and has no defined integer result, so it becomes silence
    // first.
    if (!(v == v)) return 0; // NaN
    // Scaling by 32767 keeps both ends in range: 1.0 gives 32767 and -1.0 gives -32767. Louder
    // values are clamped, not wrapped.
    return static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
}

// Reads element number at, counted in units of T. The memcpy avoids any demand on the alignment of
// base.
template <typename T> T ValueAt(const uint8_t* base, size_t at) {
    T v;
    std::memcpy(&v, base + at * sizeof(T), sizeof(T));
    return v;
}

// Sample i of channel c of a decoded frame as 16 bits; false for a format we do not take.
bool SampleOf(const AVFrame& f, int channels, int i, int c, int16_t* out) {
    const auto format = static_cast<AVSampleFormat>(f.format);
    // Planar frames keep each channel in its own plane, indexed by i alone; packed ones interleave
    // all channels in the first. In packed stereo, sample 3 of channel 1 is element 7.
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    const uint8_t* base = planar ? f.extended_data[c] : f.extended_data[0];
    const size_t at = planar ? static_cast<size_t>(i) : static_cast<size_t>(i) * channels + c;
    // Mapping to the packed format lets each case serve both layouts.
    switch (av_get_packed_sample_fmt(format)) {
    // Unsigned bytes rest at 128, so 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
    case AV_SAMPLE_FMT_U8:
        *out = static_cast<int16_t>((base[at] - 128) * 256);
        return true;
    case AV_SAMPLE_FMT_S16:
        *out = ValueAt<int16_t>(base, at);
        return true;
    // Keeps the upper 16 bits.
    case AV_SAMPLE_FMT_S32:
        *out = static_cast<int16_t>(ValueAt<int32_t>(base, at) >> 16);
        return true;
    case AV_SAMPLE_FMT_FLT:
        *out = FromFloat(ValueAt<float>(base, at));
        return true;
    case AV_SAMPLE_FMT_DBL:
        *out = FromFloat(ValueAt<double>(base, at));
        return true;
    default:
        return false;
    }
}

struct Track {
    std::vector<int16_t> samples; // interleaved
    int channels = 0;             // kept: 1 or 2
    uint32_t rate = 0;
};

// Every decodable frame of the first sound track, up to the cap; false when there is none.
bool DecodeTrack(const std::string& path, Track& track) {
    const AVInputFormat* avi = av_find_input_format("avi");
    AVFormatContext* format = nullptr;
    // A failed open frees the context itself, so this return has nothing to clean up.
    if (!avi || avformat_open_input(&format, path.c_str(), avi, nullptr) < 0) return false;
    AVCodecContext* codec = nullptr;
    // From here on there is no early return: each later step checks the one before it, and the
    // frees at the end accept null pointers.
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool ok = false;
    const int index = avformat_find_stream_info(format, nullptr) >= 0
                          ? av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0)
                          : -1;
    const AVCodecParameters* par = index >= 0 ? format->streams[index]->codecpar : nullptr;
    const AVCodec* decoder = par ? avcodec_find_decoder(par->codec_id) : nullptr;
    const int sourceChannels = par ? par->ch_layout.nb_channels : 0;
    // Rates outside the range of a sound buffer are refused before any decoding.
    if (decoder && packet && frame && sourceChannels > 0 && par->sample_rate >= static_cast<int>(DSBFREQUENCY_MIN) &&
        par->sample_rate <= static_cast<int>(DSBFREQUENCY_MAX)) {
        codec = avcodec_alloc_context3(decoder);
        if (codec && avcodec_parameters_to_context(codec, par) >= 0) {
            codec->thread_count = 1;
            ok = avcodec_open2(codec, decoder, nullptr) >= 0;
        }
    }
    if (ok) {
        // Of a track with more than two channels only the first two are kept; the others are
        // dropped, not mixed in.
        track.channels = std::min(sourceChannels, 2);
        track.rate = static_cast<uint32_t>(par->sample_rate);
        // Counted in single samples, not in frames, to match the size of track.samples.
        const size_t cap = static_cast<size_t>(track.rate) * MovieSound::kMaxSeconds * track.channels;
        bool more = true, flushed = false;
        while (more && track.samples.size() < cap) {
            // Frames are taken until the decoder asks for input, and only then is a packet read,
            // so the decoder has room for what it is sent.
            const int got = avcodec_receive_frame(codec, frame);
            if (got == 0) {
                const int channels = frame->ch_layout.nb_channels;
                // A frame with fewer channels than are kept is passed over, since its missing
                // channel cannot be read. An unknown sample format ends the decoding but keeps
                // what came before.
                for (int i = 0; more && channels >= track.channels && i < frame->nb_samples; ++i)
                    for (int c = 0; c < track.channels; ++c) {
                        int16_t v;
                        if (!SampleOf(*frame, channels, i, c, &v)) {
                            more = false;
                            break;
                        }
                        track.samples.push_back(v);
                    }
                av_frame_unref(frame);
                continue;
            }
            // After the flush the decoder hands out what it still holds and then reports the end,
            // which leaves the loop here.
            if (got != AVERROR(EAGAIN) || flushed) break;
            if (av_read_frame(format, packet) < 0) {
                // A null packet tells the decoder that no more input follows, so it releases its
                // delayed frames.
                avcodec_send_packet(codec, nullptr);
                flushed = true;
                continue;
            }
            // A damaged packet is skipped; the rest of the track still plays.
            if (packet->stream_index == index) avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
        }
        // The cap is tested only between decoded frames, so the last one may overshoot it.
        // Dividing and multiplying by the channel count leaves whole sample frames: 7 stereo
        // samples become 6.
        track.samples.resize(std::min(track.samples.size(), cap) / track.channels * track.channels);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    // A track that broke off early still counts, as long as it gave some samples.
    return ok && !track.samples.empty();
}

} // namespace

// framesNum / framesDen is the picture rate, which PlayFrom uses to turn frame numbers into time.
// Null is returned for any failure, and the movie then plays silent.
std::unique_ptr<MovieSound> MovieSound::Open(const std::string& nativePath, int64_t framesNum, int64_t framesDen) {
    if (framesNum <= 0 || framesDen <= 0) return nullptr;
    Track track;
    if (!DecodeTrack(nativePath, track)) return nullptr;
    const uint64_t bytes = track.samples.size() * 2;
    // Tested in 64 bits, before the size is narrowed to the 32-bit bytes_.
    if (bytes < DSBSIZE_MIN || bytes > DSBSIZE_MAX) return nullptr;

    // Owned from the start, so each early return below lets the destructor release whatever was
    // already created.
    std::unique_ptr<MovieSound> sound(new MovieSound);
    sound->framesNum_ = framesNum;
    sound->framesDen_ = framesDen;
    sound->rate_ = track.rate;
    sound->blockAlign_ = static_cast<uint32_t>(2 * track.channels);
    sound->bytes_ = static_cast<uint32_t>(bytes);
    if (DirectSoundCreate(nullptr, &sound->device_) != DS_OK) {
        // Cleared so that the destructor does not release a device that was never made.
        sound->device_ = nullptr;
        return nullptr;
    }
    WaveFormat f;
    f.formatTag = WAVE_FORMAT_PCM;
    f.channels = static_cast<uint16_t>(track.channels);
    f.samplesPerSec = track.rate;
    f.bitsPerSample = 16;
    f.blockAlign = static_cast<uint16_t>(sound->blockAlign_);
    f.avgBytesPerSec = track.rate * sound->blockAlign_;
    SoundBufferDesc desc;
    desc.flags = DSBCAPS_GETCURRENTPOSITION2;
    desc.bufferBytes = sound->bytes_;
    desc.format = &f;
    DSResult r = sound->device_->CreateSoundBuffer(desc, &sound->buffer_);
    // The game's sound manager may have set a level already; only ask for one when none is set.
    if (r == DSERR_PRIOLEVELNEEDED && sound->device_->SetCooperativeLevel(nullptr, DSSCL_NORMAL) == DS_OK)
        r = sound->device_->CreateSoundBuffer(desc, &sound->buffer_);
    if (r != DS_OK || !sound->buffer_) {
        sound->buffer_ = nullptr;
        return nullptr;
    }
    void *first = nullptr, *second = nullptr;
    uint32_t firstBytes = 0, secondBytes = 0;
    if (sound->buffer_->Lock(0, sound->bytes_, &first, &firstBytes, &second, &secondBytes, 0) != DS_OK) return nullptr;
    // The lock starts at 0 and spans the whole buffer, so the data goes into the first region. The
    // decoded copy in track is dropped on return.
    std::memcpy(first, track.samples.data(), std::min(firstBytes, sound->bytes_));
    sound->buffer_->Unlock(first, firstBytes, second, secondBytes);
    return sound;
}

MovieSound::~MovieSound() {
    // Either pointer may be null after an Open that gave up halfway. The buffer is released before
    // the device that created it.
    if (buffer_) {
        buffer_->Stop();
        buffer_->Release();
    }
    if (device_) device_->Release();
}

void MovieSound::PlayFrom(int64_t frame) {
    // frame / (num / den) seconds, in whole sample frames (rescaled without overflow).
    const int64_t sampleFrame = frame <= 0 ? 0 : av_rescale_rnd(frame, framesDen_ * rate_, framesNum_, AV_ROUND_DOWN);
    // Stopping comes before the range check, so a seek past the end of the sound leaves silence
    // and not the old position playing on.
    buffer_->Stop();
    if (sampleFrame < 0 || sampleFrame >= bytes_ / blockAlign_) return;
    // The position is in bytes: sample frame 44100 in stereo is byte 176400. The check above keeps
    // the product below bytes_, so it fits 32 bits.
    buffer_->SetCurrentPosition(static_cast<uint32_t>(sampleFrame) * blockAlign_);
    // Without a looping flag the sound ends once, even if the picture runs longer.
    buffer_->Play(0, 0, 0);
}

// The cursor needs no reset here, since PlayFrom sets it before each start.
void MovieSound::Stop() {
    buffer_->Stop();
}

} // namespace plat::detail
