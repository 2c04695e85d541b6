/*
 * Lets sound tests run without a device or real time. Samples become file bytes, are stored under
 * a name, reach the engine through its file manager, and are read back from a streamer's ring or
 * from the mixed output. Ramp data joins both ends, as a sample's value tells its place. The clock
 * moves only through Advance, which Run repeats, followed each time by a manager update and a tick
 * of the streamers. The game and the file manager belong to the engine globals, and TearDown
 * deletes them there.
 */
#pragma once
// An engine with sound started on the headless backend (frozen clock), sound
// files held in memory, and builders for WAVE and compressed files.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/FileManager.h"
#include "engine/GMemStream.h"
#include "engine/Runner.h"
#include "engine/sound/CompressedSoundEncoder.h"
#include "engine/sound/DeltaLevelTable.h"
#include "engine/sound/GSound.h"
#include "engine/sound/GSoundDecoder.h"
#include "engine/sound/GSoundManager.h"
#include "engine/sound/GSoundRes.h"
#include "engine/sound/GSoundStreamer.h"
#include "engine/sound/SoundStartup.h"
#include "engine/tests/SpineFixture.h"
#include "platform/headless.h"
#include "platform/process.h"
#include "platform/sound.h"

using Bytes = std::vector<uint8_t>;
using Samples = std::vector<int16_t>;

// Lowest byte first, as RIFF wants it, whatever the byte order of the host: 0x01020304 is stored
// as 04 03 02 01.
inline void PutU32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline Bytes SampleBytes(const Samples& s) {
    Bytes b(s.size() * 2);
    // An empty vector may give a null pointer, which memcpy must not be handed even for zero
    // bytes.
    if (!b.empty()) std::memcpy(b.data(), s.data(), b.size());
    return b;
}

// Sample i is i + first, wrapping in 16 bits: every position tells where it came from.
inline Samples Ramp(size_t count, int first = 1) {
    // With first = 1, sample 32767 is 32768 and wraps to -32768. Values repeat after 65536
    // samples, so in longer data one value can stand for two places.
    Samples s(count);
    for (size_t i = 0; i < count; ++i)
        s[i] = static_cast<int16_t>(static_cast<uint16_t>(i + first));
    return s;
}

// A RIFF WAVE file chunk by chunk; the RIFF size is not checked by the reader.
class WaveBuilder {
public:
    WaveBuilder() { bytes_ = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}; }
    // The size field counts the body without the padding: a body of 3 bytes says 3 and takes up 4.
    // Passing pad as false leaves an odd chunk unaligned. The id must have four characters.
    WaveBuilder& Chunk(const char* id, const Bytes& body, bool pad = true) {
        bytes_.insert(bytes_.end(), id, id + 4);
        PutU32(bytes_, static_cast<uint32_t>(body.size()));
        bytes_.insert(bytes_.end(), body.begin(), body.end());
        if (pad && (body.size() & 1)) bytes_.push_back(0);
        return *this;
    }
    // A chunk header that claims size bytes, followed by nothing.
    WaveBuilder& ChunkHeader(const char* id, uint32_t size) {
        bytes_.insert(bytes_.end(), id, id + 4);
        PutU32(bytes_, size);
        return *this;
    }
    // The body is just size bytes of value 1 and does not describe the samples; the size parameter
    // allows chunks shorter or longer than the usual 16.
    WaveBuilder& Format(size_t size = 16) { return Chunk("fmt ", Bytes(size, 1)); }
    WaveBuilder& Data(const Samples& s) { return Chunk("data", SampleBytes(s)); }
    // Works on a copy, so the builder can be added to and built again. The RIFF size leaves out
    // the 8 bytes of the id and the size field itself.
    Bytes Build() const {
        Bytes b = bytes_;
        const auto riff = static_cast<uint32_t>(b.size() - 8);
        for (int i = 0; i < 4; ++i)
            b[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
        return b;
    }

private:
    Bytes bytes_;
};

inline Bytes WaveFile(const Samples& s) {
    return WaveBuilder().Format().Data(s).Build();
}

