#pragma once
// The DirectDraw stand-in: display drivers, the 16-bit mode list, the primary
// surface (shown in the window), back buffers and memory surfaces with lock,
// colour fill, keyed and stretched blits, clippers and lost surfaces.
//
// Objects are reference counted as the engine expects of DirectDraw: each
// creator returns one reference, AddRef adds one, Release drops one and frees
// the object at zero. Every call answers a DDResult (DD_OK or a DDERR_ code).
// All pixels are 16 bits; the display runs RGB565.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/types.h"

namespace plat {

using DDResult = uint32_t;

// Result codes (the DirectDraw facility's numbers and the COM codes it shares).
constexpr DDResult DD_OK = 0;
constexpr DDResult DDERR_GENERIC = 0x80004005u;
constexpr DDResult DDERR_UNSUPPORTED = 0x80004001u;
constexpr DDResult DDERR_INVALIDPARAMS = 0x80070057u;
constexpr DDResult DDERR_OUTOFMEMORY = 0x8007000Eu;
constexpr DDResult DDERR_INVALIDCAPS = 0x88760064u;
constexpr DDResult DDERR_INVALIDMODE = 0x88760078u;
constexpr DDResult DDERR_INVALIDOBJECT = 0x88760082u;
constexpr DDResult DDERR_INVALIDPIXELFORMAT = 0x88760091u;
constexpr DDResult DDERR_INVALIDRECT = 0x88760096u;
constexpr DDResult DDERR_LOCKEDSURFACES = 0x887600A0u;
constexpr DDResult DDERR_NOCOOPERATIVELEVELSET = 0x887600D4u;
constexpr DDResult DDERR_NOCOLORKEY = 0x887600D7u;
constexpr DDResult DDERR_NOEXCLUSIVEMODE = 0x887600E1u;
constexpr DDResult DDERR_NOTFOUND = 0x887600FFu;
constexpr DDResult DDERR_NOZBUFFERHW = 0x88760154u;
constexpr DDResult DDERR_COLORKEYNOTSET = 0x88760190u;
constexpr DDResult DDERR_SURFACEBUSY = 0x887601AEu;
constexpr DDResult DDERR_SURFACELOST = 0x887601C2u;
constexpr DDResult DDERR_WASSTILLDRAWING = 0x8876021Cu;
constexpr DDResult DDERR_INVALIDDIRECTDRAWGUID = 0x88760231u;
constexpr DDResult DDERR_NOTFLIPPABLE = 0x88760246u;
constexpr DDResult DDERR_NOTLOCKED = 0x88760248u;

// Driver capabilities.
constexpr uint32_t DDCAPS_3D = 0x1;
// Cooperative levels.
constexpr uint32_t DDSCL_FULLSCREEN = 0x1;
constexpr uint32_t DDSCL_ALLOWREBOOT = 0x2;
constexpr uint32_t DDSCL_NOWINDOWCHANGES = 0x4;
constexpr uint32_t DDSCL_NORMAL = 0x8;
constexpr uint32_t DDSCL_EXCLUSIVE = 0x10;
// Which fields of a SurfaceDesc are given.
constexpr uint32_t DDSD_CAPS = 0x1;
constexpr uint32_t DDSD_HEIGHT = 0x2;
constexpr uint32_t DDSD_WIDTH = 0x4;
constexpr uint32_t DDSD_PITCH = 0x8;
constexpr uint32_t DDSD_BACKBUFFERCOUNT = 0x20;
constexpr uint32_t DDSD_PIXELFORMAT = 0x1000;
constexpr uint32_t DDSD_TEXTURESTAGE = 0x100000;
// Surface capabilities.
constexpr uint32_t DDSCAPS_BACKBUFFER = 0x4;
constexpr uint32_t DDSCAPS_COMPLEX = 0x8;
constexpr uint32_t DDSCAPS_FLIP = 0x10;
constexpr uint32_t DDSCAPS_OFFSCREENPLAIN = 0x40;
constexpr uint32_t DDSCAPS_PRIMARYSURFACE = 0x200;
constexpr uint32_t DDSCAPS_SYSTEMMEMORY = 0x800;
constexpr uint32_t DDSCAPS_TEXTURE = 0x1000;
constexpr uint32_t DDSCAPS_3DDEVICE = 0x2000;
constexpr uint32_t DDSCAPS_VIDEOMEMORY = 0x4000;
constexpr uint32_t DDSCAPS_ZBUFFER = 0x20000;
constexpr uint32_t DDSCAPS2_HINTSTATIC = 0x8;
constexpr uint32_t DDSCAPS2_TEXTUREMANAGE = 0x10;
// Pixel format flags.
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1;
constexpr uint32_t DDPF_ALPHA = 0x2;
constexpr uint32_t DDPF_RGB = 0x40;
constexpr uint32_t DDPF_ZBUFFER = 0x400;
constexpr uint32_t DDPF_LUMINANCE = 0x20000;
constexpr uint32_t DDPF_BUMPLUMINANCE = 0x40000;
constexpr uint32_t DDPF_BUMPDUDV = 0x80000;
// Lock, blit and flip flags.
constexpr uint32_t DDLOCK_WAIT = 0x1;
constexpr uint32_t DDBLT_ASYNC = 0x200;
constexpr uint32_t DDBLT_COLORFILL = 0x400;
constexpr uint32_t DDBLT_KEYSRC = 0x8000;
constexpr uint32_t DDBLT_WAIT = 0x1000000;
constexpr uint32_t DDBLTFAST_SRCCOLORKEY = 0x1;
constexpr uint32_t DDBLTFAST_WAIT = 0x10;
constexpr uint32_t DDFLIP_WAIT = 0x1;
// Colour key kinds.
constexpr uint32_t DDCKEY_SRCBLT = 0x8;

struct Guid {
    uint8_t bytes[16] = {};
    bool operator==(const Guid&) const = default;
};

struct PixelFormat {
    uint32_t flags = 0;    // DDPF_*
    uint32_t bitCount = 0; // 16 for every surface here (the z depth for a z-buffer)
    uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
};
// The display's format: DDPF_RGB, 16 bits, 0xF800 / 0x07E0 / 0x001F.
PixelFormat Rgb565Format();

struct SurfaceDesc {
    uint32_t flags = 0; // DDSD_*: which of the fields below are given (or filled)
    uint32_t width = 0, height = 0;
    int32_t pitch = 0; // bytes from one row to the next
    uint32_t backBufferCount = 0;
    uint32_t caps = 0, caps2 = 0;
    uint32_t textureStage = 0;
    PixelFormat format;
    void* pixels = nullptr; // Lock: the first pixel of the locked rectangle
};

struct ColorKey {
    uint32_t low = 0, high = 0; // a pixel v is keyed when low <= v <= high
};

struct DriverCaps {
    uint32_t caps = 0; // DDCAPS_*
    uint32_t videoMemoryTotal = 0, videoMemoryFree = 0;
};

class DirectDraw;
class DDClipper;
class DDSurface;
struct DeviceContext;
using HDC = DeviceContext*;

namespace detail {
struct DisplayLink; // what a DirectDraw object shares with its surfaces
struct SurfaceRegistry;
// Keeps a surface's current pixels elsewhere (the OpenGL 3-D device) and puts
// them into the surface's memory when asked, before anyone else reads or writes it.
class SurfaceHolder {
public:
    virtual void Settle(DDSurface& surface) = 0;
    static void Hold(DDSurface& surface, SurfaceHolder* holder);
    // The pixels as they are, without a lock (nor a new stamp); null while locked, lost or empty.
    static const uint8_t* Peek(const DDSurface& surface, uint32_t* pitch);

protected:
    ~SurfaceHolder() = default;
};
} // namespace detail

// Keeps blits inside a window's client area.
class DDClipper {
public:
    uint32_t AddRef();
    uint32_t Release();
    DDResult SetHWnd(uint32_t flags, HWND hwnd);
    DDResult GetHWnd(HWND* out) const;

private:
    friend class DirectDraw;
    DDClipper() = default;
    std::atomic<uint32_t> refs_{1};
    HWND hwnd_ = nullptr;
};

class DDSurface {
public:
    uint32_t AddRef();
    uint32_t Release();

