// The office door drawn from a fixed camera in the lobby, on the reference
// device: open, the office beyond and its lamp-lit floor show through the
// doorway; shut, the door fills it and nothing of the office is drawn.
#include "GoldenWorld.h"
#include "engine/EngineGlobals.h"
#include "engine/display/tests/Golden.h"
#include "engine/render/GRasterizer.h"

using namespace doortest;

namespace {

class DoorGolden : public GoldenWorld {
protected:
    void SetUp() override {
        GoldenWorld::SetUp();
        ASSERT_TRUE(LoadScene("demo"));
        office = AsDoor(FindServer("door", "office_door"));
        ASSERT_NE(office, nullptr);
    }
    // The lobby seen from its south-west, looking east through the doorway.
    void DrawFromTheLobby() { DrawFrom({180, 56, 120}, {560, 40, 128}); }

    door* office = nullptr;
};

} // namespace

TEST_F(DoorGolden, TheOfficeShowsThroughTheDoorwayOnlyWhileTheDoorIsOpen) {
    Step();
    DrawFromTheLobby();
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, "door_shut_from_lobby.png");
    const int shutPolys = gEngineGlobals->rasterizer->polysInView;
    office->RunCommandText("open", nullptr);
    ASSERT_TRUE(StepUntil(*office, kDoorOpen));
    Step();
    DrawFromTheLobby();
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, "door_open_from_lobby.png");
    // The office's floor, walls and ceiling join the walk (the door's own faces count either way).
    EXPECT_GE(gEngineGlobals->rasterizer->polysInView - shutPolys, 5) << shutPolys;
}
