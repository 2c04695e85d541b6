#pragma once
// The SDL2 backend: real windows, SDL events translated into Win32 messages,
// frames presented through a streaming texture scaled with the aspect kept.
#include <SDL.h>

#include <chrono>
#include <map>
#include <thread>

#include "platform/detail/Core.h"

namespace plat::sdl {

struct NativeWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureW = 0, textureH = 0;
    bool hasFrame = false;
};

using View = detail::Letterbox;

class SdlService final : public detail::Service {
public:
    Backend Kind() const override { return Backend::Sdl; }
    bool Start() override;
    void Stop() override;

    bool CreateNative(WindowObject& w) override;
    void DestroyNative(WindowObject& w) override;
    void ShowNative(WindowObject& w, int cmd) override;
    void TitleNative(WindowObject& w) override;
    void PlaceNative(WindowObject& w, bool moved, bool resized) override;
    void RaiseNative(WindowObject& w) override;
    Point DefaultPosition() override;

    void Pump() override;
    void WaitForInput() override;
    void Wake() override;

    uint32_t Time() override;
    void Sleep(uint32_t ms) override;
    int MessageBox(HWND owner, const char* text, const char* caption, uint32_t style) override;
    bool OpenTarget(const char* target) override;

    bool GetCursorPos(Point* pt) override;
    bool SetCursorPos(int x, int y) override;
    void CursorVisible(bool visible) override;
    int FrameMetric(int index) override;
    uint16_t KeyboardLayout() override;
    void DisplayModeChanged() override;
    bool Present(HWND hwnd, const uint16_t* pixels, int width, int height, int pitchBytes) override;
    bool OpenAudio(uint32_t samplesPerSec, uint16_t channels) override; // SdlAudio.cpp
    void CloseAudio() override;

private:
    static NativeWindow* Native(WindowObject& w) { return static_cast<NativeWindow*>(w.native); }
    bool OnSdlThread() const { return std::this_thread::get_id() == thread_; }
    HWND FromId(uint32_t windowId);
    View ViewOf(WindowObject& w, bool inPixels);
    // Window coordinates of an SDL event to the logical client coordinates the game expects.
    Point ToLogical(WindowObject& w, int x, int y);
    void Redraw(WindowObject& w);
    // The part of the desktop a window's client area may cover, its frame left room.
    SDL_Rect UsableArea();
    void Translate(const SDL_Event& e, bool* closeSeen);
    void OnKey(const SDL_KeyboardEvent& k);
    void OnText(const char* utf8);

    std::thread::id thread_;
    std::chrono::steady_clock::time_point origin_;
    uint32_t wakeEvent_ = 0;
    uint16_t layout_ = 0x0409;
    uint8_t lastScan_ = 0;
    std::map<uint32_t, HWND> byId_;
    bool textInput_ = false;
    // A warp shows in SDL's mouse state only once its motion event comes; until then the
    // cursor is where it was put (screen coordinates).
    bool warpPending_ = false;
    Point warpTarget_;
    SDL_AudioDeviceID audio_ = 0;
};

} // namespace plat::sdl
