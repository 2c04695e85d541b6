#pragma once
// The game object of the driver program: it shows the demo building from a
// camera in the lobby (arrow keys look around and walk), lit by its
// lightmaps, with the figure walking there and a line of text over it.
// Without the building's file it clears the screen to a slowly changing
// colour instead. What it loaded, the keys it got and the engine's messages
// go to a log when it is given one.
#include <cstdint>
#include <functional>
#include <utility>

#include "DemoView.h"
#include "engine/NullGame.h"

class DriverGame : public NullGame {
public:
    // Time between two frames under the headless backend, whose clock the program moves.
    static constexpr uint32_t kHeadlessFrameMs = 40;
    // Takes one line of the log, without its line end.
    using LogSink = std::function<void(const char* line)>;

    // frameLimit above 0: the window is asked to close after that many frames.
    // software: the software rasteriser, else the first 3-D adapter there is.
    DriverGame(int frameLimit, bool software);

    void SetLog(LogSink sink) { log_ = std::move(sink); }
    // The engine's messages, fatal errors among them, go to the log.
    void Print(const char* format, ...) override VESK_PRINTF_LIKE(2, 3);
    int MessageBox(const char* text) override;

    int OnInit() override;
    void OnKeyDown(uint32_t key, intptr_t keyData) override;
    void Update(uint32_t timeMs) override;
    void SpawnSceneEntity(uint32_t sceneHandle, PtrArray* pairs, int tagPlusOne, int lightPlusOne,
                          int withServer) override;

    const DemoView& View() const { return view_; }
    DemoView& View() { return view_; }
    int FramesDrawn() const { return frames_; }

private:
    void DrawCaption();

    int frameLimit_;
    bool software_;
    int frames_ = 0;
    DemoView view_;
    LogSink log_;
};
