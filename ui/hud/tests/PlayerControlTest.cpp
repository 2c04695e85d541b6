// The player's control element on an officer's client copy in the test building.
#include <gtest/gtest.h>

#include <cmath>

#include "TestWorld.h"
#include "engine/EngineGlobals.h"
#include "engine/render/GTexture.h"
#include "game/characters/Char.h"
#include "ui/hud/HudGame.h"
#include "ui/hud/HudRoot.h"
#include "ui/hud/PlayerControl.h"

using namespace testworld;

namespace {

// Runs the player's control element against a real character in the test world and checks the
// action bits and headings it writes. Buttons go in through the root, the turn key straight to the
// control, and Frame moves the clock and updates the root so that the held state becomes the
// character's actions. The character is the client copy of a spawned officer. It must be marked as
// the local player, and its aim set, before the first frame.
constexpr int32_t kFast = 1, kUse = 2, kCrouch = 3, kLeanLeft = 7, kForward = 12, kLeft = 15;
constexpr uint32_t kRightArrow = 0x27;

// Stands in for the game behind the HUD with fixed answers; the time is the one value a test
// moves.
class ClockGame : public HudGame {
public:
    GEngine* Engine() override { return nullptr; }
    ResourceHandle Scene() override { return 0; }
    int32_t CollectRenderObjects(GRenderable**, int32_t) override { return 0; }
    GameEntity* FindRoomAt(const GVector&) override { return nullptr; }
    void RunBinding(uint32_t, uint32_t, bool) override {}
    bool IsHandsUp() override { return false; }
    int32_t ViewPercent() override { return 100; }
    void GrowView() override {}
    void ShrinkView() override {}
    bool IsSoftwareRenderer() override { return false; }
    bool IsDeathmatchGame() override { return false; }
    float GameTime() override { return now; }
    void SetColourScale(float, float, float) override {}
    int32_t ScreenWidth() override { return 640; }
    int32_t ScreenHeight() override { return 480; }
    float now = 0.0f;
};

class PlayerControlTest : public TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        ASSERT_TRUE(LoadScene());
        MarkOfficerTexturesLoaded();
        SetHudGame(&game);
    }
    // The root goes first, while the HudGame and the world's entity it was built on still exist.
    // The game pointer is cleared before the world is taken down.
    void TearDown() override {
        root.reset();
        SetHudGame(nullptr);
        TestWorld::TearDown();
    }
    // The officer is spawned on the server, and one Step runs before its client copy is looked up.
    // The result is null if either is missing, so each caller asserts on it before building a
    // root.
    Char* Copy() {
        Char* officer = AsChar(SpawnServer("VSK", {{"TargetName", "player"},
                                                   {"Origin", "128 36 128"},
                                                   {"Skin", "officer"},
                                                   {"BoundRadius", "12"},
                                                   {"HeightOffGround", "36"},
                                                   {"Type", "1"}}));
        Step();
        Char* copy = officer ? AsChar(ClientCopy(*officer)) : nullptr;
        if (copy) copy->SetLocalPlayerChar(true);
        return copy;
    }
    // The root with the control element in it.
    void MakeRoot(GameEntity& player) {
        // The full HUD's own elements load nothing without an engine; only the control is under test.
        GEngine* keep = gEngineGlobals->game;
        // The engine pointer is put back straight after the root is made, so the control element
        // and the frames that follow run with the engine in place.
        gEngineGlobals->game = nullptr;
        root = std::make_unique<HudRoot>(player);
        gEngineGlobals->game = keep;
        root->AddElement(new PlayerControl(*root, kPlayerControlElement));
        root->Show();
    }
    PlayerControl& Control() { return *dynamic_cast<PlayerControl*>(root->FindHudElement(kPlayerControlElement)); }
    void Frame(float seconds) {
        game.now += seconds;
        root->Update();
    }
    ClockGame game;
    std::unique_ptr<HudRoot> root;
};

} // namespace

