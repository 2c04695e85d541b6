// The movie stream over FFmpeg: the AVI demuxer only (no probing of other
// formats), one video stream, frames converted to RGB565 without dithering;
// the sound track, when asked for, plays beside it from the video's position.
#include <algorithm>

#include "platform/clock.h"
#include "platform/detail/MovieSound.h"
#include "platform/files.h"
#include "platform/movie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace plat {

namespace {

// Larger frames are refused before anything is allocated for them.
constexpr int kMaxFrameSide = 4096;
constexpr int kScaleFlags = SWS_POINT | SWS_BITEXACT | SWS_ACCURATE_RND;

} // namespace

struct MovieStream::Impl {
    ~Impl() { Close(); }

    // Opens (or reopens) the file; an empty string on success.
    std::string OpenFile() {
        Close();
        const AVInputFormat* avi = av_find_input_format("avi");
        if (!avi) return "the AVI reader is missing";
        if (avformat_open_input(&format, nativePath.c_str(), avi, nullptr) < 0) return "not a readable AVI file";
        if (avformat_find_stream_info(format, nullptr) < 0) return "no stream information";
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (index < 0) return "no video stream";
        streamIndex = index;
        AVStream* stream = format->streams[index];
        const AVCodecParameters* par = stream->codecpar;
        if (par->width <= 0 || par->height <= 0 || par->width > kMaxFrameSide || par->height > kMaxFrameSide)
            return "bad frame size";
        const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
        if (!decoder) return "no decoder for the video";
        codec = avcodec_alloc_context3(decoder);
        if (!codec || avcodec_parameters_to_context(codec, par) < 0) return "cannot set up the decoder";
        codec->thread_count = 1; // one thread keeps decoding synchronous and repeatable
        if (avcodec_open2(codec, decoder, nullptr) < 0) return "cannot open the decoder";
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (!frame || !packet) return "out of memory";
        width = par->width;
        height = par->height;
        timeBase = stream->time_base;
        frameRate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        if (frameRate.num <= 0 || frameRate.den <= 0) frameRate = av_inv_q(timeBase);
        startTime = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
        frameCount = stream->nb_frames > 0 ? stream->nb_frames : 0;
        next = 0;
        skipUntil = 0;
        flushed = false;
        return {};
    }

    void Close() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        sws_freeContext(scaler);
        scaler = nullptr;
    }

    int64_t FrameOf(const AVFrame* f) const {
        const int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        if (ts == AV_NOPTS_VALUE) return next;
        return av_rescale_q(ts - startTime, timeBase, av_inv_q(frameRate));
    }

    int64_t TimestampOf(int64_t frameNumber) const {
        return startTime + av_rescale_q(frameNumber, av_inv_q(frameRate), timeBase);
    }

    // Seeks the demuxer, or reopens the file when it cannot seek; false when neither works.
    bool SeekTo(int64_t frameNumber) {
        if (format && codec &&
            av_seek_frame(format, streamIndex, TimestampOf(frameNumber), AVSEEK_FLAG_BACKWARD) >= 0) {
            avcodec_flush_buffers(codec);
            flushed = false;
        } else if (!OpenFile().empty()) {
            Close();
            return false;
        }
        next = frameNumber;
        skipUntil = frameNumber;
        return true;
    }

    // Options set before the context starts, so that no conversion path dithers.
    bool MakeScaler(int sourceWidth, int sourceHeight, int sourceFormat) {
        if (scaler && scalerWidth == sourceWidth && scalerHeight == sourceHeight && scalerFormat == sourceFormat)
            return true;
        sws_freeContext(scaler);
        scaler = sws_alloc_context();
        if (!scaler) return false;
        av_opt_set_int(scaler, "srcw", sourceWidth, 0);
        av_opt_set_int(scaler, "srch", sourceHeight, 0);
        av_opt_set_int(scaler, "src_format", sourceFormat, 0);
        av_opt_set_int(scaler, "dstw", width, 0);
        av_opt_set_int(scaler, "dsth", height, 0);
        av_opt_set_int(scaler, "dst_format", AV_PIX_FMT_RGB565LE, 0);
        av_opt_set_int(scaler, "sws_flags", kScaleFlags, 0);
        av_opt_set(scaler, "sws_dither", "none", 0);
        if (sws_init_context(scaler, nullptr, nullptr) < 0) {
            sws_freeContext(scaler);
            scaler = nullptr;
            return false;
        }
        scalerWidth = sourceWidth;
        scalerHeight = sourceHeight;
        scalerFormat = sourceFormat;
        return true;
    }

    bool Convert() {
        if (frame->width <= 0 || frame->height <= 0 || frame->width > kMaxFrameSide || frame->height > kMaxFrameSide)
            return false;
        if (!MakeScaler(frame->width, frame->height, frame->format)) return false;
        SurfaceDesc desc;
        if (sample->Lock(nullptr, &desc, DDLOCK_WAIT) != DD_OK) return false;
        uint8_t* planes[4] = {static_cast<uint8_t*>(desc.pixels), nullptr, nullptr, nullptr};
        int strides[4] = {desc.pitch, 0, 0, 0};
        const int rows = sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
        sample->Unlock(nullptr);
        return rows == height;
    }

    MovieResult Decode() {
        if (!format || !codec) return MovieResult::Error;
        for (;;) {
            const int got = avcodec_receive_frame(codec, frame);
            if (got == 0) {
                const int64_t number = FrameOf(frame);
                if (number < skipUntil) {
                    av_frame_unref(frame);
                    continue;
                }
                const bool ok = Convert();
                av_frame_unref(frame);
                if (!ok) return MovieResult::Error;
                next = number;
                skipUntil = number + 1;
                return MovieResult::Ok;
            }
            if (got == AVERROR_EOF) return MovieResult::EndOfStream;
            if (got != AVERROR(EAGAIN)) return MovieResult::Error;
            if (flushed) return MovieResult::EndOfStream;
            if (av_read_frame(format, packet) < 0) {
                // End of the file (or unreadable data): drain what the decoder holds.
                avcodec_send_packet(codec, nullptr);
                flushed = true;
                continue;
            }
            const bool ours = packet->stream_index == streamIndex;
            const int sent = ours ? avcodec_send_packet(codec, packet) : 0;
            av_packet_unref(packet);
            if (sent < 0 && sent != AVERROR(EAGAIN)) return MovieResult::Error;
        }
    }

    std::string nativePath;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    int scalerWidth = 0, scalerHeight = 0, scalerFormat = -1;
    int streamIndex = -1;
    int width = 0, height = 0;
    AVRational timeBase{1, 1};
    AVRational frameRate{1, 1};
    int64_t startTime = 0;
    int64_t frameCount = 0;
    int64_t next = 0;      // the frame the sample holds, or the one the next decode gives
    int64_t skipUntil = 0; // decoded frames before this one are dropped (after a seek)
    bool flushed = false;  // the decoder was told the stream ended
    bool running = false;
    // The clock that paces frames: paceStart is when the first frame since the
    // last run or seek was due, paceShown how many have been shown since.
    uint32_t paceStart = 0;
    int64_t paceShown = 0;
    DDSurface* sample = nullptr;               // one reference
    std::unique_ptr<detail::MovieSound> sound; // null: the movie plays silent
};

