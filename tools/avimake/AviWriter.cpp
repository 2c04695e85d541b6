#include "tools/avimake/AviWriter.h"

#include <cstdio>

namespace avimake {

namespace {

class RiffBuilder {
public:
    void Tag(const char* fourcc) { bytes.insert(bytes.end(), fourcc, fourcc + 4); }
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
        const auto size = static_cast<uint32_t>(bytes.size() - sizeAt - 4);
        for (int i = 0; i < 4; ++i)
            bytes[sizeAt + i] = static_cast<uint8_t>(size >> (8 * i));
        if (size & 1) bytes.push_back(0);
    }

    std::vector<uint8_t> bytes;
};

// Bottom-up BGR rows padded to 4 bytes, as a BI_RGB bitmap stores them.
std::vector<uint8_t> DibRows(const Picture& p) {
    const size_t stride = (static_cast<size_t>(p.width) * 3 + 3) & ~size_t{3};
    std::vector<uint8_t> out(stride * p.height, 0);
    for (int y = 0; y < p.height; ++y) {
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

std::vector<uint8_t> BuildAvi(const std::vector<Picture>& frames, uint32_t framesPerSecond) {
    const int width = frames.empty() ? 0 : frames[0].width;
    const int height = frames.empty() ? 0 : frames[0].height;
    const auto frameBytes = static_cast<uint32_t>(((width * 3 + 3) & ~3) * height);
    const auto count = static_cast<uint32_t>(frames.size());
    const uint32_t fps = framesPerSecond ? framesPerSecond : 1;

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
    b.U32(1); // streams
    b.U32(frameBytes);
    b.U32(width);
    b.U32(height);
    for (int i = 0; i < 4; ++i)
        b.U32(0);
    b.End(avih);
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
    b.End(hdrl);

    const size_t movi = b.Begin("LIST", "movi");
    std::vector<uint32_t> offsets;
    for (const Picture& p : frames) {
        offsets.push_back(static_cast<uint32_t>(b.bytes.size() - movi - 4));
        const size_t chunk = b.Begin("00db");
        const std::vector<uint8_t> rows = DibRows(p);
        b.bytes.insert(b.bytes.end(), rows.begin(), rows.end());
        b.End(chunk);
    }
    b.End(movi);
    const size_t idx1 = b.Begin("idx1");
    for (uint32_t offset : offsets) {
        b.Tag("00db");
        b.U32(0x10); // key frame
        b.U32(offset);
        b.U32(frameBytes);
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
                Rgb c = kBars[((x + 4 * f) / kBarWidth) % 4];
                if (x < kMarker && y < kMarker) {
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

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

} // namespace avimake
