/*
 * Makes, loads, saves and blends 16-bit surfaces. Loading runs from LoadFile to ReadBMP, which
 * parses the stream, makes a surface with Create, converts each pixel to the display's format and
 * may set a colour key. Saving runs from SaveBMP through WriteBMP into a memory buffer, and only a
 * complete buffer goes to disk. Blending unpacks pixels to 0x00BBGGRR, works on each channel and
 * packs them again. The pitch counts bytes, so row steps over 16-bit pixels use half of it, and
 * each Lock is followed by an Unlock even when it gave null.
 */
#include "engine/2d/GBitmap.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/2d/BmpFile.h"
#include "engine/DirectXError.h"
#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GEngine.h"
#include "engine/GFileStream.h"
#include "engine/GMemStream.h"
#include "engine/display/PixelMasks.h"
#include "platform/files.h"

namespace {

// Rectangles that do not meet give an inverted result, which Empty recognises: a right edge of 10
// against a left edge of 20 yields left 20, right 10.
plat::Rect Intersect(const plat::Rect& a, const plat::Rect& b) {
    return plat::Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom)};
}

bool Empty(const plat::Rect& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

uint32_t Channel(uint32_t colour, int shift) {
    return (colour >> shift) & 0xFF;
}

uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | (g << 8) | (b << 16);
}

} // namespace

void GBitmap::Create(int w, int h) {
    Release();
    GEngine* engine = gEngineGlobals->game;
    if (engine && engine->directDraw) {
        plat::SurfaceDesc desc;
        desc.flags = plat::DDSD_CAPS | plat::DDSD_WIDTH | plat::DDSD_HEIGHT;
        desc.caps = plat::DDSCAPS_OFFSCREENPLAIN | plat::DDSCAPS_SYSTEMMEMORY;
        desc.width = static_cast<uint32_t>(w);
        desc.height = static_cast<uint32_t>(h);
        // The size fields hold 16 bits; a larger surface would be addressed wrongly.
        const bool fits = w > 0 && h > 0 && w <= kBmpMaxSide && h <= kBmpMaxSide;
        // A size out of range skips the DirectDraw call but is reported through the same
        // DirectXError call as a failed creation.
        const plat::DDResult r = fits ? engine->directDraw->CreateSurface(desc, &surface) : plat::DDERR_INVALIDPARAMS;
        if (r != plat::DD_OK) surface = nullptr;
        DirectXError(r, __FILE__, __LINE__);
    }
    // Without pixels the bitmap has no area, so nothing is ever drawn outside them.
    GSurface::Create(surface ? w : 0, surface ? h : 0);
}

void GBitmap::Attach(plat::DDSurface* other) {
    Release();
    if (!other) {
        GSurface::Create(0, 0);
        return;
    }
    surface = other;
    // This reference is the bitmap's own; the caller keeps the one it came with.
    surface->AddRef();
    plat::SurfaceDesc desc;
    DirectXError(surface->GetSurfaceDesc(&desc), __FILE__, __LINE__);
    // The size is taken from the surface's own description, so it matches the pixels whoever made
    // them.
    GSurface::Create(static_cast<int>(desc.width), static_cast<int>(desc.height));
}

void GBitmap::LoadFile(const char* name) {
    GEngine* engine = gEngineGlobals->game;
    std::string file = std::string(name ? name : "") + ".bmp";
    std::unique_ptr<GMemStream> stream;
    if (FileManagerList* files = gEngineGlobals->fileManager) stream.reset(files->Open(file.c_str()));
    if (!stream) {
        if (!engine) return; // no one to report to, and no default without the engine's fallback flag
        stream = engine->OpenDefaultFile("bitmap", file.c_str(), ".bmp");
        if (!stream) return;
        // A later read error then names the file that was really read, not the one asked for.
        file = "default.bmp";
    }
    if (!ReadBMP(*stream)) GEngine::ErrorReading(engine, file.c_str());
}