std::unique_ptr<MovieStream> MovieStream::Open(DirectDraw* directDraw, std::string_view path, bool withAudio,
                                               std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return std::unique_ptr<MovieStream>();
    };
    if (!directDraw) return fail("no display object");
    av_log_set_level(AV_LOG_QUIET);
    auto impl = std::make_unique<Impl>();
    impl->nativePath = ResolvePath(path);
    const std::string why = impl->OpenFile();
    if (!why.empty()) return fail(why);
    SurfaceDesc desc;
    desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    desc.width = static_cast<uint32_t>(impl->width);
    desc.height = static_cast<uint32_t>(impl->height);
    if (directDraw->CreateSurface(desc, &impl->sample) != DD_OK || !impl->sample) return fail("no sample surface");
    if (withAudio) impl->sound = detail::MovieSound::Open(impl->nativePath, impl->frameRate.num, impl->frameRate.den);
    return std::unique_ptr<MovieStream>(new MovieStream(std::move(impl)));
}

MovieStream::MovieStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

MovieStream::~MovieStream() {
    if (impl_->sample) impl_->sample->Release();
}

DDSurface* MovieStream::Sample() const {
    return impl_->sample;
}
int MovieStream::Width() const {
    return impl_->width;
}
int MovieStream::Height() const {
    return impl_->height;
}
int64_t MovieStream::FrameCount() const {
    return impl_->frameCount;
}
void MovieStream::Run() {
    if (impl_->running) return;
    impl_->running = true;
    impl_->paceStart = timeGetTime();
    impl_->paceShown = 0;
    if (impl_->sound) impl_->sound->PlayFrom(impl_->next);
}
void MovieStream::Stop() {
    impl_->running = false;
    if (impl_->sound) impl_->sound->Stop();
}
bool MovieStream::IsRunning() const {
    return impl_->running;
}

void MovieStream::Seek(int64_t frame) {
    impl_->SeekTo(std::max<int64_t>(frame, 0));
    impl_->paceStart = timeGetTime();
    impl_->paceShown = 0;
    if (impl_->running && impl_->sound) impl_->sound->PlayFrom(impl_->next);
}

int64_t MovieStream::Position() const {
    return impl_->next;
}

MovieResult MovieStream::Update() {
    if (!impl_->running) return MovieResult::NotRunning;
    // Like a synchronous sample update, a frame is not shown before its time,
    // so the picture keeps to the movie's rate and to its sound track; a late
    // caller gets the next frame at once.
    const int64_t ahead = impl_->paceShown;
    if (ahead > 0 && impl_->frameRate.num > 0) {
        const int64_t dueMs =
            av_rescale_rnd(ahead, int64_t{1000} * impl_->frameRate.den, impl_->frameRate.num, AV_ROUND_DOWN);
        const int64_t waited = static_cast<int32_t>(timeGetTime() - impl_->paceStart);
        // A wait longer than a second means the clock jumped; it is not waited out.
        if (dueMs > waited && dueMs - waited <= 1000) Sleep(static_cast<uint32_t>(dueMs - waited));
    }
    const MovieResult result = impl_->Decode();
    if (result == MovieResult::Ok) ++impl_->paceShown;
    return result;
}

} // namespace plat
