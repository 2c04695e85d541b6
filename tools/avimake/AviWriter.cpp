/*
 * Assembles an AVI file in memory and makes the test pictures and the test tone that can fill it.
 * Each chunk is opened with an empty size field that is filled in when it is closed, so nested
 * chunks have to be closed innermost first. The headers come first, then the sound and picture
 * data, and last an index built from positions noted while that data was written. The generators
 * know nothing of the file format, and only the final write touches the disk.
 */
#include "tools/avimake/AviWriter.h"

#include <algorithm>
#include <cstdio>

namespace avimake {

namespace {

// Bytes are only appended, except that End goes back to fill in a size. Begin hands out an offset
// rather than a pointer, because the vector may move its storage as it grows.
class RiffBuilder {
public:
    void Tag(const char* fourcc) { bytes.insert(bytes.end(), fourcc, fourcc + 4); }
    // Low byte first, as RIFF wants it. Bits above the low 16 are dropped, which lets U32 and
    // callers with wider values pass them straight in.
    void U16(uint32_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    // Opens a chunk (or a LIST/RIFF with its form type); returns where its size goes.
    size_t Begin(const char* fourcc, const char* form = nullptr) {
        Tag(fourcc);
        const size_t at = bytes.size();
        U32(0);
        if (form) Tag(form);
        return at;
    }
    void End(size_t sizeAt) {
        // The size covers what follows the size field, so a list's form type counts but its own
        // tag and size do not.
        const auto size = static_cast<uint32_t>(bytes.size() - sizeAt - 4);
        for (int i = 0; i < 4; ++i)
            bytes[sizeAt + i] = static_cast<uint8_t>(size >> (8 * i));
        // Chunks start on even offsets: a payload of 3 bytes keeps the size 3 and gets one zero
        // after it. An enclosing list, closed later, does count that zero.
        if (size & 1) bytes.push_back(0);
    }

    std::vector<uint8_t> bytes;
};

// Bottom-up BGR rows padded to 4 bytes, as a BI_RGB bitmap stores them.
std::vector<uint8_t> DibRows(const Picture& p) {
    // Rounds up to a multiple of 4: width 5 needs 15 bytes and gets 16, width 8 needs 24 and stays
    // at 24.
    const size_t stride = (static_cast<size_t>(p.width) * 3 + 3) & ~size_t{3};
    std::vector<uint8_t> out(stride * p.height, 0);
    for (int y = 0; y < p.height; ++y) {
        // Picture row 0 lands in the last stride of the output. The padding bytes keep the zeros
        // the vector was filled with.
        uint8_t* row = out.data() + stride * (p.height - 1 - y);
        for (int x = 0; x < p.width; ++x) {
            const Rgb& c = p.pixels[static_cast<size_t>(y) * p.width + x];
            row[x * 3] = c.b;
            row[x * 3 + 1] = c.g;
            row[x * 3 + 2] = c.r;
        }
    }
    return out;
}

} // namespace

std::vector<uint8_t> BuildAvi(const std::vector<Picture>& frames, uint32_t framesPerSecond, const Sound* sound) {
    const int width = frames.empty() ? 0 : frames[0].width;
    const int height = frames.empty() ? 0 : frames[0].height;
    // The same rounding as in DibRows. The headers and the index use this figure, so the two
    // formulas must change together.
    const auto frameBytes = static_cast<uint32_t>(((width * 3 + 3) & ~3) * height);
    const auto count = static_cast<uint32_t>(frames.size());
    // A rate of 0 counts as 1, since the frame time below divides by it.
    const uint32_t fps = framesPerSecond ? framesPerSecond : 1;
    const bool audio = sound && !sound->samples.empty() && sound->channels > 0;
    const uint32_t blockAlign = audio ? 2u * sound->channels : 2u;
    // In sample frames, one sample for each channel; a last incomplete one is dropped by the
    // division.
    const uint32_t audioFrames = audio ? static_cast<uint32_t>(sound->samples.size() / sound->channels) : 0;
    // Sample frames (all channels) up to the end of video frame i, for splitting the track.
    auto audioUntil = [&](uint32_t i) {
        // Neighbouring pictures share a boundary, so no sample is lost or doubled: 10 sample
        // frames over 3 pictures give the bounds 0, 3, 6, 10. This also answers for an empty
        // movie.
        if (i >= count) return audioFrames;
        // The product is taken in 64 bits, as a long track times the picture number can exceed 32.
        return static_cast<uint32_t>(std::min<uint64_t>(audioFrames, uint64_t{audioFrames} * i / (count ? count : 1)));
    };

    RiffBuilder b;
    const size_t riff = b.Begin("RIFF", "AVI ");
    const size_t hdrl = b.Begin("LIST", "hdrl");
    const size_t avih = b.Begin("avih");
    b.U32(1000000 / fps); // microseconds per frame
    b.U32(frameBytes * fps);
    b.U32(0);
    b.U32(0x10); // AVIF_HASINDEX
    b.U32(count);
    b.U32(0);
    b.U32(audio ? 2 : 1); // streams
    b.U32(frameBytes);
    b.U32(width);
    b.U32(height);
    for (int i = 0; i < 4; ++i)
        b.U32(0);
    b.End(avih);
    // The order of the stream lists numbers the streams: video is 0 and sound is 1, which the
    // chunk tags 00db and 01wb rely on.
    const size_t strl = b.Begin("LIST", "strl");
    const size_t strh = b.Begin("strh");
    b.Tag("vids");
    b.U32(0); // uncompressed
    b.U32(0);
    b.U16(0);
    b.U16(0);
    b.U32(0);
    b.U32(1);   // scale
    b.U32(fps); // rate: frames per second = rate / scale
    b.U32(0);
    b.U32(count);
    b.U32(frameBytes);
    b.U32(0xFFFFFFFF);
    b.U32(0);
    b.U16(0);
    b.U16(0);
    b.U16(width);
    b.U16(height);
    b.End(strh);
    const size_t strf = b.Begin("strf");
    // The size of this header itself: its fields up to the closing call add up to 40 bytes.
    b.U32(40);
    b.U32(width);
    b.U32(height); // positive: rows bottom-up
    b.U16(1);
    b.U16(24);
    b.U32(0); // BI_RGB
    b.U32(frameBytes);
    for (int i = 0; i < 4; ++i)
        b.U32(0);
    b.End(strf);
    b.End(strl);
    if (audio) {
        const size_t astrl = b.Begin("LIST", "strl");
        const size_t astrh = b.Begin("strh");
        b.Tag("auds");
        b.U32(0);
        b.U32(0);
        b.U16(0);
        b.U16(0);
        b.U32(0);
        b.U32(blockAlign);                           // scale
        // Rate over scale gives sample frames per second: 22050 Hz mono has 44100 over 2.
        b.U32(sound->samplesPerSecond * blockAlign); // rate: bytes per second
        b.U32(0);
        b.U32(audioFrames); // length, in sample frames (scale / rate seconds)
        b.U32(0);
        b.U32(0xFFFFFFFF);
        b.U32(blockAlign); // sample size
        for (int i = 0; i < 4; ++i)
            b.U16(0);
        b.End(astrh);
        const size_t astrf = b.Begin("strf");
        b.U16(1); // WAVE_FORMAT_PCM
        b.U16(sound->channels);
        b.U32(sound->samplesPerSecond);
        b.U32(sound->samplesPerSecond * blockAlign);
        b.U16(blockAlign);
        b.U16(16);
        b.End(astrf);
        b.End(astrl);
    }
    b.End(hdrl);

    const size_t movi = b.Begin("LIST", "movi");
    struct Entry {
        const char* tag;
        uint32_t offset, size;
    };
    // Collected here because the index follows the data it points into.
    std::vector<Entry> entries;
    for (uint32_t i = 0; i < count; ++i) {
        if (audio) {
            // The sound of a frame goes just before it, as players expect it early.
            const uint32_t from = audioUntil(i), to = audioUntil(i + 1);
            const uint32_t bytes = (to - from) * blockAlign;
            // Taken before the chunk is opened, so it points at the chunk's tag. Offsets count
            // from the "movi" form type, which makes the first one 4.
            entries.push_back({"01wb", static_cast<uint32_t>(b.bytes.size() - movi - 4), bytes});
            const size_t chunk = b.Begin("01wb");
            // Sample frames become indices into the interleaved samples. With fewer sample frames
            // than pictures some shares are empty, and their chunks are still written and indexed.
            for (size_t k = size_t{from} * sound->channels; k < size_t{to} * sound->channels; ++k)
                b.U16(static_cast<uint16_t>(sound->samples[k]));
            b.End(chunk);
        }
        entries.push_back({"00db", static_cast<uint32_t>(b.bytes.size() - movi - 4), frameBytes});
        const size_t chunk = b.Begin("00db");
        const std::vector<uint8_t> rows = DibRows(frames[i]);
        b.bytes.insert(b.bytes.end(), rows.begin(), rows.end());
        b.End(chunk);
    }
    b.End(movi);
    const size_t idx1 = b.Begin("idx1");
    for (const Entry& e : entries) {
        b.Tag(e.tag);
        b.U32(0x10); // key frame
        b.U32(e.offset);
        b.U32(e.size);
    }
    b.End(idx1);
    b.End(riff);
    return b.bytes;
}

std::vector<Picture> MovingBars(int width, int height, int frameCount) {
    // Channel values that RGB565 keeps exactly.
    static const Rgb kBars[] = {{0xF8, 0x00, 0x00}, {0x00, 0xFC, 0x00}, {0x00, 0x00, 0xF8}, {0xF8, 0xFC, 0x00}};
    constexpr int kBarWidth = 8;
    constexpr int kMarker = 4;
    std::vector<Picture> frames;
    for (int f = 0; f < frameCount; ++f) {
        Picture p{width, height, std::vector<Rgb>(static_cast<size_t>(width) * height)};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Adding 4 * f slides the bars left: the pixel at x 0 is red in frames 0 and 1 and
                // green in frame 2. The pattern repeats every 32 pixels, hence every 8 frames.
                Rgb c = kBars[((x + 4 * f) / kBarWidth) % 4];
                if (x < kMarker && y < kMarker) {
                    // Wraps at 256: frame 7 has 224 and frame 8 has 0 again.
                    const auto level = static_cast<uint8_t>((32 * f) & 0xFF);
                    c = {level, level, level};
                }
                p.pixels[static_cast<size_t>(y) * width + x] = c;
            }
        }
        frames.push_back(std::move(p));
    }
    return frames;
}