int GBitmap::ReadBMP(GMemStream& stream) {
    // Released before parsing, so a refused file does not leave the former picture in place.
    Release();
    const uint8_t* data = stream.Data();
    // Parsing starts at the stream's current position: at 100 in a stream of 1000 bytes, 900 are
    // offered. The check of start against size keeps that subtraction from wrapping.
    const uint32_t start = stream.Tell(), size = stream.Size();
    BmpImage image;
    const char* fault = data && start <= size ? ParseBmp(data + start, size - start, &image) : "no data";
    if (fault) {
        if (GEngine* engine = gEngineGlobals->game) engine->Print("BMP refused: %s", fault);
        return 0;
    }
    Create(image.width, image.height);
    uint16_t* out = Lock();
    // Cleared first because the flag may still be set from an earlier picture; it is set again
    // below only if this one calls for it.
    flags &= static_cast<uint16_t>(~kColorKeyOn);
    if (!out) {
        Unlock();
        return 0;
    }
    for (int y = 0; y < image.height; ++y) {
        uint16_t* row = out + static_cast<size_t>(y) * (pitch / 2);
        for (int x = 0; x < image.width; ++x)
            row[x] = ColorToDisplayPixel(image.Pixel(x, y));
    }
    // The top-left pixel decides whether the picture is keyed. Both sides are compared in display
    // format, so a file colour that merely packs to the same 16-bit value counts as transparent
    // too. The pixel exists because ParseBmp refuses empty images.
    if (out[0] == ColorToDisplayPixel(kTransparentColour)) flags |= kColorKeyOn;
    Unlock();
    if (flags & kColorKeyOn) SetColorKey(kTransparentColour);
    return 1;
}

int GBitmap::SaveBMP(const char* fileName) {
    if (!fileName || !surface) return 0;
    // Made in memory and written through a temporary file, so a failed save never leaves half a picture.
    const uint32_t rowBytes = ((static_cast<uint32_t>(width) * 24 + 31) / 32) * 4;
    // Has to agree with what WriteBmp24 emits, since the position is compared with it below. A 10
    // by 10 bitmap has rows of 32 bytes, so 54 + 320 = 374.
    const size_t total = kBmpHeaderBytes + static_cast<size_t>(rowBytes) * static_cast<uint32_t>(height);
    // The memory stream takes a 32-bit length; a larger total would be cut by the cast.
    if (total > 0xFFFFFFFFu) return 0;
    std::vector<uint8_t> bytes(total);
    GMemStream memory;
    if (!memory.OpenOnBuffer(bytes.data(), static_cast<uint32_t>(total), false, GStream::kWrite)) return 0;
    const int result = WriteBMP(memory) && memory.Tell() == total;
    memory.Close();
    return result && plat::WriteFileAtomic(fileName, bytes.data(), total) ? 1 : 0;
}

int GBitmap::WriteBMP(GStream& stream) {
    return surface ? WriteBmp24(*this, stream) : 0;
}

void GBitmap::AddBlend(GSurface* other) {
    if (!other || !surface || !other->surface) return;
    // Equal pitch lets one stride step through both surfaces.
    if (other->width != width || other->height != height || other->pitch != pitch) return;
    const uint16_t* in = other->Lock();
    uint16_t* out = Lock();
    if (in && out) {
        const size_t stride = pitch / 2;
        for (int y = 0; y < height; ++y) {
            const uint16_t* from = in + static_cast<size_t>(y) * stride;
            uint16_t* to = out + static_cast<size_t>(y) * stride;
            for (int x = 0; x < width; ++x) {
                const uint32_t a = DisplayPixelToColor(to[x]), b = DisplayPixelToColor(from[x]);
                // Each sum is clamped before packing, so no carry spills into the next channel:
                // 200 + 100 = 300 becomes 255.
                to[x] = ColorToDisplayPixel(Rgb(std::min(Channel(a, 0) + Channel(b, 0), 255u),
                                                std::min(Channel(a, 8) + Channel(b, 8), 255u),
                                                std::min(Channel(a, 16) + Channel(b, 16), 255u)));
            }
        }
    }
    Unlock();
    other->Unlock();
}

void GBitmap::SetColorKey(uint32_t colour) {
    if (!surface) return;
    const uint16_t key = ColorToDisplayPixel(colour);
    // Low and high ends are equal, so exactly one pixel value is transparent.
    const plat::ColorKey range{key, key};
    DirectXError(surface->SetColorKey(plat::DDCKEY_SRCBLT, &range), __FILE__, __LINE__);
}

uint32_t GBitmap::GetColorKey() {
    if (!surface) return 0;
    plat::ColorKey key;
    const plat::DDResult r = surface->GetColorKey(plat::DDCKEY_SRCBLT, &key);
    // Having no key is an ordinary answer and is not passed to DirectXError. A black key also
    // reads as 0, so the result alone cannot tell the two apart.
    if (r == plat::DDERR_NOCOLORKEY) return 0;
    DirectXError(r, __FILE__, __LINE__);
    return r == plat::DD_OK ? DisplayPixelToColor(static_cast<uint16_t>(key.low)) : 0;
}

