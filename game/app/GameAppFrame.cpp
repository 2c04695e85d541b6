// The frame update, the input routing through the layers, and the display
// services the layers share: capture, pointer text, console and view.
#include <cmath>
#include <cstdio>

#include "engine/EngineGlobals.h"
#include "game/app/GameApp.h"
#include "game/app/LobbyClient.h"
#include "game/data/ConsoleWindow.h"
#include "game/data/TextLabel.h"
#include "game/entity/FrameStats.h"
#include "platform/capture.h"
#include "platform/clock.h"

namespace {

// Longest step in seconds that one frame may add, however long the real gap was.
constexpr float kLongestStep = 0.1f;
constexpr uint32_t kStatsWindowMs = 60000;
// Bit 29 of the key data, which Win32 character messages set while Alt is held.
constexpr uint32_t kSysCharFlag = 0x20000000;

uint32_t Flags(intptr_t keyData) {
    return static_cast<uint32_t>(keyData);
}

} // namespace

// Runs one frame: advance game time unless a prompt is open, update all layers, draw them, then
// trim the resource tables after a long gap.
void GameApp::Update(uint32_t now) {
    // Unsigned subtraction stays right when the millisecond clock wraps: 5 minus 0xFFFFFFFB gives
    // 10.
    const uint32_t elapsed = now - lastUpdateTime;
    if (LobbyClient* lobby = TheLobbyClient()) lobby->PollQenRooms();
    // An open prompt freezes game time and also leaves lastUpdateTime alone, so elapsed keeps
    // growing until the prompts are gone.
    if (openPromptCount == 0) {
        float step = static_cast<float>(elapsed) * 0.001f;
        // After a prompt of 3000 ms the step would be 3.0 seconds; the cap makes it 0.1, so the
        // game does not leap ahead.
        if (step > kLongestStep) step = kLongestStep;
        // A divisor of 2 runs the game at half speed, and 0 stops its clock instead of dividing by
        // zero.
        if (timeDivisor != 0.0f) gEngineGlobals->gameTime += step / timeDivisor;
        lastUpdateTime = now;
        // Uses the step before the divisor, so textures flow at the same rate in slowed time. fmod
        // keeps the offset's size below one.
        textureFlowOffset = std::fmod(textureFlowOffset + textureFlowRate * step, 1.0f);
    }
    layers.UpdateAll();
    layers.DrawAll();
    if (showStats) DrawFrameStats();
    // Since elapsed counts from the last frame without a prompt, a prompt left open long enough
    // also brings on trimming.
    if (elapsed > kTrimAfterMs) {
        if (threeDMode == 1) {
            TrimResourceTable(sprites, spriteLimit3D);
            TrimResourceTable(skelAnims, skelAnimLimit);
        } else {
            TrimResourceTable(sprites, spriteLimit2D);
        }
    }
}

void GameApp::DrawFrameStats() {
    FrameStats& stats = TheFrameStats();
    const uint32_t frames = gEngineGlobals->frameNumber - stats.startFrame;
    char line[256];
    const char* extra = nullptr;
    // No average exists in the frame that starts the window, and dividing by zero frames must be
    // avoided; extra then stays null. Averages are whole numbers: 500 calls in 200 frames show as
    // 2.
    if (frames != 0) {
        const FrameStatValues* c = stats.counters;
        std::snprintf(line, sizeof line,
                      "Avg/peak stats: TraceRay=(%u/%u), ClientTraceRay=(%u/%u), PointInCell=(%u/%u), "
                      "ClientPointInCell=(%u/%u)",
                      c[0].total / frames, c[0].peak, c[1].total / frames, c[1].peak, c[2].total / frames, c[2].peak,
                      c[3].total / frames, c[3].peak);
        extra = line;
    }
    DrawStats(extra);
    // The per-frame counts restart only after the statistics have been drawn.
    for (FrameStatValues& c : stats.counters)
        c.thisFrame = 0;
    if (plat::timeGetTime() - stats.startTime > kStatsWindowMs) RestartFrameStats();
}

void GameApp::OnKeyDown(uint32_t key, intptr_t keyData) {
    // Key 103, the keypad's 7, becomes 55, the code of the digit 7.
    if (key >= 96 && key <= 105) key -= 48; // the keypad's digits are the digit keys
    // A layer that consumes the key ends its journey, so a key typed into a menu does not also
    // fire a binding.
    if (layers.DispatchKeyDown(key, Flags(keyData))) return;
    // In a game the HUD hands unconsumed keys to the bindings itself.
    if (!client && console) console->Interpreter().OnBoundKey(key, Flags(keyData), 1);
}

void GameApp::OnKeyUp(uint32_t key, intptr_t keyData) {
    // The same mapping as in OnKeyDown, so a binding that saw the press also sees the release.
    if (key >= 96 && key <= 105) key -= 48;
    if (layers.DispatchKeyUp(key, Flags(keyData))) return;
    if (!client && console) console->Interpreter().OnBoundKey(key, Flags(keyData), 0);
}

void GameApp::OnChar(uint32_t character, intptr_t keyData) {
    layers.DispatchChar(character, Flags(keyData));
}

int GameApp::OnSysChar(uint32_t character, intptr_t keyData) {
    // The added flag lets the layers tell this character from a plain one. The method returns 1
    // whether or not a layer used it.
    OnChar(character, static_cast<intptr_t>(Flags(keyData) | kSysCharFlag));
    return 1;
}

// Shared path of all mouse handlers, which differ only in the element method they pass. While an
// element holds the capture, it and the status label alone get the event; otherwise the layer list
// decides.
void GameApp::RouteMouse(LayerList::PointOperation operation, const GamePoint& point) {
    const plat::Point copy = point;
    if (mouseCapture) {
        (mouseCapture->*operation)(&copy);
        if (statusLabel) (statusLabel->*operation)(&copy);
        return;
    }
    layers.Dispatch(operation, &copy);
}