Sound FrameTone(int frameCount, uint32_t framesPerSecond, uint32_t samplesPerSecond) {
    constexpr int kTopLevel = 32000;
    Sound sound;
    sound.samplesPerSecond = samplesPerSecond;
    const uint32_t fps = framesPerSecond ? framesPerSecond : 1;
    // A negative frame count gives an empty track. 40 frames at 10 per second and 22050 Hz give
    // 88200 samples.
    const uint64_t total = uint64_t{samplesPerSecond} * static_cast<uint64_t>(std::max(frameCount, 0)) / fps;
    sound.samples.resize(total);
    for (uint64_t i = 0; i < total; ++i) {
        // The frame playing at this sample: at 10 frames per second and 22050 Hz, sample 2204 is
        // still frame 0 and 2205 is frame 1. A zero sample rate never gets here, as the total is
        // then 0.
        const auto frame = static_cast<int>(i * fps / samplesPerSecond);
        // Past frame 31 the level would not fit 16 bits: it stays at the top.
        const int level = std::min(1000 * (frame + 1), kTopLevel);
        // The wave's phase runs on from the start of the track and does not restart with a frame.
        sound.samples[i] = static_cast<int16_t>(i % 10 < 5 ? level : -level);
    }
    return sound;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The close comes first so that it happens after a short write too. It can itself fail when
    // buffered bytes are flushed, so its result counts.
    return std::fclose(file) == 0 && ok;
}

} // namespace avimake
