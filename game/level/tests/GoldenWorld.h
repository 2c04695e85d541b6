#pragma once
// The test world drawn on the reference device: a window of 640 by 480, the
// renderer set up as the golden images expect, a checkerboard of its own
// shade for each texture the buildings name, and a frame drawn from a camera
// with every client entity's render objects.
#include "DoorTestSupport.h"

// The runner's window procedure and services (its header clashes with the entity layer's names).
intptr_t AppWindowProc(plat::HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void CreateEngineServices();

namespace doortest {

class GoldenWorld : public DoorWorld {
protected:
    void SetUp() override;
    void TearDown() override;
    // One frame from the eye toward the target, presented; the extra objects (effects') after the entities'.
    void DrawFrom(const GVector& eye, const GVector& target, GRenderable* const* extra = nullptr,
                  int32_t extraCount = 0);

    plat::HWND window = 0;
};

} // namespace doortest
