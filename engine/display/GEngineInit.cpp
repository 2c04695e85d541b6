// GEngine::Init's display steps: the adapters, the mode list, the renderer choice.
#include <cstring>
#include <new>
#include <vector>

#include "engine/DirectXError.h"
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/display/Adapters.h"
#include "engine/display/DisplayHooks.h"
#include "engine/display/DisplayMode.h"
#include "platform/constants.h"
#include "platform/window.h"

// Finds the display adapters and the modes they can run, and settles which renderer the engine
// draws with. Init enumerates the drivers through OnDriver, which leaves its findings in the
// single AdapterStatics returned here, then has ProbeDisplayModes fill displayModes through OnMode
// for each adapter. Kind 1 is the secondary adapter, 2 the primary, and 3 software rendering,
// which shares the primary's modes. A probe ends with directDraw null, so SelectRenderer has to
// create the object again before SetWindowSize can succeed.
AdapterStatics& Adapters() {
    static AdapterStatics statics;
    return statics;
}

namespace {

struct ModeScan {
    GEngine* engine = nullptr;
    // Holds the entries new in this enumeration, so the trials can remove failures from
    // displayModes without disturbing the loop that walks them.
    std::vector<DisplayMode*> added;
};

// A size must match a pair exactly: 1280x720 lies within the range below but is refused, as no
// pair holds it.
bool ListedSize(uint32_t w, uint32_t h) {
    // 1920x1080 is the game's front-end mode, which the game sets forced and must find here.
    static constexpr uint32_t kSizes[][2] = {{640, 480},   {800, 600},   {1024, 768},
                                             {1280, 1024}, {1600, 1200}, {1920, 1080}};
    if (w < 640 || w > 2048 || h < 480 || h > 2048) return false;
    for (const auto& s : kSizes)
        if (s[0] == w && s[1] == h) return true;
    return false;
}

// Every path returns true, because false would end the enumeration before the remaining modes were
// seen.
bool OnMode(const plat::SurfaceDesc& mode, void* context) {
    auto& scan = *static_cast<ModeScan*>(context);
    const plat::PixelFormat& f = mode.format;
    if (!(f.flags & plat::DDPF_RGB) || f.bitCount != 16 || !ListedSize(mode.width, mode.height)) return true;
    const uint32_t kind = static_cast<uint32_t>(Adapters().probingKind);
    PtrArray& list = scan.engine->displayModes;
    for (int32_t i = 0; i < list.Count(); ++i) {
        auto* m = static_cast<DisplayMode*>(list.At(i));
        // A size already listed for this kind is refreshed, not added twice, and keeps its threeD
        // result. This also gives a format to entries from AddDisplayMode, which sets none.
        if (m && m->width == mode.width && m->height == mode.height && m->kind == kind) {
            m->depth = f.bitCount;
            m->format = f;
            return true;
        }
    }
    auto* m = new (TrackedNew(sizeof(DisplayMode))) DisplayMode;
    m->width = mode.width;
    m->height = mode.height;
    m->depth = f.bitCount;
    // Assumed until tried: SetWindowSize refuses a 3-D request for an entry whose threeD is 0, so
    // the 3-D trial could not start otherwise.
    m->threeD = 1;
    m->kind = kind;
    m->format = f;
    list.Add(m);
    scan.added.push_back(m);
    return true;
}

struct DriverScan {
    GEngine* engine = nullptr;
};

bool OnDriver(const plat::Guid* guid, const char* description, const char*, void* context) {
    GEngine* engine = static_cast<DriverScan*>(context)->engine;
    plat::DirectDraw* dd = nullptr;
    if (plat::DirectDrawCreate(guid, &dd) != plat::DD_OK || !dd) return true; // skipped, the rest still counts
    plat::DriverCaps caps;
    VESK_DX(dd->GetCaps(&caps));
    AdapterStatics& a = Adapters();
    // DirectDraw reports the primary display with a null guid. The other drivers compete for one
    // secondary slot, which goes to the first that has 3-D support.
    if (!guid) {
        VESK_DX(dd->GetDeviceIdentifier(&a.primaryIdentity));
        if (caps.caps & plat::DDCAPS_3D) engine->SetPrimary3DName(description);
    } else if ((caps.caps & plat::DDCAPS_3D) && !a.secondaryFound) {
        a.secondaryDriver = *guid;
        a.secondaryFound = true;
        engine->SetSecondary3DName(description);
    }
    dd->Release();
    return true;
}

char* CopyName(const char* text) {
    if (!text) return nullptr;
    // One more than the length, so the copy takes the terminating zero along.
    size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(TrackedNew(n));
    std::memcpy(copy, text, n);
    return copy;
}

} // namespace