TEST_F(PlayerControlTest, HeldControlsBecomeTheCharactersActionsAndHeading) {
    Char* c = Copy();
    ASSERT_NE(c, nullptr);
    c->mAimHeading.value = 0.5f;
    MakeRoot(*c);
    Frame(0.0f);
    EXPECT_FLOAT_EQ(Control().Heading(), 0.5f) << "starts from the character's aim";
    root->HandleGameButton(kForward, 1);
    root->HandleGameButton(kLeft, 1);
    root->HandleGameButton(kFast, 1);
    Frame(0.04f);
    // 0x15 is 0x1 + 0x4 + 0x10, one bit for each of the three held buttons. Once fast and left are
    // released, the 0x1 of forward remains.
    EXPECT_EQ(c->mActions.value, 0x15);
    root->HandleGameButton(kFast, 0);
    root->HandleGameButton(kLeft, 0);
    Control().OnKeyDown(kRightArrow, 0);
    // Five frames of 0.05 s make 0.25 s of turning, added to the starting heading of 0.5.
    for (int i = 0; i < 5; ++i)
        Frame(0.05f);
    EXPECT_EQ(c->mActions.value, 0x1);
    EXPECT_NEAR(c->mCharHeading.value, 0.5f + 0.25f * kKeyTurnSpeed, 1e-4f);
    EXPECT_NEAR(c->mAimHeading.value, c->mCharHeading.value, 1e-6f);
    Control().OnKeyUp(kRightArrow, 0);
    Frame(0.05f);
    EXPECT_NEAR(c->mCharHeading.value, 0.5f + 0.25f * kKeyTurnSpeed, 1e-4f) << "released: no more turning";
    Control().OnKeyDown(kRightArrow, 0);
    Frame(2.0f);
    // The 1.0 is the heading reached before the stall, which fits a kKeyTurnSpeed of 2: 0.5 + 0.25
    // * 2. The two-second frame then adds 0.1 * 2 and ends at 1.2, not at 5.0.
    EXPECT_NEAR(c->mCharHeading.value, 1.0f + 0.1f * kKeyTurnSpeed, 1e-4f) << "a stalled frame turns as a tenth";
}

TEST_F(PlayerControlTest, LeanAndCrouchAreSentOnceAndPredictedAtOnce) {
    Char* c = Copy();
    ASSERT_NE(c, nullptr);
    MakeRoot(*c);
    root->HandleGameButton(kCrouch, 1);
    root->HandleGameButton(kLeanLeft, 1);
    Frame(0.04f);
    EXPECT_EQ(c->mActions.value & (kActCrouch | kActLLean), kActCrouch | kActLLean);
    // The crouched view height is there after the same frame that sets the bits; no server step
    // runs in between.
    EXPECT_EQ(c->mViewOffset.value.y, c->mCrouchOffset.value);
    EXPECT_TRUE(c->IsLeaningLeft());
    Frame(0.04f);
    EXPECT_EQ(c->mActions.value & (kActCrouch | kActLLean), 0) << "held, not pressed again";
    root->HandleGameButton(kUse, 1);
    Frame(0.04f);
    // Either use bit will do, so the test does not fix which of the two a press becomes.
    EXPECT_NE(c->mActions.value & (kActItemUse | kActGenericUse), 0);
}

// With a crate as the player the root has no character: the control must get through a frame with
// a button held and leave its heading at 0.
TEST_F(PlayerControlTest, AnEntityThatIsNoCharacterIsLeftAlone) {
    GameEntity* crate = SpawnServer("actor", {{"Origin", "128 40 128"}, {"BoundRadius", "8"}});
    ASSERT_NE(crate, nullptr);
    MakeRoot(*crate);
    root->HandleGameButton(kForward, 1);
    Frame(0.04f);
    EXPECT_EQ(root->PlayerChar(), nullptr);
    EXPECT_FLOAT_EQ(Control().Heading(), 0.0f);
}