    DDResult GetSurfaceDesc(SurfaceDesc* out) const;
    DDResult GetPixelFormat(PixelFormat* out) const;
    // The whole surface when rect is null. A surface is locked once at a time.
    DDResult Lock(const Rect* rect, SurfaceDesc* out, uint32_t flags);
    DDResult Unlock(const Rect* rect);
    // Null rectangles mean the whole surface. Different sizes stretch (nearest
    // pixel). With DDBLT_COLORFILL there is no source and fillPixel is used.
    // Rectangles must lie inside their surfaces, except on a destination with a
    // clipper, where the destination is clipped to the window.
    DDResult Blt(const Rect* dstRect, DDSurface* src, const Rect* srcRect, uint32_t flags, uint32_t fillPixel = 0);
    DDResult BltFast(int x, int y, DDSurface* src, const Rect* srcRect, uint32_t flags);
    // The back buffer of a flipping primary becomes visible (the two swap).
    DDResult Flip(DDSurface* target, uint32_t flags);
    DDResult GetAttachedSurface(uint32_t caps, DDSurface** out);
    DDResult AddAttachedSurface(DDSurface* surface);
    DDResult SetColorKey(uint32_t flags, const ColorKey* key); // null key: off
    DDResult GetColorKey(uint32_t flags, ColorKey* out) const;
    DDResult SetClipper(DDClipper* clipper);
    // DDERR_SURFACELOST once the display was taken away, until Restore.
    DDResult IsLost() const;
    DDResult Restore();
    // A device context for text (font.h); the surface counts as locked until ReleaseDC.
    DDResult GetDC(HDC* out);
    DDResult ReleaseDC(HDC dc);
    // Rises whenever the pixels may have changed (unlock, blit, flip, restore, new size); never repeats.
    uint64_t ContentStamp() const { return stamp_; }