// Trying modes is skipped when the list is already filled and both adapter ids match the stored
// ones. The probes still run then, but only enumerate, which refreshes the formats.
int GEngine::Init(plat::HWND window_, uintptr_t instance_) {
    // OnDriver takes a secondary adapter only while secondaryFound is false, so findings of an
    // earlier call have to go first.
    Adapters() = AdapterStatics{};
    window = window_;
    instance = instance_;
    DriverScan scan{this};
    plat::DirectDrawEnumerate(OnDriver, &scan);

    const AdapterStatics& a = Adapters();
    const bool sameAdapters = std::memcmp(primaryAdapterId, a.primaryIdentity.bytes, 16) == 0 &&
                              std::memcmp(secondaryAdapterId, a.secondaryDriver.bytes, 16) == 0;
    const bool test = !(displayModes.Count() > 0 && sameAdapters);
    if (test) displayModes.Clear(true);
    ProbeDisplayModes(2, nullptr, test);
    if (a.secondaryFound) {
        plat::Guid driver = a.secondaryDriver;
        ProbeDisplayModes(1, &driver, test);
    }
    // Stored only now, since the comparison above needs the previous ids.
    std::memcpy(primaryAdapterId, a.primaryIdentity.bytes, 16);
    std::memcpy(secondaryAdapterId, a.secondaryDriver.bytes, 16);

    // A 3-D name survives only if 640x480 is listed as working in 3-D on that adapter; the
    // secondary one also needs full screen. SelectRenderer takes a null name to mean that the
    // adapter is not available.
    if (!HasDisplayMode(640, 480, 1, 2)) SetPrimary3DName(nullptr);
    if (!gEngineGlobals->fullScreen || !HasDisplayMode(640, 480, 1, 1)) SetSecondary3DName(nullptr);
    InitSound();
    Print("GEngine initialization complete");
    return OnInit();
}

void GEngine::ProbeDisplayModes(int kind, const plat::Guid* driver, bool test) {
    // Set before the enumeration, because OnMode reads it to mark each entry with its adapter.
    Adapters().probingKind = kind;
    // SetWindowSize looks modes up by rendererKind, so this must name the adapter on trial.
    rendererKind = kind;
    if (directDraw) directDraw->Release();
    directDraw = nullptr;
    if (plat::DirectDrawCreate(driver, &directDraw) != plat::DD_OK || !directDraw) {
        directDraw = nullptr;
        Error(this, "Sorry, this program requires %d-bit color mode.", 16);
        return;
    }
    ModeScan scan{this, {}};
    VESK_DX(directDraw->EnumDisplayModes(OnMode, &scan));
    // Trying the modes is no choice of one: the game and window sizes come back afterwards.
    EngineGlobals& g = *gEngineGlobals;
    const int32_t gameW = g.gameWidth, gameH = g.gameHeight, windowW = g.windowWidth, windowH = g.windowHeight;
    // A window takes each probed size as its client area: it gets its own size back.
    plat::Rect outer{};
    const bool windowed = !g.fullScreen && plat::GetWindowRect(window, &outer);
    if (test) {
        for (DisplayMode* m : scan.added) {
            const int w = static_cast<int>(m->width), h = static_cast<int>(m->height);
            Print("Trying 2D mode: %dx%d...", w, h);
            // The engine's own step: the game's override would report each failed mode.
            if (!GEngine::SetWindowSize(w, h, 0, 1)) {
                Print("   Failed");
                displayModes.Remove(m);
                TrackedDelete(m);
                continue;
            }
            Print("   Success");
            Print("Trying 3D mode: %dx%d...", w, h);
            m->threeD = GEngine::SetWindowSize(w, h, 1, 1) ? 1 : 0;
            Print(m->threeD ? "   Success" : "   Failed");
        }
    }
    // The surfaces of the last trial go before the DirectDraw object that made them.
    ReleaseSurfaces();
    directDraw->Release(); // the desktop's display mode comes back with it
    directDraw = nullptr;
    if (windowed)
        plat::SetWindowPos(window, 0, 0, 0, outer.right - outer.left, outer.bottom - outer.top, plat::SWP_NOMOVE);
    else if (g.windowWidth != windowW || g.windowHeight != windowH)
        plat::SetWindowPos(window, plat::HWND_TOPMOST_VALUE, 0, 0, windowW, windowH, plat::SWP_NOMOVE | 0x2000);
    // Written back last, since SetViewSize and FitClientArea changed these values during the
    // trials.
    g.gameWidth = gameW;
    g.gameHeight = gameH;
    g.windowWidth = windowW;
    g.windowHeight = windowH;
    // The probes leave no surfaces behind: the next size asked for must be set up, not skipped.
    threeDMode = -1;
}