uint32_t GBitmap::GetPixel(int x, int y) {
    // Tested before locking; a bitmap of no area always returns here.
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    const uint16_t* p = Lock();
    const uint32_t colour = p ? DisplayPixelToColor(p[static_cast<size_t>(y) * (pitch / 2) + x]) : 0;
    Unlock();
    return colour;
}

void GBitmap::FillRect(uint32_t colour, const plat::Rect* rect, float alpha) {
    if (!surface) return;
    plat::Rect area{0, 0, width, height};
    if (rect) {
        area = Intersect(area, *rect);
        if (Empty(area)) return;
    }
    if (alpha >= 1.0f) {
        // Without a rectangle the null destination means the whole surface. The fill leaves the
        // pixels' old values out of account, so no lock is needed.
        surface->Blt(rect ? &area : nullptr, nullptr, nullptr, plat::DDBLT_COLORFILL | plat::DDBLT_WAIT,
                     ColorToDisplayPixel(colour));
        return;
    }
    // A negative or NaN alpha blends as 0.
    const uint32_t a = alpha > 0.0f ? std::min(static_cast<uint32_t>(alpha * 255.0f), 255u) : 0u;
    const uint32_t keep = 255 - a;
    const uint32_t r = Channel(colour, 0) * a, g = Channel(colour, 8) * a, b = Channel(colour, 16) * a;
    const auto blend = [&](uint16_t pixel) {
        const uint32_t old = DisplayPixelToColor(pixel);
        // The weights add up to 255 but the shift divides by 256, so results come out slightly
        // low: white over white gives 255 * 255 >> 8 = 254. Even an alpha of 0 can therefore
        // darken a pixel a little.
        return ColorToDisplayPixel(Rgb((Channel(old, 0) * keep + r) >> 8, (Channel(old, 8) * keep + g) >> 8,
                                       (Channel(old, 16) * keep + b) >> 8));
    };
    // A blended pixel depends on its old value alone: over a large area (a menu's full-screen
    // shade) every value is blended once into a table, which the pixels then look up. The
    // table is kept for the next such fill, which a menu draws every frame with the same shade.
    const uint16_t* table = nullptr;
    // The threshold of 131072 pixels is twice the table's 65536 entries. A 640 by 480 area
    // (307200) uses the table; 320 by 240 (76800) blends directly.
    if (static_cast<int64_t>(area.right - area.left) * (area.bottom - area.top) >= kBlendTableArea) {
        struct BlendTable {
            std::array<uint32_t, 8> key{};
            std::vector<uint16_t> values;
        };
        // One table per thread, so fills on different threads need no lock around it.
        thread_local BlendTable kept;
        const EngineGlobals& globals = *gEngineGlobals;
        // Holds all that the blend depends on besides the pixel: a change of display masks or
        // shifts rebuilds the table just as a new colour or alpha does. The colour's top byte is
        // dropped because the blend ignores it. Any new input to the blend has to be added here,
        // or stale values would be used.
        const std::array<uint32_t, 8> key{colour & 0xFFFFFF,
                                          a,
                                          globals.redMask,
                                          globals.greenMask,
                                          globals.blueMask,
                                          static_cast<uint32_t>(globals.redShift),
                                          static_cast<uint32_t>(globals.greenShift),
                                          static_cast<uint32_t>(globals.blueShift)};
        if (kept.values.empty() || kept.key != key) {
            kept.values.resize(65536);
            for (uint32_t v = 0; v < 65536; ++v)
                kept.values[v] = blend(static_cast<uint16_t>(v));
            kept.key = key;
        }
        table = kept.values.data();
    }
    uint16_t* p = Lock();
    if (p) {
        // The area was clipped to the bitmap above, so the loops need no bounds checks.
        for (int y = area.top; y < area.bottom; ++y) {
            uint16_t* row = p + static_cast<size_t>(y) * (pitch / 2);
            if (!table) {
                for (int x = area.left; x < area.right; ++x)
                    row[x] = blend(row[x]);
            } else {
                for (int x = area.left; x < area.right; ++x)
                    row[x] = table[row[x]];
            }
        }
    }
    Unlock();
}
