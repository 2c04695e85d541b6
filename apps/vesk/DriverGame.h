#pragma once
// A small game object that exercises the engine's spine and display: it clears
// the back buffer to a slowly changing colour every frame, writes a line of
// text on it, and the engine presents it.
#include <cstdint>

#include "engine/NullGame.h"

class DriverGame : public NullGame {
public:
    // frameLimit above 0: the window is asked to close after that many frames.
    explicit DriverGame(int frameLimit);

    int OnInit() override;
    void OnKeyDown(uint32_t key, intptr_t keyData) override;
    void Update(uint32_t timeMs) override;

private:
    int frameLimit_;
    int frames_ = 0;
};