// Kind 0 picks the best adapter that has a name: secondary, then primary, then software. With only
// a primary name set, 0 becomes 2. The result is 0 when a switch is refused or DirectDraw cannot
// be created.
int GEngine::SelectRenderer(int kind) {
    if (kind == 0) kind = secondary3DName ? 1 : primary3DName ? 2 : 3;
    if (directDraw) {
        // The existing DirectDraw object belongs to one adapter. Kinds 2 and 3 both use the
        // default display and can share it, while kind 1 needs an object of its own.
        if (rendererKind == 1 || kind == 1) {
            Print("Cannot switch to/from secondary rasterizer without restarting");
            return 0;
        }
        if (kind == 2 && !primary3DName) kind = 3;
    } else {
        // The two checks cascade: with neither name set, a request for 1 becomes 2 and then 3.
        if (kind == 1 && !secondary3DName) kind = 2;
        if (kind == 2 && !primary3DName) kind = 3;
    }
    rendererKind = kind;
    if (!directDraw) {
        plat::DDResult r;
        if (kind == 1 && Adapters().secondaryFound) {
            plat::Guid driver = Adapters().secondaryDriver;
            r = plat::DirectDrawCreate(&driver, &directDraw);
        } else {
            // With a name but no driver found there is no guid to open, so software rendering on
            // the default display takes over.
            if (kind == 1) rendererKind = kind = 3;
            r = plat::DirectDrawCreate(nullptr, &directDraw);
        }
        if (r != plat::DD_OK || !directDraw) {
            directDraw = nullptr;
            Error(this, "Unable to create DirectDraw object");
            return 0;
        }
    }
    if (auto replace = GetDisplayHooks().replaceRasterizer) replace(*this, kind);
    Print(kind == 1 ? "Using secondary 3D adapter" : kind == 2 ? "Using primary 3D adapter" : "Using software rendering");
    return 1;
}

bool GEngine::HasDisplayMode(int width, int height, int threeD, int kind) const {
    // Modes are probed for kinds 1 and 2 only, and software rendering runs on the primary's. A
    // threeD of 0 accepts an entry whether or not it can do 3-D.
    if (kind == 3) kind = 2;
    for (int32_t i = 0; i < displayModes.Count(); ++i) {
        auto* m = static_cast<const DisplayMode*>(displayModes.At(i));
        if (m && m->width == static_cast<uint32_t>(width) && m->height == static_cast<uint32_t>(height) &&
            m->kind == static_cast<uint32_t>(kind) && (!threeD || m->threeD))
            return true;
    }
    return false;
}

int GEngine::AddDisplayMode(int width, int height, int kind, int threeD) {
    auto* m = new (TrackedNew(sizeof(DisplayMode))) DisplayMode;
    m->width = static_cast<uint32_t>(width);
    m->height = static_cast<uint32_t>(height);
    m->depth = 16;
    m->threeD = threeD == 1 ? 1 : 0;
    m->kind = static_cast<uint32_t>(kind);
    return displayModes.Add(m);
}

void GEngine::SetPrimary3DName(const char* text) {
    // Copied before the old name is freed, so the current name may itself be passed in. Null
    // clears the name.
    char* copy = CopyName(text);
    TrackedDelete(primary3DName);
    primary3DName = copy;
}

void GEngine::SetSecondary3DName(const char* text) {
    char* copy = CopyName(text);
    TrackedDelete(secondary3DName);
    secondary3DName = copy;
}

void GEngine::InitSound() {
    // The sound manager, its lookup table and DirectSound come with the sound layer;
    // without it the game runs without sound.
    if (auto init = GetDisplayHooks().initSound) init(*this);
}
