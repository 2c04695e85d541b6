#pragma once
// The multimedia streaming stand-in: one AVI file's video stream decoded
// frame by frame into a 16-bit sample surface made on a DirectDraw object, and
// its sound track played beside it.
// Positions are frame numbers. Decoding is synchronous on Update and exact:
// the same frame always gives the same pixels (no dithering, nearest-pixel scaling).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/surface.h"

namespace plat {

enum class MovieResult {
    Ok,          // a frame was decoded into the sample
    EndOfStream, // no frame is left
    NotRunning,  // Update before Run, or after Stop
    Error,       // the file's data could not be decoded
};

class MovieStream {
public:
    // Opens the AVI of the game path (resolved through the file layer). withAudio
    // asks for the sound track, which then plays through the mixer while the
    // stream runs, from the time of the frame it is at; a movie without one, or
    // without a sound device, plays silent. Null on failure, with a reason in
    // *error when given.
    static std::unique_ptr<MovieStream> Open(DirectDraw* directDraw, std::string_view path, bool withAudio,
                                             std::string* error);
    ~MovieStream();
    MovieStream(const MovieStream&) = delete;
    MovieStream& operator=(const MovieStream&) = delete;

    // The surface frames decode into, of the movie's size; the stream keeps its
    // reference (AddRef to keep it longer).
    DDSurface* Sample() const;
    int Width() const;
    int Height() const;
    // The number of frames the file declares (0 when it does not say).
    int64_t FrameCount() const;

    void Run();
    void Stop();
    bool IsRunning() const;
    // Absolute; a frame past the end makes the next Update answer EndOfStream.
    void Seek(int64_t frame);
    // The frame the sample holds, or after a seek the frame the next Update decodes.
    int64_t Position() const;
    // Decodes the next frame into the sample, only while running.
    MovieResult Update();

private:
    struct Impl;
    explicit MovieStream(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace plat
