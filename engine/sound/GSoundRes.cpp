/*
 * Finds a sound's file, reads its header and hands out streams of its samples. Load fills info_;
 * playing then goes from OpenPlayStream to OpenSamples, either directly or through OpenEchoStream,
 * and OpenSamples chooses between decoder, resident bytes and file. info_.dataOffset is a position
 * in the file's stream until MakeResident has copied the bytes, and an offset into resident_ from
 * then on, so the two must change together. Views point into resident_ and must not outlive it.
 */
#include "engine/sound/GSoundRes.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GEngine.h"
#include "engine/GMemStream.h"
#include "engine/sound/GSoundDecoder.h"
#include "engine/sound/SoundEcho.h"

namespace {
constexpr const char* kDefaultFile = "default.wav";

std::unique_ptr<GStream> OpenRegion(const char* name, uint32_t* offset, uint32_t* size, int seek) {
    FileManagerList* files = gEngineGlobals->fileManager;
    return std::unique_ptr<GStream>(files ? files->OpenRegion(name, offset, size, seek) : nullptr);
}

// The name as given when it has an extension, else with this one.
void WithExtension(char* out, size_t size, const char* name, const char* extension) {
    // A dot anywhere in the name counts as an extension: "door" becomes "door.cmp", while
    // "door.wav" stays as it is on both tries.
    std::snprintf(out, size, "%s%s", name, std::strchr(name, '.') ? "" : extension);
}
} // namespace

GSoundRes::GSoundRes(const char* name) : GResource(name) {}

GSoundRes::~GSoundRes() {
    ReleaseForDestruction();
}

void GSoundRes::Unload() {
    // The copy goes only at lock count 0, since streams made by ResidentView read straight from
    // its memory.
    if (IsLoaded() && lockCount == 0) resident_.reset();
    GResource::Unload();
}

uint32_t GSoundRes::MemoryUsage(uint32_t& secondBytes) {
    secondBytes = 0;
    if (IsLoaded() && resident_) return resident_->Size() + static_cast<uint32_t>(sizeof(GMemStream));
    return static_cast<uint32_t>(sizeof(GSoundRes));
}

std::unique_ptr<GStream> GSoundRes::OpenFile(uint32_t* regionOffset, uint32_t* regionSize, int seek) {
    uint32_t offset = 0, size = 0;
    char tried[kMaxNameLength + 8];
    WithExtension(tried, sizeof tried, name, ".cmp");
    std::unique_ptr<GStream> file = OpenRegion(tried, &offset, &size, seek);
    if (!file) {
        WithExtension(tried, sizeof tried, name, ".wav");
        file = OpenRegion(tried, &offset, &size, seek);
    }
    if (!file) {
        GEngine* game = gEngineGlobals->game;
        // Follows the name tried last, so that the fatal error names the default file if the
        // fallback was tried and the sound's own file otherwise.
        const char* missing = tried;
        if (game && (game->textureOptionFlags & GEngine::kDefaultFileFallback)) {
            game->ReportNotFound(TypeName(), tried);
            missing = kDefaultFile;
            file = OpenRegion(kDefaultFile, &offset, &size, seek);
        }
        if (!file) {
            GEngine::ErrorOpening(game, missing);
            return nullptr;
        }
    }
    if (regionOffset) *regionOffset = offset;
    if (regionSize) *regionSize = size;
    return file;
}

void GSoundRes::Load() {
    if (IsLoaded()) return;
    GResource::Load();
    // Cleared before the file is opened, so a failure leaves a sound of length 0 and not the
    // numbers of an earlier load.
    info_ = SoundFileInfo{};
    uint32_t offset = 0, size = 0;
    std::unique_ptr<GStream> file = OpenFile(&offset, &size, 1);
    if (!file) return;
    SoundFileInfo read;
    if (!ReadSoundFileHeader(*file, offset, size, read)) {
        GEngine::ErrorReading(gEngineGlobals->game, name);
        return; // no game object to end: the sound stays empty
    }
    info_ = read;
}

double GSoundRes::LengthSeconds() {
    EnsureLoaded();
    // Single precision would round 88200 bytes up to 2.0, and the sound would miss its echo.
    return static_cast<double>(info_.dataLength) * static_cast<double>(kSecondsPerByte);
}

float GSoundRes::GetLength() {
    EnsureLoaded();
    return static_cast<float>(info_.dataLength) * kSecondsPerByte;
}