// Files by name, any case. A file may lie at an offset inside a larger blob,
// as a stored member of an archive does: OpenRegion then hands out the blob.
class SoundFiles : public FileManager {
public:
    // With an offset, the file lies between runs of 0xEE, so a read that strays outside its bounds
    // brings in bytes that are not its own. With offset 0 the blob is the file alone. Adding a
    // name again replaces the old entry.
    void Add(const std::string& name, Bytes bytes, uint32_t archiveOffset = 0) {
        Bytes blob(archiveOffset, 0xEE);
        blob.insert(blob.end(), bytes.begin(), bytes.end());
        blob.insert(blob.end(), archiveOffset ? 64 : 0, 0xEE); // another member after it
        files_[Key(name)] = {std::move(blob), archiveOffset, static_cast<uint32_t>(bytes.size())};
    }
    void Remove(const std::string& name) { files_.erase(Key(name)); }
    GMemStream* Open(const char* name) override {
        const Entry* e = Find(name);
        return e ? Over(e->blob, e->offset) : nullptr;
    }
    // Only seek == 1 moves the stream to the file; otherwise it stands at the start of the blob
    // and the caller has to go to the offset. Both outputs may be null, and they stay untouched
    // when the file is missing.
    GStream* OpenRegion(const char* name, uint32_t* offset, uint32_t* size, int seek) override {
        const Entry* e = Find(name);
        if (!e) return nullptr;
        GMemStream* s = Over(e->blob, 0);
        if (seek == 1) s->Seek(e->offset);
        if (offset) *offset = e->offset;
        if (size) *size = e->size;
        return s;
    }
    bool Find(const char* name, char* buffer, uint32_t size) override {
        // The files have no path on disk, so the buffer is left empty even when the name is found;
        // only the return value counts.
        if (buffer && size) buffer[0] = '\0';
        return Find(name) != nullptr;
    }

private:
    struct Entry {
        Bytes blob;
        uint32_t offset;
        uint32_t size;
    };
    static std::string Key(std::string name) {
        // tolower is undefined for negative values other than EOF, hence the step through unsigned
        // char.
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name;
    }
    const Entry* Find(const char* name) const {
        auto it = files_.find(Key(name ? name : ""));
        return it == files_.end() ? nullptr : &it->second;
    }
    // Each call makes a new stream that the caller has to delete. The seek comes last because
    // writing moves the position to the end.
    static GMemStream* Over(const Bytes& blob, uint32_t at) {
        auto* s = new GMemStream;
        const auto size = static_cast<uint32_t>(blob.size());
        s->OpenOnBuffer(nullptr, size, true, GStream::kReadWrite);
        s->Write(blob.data(), size);
        s->Seek(at);
        return s;
    }
    std::map<std::string, Entry> files_;
};

class SoundGame : public RecordingGame {
public:
    SoundGame(Journal& journal, std::vector<std::string>& prints) : RecordingGame(journal), prints_(prints) {}
    void Print(const char* format, ...) override {
        // Longer output is cut to 511 characters, so Printed cannot match a text beyond that
        // length.
        char text[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        prints_.push_back(text);
    }

private:
    // The vector belongs to the fixture, so the game must be deleted before the fixture goes, as
    // TearDown does.
    std::vector<std::string>& prints_;
};

class SoundEngineTest : public SpineTest {
protected:
    static constexpr uint32_t kStartTime = 100000;

    void SetUp() override {
        SpineTest::SetUp();
        plat::headless::SetNoSoundDevice(false);
        plat::headless::FreezeClock(kStartTime);
        GResource::ResetSerialCounter();
        InstallSoundHooks();
        game = new SoundGame(journal, prints);
        gEngineGlobals->game = game;
        game->textureOptionFlags |= GEngine::kDefaultFileFallback;
        // The files go into the list before sound starts, so they can already be opened during the
        // start. The member is only a way to add more; the fixture does not delete it.
        files = new SoundFiles;
        auto* list = new FileManagerList;
        list->Add(files);
        SetFileManager(list);
        StartSound(*game);
        // Throws away what was mixed during the start, so that the first MixedLeft of a test
        // begins with the test's own sound.
        plat::headless::TakeMixedAudio();
    }
    void TearDown() override {
        EngineGlobals& g = *gEngineGlobals;
        // The game goes before the file manager, and both pointers are cleared before the base
        // class tears down the rest.
        delete g.game;
        g.game = nullptr;
        delete g.fileManager;
        g.fileManager = nullptr;
        SpineTest::TearDown();
    }

