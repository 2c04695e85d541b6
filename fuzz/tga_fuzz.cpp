// TGA files from outside, as alpha textures read them: the header checks, then
// the pixels into a texture surface on the headless display. The first byte
// picks how far into a larger buffer the file starts (a member of an archive).
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/GMemStream.h"
#include "engine/display/NullDisplayGame.h"
#include "engine/display/PixelMasks.h"
#include "engine/render/GAlphaTextureSurface.h"

namespace {

// The display game with the 4-4-4-4 alpha texture format.
struct Display {
    Display() { SetTextureMasks(Format4444()); }
    NullDisplayGame game;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    static Display display;
    const uint32_t offset = data[0];
    std::vector<uint8_t> buffer(offset, 0x54);
    buffer.insert(buffer.end(), data + 1, data + size);
    GMemStream stream;
    stream.OpenOnBuffer(buffer.data(), static_cast<uint32_t>(buffer.size()), false, GStream::kRead);
    stream.Seek(offset);
    GAlphaTextureSurface texture;
    if (!texture.LoadTGA(stream, false)) {
        if (texture.surface) __builtin_trap(); // a refused file leaves no surface behind
        return 0;
    }
    if (texture.width < 4 || texture.height < 4 || texture.width > 256 || texture.height > 256) __builtin_trap();
    return 0;
}