void GSoundRes::MakeResident() {
    EnsureLoaded();
    if (resident_) return;
    uint32_t offset = 0, size = 0;
    std::unique_ptr<GStream> file = OpenFile(&offset, &size, 1);
    // A data offset before the region would wrap the unsigned subtraction that follows.
    if (!file || info_.dataOffset < offset) return;
    const uint32_t dataOffset = info_.dataOffset - offset;
    // With the region at 1000, the data at 1044 and 500 bytes stored, the offset is 44 and 544
    // bytes are copied, header included. The sum is 64-bit so that it cannot wrap.
    const uint64_t bytes =
        static_cast<uint64_t>(dataOffset) + (info_.compressed ? info_.storedLength : info_.dataLength);
    // The file is the one the header came from; one that changed since is not trusted.
    if (bytes > size) return;
    auto copy = std::make_unique<GMemStream>();
    copy->OpenFrom(*file, static_cast<uint32_t>(bytes));
    resident_ = std::move(copy);
    // From here on the offset counts from the copy's start. The early return on resident_ keeps a
    // second call from subtracting the region's offset again.
    info_.dataOffset = dataOffset;
}

std::unique_ptr<GMemStream> GSoundRes::ResidentView() const {
    auto view = std::make_unique<GMemStream>();
    const uint32_t size = resident_->Size();
    // An offset past the end gives an empty view; size - start would wrap otherwise.
    const uint32_t start = info_.dataOffset < size ? info_.dataOffset : size;
    view->OpenOnBuffer(const_cast<uint8_t*>(resident_->Data()) + start, size - start, false, GStream::kRead);
    return view;
}

std::unique_ptr<GStream> GSoundRes::OpenSamples(uint32_t* outStart) {
    *outStart = 0;
    if (info_.compressed) {
        GEngine* game = gEngineGlobals->game;
        if (!game || !game->soundTable) return nullptr;
        auto decoder = std::make_unique<GSoundDecoder>(*game->soundTable);
        if (resident_) {
            // The view already begins at the compressed data, so the decoder starts at 0; a file
            // needs the stored offset.
            decoder->Attach(ResidentView(), 0);
        } else {
            std::unique_ptr<GStream> file = OpenFile(nullptr, nullptr, 0);
            if (!file) return nullptr;
            decoder->Attach(std::move(file), info_.dataOffset);
        }
        return decoder;
    }
    if (resident_) return ResidentView();
    std::unique_ptr<GStream> file = OpenFile(nullptr, nullptr, 1);
    // The one case with a start other than 0: the caller has to seek past the header itself.
    if (file) *outStart = info_.dataOffset;
    return file;
}

std::unique_ptr<GStream> GSoundRes::OpenPlayStream(const SoundEnvironment& echo, float* outSeconds, uint32_t* outStart,
                                                   uint32_t* outLength) {
    EnsureLoaded();
    *outStart = 0;
    if (echo.echoCount != 0 && LengthSeconds() < kEchoMaxSeconds) {
        // No echoed copy, for instance because it would exceed kMaxEchoedBytes, is no failure: the
        // plain samples play instead and the outputs are set for them.
        if (std::unique_ptr<GStream> echoed = OpenEchoStream(echo, outSeconds, outLength)) return echoed;
    }
    *outSeconds = GetLength();
    *outLength = info_.dataLength;
    return OpenSamples(outStart);
}

std::unique_ptr<GStream> GSoundRes::OpenEchoStream(const SoundEnvironment& echo, float* outSeconds,
                                                   uint32_t* outLength) {
    uint32_t start = 0;
    std::unique_ptr<GStream> source = OpenSamples(&start);
    if (!source) return nullptr;
    // The whole sound is read at once, which the two-second limit in OpenPlayStream keeps small.
    // An odd last byte is dropped.
    std::vector<int16_t> samples(info_.dataLength / 2);
    const auto bytes = static_cast<uint32_t>(samples.size() * 2);
    if (start) source->Seek(start);
    // A short read leaves silence: the stored data ended early.
    const uint32_t got = bytes ? source->Read(samples.data(), bytes) : 0;
    if (got < bytes) std::memset(reinterpret_cast<uint8_t*>(samples.data()) + got, 0, bytes - got);
    // 11025 samples with 2 echoes 2000 samples apart give 15025 samples, which is 30050 bytes or
    // about 0.68 s.
    std::unique_ptr<GMemStream> echoed = BuildEchoStream(samples, echo);
    if (!echoed) return nullptr;
    *outLength = echoed->Size();
    *outSeconds = static_cast<float>(2 * (echoed->Size() / 2)) * kSecondsPerByte;
    return echoed;
}
