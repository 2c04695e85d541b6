#pragma once
// Internal to the platform layer: what the display drivers report (set by
// headless control for tests), the state a DirectDraw object shares with its
// surfaces, and the list of live surfaces (so the display can be "taken away").
#include <mutex>
#include <string>
#include <vector>

#include "platform/surface.h"

namespace plat {

struct FontObject;

// A surface's device context: where text is drawn and how (font.h).
struct DeviceContext {
    DDSurface* surface = nullptr;
    uint32_t textColor = 0;        // 0x00BBGGRR
    uint32_t bkColor = 0xFFFFFF;   // 0x00BBGGRR
    int bkMode = 2;                // OPAQUE
    const FontObject* font = nullptr; // null: the built-in font

    // The surface's pixels, for the text drawer (implemented beside DDSurface).
    int Width() const;
    int Height() const;
    uint16_t* Row(int y);
    // A colour 0x00BBGGRR in the surface's pixel format (low bits of each channel dropped).
    uint16_t Pixel(uint32_t color) const;
};

} // namespace plat

namespace plat::detail {

struct ModeEntry {
    uint32_t width = 0, height = 0, bitsPerPixel = 16;
};

struct DisplayConfig {
    bool primary3D = true;     // the primary adapter draws 3-D (the reference device)
    bool secondary = false;    // a secondary 3-D adapter is present
    bool failPrimary = false;  // creating the primary driver fails
    uint32_t desktopBits = 16; // depth of the desktop (a windowed game runs in it)
    uint32_t videoMemoryTotal = 32u << 20, videoMemoryFree = 32u << 20;
    std::vector<ModeEntry> modes;
};

// Guarded by the registry's mutex.
DisplayConfig& Config();
void ResetDisplayConfig();

struct DisplayLink {
    HWND hwnd = nullptr;
    uint32_t level = 0; // cooperative level
    uint32_t modeBits = 0; // bits of the mode set through this object, 0 for none
    bool Exclusive() const { return (level & DDSCL_EXCLUSIVE) != 0; }
};

struct SurfaceRegistry {
    static std::mutex& Mutex();
    static std::vector<DDSurface*>& Live();
    static void Add(DDSurface* s);
    static void Remove(DDSurface* s);
    // Every live surface reports DDERR_SURFACELOST until restored.
    static void LoseAll();
    static int LostCount();
    static void SetLost(DDSurface* s, bool lost) { s->lost_ = lost; }
};

} // namespace plat::detail