    GSoundManager& Manager() { return *game->soundManager; }
    // The same name finds the same sound again. A second name over one file gives another sound
    // sharing the file's data.
    ResourceHandle SoundOf(const char* file, const char* name = nullptr) {
        return game->FindOrCreateSound(game->FindOrCreateSoundRes(file, false), name ? name : file);
    }
    GSound* Sound(ResourceHandle h) { return game->GetSound(h); }
    void Advance(uint32_t ms) { plat::headless::AdvanceTime(ms); }
    // Advances in frames, updating the sounds and driving the workers' step as their threads would.
    void Run(uint32_t ms, uint32_t step = 50) {
        // The time is rounded up to whole steps: 120 ms in steps of 50 advance 150. Steps should
        // not exceed a second, or the cursor could outrun the block still ahead of it, and a step
        // of 0 never ends.
        for (uint32_t t = 0; t < ms; t += step) {
            Advance(step);
            Manager().Update();
            TickStreamers();
        }
    }
    void TickStreamers() {
        // A slot may be empty, and a sound that waits or is paused has no streamer to tick.
        for (int32_t i = 0; i < Manager().ActiveSlots(); ++i)
            if (GSound* s = Manager().ActiveAt(i); s && s->Streamer()) s->Streamer()->Tick();
    }
    // The left channel of what the mixer produced since the last call.
    static Samples MixedLeft() {
        const Samples stereo = plat::headless::TakeMixedAudio();
        Samples left;
        // Mixed samples alternate left and right, so the even ones are the left channel.
        for (size_t i = 0; i < stereo.size(); i += 2)
            left.push_back(stereo[i]);
        return left;
    }
    // Bytes of the streamer's ring, read through a lock.
    static Samples Ring(GSoundStreamer* s, uint32_t offset, uint32_t bytes) {
        void* p1 = nullptr;
        void* p2 = nullptr;
        uint32_t n1 = 0, n2 = 0;
        Samples out(bytes / 2);
        // A range that runs past the end of the ring comes back in two parts, the second from the
        // ring's start; without a wrap p2 is null.
        EXPECT_EQ(s->Buffer()->Lock(offset, bytes, &p1, &n1, &p2, &n2, 0), plat::DS_OK);
        std::memcpy(out.data(), p1, n1);
        if (p2) std::memcpy(reinterpret_cast<uint8_t*>(out.data()) + n1, p2, n2);
        // Zero lengths tell the buffer that nothing was written.
        s->Buffer()->Unlock(p1, 0, p2, 0);
        return out;
    }
    static int32_t VolumeOf(GSoundStreamer* s) {
        // Volumes run from -10000 to 0, so a 1 that remains shows that the call set nothing.
        int32_t v = 1;
        EXPECT_EQ(s->Buffer()->GetVolume(&v), plat::DS_OK);
        return v;
    }
    static int32_t PanOf(GSoundStreamer* s) {
        int32_t p = 1;
        EXPECT_EQ(s->Buffer()->GetPan(&p), plat::DS_OK);
        return p;
    }
    // The text of the fatal error the call raises; the game object is gone afterwards.
    template <typename Call> std::string FatalText(Call call) {
        // Cleared first, so that the last box found below comes from this call.
        plat::headless::ClearMessageBoxes();
        try {
            call();
        } catch (const plat::ProcessExit&) {
            // Drops the pointer to the deleted game, so later use fails plainly instead of
            // reaching freed memory.
            game = nullptr;
            auto boxes = plat::headless::MessageBoxes();
            return boxes.empty() ? std::string("(no box)") : boxes.back().text;
        }
        ADD_FAILURE() << "no fatal error";
        return "";
    }
    bool Printed(const std::string& text) const {
        for (const std::string& p : prints)
            if (p == text) return true;
        return false;
    }
    // Encodes with the engine's own level table, the one Decoded uses too, so it needs a living
    // game.
    Bytes CompressedFile(const Samples& s) const { return BuildCompressedSoundFile(*game->soundTable, s); }
    // What a compressed file decodes to (the encoder comes within one level step of each sample).
    Samples Decoded(const Bytes& file) const {
        GSoundDecoder decoder(*game->soundTable);
        auto source = std::make_unique<GMemStream>();
        source->OpenOnBuffer(nullptr, static_cast<uint32_t>(file.size()), true, GStream::kReadWrite);
        source->Write(file.data(), static_cast<uint32_t>(file.size()));
        // The stream still stands at its end after writing; Attach is told where the data begins,
        // just behind the header.
        decoder.Attach(std::move(source), CompressedSoundHeader::kSize);
        // The header holds the decoded size in bytes, lowest byte first. The last byte is widened
        // before the shift because a value of 128 or more would overflow an int.
        const uint32_t bytes = file[12] | file[13] << 8 | file[14] << 16 | static_cast<uint32_t>(file[15]) << 24;
        Samples out(bytes / 2);
        // Cut to what the decoder really delivered, so a short read gives a shorter result and not
        // trailing zeros.
        out.resize(decoder.Read(out.data(), bytes) / 2);
        return out;
    }

    std::vector<std::string> prints;
    SoundGame* game = nullptr;
    SoundFiles* files = nullptr;
};