void GameApp::OnMouseMove(const GamePoint& point) {
    RouteMouse(&UIElement::OnMouseMove, point);
}
void GameApp::OnWheelUp(const GamePoint& point) {
    RouteMouse(&UIElement::OnWheelUp, point);
}
void GameApp::OnWheelDown(const GamePoint& point) {
    RouteMouse(&UIElement::OnWheelDown, point);
}
void GameApp::OnLButtonDown(const GamePoint& point) {
    RouteMouse(&UIElement::OnLButtonDown, point);
}
void GameApp::OnLButtonUp(const GamePoint& point) {
    RouteMouse(&UIElement::OnLButtonUp, point);
}
void GameApp::OnMButtonDown(const GamePoint& point) {
    RouteMouse(&UIElement::OnMButtonDown, point);
}
void GameApp::OnMButtonUp(const GamePoint& point) {
    RouteMouse(&UIElement::OnMButtonUp, point);
}
void GameApp::OnRButtonDown(const GamePoint& point) {
    RouteMouse(&UIElement::OnRButtonDown, point);
}
void GameApp::OnRButtonUp(const GamePoint& point) {
    RouteMouse(&UIElement::OnRButtonUp, point);
}
void GameApp::OnXButtonFlagsDown(const GamePoint& point) {
    RouteMouse(&UIElement::OnXButton1Down, point);
}
void GameApp::OnXButtonFlagsUp(const GamePoint& point) {
    RouteMouse(&UIElement::OnXButton1Up, point);
}
void GameApp::OnXButton2Down(const GamePoint& point) {
    RouteMouse(&UIElement::OnXButton2Down, point);
}
void GameApp::OnXButton2Up(const GamePoint& point) {
    RouteMouse(&UIElement::OnXButton2Up, point);
}

// Destroys the element, so the caller must drop its own pointer afterwards, as LeaveScreen does.
// List and capture let go of it first, because both would otherwise keep a dangling pointer.
void GameApp::DeleteLayer(UIElement* element) {
    if (!element) return;
    RemoveLayer(element);
    if (mouseCapture == element) ReleaseMouseCapture();
    delete element;
}

// The window keeps the mouse while an element holds it, so a drag that leaves the window still ends.
void GameApp::SetMouseCapture(UIElement* element) {
    // Asked of the window only when nobody held the mouse; passing it from one element to another
    // changes just the pointer.
    if (!mouseCapture && window) plat::SetCapture(window);
    mouseCapture = element;
}

void GameApp::ReleaseMouseCapture() {
    if (!mouseCapture) return;
    // Cleared before the platform call, so code that runs during that call already finds no
    // holder.
    mouseCapture = nullptr;
    plat::ReleaseCapture();
}

void GameApp::SetStatusLabelText(const char* text) {
    if (statusLabel) statusLabel->SetText(text);
}

void GameApp::ShowConsole() {
    if (!console || console->IsVisible()) return;
    const plat::Point at{0, gEngineGlobals->gameHeight - kConsoleHeight};
    console->SetPosition(&at);
    console->Show();
    // Must follow Show, because ViewRect makes room for the console only when it is visible.
    UpdateViewport();
}

void GameApp::HideConsole() {
    if (!console || !console->IsVisible()) return;
    console->Hide();
    UpdateViewport();
}

// Centres the view at viewPercent of the screen. At 640 by 480 and 80 percent it is 512 by 384,
// with left 64, top 48, right 576 and bottom 432.
plat::Rect GameApp::ViewRect() const {
    const uint32_t width = static_cast<uint32_t>(gEngineGlobals->gameWidth);
    const uint32_t height = static_cast<uint32_t>(gEngineGlobals->gameHeight);
    const uint32_t percent = static_cast<uint32_t>(viewPercent);
    // Multiplied before dividing; percent / 100 on its own would be 0 for anything below 100.
    const uint32_t viewWidth = width * percent / 100, viewHeight = height * percent / 100;
    plat::Rect rect;
    rect.left = static_cast<int32_t>((width - viewWidth) / 2);
    rect.top = static_cast<int32_t>((height - viewHeight) / 2);
    rect.right = rect.left + static_cast<int32_t>(viewWidth);
    rect.bottom = rect.top + static_cast<int32_t>(viewHeight);
    const int32_t consoleTop = static_cast<int32_t>(height) - kConsoleHeight;
    // Only the bottom edge moves up, and only if the view reaches into the console, so a small
    // view keeps its place.
    if (console && console->IsVisible() && rect.bottom > consoleTop) rect.bottom = consoleTop;
    return rect;
}

void GameApp::UpdateViewport() {
    // Before the first video mode there is no screen to hold a view.
    if (!IsWindowReady() || !backBuffer) return;
    SetViewport(ViewRect(), kNearPlane, kFarPlane, kFieldOfView);
}

void GameApp::GrowView() {
    // Steps of ten end at 100 here and at 10 in ShrinkView.
    if (viewPercent < 100) {
        if (IsWindowReady() && backBuffer) ClearViewport(0, 1, 1);
        viewPercent += 10;
    }
    UpdateViewport();
}

void GameApp::ShrinkView() {
    if (viewPercent > 10) {
        // Done before the percentage changes and UpdateViewport runs, while the larger viewport is
        // still set, so the old picture does not stay in the new border.
        if (IsWindowReady() && backBuffer) ClearViewport(0, 1, 1);
        viewPercent -= 10;
    }
    UpdateViewport();
}
