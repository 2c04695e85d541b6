/*
 * Runs the DirectDraw-style display layer against the headless backend: finding and creating
 * drivers, reading modes and caps, changing modes, flipping and blitting. A test sets up the
 * headless machine, creates dd itself at the moment it needs it, and reads the drawn result back
 * from headless::LastFrame as 16-bit pixels. The headless settings are global, so the fixture
 * resets them before and after a test; otherwise a second adapter or a failing primary driver
 * would carry over into the next one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/constants.h"
#include "platform/headless.h"
#include "platform/surface.h"
#include "platform/window.h"

namespace plat {
namespace {

intptr_t Proc(HWND h, uint32_t m, uintptr_t w, intptr_t l) {
    return DefWindowProc(h, m, w, l);
}

// What OnDriver collected, as parallel vectors: index i in the three of them describes the i-th
// driver reported. hasGuid is needed because guids holds a default value where the driver came
// with a null pointer.
struct Found {
    std::vector<std::string> descriptions;
    std::vector<Guid> guids;
    std::vector<bool> hasGuid;
};

// Copies what it is given, because the test looks at the results after the enumeration has ended.
// Returning true asks for the next driver.
bool OnDriver(const Guid* guid, const char* description, const char*, void* context) {
    auto* f = static_cast<Found*>(context);
    f->descriptions.push_back(description);
    f->hasGuid.push_back(guid != nullptr);
    f->guids.push_back(guid ? *guid : Guid{});
    return true;
}

// Turns a mode into text such as "800x600x16", so that a list of modes can be searched and
// compared as plain strings. The context must be a std::vector<std::string>, which is appended to
// and not cleared.
bool OnMode(const SurfaceDesc& mode, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(std::to_string(mode.width) + "x" +
                                                                std::to_string(mode.height) + "x" +
                                                                std::to_string(mode.format.bitCount));
    return true;
}

class DisplayDriver : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Reset();
        WndClass wc;
        wc.proc = Proc;
        wc.className = "DriverWindow";
        RegisterClass(wc);
    }
    // The object goes before the headless state it was made under. A test that releases dd itself
    // must set it to null, or it would be released twice.
    void TearDown() override {
        if (dd) dd->Release();
        headless::Reset();
    }
    // Makes an offscreen surface of the given size filled with one raw 16-bit pixel value. dd must
    // exist already, and the caller has to release the result.
    DDSurface* Plain(uint32_t w, uint32_t h, uint16_t fill) {
        SurfaceDesc d;
        d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        d.caps = DDSCAPS_OFFSCREENPLAIN;
        d.width = w;
        d.height = h;
        DDSurface* s = nullptr;
        EXPECT_EQ(dd->CreateSurface(d, &s), DD_OK);
        s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, fill);
        return s;
    }
    DirectDraw* dd = nullptr;
};

TEST_F(DisplayDriver, ThePrimaryDriverComesFirstAndTheSecondaryOnlyWhenPresent) {
    Found alone;
    DirectDrawEnumerate(OnDriver, &alone);
    ASSERT_EQ(alone.descriptions.size(), 1u);
    // The primary driver is reported with a null GUID, the same null that DirectDrawCreate takes
    // below to mean the primary.
    EXPECT_FALSE(alone.hasGuid[0]);

    // The adapter setting is picked up by the next enumeration, with no object to recreate.
    headless::SetSecondaryAdapter(true);
    Found both;
    DirectDrawEnumerate(OnDriver, &both);
    ASSERT_EQ(both.descriptions.size(), 2u);
    ASSERT_TRUE(both.hasGuid[1]);
    DirectDraw* secondary = nullptr;
    ASSERT_EQ(DirectDrawCreate(&both.guids[1], &secondary), DD_OK);
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd), DD_OK);
    Guid a, b;
    dd->GetDeviceIdentifier(&a);
    secondary->GetDeviceIdentifier(&b);
    EXPECT_FALSE(a == b);
    DriverCaps caps;
    secondary->GetCaps(&caps);
    EXPECT_EQ(caps.caps & DDCAPS_3D, DDCAPS_3D);
    secondary->Release();

    // This GUID did not come from the enumeration, so creation must fail with its own error
    // instead of falling back to the primary driver.
    Guid unknown;
    DirectDraw* none = nullptr;
    EXPECT_EQ(DirectDrawCreate(&unknown, &none), DDERR_INVALIDDIRECTDRAWGUID);
    // Set after dd was created, so it affects just the new attempt, which must also leave the
    // output pointer null.
    headless::SetPrimaryDriverFails(true);
    EXPECT_NE(DirectDrawCreate(nullptr, &none), DD_OK);
    EXPECT_EQ(none, nullptr);
}

TEST_F(DisplayDriver, TheModeListAndThePrimaryCapsFollowTheHeadlessSettings) {
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd), DD_OK);
    std::vector<std::string> modes;
    dd->EnumDisplayModes(OnMode, &modes);
    // Looks for these modes without comparing the whole list, so the default list may hold more.
    for (const char* m : {"640x480x16", "800x600x16", "1024x768x16", "1280x1024x16", "1600x1200x16", "1920x1080x16"})
        EXPECT_NE(std::find(modes.begin(), modes.end(), m), modes.end()) << m;

    // The same object must report the new list, so modes cannot be cached at creation. The vector
    // is cleared first because OnMode appends.
    headless::SetDisplayModes({{800, 600, 16}});
    modes.clear();
    dd->EnumDisplayModes(OnMode, &modes);
    EXPECT_EQ(modes, (std::vector<std::string>{"800x600x16"}));

    DriverCaps caps;
    dd->GetCaps(&caps);
    EXPECT_EQ(caps.caps & DDCAPS_3D, DDCAPS_3D);
    headless::SetPrimaryAdapter3D(false);
    // The second number is what comes back as free memory: 3 << 20 is 3145728 bytes.
    headless::SetVideoMemory(8 << 20, 3 << 20);
    dd->GetCaps(&caps);
    EXPECT_EQ(caps.caps & DDCAPS_3D, 0u);
    uint32_t total = 0, free = 0;
    dd->GetAvailableVidMem(DDSCAPS_TEXTURE, &total, &free);
    EXPECT_EQ(free, 3u << 20);
}

TEST_F(DisplayDriver, AModeNeedsTheExclusiveLevelAndGoesWithTheObject) {
    HWND w = CreateWindowEx(WS_EX_TOPMOST, "DriverWindow", "x", WS_POPUP, 0, 0, 1024, 768, 0);
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd), DD_OK);
    ASSERT_EQ(dd->SetCooperativeLevel(w, DDSCL_NORMAL), DD_OK);
    // A normal, windowed level may not change the mode. The same size is accepted further down
    // once the level has changed, which shows that the level was the reason for refusing it.
    EXPECT_EQ(dd->SetDisplayMode(800, 600, 16), DDERR_NOEXCLUSIVEMODE);
    ASSERT_EQ(dd->SetCooperativeLevel(w, 0x17), DD_OK);
    // With the level now sufficient, a size missing from the mode list gets a different error.
    EXPECT_EQ(dd->SetDisplayMode(1152, 900, 16), DDERR_INVALIDMODE);
    ASSERT_EQ(dd->SetDisplayMode(800, 600, 16), DD_OK);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    SurfaceDesc mode;
    dd->GetDisplayMode(&mode);
    EXPECT_EQ(mode.width, 800u);
    EXPECT_EQ(mode.format.bitCount, 16u);
    // Releasing the object that set the mode brings back the 1024-wide desktop. dd is then cleared
    // so that TearDown does not release it again.
    dd->Release();
    dd = nullptr;
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
}

TEST_F(DisplayDriver, TheDesktopDepthIsWhatAWindowedGameFinds) {
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd), DD_OK);
    // Changed after dd was created and without a SetDisplayMode call, so GetDisplayMode has to
    // report the desktop as it is now.
    headless::SetDesktopBitDepth(32);
    SurfaceDesc mode;
    dd->GetDisplayMode(&mode);
    EXPECT_EQ(mode.format.bitCount, 32u);
}

TEST_F(DisplayDriver, AFlipShowsTheBackBufferOfAFullScreenChain) {
    HWND w = CreateWindowEx(WS_EX_TOPMOST, "DriverWindow", "x", WS_POPUP, 0, 0, 1024, 768, 0);
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd), DD_OK);
    ASSERT_EQ(dd->SetCooperativeLevel(w, 0x17), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 16), DD_OK);
    SurfaceDesc d;
    // No width or height is given: the chain takes its size from the 640x480 display mode, as the
    // back buffer's description confirms below.
    d.flags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    d.backBufferCount = 1;
    d.caps = 0x2A18;
    DDSurface* primary = nullptr;
    ASSERT_EQ(dd->CreateSurface(d, &primary), DD_OK);
    DDSurface* back = nullptr;
    ASSERT_EQ(primary->GetAttachedSurface(DDSCAPS_BACKBUFFER, &back), DD_OK);
    SurfaceDesc bd;
    back->GetSurfaceDesc(&bd);
    EXPECT_EQ(bd.width, 640u);
    EXPECT_EQ(bd.height, 480u);
    // 0x07E0 sets the six green bits of a 5-6-5 pixel. It goes to the back buffer, so it can reach
    // the frame only through the flip.
    back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, 0x07E0);
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    const headless::Frame& f = headless::LastFrame();
    ASSERT_EQ(f.width, 640);
    ASSERT_EQ(f.height, 480);
    EXPECT_EQ(f.pixels[0], 0x07E0);
    // The last pixel, index 307199, shows that the frame was carried over to its end.
    EXPECT_EQ(f.pixels[640 * 480 - 1], 0x07E0);

    // Once surfaces are lost, a flip reports it instead of drawing; both references still have to
    // be released.
    headless::LoseSurfaces();
    EXPECT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
    back->Release();
    primary->Release();
}

TEST_F(DisplayDriver, AWindowedBlitLandsInTheClientAreaClippedToIt) {
    // The outer size is the wanted client area plus the window's frame: 12 by 31 outside leaves 4
    // by 4 inside, which the asserts below confirm before the pixels depend on it.
    HWND w = CreateWindowEx(0, "DriverWindow", "x", WS_OVERLAPPEDWINDOW, 100, 50, 4 + 8, 4 + 8 + 19, 0);
    Rect client;
    GetClientRect(w, &client);
    ASSERT_EQ(client.right, 4);
    ASSERT_EQ(client.bottom, 4);
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd), DD_OK);
    ASSERT_EQ(dd->SetCooperativeLevel(w, DDSCL_NORMAL), DD_OK);
    SurfaceDesc d;
    d.flags = DDSD_CAPS;
    d.caps = DDSCAPS_PRIMARYSURFACE;
    DDSurface* primary = nullptr;
    ASSERT_EQ(dd->CreateSurface(d, &primary), DD_OK);
    DDClipper* clipper = nullptr;
    ASSERT_EQ(dd->CreateClipper(0, &clipper), DD_OK);
    clipper->SetHWnd(0, w);
    primary->SetClipper(clipper);
    // The primary surface holds its own reference to the clipper, so the test can drop its one
    // here and clipping still works.
    clipper->Release();

    DDSurface* back = Plain(4, 4, 0x001F);
    Point origin;
    // Blits to the primary surface use screen coordinates, so the client area's corner must be
    // converted before the destination is built from it.
    ClientToScreen(w, &origin);
    // Two pixels to the right of the client area: only the left half shows.
    Rect dst{origin.x + 2, origin.y, origin.x + 6, origin.y + 4};
    ASSERT_EQ(primary->Blt(&dst, back, nullptr, DDBLT_WAIT), DD_OK);
    const headless::Frame& f = headless::LastFrame();
    ASSERT_EQ(f.width, 4);
    ASSERT_EQ(f.height, 4);
    // Four rows of four: columns 0 and 1 were not drawn to, columns 2 and 3 got the blue source,
    // and destination columns 4 and 5 were clipped away.
    EXPECT_EQ(f.pixels, (std::vector<uint16_t>{0, 0, 0x1F, 0x1F, 0, 0, 0x1F, 0x1F, 0, 0, 0x1F, 0x1F, 0, 0, 0x1F, 0x1F}));
    back->Release();
    primary->Release();
}

} // namespace
} // namespace plat
