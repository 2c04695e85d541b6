// The display drivers, their mode list, cooperative levels and surface creation.
#include <algorithm>
#include <new>

#include "platform/constants.h"
#include "platform/detail/DisplayState.h"
#include "platform/display.h"
#include "platform/window.h"

namespace plat {
namespace detail {

namespace {
// 1152x864 and the 32-bit and tiny modes are there so that callers' filters are exercised.
std::vector<ModeEntry> DefaultModes() {
    return {{320, 240, 16},   {640, 480, 16},   {640, 480, 32},   {800, 600, 16},   {1024, 768, 16},
            {1152, 864, 16},  {1280, 1024, 16}, {1600, 1200, 16}, {1920, 1080, 16}, {2048, 1536, 16}};
}
} // namespace

// Returns the live settings without taking a lock, so callers hold SurfaceRegistry::Mutex() around
// it, as ResetDisplayConfig and ConfigCopy do. The object is allocated once and never deleted,
// which keeps it usable by code that runs while other statics are being destroyed.
DisplayConfig& Config() {
    static DisplayConfig* c = new DisplayConfig{.modes = DefaultModes()};
    return *c;
}

// Replaces the whole configuration, modes included, under the lock that ConfigCopy also takes, so
// a copy never mixes old and new settings.
void ResetDisplayConfig() {
    std::lock_guard<std::mutex> lock(SurfaceRegistry::Mutex());
    Config() = DisplayConfig{.modes = DefaultModes()};
}

// Guards both the list of live surfaces and the display configuration. It is a plain std::mutex,
// so code that holds it must not call Add, Remove, LoseAll, LostCount or ConfigCopy, each of which
// locks it again.
std::mutex& SurfaceRegistry::Mutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

// Hands out the list itself and takes no lock; the caller must hold Mutex() for as long as it uses
// the reference. The list holds bare pointers and does not own the surfaces.
std::vector<DDSurface*>& SurfaceRegistry::Live() {
    static std::vector<DDSurface*>* live = new std::vector<DDSurface*>;
    return *live;
}

void SurfaceRegistry::Add(DDSurface* s) {
    std::lock_guard<std::mutex> lock(Mutex());
    Live().push_back(s);
}

// Takes out every entry equal to the pointer; a surface that is not in the list changes nothing.
void SurfaceRegistry::Remove(DDSurface* s) {
    std::lock_guard<std::mutex> lock(Mutex());
    auto& live = Live();
    live.erase(std::remove(live.begin(), live.end(), s), live.end());
}

void SurfaceRegistry::LoseAll() {
    std::lock_guard<std::mutex> lock(Mutex());
    for (DDSurface* s : Live()) {
        // The screen chain and video memory go with the display; system memory and
        // driver-managed textures stay.
        const bool chain = (s->caps_ & (DDSCAPS_PRIMARYSURFACE | DDSCAPS_BACKBUFFER)) != 0;
        // A z-buffer counts as video memory even without DDSCAPS_VIDEOMEMORY, unless it asks for
        // system memory. The system memory and managed texture exceptions do not apply to the
        // chain test: a primary surface with DDSCAPS_SYSTEMMEMORY is still lost.
        const bool video = (s->caps_ & (DDSCAPS_VIDEOMEMORY | DDSCAPS_ZBUFFER)) && !(s->caps_ & DDSCAPS_SYSTEMMEMORY) &&
                           !(s->caps2_ & DDSCAPS2_TEXTUREMANAGE);
        // Only sets the flag, and never clears it, so a surface that was already lost stays lost.
        if (chain || video) s->lost_ = true;
    }
}

int SurfaceRegistry::LostCount() {
    std::lock_guard<std::mutex> lock(Mutex());
    return static_cast<int>(std::count_if(Live().begin(), Live().end(), [](DDSurface* s) { return s->lost_; }));
}

} // namespace detail

namespace {

constexpr Guid kPrimaryIdentity{{0x56, 0x45, 0x53, 0x4B, 0x01, 0x00, 0x10, 0x07, 0x80, 0x00, 0x56, 0x44, 0x44, 0x50,
                                 0x52, 0x49}};
constexpr Guid kSecondaryDriver{{0x56, 0x45, 0x53, 0x4B, 0x02, 0x00, 0x10, 0x07, 0x80, 0x00, 0x56, 0x44, 0x44, 0x33,
                                 0x44, 0x41}};
constexpr Guid kSecondaryIdentity{{0x56, 0x45, 0x53, 0x4B, 0x03, 0x00, 0x10, 0x07, 0x80, 0x00, 0x56, 0x44, 0x44,
                                   0x33, 0x44, 0x49}};
constexpr uint32_t kMaxSide = 16384;

// Takes a snapshot under the lock and returns it by value. Callers can then run callbacks, or call
// functions that lock the same mutex, without holding it.
detail::DisplayConfig ConfigCopy() {
    std::lock_guard<std::mutex> lock(detail::SurfaceRegistry::Mutex());
    return detail::Config();
}

// 16 bits gives the 565 format, and 24 or more gives 8 bits per colour with red highest. Smaller
// depths such as 8 get only their bit count, with no DDPF_RGB flag and no masks set here.
PixelFormat ModeFormat(uint32_t bits) {
    if (bits == 16) return Rgb565Format();
    PixelFormat f;
    f.bitCount = bits;
    if (bits >= 24) {
        f.flags = DDPF_RGB;
        f.redMask = 0xFF0000;
        f.greenMask = 0x00FF00;
        f.blueMask = 0x0000FF;
    }
    return f;
}

} // namespace

uint32_t DDClipper::AddRef() {
    return ++refs_;
}

// The count is kept in a local because refs_ may not be read once the object has deleted itself.
uint32_t DDClipper::Release() {
    uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

DDResult DDClipper::SetHWnd(uint32_t, HWND hwnd) {
    hwnd_ = hwnd;
    return DD_OK;
}

DDResult DDClipper::GetHWnd(HWND* out) const {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = hwnd_;
    return DD_OK;
}

// The link holds the window, level and mode depth. It is shared because CreateSurface hands it to
// each surface, and RestoreAllSurfaces later recognises this object's surfaces by it.
DirectDraw::DirectDraw(bool secondary) : secondary_(secondary), link_(std::make_shared<detail::DisplayLink>()) {}

DirectDraw::~DirectDraw() {
    RestoreDisplayMode(); // as the driver does when its object goes
}

uint32_t DirectDraw::AddRef() {
    return ++refs_;
}

uint32_t DirectDraw::Release() {
    uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

// The secondary driver reports 3D in every configuration; the primary does so only when primary3D
// is set.
DDResult DirectDraw::GetCaps(DriverCaps* out) const {
    if (!out) return DDERR_INVALIDPARAMS;
    detail::DisplayConfig c = ConfigCopy();
    out->caps = (secondary_ || c.primary3D) ? DDCAPS_3D : 0;
    out->videoMemoryTotal = c.videoMemoryTotal;
    out->videoMemoryFree = c.videoMemoryFree;
    return DD_OK;
}

// For the secondary this is a different value from the GUID that DirectDrawEnumerate reports, so
// it cannot be passed to DirectDrawCreate.
DDResult DirectDraw::GetDeviceIdentifier(Guid* out) const {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = secondary_ ? kSecondaryIdentity : kPrimaryIdentity;
    return DD_OK;
}

DDResult DirectDraw::EnumDisplayModes(bool (*callback)(const SurfaceDesc&, void*), void* context) const {
    if (!callback) return DDERR_INVALIDPARAMS;
    // The loop binds to a member of the temporary copy, which keeps that copy alive until the loop
    // ends. No lock is held during the callback, and a configuration change made there does not
    // disturb the iteration.
    for (const detail::ModeEntry& m : ConfigCopy().modes) {
        SurfaceDesc d;
        d.flags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
        d.width = m.width;
        d.height = m.height;
        // Pitch is in bytes with no padding: 640 pixels at 16 bits give 640 * 16 / 8 = 1280.
        d.pitch = static_cast<int32_t>(m.width * m.bitsPerPixel / 8);
        d.format = ModeFormat(m.bitsPerPixel);
        if (!callback(d, context)) break;
    }
    return DD_OK;
}

DDResult DirectDraw::SetCooperativeLevel(HWND hwnd, uint32_t flags) {
    const bool full = (flags & DDSCL_FULLSCREEN) != 0, exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    // Full-screen and exclusive must come together, and neither goes with DDSCL_NORMAL.
    // DDSCL_FULLSCREEN alone fails here, as does DDSCL_NORMAL with DDSCL_EXCLUSIVE; the next test
    // refuses flags that name no level at all.
    if (full != exclusive || (full && (flags & DDSCL_NORMAL))) return DDERR_INVALIDPARAMS;
    if (!full && !(flags & DDSCL_NORMAL)) return DDERR_INVALIDPARAMS;
    if (full && !IsWindow(hwnd)) return DDERR_INVALIDPARAMS;
    // Going back to a normal level also gives up a mode set earlier, since SetDisplayMode is
    // allowed only at the exclusive level.
    if (!full && link_->modeBits) RestoreDisplayMode();
    link_->hwnd = hwnd;
    link_->level = flags;
    return DD_OK;
}

DDResult DirectDraw::SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel) {
    if (!link_->Exclusive()) return DDERR_NOEXCLUSIVEMODE;
    // Width, height and depth must all match one entry. With the default list 640x480 is accepted
    // at 16 or 32 bits, but at 24 it gives DDERR_INVALIDMODE.
    const auto modes = ConfigCopy().modes;
    bool listed = std::any_of(modes.begin(), modes.end(), [&](const detail::ModeEntry& m) {
        return m.width == width && m.height == height && m.bitsPerPixel == bitsPerPixel;
    });
    if (!listed) return DDERR_INVALIDMODE;
    if (!plat::SetDisplayMode(static_cast<int>(width), static_cast<int>(height), static_cast<int>(bitsPerPixel)))
        return DDERR_INVALIDMODE;
    // Recorded only after the change succeeded. A nonzero value also marks that there is a mode
    // for RestoreDisplayMode to undo.
    link_->modeBits = bitsPerPixel;
    return DD_OK;
}

// Does nothing unless a mode was set through this link, so the destructor and SetCooperativeLevel
// can call it freely. The plat:: prefix is needed: without it the call would find this method
// again and recurse.
DDResult DirectDraw::RestoreDisplayMode() {
    if (!link_->modeBits) return DD_OK;
    link_->modeBits = 0;
    plat::RestoreDisplayMode();
    return DD_OK;
}

DDResult DirectDraw::GetDisplayMode(SurfaceDesc* out) const {
    if (!out) return DDERR_INVALIDPARAMS;
    // The size comes from the system metrics, but the depth comes from the link, or from the
    // configured desktop depth while no mode is set.
    uint32_t bits = link_->modeBits ? link_->modeBits : ConfigCopy().desktopBits;
    *out = SurfaceDesc{};
    out->flags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    out->width = static_cast<uint32_t>(GetSystemMetrics(SM_CXSCREEN));
    out->height = static_cast<uint32_t>(GetSystemMetrics(SM_CYSCREEN));
    out->pitch = static_cast<int32_t>(out->width * bits / 8);
    out->format = ModeFormat(bits);
    return DD_OK;
}

// Has two paths: a primary surface takes its size from the window or screen, any other surface
// from the description. *out is cleared first, so it stays null on each later failure.
DDResult DirectDraw::CreateSurface(const SurfaceDesc& desc, DDSurface** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!(desc.flags & DDSD_CAPS)) return DDERR_INVALIDPARAMS;
    const uint32_t caps = desc.caps;
    uint32_t width = 0, height = 0;
    PixelFormat format = Rgb565Format();
    if (caps & DDSCAPS_PRIMARYSURFACE) {
        if (!link_->level) return DDERR_NOCOOPERATIVELEVELSET;
        const bool chain = (desc.flags & DDSD_BACKBUFFERCOUNT) && desc.backBufferCount > 0;
        // A primary with back buffers must be declared as a flipping, complex surface, and the
        // next test also demands the exclusive level. A primary without back buffers may be made
        // at a normal level.
        if (chain && (!(caps & DDSCAPS_FLIP) || !(caps & DDSCAPS_COMPLEX))) return DDERR_INVALIDCAPS;
        if (chain && !link_->Exclusive()) return DDERR_NOEXCLUSIVEMODE;
        Rect client;
        // A windowed primary is as large as the client area, with negative sides taken as 0. At
        // the exclusive level, or without a usable window, it covers the screen.
        if (!link_->Exclusive() && link_->hwnd && GetClientRect(link_->hwnd, &client)) {
            width = static_cast<uint32_t>(std::max(client.right, 0));
            height = static_cast<uint32_t>(std::max(client.bottom, 0));
        } else {
            width = static_cast<uint32_t>(GetSystemMetrics(SM_CXSCREEN));
            height = static_cast<uint32_t>(GetSystemMetrics(SM_CYSCREEN));
        }
        DDSurface* primary = nullptr;
        try {
            primary = new DDSurface(link_, width, height, format, caps, desc.caps2);
            if (chain) {
                // The back buffer inherits only these flags. DDSCAPS_PRIMARYSURFACE is left out on
                // purpose of the mask, so the two surfaces can be told apart by their caps.
                uint32_t backCaps = DDSCAPS_BACKBUFFER | (caps & (DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY |
                                                                  DDSCAPS_SYSTEMMEMORY | DDSCAPS_FLIP | DDSCAPS_COMPLEX));
                primary->backBuffer_ = new DDSurface(link_, width, height, format, backCaps, 0);
            }
        } catch (const std::bad_alloc&) {
            // The primary may already exist when allocating the back buffer fails, so it is
            // released before reporting the error.
            if (primary) primary->Release();
            return DDERR_OUTOFMEMORY;
        }
        *out = primary;
        return DD_OK;
    }
    if (!(desc.flags & DDSD_WIDTH) || !(desc.flags & DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
    width = desc.width;
    height = desc.height;
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return DDERR_INVALIDPARAMS;
    if (desc.flags & DDSD_PIXELFORMAT) {
        const PixelFormat& f = desc.format;
        // Only 16-bit formats are accepted, and the format flag must fit the use: DDPF_ZBUFFER for
        // a z-buffer, DDPF_RGB for anything else. With no format given, colour surfaces keep the
        // 565 default, while a z-buffer is refused because that default is a colour format.
        if (f.bitCount != 16) return DDERR_INVALIDPIXELFORMAT;
        if ((caps & DDSCAPS_ZBUFFER) ? !(f.flags & DDPF_ZBUFFER) : !(f.flags & DDPF_RGB))
            return DDERR_INVALIDPIXELFORMAT;
        format = f;
    } else if (caps & DDSCAPS_ZBUFFER) {
        return DDERR_INVALIDPIXELFORMAT;
    }
    DDSurface* s = nullptr;
    try {
        s = new DDSurface(link_, width, height, format, caps, desc.caps2);
    } catch (const std::bad_alloc&) {
        return DDERR_OUTOFMEMORY;
    }
    *out = s;
    return DD_OK;
}

DDResult DirectDraw::CreateClipper(uint32_t, DDClipper** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = new DDClipper;
    return DD_OK;
}

DDResult DirectDraw::RestoreAllSurfaces() {
    std::vector<DDSurface*> mine;
    {
        // Surfaces are gathered under the registry lock and restored after it is released, so the
        // mutex is not held while Restore runs. Surfaces made by another DirectDraw object have
        // another link and are left alone.
        std::lock_guard<std::mutex> lock(detail::SurfaceRegistry::Mutex());
        for (DDSurface* s : detail::SurfaceRegistry::Live())
            if (s->link_ == link_) mine.push_back(s);
    }
    for (DDSurface* s : mine)
        s->Restore();
    return DD_OK;
}

DDResult DirectDraw::FlipToGDISurface() {
    return DD_OK;
}

// Either pointer may be null when the caller wants only one of the figures.
DDResult DirectDraw::GetAvailableVidMem(uint32_t, uint32_t* total, uint32_t* free) const {
    detail::DisplayConfig c = ConfigCopy();
    if (total) *total = c.videoMemoryTotal;
    if (free) *free = c.videoMemoryFree;
    return DD_OK;
}

// The primary is reported with a null GUID, the same value that makes DirectDrawCreate choose it.
// A callback that returns false on the primary ends the enumeration, which still counts as
// success.
DDResult DirectDrawEnumerate(bool (*callback)(const Guid*, const char*, const char*, void*), void* context) {
    if (!callback) return DDERR_INVALIDPARAMS;
    if (!callback(nullptr, "Primary Display Driver", "display", context)) return DD_OK;
    if (ConfigCopy().secondary) callback(&kSecondaryDriver, "Reference 3-D Accelerator", "vesk3d", context);
    return DD_OK;
}

DDResult DirectDrawCreate(const Guid* driver, DirectDraw** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    detail::DisplayConfig c = ConfigCopy();
    if (!driver) {
        if (c.failPrimary) return DDERR_GENERIC;
        *out = new DirectDraw(false);
        return DD_OK;
    }
    // The secondary can be created only while the configuration lists it, and only by the GUID
    // that DirectDrawEnumerate passes out.
    if (!c.secondary || !(*driver == kSecondaryDriver)) return DDERR_INVALIDDIRECTDRAWGUID;
    *out = new DirectDraw(true);
    return DD_OK;
}

} // namespace plat