    ~DDSurface();

private:
    friend class DirectDraw;
    friend struct DeviceContext;
    friend struct detail::SurfaceRegistry;
    friend class detail::SurfaceHolder;
    DDSurface(std::shared_ptr<detail::DisplayLink> link, uint32_t width, uint32_t height, const PixelFormat& format,
              uint32_t caps, uint32_t caps2);
    uint16_t* Row(int y) { return reinterpret_cast<uint16_t*>(memory_.data() + static_cast<size_t>(y) * pitch_); }
    const uint16_t* Row(int y) const {
        return reinterpret_cast<const uint16_t*>(memory_.data() + static_cast<size_t>(y) * pitch_);
    }
    bool IsPrimary() const { return (caps_ & DDSCAPS_PRIMARYSURFACE) != 0; }
    DDResult Usable() const;
    // The origin of this surface's coordinates on the screen (the primary of a windowed game).
    Point Origin() const;
    // A windowed primary follows the client size of the window.
    void FollowWindow();
    void Resize(uint32_t width, uint32_t height);
    void ShowPrimary();
    bool ClipToWindow(Rect* dst) const;
    void Settle() {
        if (holder_) holder_->Settle(*this);
    }
    void Touch();

    std::atomic<uint32_t> refs_{1};
    std::shared_ptr<detail::DisplayLink> link_;
    uint32_t width_ = 0, height_ = 0;
    uint32_t pitch_ = 0;
    PixelFormat format_;
    uint32_t caps_ = 0, caps2_ = 0;
    std::vector<uint8_t> memory_;
    bool locked_ = false;
    bool lost_ = false;
    bool hasKey_ = false;
    ColorKey key_;
    DDClipper* clipper_ = nullptr;
    DDSurface* backBuffer_ = nullptr; // the flip chain's back buffer (primary only)
    DDSurface* attachedZ_ = nullptr;
    DeviceContext* dc_ = nullptr;
    detail::SurfaceHolder* holder_ = nullptr;
    uint64_t stamp_ = 0;
};

// The driver object.
class DirectDraw {
public:
    uint32_t AddRef();
    uint32_t Release();

    DDResult GetCaps(DriverCaps* out) const;
    // The adapter's identity (not the driver GUID).
    DDResult GetDeviceIdentifier(Guid* out) const;
    // Calls back once per mode (width, height, pixel format) until the callback returns false.
    DDResult EnumDisplayModes(bool (*callback)(const SurfaceDesc& mode, void* context), void* context) const;
    DDResult SetCooperativeLevel(HWND hwnd, uint32_t flags);
    // Needs the exclusive level; the mode must be one of the list.
    DDResult SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel);
    DDResult RestoreDisplayMode();
    DDResult GetDisplayMode(SurfaceDesc* out) const;
    DDResult CreateSurface(const SurfaceDesc& desc, DDSurface** out);
    DDResult CreateClipper(uint32_t flags, DDClipper** out);
    DDResult RestoreAllSurfaces();
    DDResult FlipToGDISurface();
    DDResult GetAvailableVidMem(uint32_t caps, uint32_t* total, uint32_t* free) const;

    ~DirectDraw();

private:
    friend DDResult DirectDrawCreate(const Guid* driver, DirectDraw** out);
    explicit DirectDraw(bool secondary);
    std::atomic<uint32_t> refs_{1};
    bool secondary_ = false;
    bool primaryMade_ = false;
    std::shared_ptr<detail::DisplayLink> link_;
};

// Calls back for each driver: the primary first (null GUID), then a secondary
// 3-D adapter when the machine has one. The callback returns false to stop.
DDResult DirectDrawEnumerate(bool (*callback)(const Guid* driver, const char* description, const char* name,
                                              void* context),
                             void* context);
// driver null: the primary display driver.
DDResult DirectDrawCreate(const Guid* driver, DirectDraw** out);

} // namespace plat
