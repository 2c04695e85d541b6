// GEngine::SetWindowSize and its steps: view size, display mode, surfaces, screen sprites.
#include "engine/DirectXError.h"
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/display/Adapters.h"
#include "engine/display/DisplayHooks.h"
#include "engine/display/DisplayMode.h"
#include "engine/display/PixelMasks.h"
#include "platform/constants.h"
#include "platform/window.h"

namespace {

// Changes the size or mode the engine draws in by tearing down the surfaces and building them
// again. SetWindowSize runs the steps in a fixed order: ReleaseSurfaces, SetViewSize,
// SetDisplayMode, CreateSurfaces, CreateScreenSprites and, for 3-D, the device. Each step reads
// what the one before left in gEngineGlobals, screenRect or the surface pointers. ReleaseSurfaces
// keeps directDraw for the next size, while ReleaseDisplayObjects gives that up too.
template <typename T> void ReleaseAndClear(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

constexpr uint32_t kFullScreenLevel =
    plat::DDSCL_FULLSCREEN | plat::DDSCL_EXCLUSIVE | plat::DDSCL_ALLOWREBOOT | plat::DDSCL_NOWINDOWCHANGES;

// A window's client area to width x height, its frame kept.
void FitClientArea(plat::HWND window, int width, int height) {
    EngineGlobals& g = *gEngineGlobals;
    plat::Rect outer, client;
    if (!plat::GetWindowRect(window, &outer) || !plat::GetClientRect(window, &client)) return;
    // A window that already fits is left alone, and so are the stored window sizes.
    if (client.right == width && client.bottom == height) return;
    // The frame around the client area stays as it is.
    const int outerW = width + (outer.right - outer.left) - client.right;
    const int outerH = height + (outer.bottom - outer.top) - client.bottom;
    plat::SetWindowPos(window, 0, 0, 0, outerW, outerH, plat::SWP_NOMOVE);
    g.windowWidth = outerW;
    g.windowHeight = outerH;
}

constexpr float kNearPlane = 6.0f, kFarPlane = 2000.0f, kFieldOfView = 1.0471976f;

} // namespace

// Returns 1 on success, or when the size and mode are already set and force is 0. A mode missing
// from displayModes for the current adapter gives 0.
int GEngine::SetWindowSize(int width, int height, int threeD, int force) {
    EngineGlobals& g = *gEngineGlobals;
    if (!force && width == g.gameWidth && height == g.gameHeight && threeD == threeDMode) return 1;
    // Software rendering runs on the primary adapter's modes, which are listed under kind 2.
    const int kind = rendererKind == 3 ? 2 : rendererKind;
    bool listed = false;
    for (int32_t i = 0; i < displayModes.Count() && !listed; ++i) {
        auto* m = static_cast<const DisplayMode*>(displayModes.At(i));
        listed = m && m->width == static_cast<uint32_t>(width) && m->height == static_cast<uint32_t>(height) &&
                 m->kind == static_cast<uint32_t>(kind) && (!threeD || m->threeD);
    }
    // Checked before anything is released, so a refusal here leaves the current surfaces as they
    // were. A failure in a later step comes after they are gone.
    if (!listed || !directDraw) return 0;
    ReleaseSurfaces();
    // Comes before the mode and the surfaces, since both take their size from the gameWidth and
    // gameHeight set here.
    SetViewSize(width, height);
    if (!SetDisplayMode()) return 0;
    if (!CreateSurfaces()) return 0;
    CreateScreenSprites();
    if (threeD && !Create3DDevice()) return 0;
    threeDMode = threeD;
    plat::ValidateRect(window);
    // The full-screen window only grows, and only when both sides are larger: from 640x480, a
    // 1024x768 mode enlarges it, and a later 800x600 leaves it at 1024x768.
    if (g.fullScreen && g.gameWidth > g.windowWidth && g.gameHeight > g.windowHeight) {
        plat::SetWindowPos(window, plat::HWND_TOPMOST_VALUE, 0, 0, g.gameWidth, g.gameHeight,
                           plat::SWP_NOMOVE | 0x2000);
        g.windowWidth = g.gameWidth;
        g.windowHeight = g.gameHeight;
        Print("Setting window size: %d, %d", g.gameWidth, g.gameHeight);
    }
    plat::SetFocus(window);
    return 1;
}

// What depends on a surface goes before it: textures, sprites and the 3-D device first, the
// primary surface last. Null pointers are skipped, so calling this twice or after a partly failed
// set-up works.
void GEngine::ReleaseSurfaces() {
    EvictManagedTextures();
    if (auto release = GetDisplayHooks().releaseScreenSprites) release(*this);
    Release3DDevice();
    ReleaseAndClear(backBuffer);
    ReleaseAndClear(zBuffer);
    ReleaseAndClear(clipper);
    ReleaseAndClear(primarySurface);
}

void GEngine::SetViewSize(int width, int height) {
    EngineGlobals& g = *gEngineGlobals;
    if (g.fullScreen) {
        g.gameWidth = width;
        g.gameHeight = height;
        // A full-screen view starts at the desktop's corner, so PresentFrame needs no offset.
        clientOrigin = plat::Point{};
        screenRect = plat::Rect{0, 0, width, height};
    } else {
        // A window takes the size asked for as its client area, as a full screen takes the mode;
        // the platform scales that area into the window the player sees, keeping its aspect.
        g.gameWidth = width;
        g.gameHeight = height;
        FitClientArea(window, width, height);
        plat::Point origin;
        plat::ClientToScreen(window, &origin);
        plat::Rect client;
        plat::GetClientRect(window, &client);
        clientOrigin = origin;
        // Taken from the window as it really is, so it can differ from gameWidth and gameHeight if
        // the window did not reach the size asked for.
        screenRect = plat::Rect{0, 0, client.right - client.left, client.bottom - client.top};
    }
    // The camera is made here once it exists; the viewport takes the screen.
    SetViewport(screenRect, kNearPlane, kFarPlane, kFieldOfView);
}

int GEngine::SetDisplayMode() {
    const EngineGlobals& g = *gEngineGlobals;
    // DirectDraw changes the mode only for a window that holds the exclusive level, so the level
    // is set first. DD_OK is zero, so a non-zero result enters the failure branch.
    if (g.fullScreen) {
        if (plat::DDResult r = directDraw->SetCooperativeLevel(window, kFullScreenLevel)) {
            Print("SetCooperativeLevel failed (rc=%x)", r);
            return 0;
        }
        if (plat::DDResult r = directDraw->SetDisplayMode(static_cast<uint32_t>(g.gameWidth),
                                                          static_cast<uint32_t>(g.gameHeight), 16)) {
            Print("SetDisplayMode failed (w=%d,h=%d,rc=%x)", g.gameWidth, g.gameHeight, r);
            return 0;
        }
    } else if (plat::DDResult r = directDraw->SetCooperativeLevel(window, plat::DDSCL_NORMAL)) {
        Print("SetCooperativeLevel failed (rc=%x)", r);
        return 0;
    }
    // Read back because a windowed game inherits the desktop's depth, and 16 bits are required
    // there as well.
    plat::SurfaceDesc mode;
    VESK_DX(directDraw->GetDisplayMode(&mode));
    if (mode.format.bitCount != 16) {
        Error(this, "Sorry, this program requires %d-bit color mode.", 16);
        return 0;
    }
    return 1;
}

// Full screen creates a flipping chain in one call and fetches its back buffer. A window gets a
// primary surface and a separate back buffer of the game's size, which PresentFrame copies across.
// On failure, surfaces already made stay until the next release.
int GEngine::CreateSurfaces() {
    const EngineGlobals& g = *gEngineGlobals;
    const bool software = rendererKind == 3;
    plat::SurfaceDesc desc;
    if (g.fullScreen) {
        desc.flags = plat::DDSD_CAPS | plat::DDSD_BACKBUFFERCOUNT;
        desc.backBufferCount = 1;
        desc.caps = software ? 0x2A18 : 0x6218; // primary, flip, complex, 3-D device, system or video memory
        if (plat::DDResult r = directDraw->CreateSurface(desc, &primarySurface)) {
            Print("CreateSurface failed (rc=%x)", r);
            return 0;
        }
        if (plat::DDResult r = primarySurface->GetAttachedSurface(plat::DDSCAPS_BACKBUFFER, &backBuffer)) {
            Print("GetAttachedSurface failed (rc=%x)", r);
            return 0;
        }
    } else {
        desc.flags = plat::DDSD_CAPS;
        desc.caps = plat::DDSCAPS_PRIMARYSURFACE;
        if (plat::DDResult r = directDraw->CreateSurface(desc, &primarySurface)) {
            Print("CreateSurface failed (rc=%x)", r);
            return 0;
        }
        plat::SurfaceDesc back;
        back.flags = plat::DDSD_CAPS | plat::DDSD_WIDTH | plat::DDSD_HEIGHT;
        back.width = static_cast<uint32_t>(g.gameWidth);
        back.height = static_cast<uint32_t>(g.gameHeight);
        back.caps = software ? 0x2840 : 0x6040; // off-screen plain, 3-D device, system or video memory
        if (plat::DDResult r = directDraw->CreateSurface(back, &backBuffer)) {
            Print("CreateSurface (offscreen) failed (rc=%x)", r);
            return 0;
        }
        // The clipper keeps copies to the primary surface inside the visible part of this window,
        // so they do not paint over windows in front of it.
        VESK_DX(directDraw->CreateClipper(0, &clipper));
        VESK_DX(clipper->SetHWnd(0, window));
        VESK_DX(primarySurface->SetClipper(clipper));
    }
    plat::SurfaceDesc back;
    VESK_DX(backBuffer->GetSurfaceDesc(&back));
    // Must precede the first fill, because ColorToDisplayPixel packs colours by these masks.
    SetDisplayMasks(back.format);

    TrackedDelete(rowOffsets);
    const int32_t rows = static_cast<int32_t>(back.height);
    // Holds the byte offset at which each row starts, using the pitch because a row may be longer
    // than its pixels. With a pitch of 1280, row 2 starts at 2560.
    rowOffsets = static_cast<uint32_t*>(TrackedNew(sizeof(uint32_t) * static_cast<size_t>(rows + 1)));
    for (int32_t i = 0; i < rows; ++i)
        rowOffsets[i] = static_cast<uint32_t>(i) * static_cast<uint32_t>(back.pitch);
    // The one extra entry repeats the last row's offset: for 480 rows at a pitch of 1280, entries
    // 479 and 480 are both 613120. With no rows it is 0.
    rowOffsets[rows] = rows > 0 ? rowOffsets[rows - 1] : 0;
    return 1;
}

void GEngine::CreateScreenSprites() {
    if (auto attach = GetDisplayHooks().attachScreenSprites) attach(*this);
    // Null rects clear the whole new back buffer, whose contents are undefined after creation.
    FillScreenRects(0, nullptr, 0);
}

// Puts the desktop's mode back while directDraw still exists, then releases that object last,
// after what was created through it.
void GEngine::ReleaseDisplayObjects() {
    if (directDraw) directDraw->RestoreDisplayMode();
    if (auto release = GetDisplayHooks().releaseScreenSprites) release(*this);
    Release3DDevice();
    ReleaseAndClear(zBuffer);
    ReleaseAndClear(clipper);
    ReleaseAndClear(backBuffer);
    ReleaseAndClear(primarySurface);
    ReleaseAndClear(directDraw);
}
