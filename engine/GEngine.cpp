/*
 * Holds the engine's shared services: orderly release of resources, window and viewport geometry,
 * debug lines and a few settings. UpdateClientOrigin sets the screen rectangle that SetViewport
 * checks against, and SetViewport passes the projection on to a camera it creates on first use.
 * Several setters only store values or raise flags.
 */
#include "engine/GEngine.h"

#include <cstring>

#include "engine/EngineGlobals.h"
#include "engine/EngineUtils.h"
#include "engine/GCamera.h"
#include "engine/SoundHooks.h"
#include "platform/clock.h"
#include "platform/constants.h"
#include "platform/window.h"

GEngine::GEngine() = default;

GEngine::~GEngine() {
    // Slots of the game are gone by now, so the shutdown notes of the
    // destruction steps cannot go to its Print; they went nowhere anyway.
    closing = 1;
    // Each pointer is cleared as soon as its block is freed, so the later steps cannot meet a
    // stale address.
    TrackedDelete(rowOffsets);
    rowOffsets = nullptr;
    TrackedDelete(debugLines);
    debugLines = nullptr;
    TrackedDelete(primary3DName);
    primary3DName = nullptr;
    TrackedDelete(secondary3DName);
    secondary3DName = nullptr;
    displayModes.Clear(true);
    // Skins before the skin data and skeletons they are made from; the sound
    // data outlives the sound manager, whose sounds play it.
    skins.Clear();
    skinData.Clear();
    skeletons.Clear();
    skelAnims.Clear();
    scenes.Clear();
    sprites.Clear();
    textures.Clear();
    sounds.Clear();
    movies.Clear();
    if (auto release = GetSoundHooks().release) release(*this);
    soundData.Clear();
    ReleaseDisplayObjects();
    // Only the engine that is registered clears the global pointer; destroying another one leaves
    // the registered engine reachable.
    if (gEngineGlobals->game == this) gEngineGlobals->game = nullptr;
    // The file manager list and the rasteriser are released here, in that
    // order, by the classes that own them.
}

uint32_t GEngine::GetTime() {
    return plat::timeGetTime();
}

int GEngine::MessageFilter(uint32_t, uintptr_t, intptr_t) {
    return 0;
}

void GEngine::ShowProgress(int, int) {}

void GEngine::SpawnSceneEntity(uint32_t, PtrArray*, int, int, int) {}

// Moves the rectangle by whole offsets, so its size is kept: left -20 and right 300 become 0 and
// 320. In full screen the caller's rectangle is replaced by the window's present one.
void GEngine::KeepWindowOnScreen(uintptr_t, plat::Rect* rect) {
    if (!rect) return;
    if (gEngineGlobals->fullScreen) {
        plat::GetWindowRect(window, rect);
        return;
    }
    int screenWidth = plat::GetSystemMetrics(plat::SM_CXSCREEN);
    int screenHeight = plat::GetSystemMetrics(plat::SM_CYSCREEN);
    auto shift = [rect](int dx, int dy) {
        rect->left += dx;
        rect->right += dx;
        rect->top += dy;
        rect->bottom += dy;
    };
    if (rect->left < 0) shift(-rect->left, 0);
    if (rect->top < 0) shift(0, -rect->top);
    if (rect->right > screenWidth) shift(screenWidth - rect->right, 0);
    if (rect->bottom > screenHeight) shift(0, screenHeight - rect->bottom);
}

void GEngine::UpdateClientOrigin() {
    // Full screen leaves the origin and the screen rectangle as they were last set.
    if (gEngineGlobals->fullScreen) return;
    plat::Point origin;
    plat::ClientToScreen(window, &origin);
    clientOrigin = origin;
    plat::Rect client;
    plat::GetClientRect(window, &client);
    screenRect = plat::Rect{0, 0, client.right - client.left, client.bottom - client.top};
}

void GEngine::ReportNotFound(const char* typeName, const char* name) {
    // The flag stays raised after the message, so a load can go on and the miss can still be
    // noticed later.
    resourceMissing = 1;
    Print("%s '%s' not found.", typeName ? typeName : "", name ? name : "");
}

int GEngine::LoadResString(int id, char* buffer, int size) {
    return plat::LoadString(id, buffer, size);
}

// Keeps its own copy of the points, so the caller may release them afterwards. The old copy is
// freed first, so points must not lead into debugLines itself. Null points or a count of 0 or less
// clear the lines.
void GEngine::SetDebugLines(const void* points, int count, int connected) {
    TrackedDelete(debugLines);
    debugLines = nullptr;
    if (points && count > 0) {
        size_t bytes = static_cast<size_t>(count) * kDebugLinePointSize;
        debugLines = TrackedNew(bytes);
        std::memcpy(debugLines, points, bytes);
        debugLineCount = count;
    } else {
        debugLineCount = 0;
    }
    debugLinesConnected = connected;
}

void GEngine::SetViewport(const plat::Rect& rect, float nearPlane, float farPlane, float fieldOfView) {
    // Edges may coincide with those of the screen rectangle. A refused rectangle leaves the
    // viewport and the camera untouched.
    if (rect.left < screenRect.left || rect.right > screenRect.right || rect.top < screenRect.top ||
        rect.bottom > screenRect.bottom) {
        Error(this, "Viewport rectangle is outside screen boundaries.");
        return;
    }
    viewportWidth = rect.right - rect.left;
    viewportHeight = rect.bottom - rect.top;
    // The size first: the camera's rebuild takes the aspect from it.
    if (!camera) camera = std::make_unique<GCamera>();
    // This rebuilds the view, which depends on the viewport's size but not its position, so left
    // and top can follow.
    camera->SetProjection(nearPlane, farPlane, fieldOfView);
    viewportLeft = rect.left;
    viewportTop = rect.top;
}

void GEngine::GetViewport(plat::Rect* outRect, float* outNear, float* outFar, float* outFieldOfView) const {
    if (outRect)
        *outRect = plat::Rect{viewportLeft, viewportTop, viewportLeft + viewportWidth, viewportTop + viewportHeight};
    if (camera) {
        camera->GetProjection(outNear, outFar, outFieldOfView);
        return;
    }
    // Before the first viewport: the values the display set-up will give.
    GCamera fresh;
    // A newly built camera supplies its defaults: near 6, far 2000 and a field of view of pi / 3.
    // The engine itself still has no camera afterwards.
    fresh.GetProjection(outNear, outFar, outFieldOfView);
}

void GEngine::GetViewportCenter(GamePoint& out) const {
    // The shift drops the half pixel of an odd size: left 10 and width 641 give 330.
    out.x = viewportLeft + (viewportWidth >> 1);
    out.y = viewportTop + (viewportHeight >> 1);
}

void GEngine::SetErrorFileName(const char* name) {
    SafeStrCopy(errorFileName, name, sizeof errorFileName);
}

void GEngine::SetBrightness(int percent) {
    // Setting the present value again must not ask for a lighting rebuild.
    if (percent == brightness) return;
    brightness = percent;
    rebuildLighting = 1;
    // 100 percent selects mode 3, any other value mode 4, whether darker or brighter.
    lightingMode = percent == 100 ? 3 : 4;
}
