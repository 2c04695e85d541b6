// A light stick hanging in the test building's dark room, drawn on the
// reference device from the room's south-west corner: its green light shows
// on the floor and the walls around it, which are dark elsewhere.
#include "GoldenWorld.h"
#include "engine/display/tests/Golden.h"
#include "game/level/Chemlite.h"

using namespace doortest;

namespace {

class ChemliteGolden : public GoldenWorld {
protected:
    void SetUp() override {
        GoldenWorld::SetUp();
        ASSERT_TRUE(LoadScene());
    }
};

} // namespace

TEST_F(ChemliteGolden, TheStickLightsTheDarkRoom) {
    auto* stick = dynamic_cast<chemlite*>(
        SpawnServer("chemlite", {{"Origin", "420 40 420"}, {"gravity", "0"}, {"starton", "1"}, {"range", "200"}}));
    ASSERT_NE(stick, nullptr);
    Step(10);
    DrawFrom({300, 90, 290}, {430, 8, 430});
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, "chemlite_in_dark_room.png");
}
