#pragma once
// The game object of the driver program: it shows the demo building from a
// camera in the lobby (arrow keys look around and walk), lit by its
// lightmaps, with a line of text over it. Without the building's file it
// clears the screen to a slowly changing colour instead.
#include <cstdint>

#include "DemoView.h"
#include "engine/NullGame.h"

class DriverGame : public NullGame {
public:
    // frameLimit above 0: the window is asked to close after that many frames.
    // software: the software rasteriser, else the first 3-D adapter there is.
    DriverGame(int frameLimit, bool software);

    int OnInit() override;
    void OnKeyDown(uint32_t key, intptr_t keyData) override;
    void Update(uint32_t timeMs) override;
    void SpawnSceneEntity(uint32_t sceneHandle, PtrArray* pairs, int tagPlusOne, int lightPlusOne,
                          int withServer) override;

    const DemoView& View() const { return view_; }

private:
    void DrawCaption();

    int frameLimit_;
    bool software_;
    int frames_ = 0;
    DemoView view_;
};
