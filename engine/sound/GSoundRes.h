#pragma once
// The sample data of one sound file (".cmp" or ".wav"), a resource of type
// "soundres". Loading reads only the header; the samples are read while a
// sound plays them, from the file or from a resident copy in memory.
#include <cstdint>
#include <memory>

#include "engine/GResource.h"
#include "engine/sound/SoundEnvironment.h"
#include "engine/sound/SoundFileReader.h"

class GMemStream;
class GStream;

class GSoundRes : public GResource {
public:
    // All sample data is 16-bit mono at 22050 samples per second.
    static constexpr uint32_t kBytesPerSecond = 44100;
    // Seconds per byte in single precision, a little below the exact value.
    static constexpr float kSecondsPerByte = 2.2675737e-05f;
    // Sounds shorter than this get the echo of their environment.
    static constexpr double kEchoMaxSeconds = 2.0;

    explicit GSoundRes(const char* name);
    ~GSoundRes() override;

    // Reads the header; a bad one is "Error reading %s" (fatal).
    void Load() override;
    void Unload() override;
    const char* TypeName() const override { return "soundres"; }
    uint32_t MemoryUsage(uint32_t& secondBytes) override;

    // Loads when needed: the byte count times the factor, in single precision.
    float GetLength();
    // The same product before it is rounded to single precision: what the echo
    // threshold compares (88200 bytes are 1.99999996 s, shorter than 2 s).
    double LengthSeconds();
    // Reads the file's bytes up to the end of its stored data into memory.
    void MakeResident();
    // A new stream, owned by the caller, that yields the sound's 16-bit samples from
    // *outStart on: the echoed copy for a short sound with an echo, a decoder for a
    // compressed file, the file or a view of the resident bytes otherwise. Null when
    // there is nothing to read (a compressed file without the engine's sound table).
    std::unique_ptr<GStream> OpenPlayStream(const SoundEnvironment& echo, float* outSeconds, uint32_t* outStart,
                                            uint32_t* outLength);
    // ".cmp" then ".wav" appended to a name without a ".", else the name twice;
    // none found: reported not found and "default.wav", whose absence is
    // "Error opening %s" (fatal; null should that return).
    std::unique_ptr<GStream> OpenFile(uint32_t* regionOffset, uint32_t* regionSize, int seek);

    bool IsResident() const { return resident_ != nullptr; }
    const SoundFileInfo& Info() const { return info_; }

private:
    // A view, not owning, of the resident bytes from the data offset on.
    std::unique_ptr<GMemStream> ResidentView() const;
    // The stored data as the sound reads it: a decoder for a compressed file.
    std::unique_ptr<GStream> OpenSamples(uint32_t* outStart);
    std::unique_ptr<GStream> OpenEchoStream(const SoundEnvironment& echo, float* outSeconds, uint32_t* outLength);

    std::unique_ptr<GMemStream> resident_;
    SoundFileInfo info_;
};
