#pragma once
// Comparing what the OpenGL device drew with what the reference device drew:
// the one tolerance every such test uses, frames read from our own PNGs, and
// a failure message that names the worst pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <zlib.h>

#include "platform/device3d.h"
#include "platform/headless.h"

namespace devicecompare {

// At most 1% of the pixels may differ in a channel by more than one step of the
// 16-bit target: 9 levels of 255 (a 5-bit step is 8 or 9 levels once widened).
constexpr int kLevels = 9;
constexpr double kShare = 0.01;

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb; // width * height * 3
};

inline Image FromFrame(int width, int height, const uint16_t* pixels, int pitchPixels) {
    Image m;
    m.width = width;
    m.height = height;
    m.rgb.reserve(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint16_t p = pixels[static_cast<size_t>(y) * pitchPixels + x];
            const uint8_t r = (p >> 11) & 0x1F, g = (p >> 5) & 0x3F, b = p & 0x1F;
            m.rgb.insert(m.rgb.end(), {static_cast<uint8_t>(r << 3 | r >> 2), static_cast<uint8_t>(g << 2 | g >> 4),
                                       static_cast<uint8_t>(b << 3 | b >> 2)});
        }
    return m;
}

inline Image FromLastFrame() {
    const plat::headless::Frame& f = plat::headless::LastFrame();
    return FromFrame(f.width, f.height, f.pixels.data(), f.width);
}

inline uint32_t Be32(const std::string& s, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8 | static_cast<uint8_t>(s[at + 3]);
}

// An 8-bit RGB PNG without filters, as the headless backend writes them; false for anything else.
inline bool ReadPng(const std::string& path, Image* out) {
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < 8 || file.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0) return false;
    std::string packed;
    Image m;
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = Be32(file, at);
        if (length > file.size() - at - 12) return false;
        const std::string type = file.substr(at + 4, 4);
        if (type == "IHDR") {
            if (length < 13) return false;
            m.width = static_cast<int>(Be32(file, at + 8));
            m.height = static_cast<int>(Be32(file, at + 12));
            if (file[at + 16] != 8 || file[at + 17] != 2 || m.width <= 0 || m.height <= 0 || m.width > 8192 ||
                m.height > 8192)
                return false;
        } else if (type == "IDAT") {
            packed += file.substr(at + 8, length);
        }
        at += 12 + length;
    }
    const size_t row = 1 + 3 * static_cast<size_t>(m.width);
    std::vector<uint8_t> raw(row * static_cast<size_t>(m.height));
    uLongf size = static_cast<uLongf>(raw.size());
    if (m.width == 0 ||
        uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size())) != Z_OK ||
        size != raw.size())
        return false;
    m.rgb.reserve(raw.size());
    for (int y = 0; y < m.height; ++y) {
        const uint8_t* r = raw.data() + row * static_cast<size_t>(y);
        if (r[0] != 0) return false;
        m.rgb.insert(m.rgb.end(), r + 1, r + row);
    }
    *out = std::move(m);
    return true;
}

// Fails the test, naming the share of pixels off and the worst one, when the images differ by more than the tolerance.
inline void ExpectClose(const Image& ours, const Image& reference, const std::string& what) {
    ASSERT_EQ(ours.width, reference.width) << what;
    ASSERT_EQ(ours.height, reference.height) << what;
    size_t over = 0, worstAt = 0;
    int worst = -1;
    for (size_t i = 0; i < ours.rgb.size() / 3; ++i) {
        int d = 0;
        for (int c = 0; c < 3; ++c)
            d = std::max(d, std::abs(ours.rgb[3 * i + c] - reference.rgb[3 * i + c]));
        if (d > kLevels) ++over;
        if (d > worst) {
            worst = d;
            worstAt = i;
        }
    }
    const size_t pixels = ours.rgb.size() / 3;
    if (static_cast<double>(over) <= kShare * static_cast<double>(pixels)) return;
    const int x = static_cast<int>(worstAt % static_cast<size_t>(ours.width));
    const int y = static_cast<int>(worstAt / static_cast<size_t>(ours.width));
    auto rgb = [](const Image& m, size_t i) {
        return std::to_string(m.rgb[3 * i]) + "," + std::to_string(m.rgb[3 * i + 1]) + "," +
               std::to_string(m.rgb[3 * i + 2]);
    };
    ADD_FAILURE() << what << ": " << over << " of " << pixels << " pixels differ by more than " << kLevels
                  << " levels (at most " << kShare * 100 << "% may); the worst at (" << x << ", " << y
                  << "): " << rgb(ours, worstAt) << " on OpenGL, " << rgb(reference, worstAt)
                  << " on the reference device";
}

// Skips the test with the reason when no OpenGL context can be made here.
#define VESK_SKIP_WITHOUT_OPENGL()                                                                                     \
    do {                                                                                                               \
        std::string why_;                                                                                              \
        if (!plat::device3d::OpenGLAvailable(&why_)) GTEST_SKIP() << "no OpenGL context: " << why_;                    \
    } while (0)

} // namespace devicecompare
