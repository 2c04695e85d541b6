// The HUD root and its main view over a fake game and a fake character: the
// elements it makes, where keys and game buttons go, the view drawn from the
// character's eyes, and the screen effects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "game/entity/GameEntity.h"
#include "game/entity/HudService.h"
#include "ui/hud/HudGame.h"
#include "ui/hud/HudInstall.h"
#include "ui/hud/HudRoot.h"
#include "ui/hud/UIViewControl.h"
#include "ui/hud/UIViewElement.h"

namespace {

struct Binding {
    uint32_t key, flags;
    bool down;
    bool operator==(const Binding&) const = default;
};

class FakeGame : public HudGame {
public:
    // With no engine there are no sprites and nothing is drawn, so the tests look at computed
    // values such as the eye, the direction and the colour multipliers.
    GEngine* Engine() override { return nullptr; }
    ResourceHandle Scene() override { return 0; }
    int32_t CollectRenderObjects(GRenderable**, int32_t) override { return 0; }
    // Gives the same room for every position. The tests check that this pointer arrives, not how a
    // room is found.
    GameEntity* FindRoomAt(const GVector&) override { return room; }
    void RunBinding(uint32_t key, uint32_t flags, bool down) override { bindings.push_back({key, flags, down}); }
    bool IsHandsUp() override { return handsUp; }
    int32_t ViewPercent() override { return 100; }
    void GrowView() override { ++grown; }
    void ShrinkView() override { ++shrunk; }
    bool IsSoftwareRenderer() override { return software; }
    bool IsDeathmatchGame() override { return deathmatch; }
    // Effects take their age from this clock, which stands still until a test moves it.
    float GameTime() override { return now; }
    void SetColourScale(float r, float g, float b) override {
        scale[0] = r;
        scale[1] = g;
        scale[2] = b;
    }
    int32_t ScreenWidth() override { return 640; }
    int32_t ScreenHeight() override { return 480; }

    GameEntity* room = nullptr;
    std::vector<Binding> bindings;
    bool handsUp = false, software = false, deathmatch = false;
    int grown = 0, shrunk = 0;
    float now = 10.0f;
    // No colour scale in these tests is negative, so -1 means that SetColourScale has not been
    // called.
    float scale[3] = {-1, -1, -1};
};

// A character entity as the stand-ins and the characters answer the games.
class FakeCharacter : public GameEntity {
public:
    // Can be turned off to stand for an entity that gets no HUD.
    bool IsCharacter() const override { return character; }
    GVector GetPos() const override { return pos; }
    GVector GetViewOffset() const override { return viewOffset; }
    float GetCharHeading() const override { return heading; }
    int32_t GetViewState() const override { return state; }
    int32_t GetCurCharRole() const override { return role; }

    bool character = true;
    GVector pos{100, 0, 200};
    GVector viewOffset{0, 6, 0};
    float heading = 0.5f;
    int32_t state = 0;
    int32_t role = 7;
};

// Records what the root hands its elements.
class RecordingElement : public HudElement {
public:
    using HudElement::HudElement;
    void UpdateView(GameEntity* r, const GVector& e, float h, float p, int32_t, int32_t, int32_t) override {
        room = r;
        eye = e;
        heading = h;
        pitch = p;
        ++views;
    }
    void Update() override { ++updates; }
    // Reports the key as taken, yet the root still runs the key's binding afterwards. The key test
    // relies on that.
    int32_t OnKeyDown(uint32_t key, uint32_t) override {
        keys.push_back(key);
        return 1;
    }
    int32_t OnGameButton(int32_t button, int32_t state) override {
        // Packs button and state into one number, so 471 is button 47 pressed and 470 the same
        // button released. This works while the state is a single digit.
        buttons.push_back(button * 10 + state);
        return 0;
    }

    GameEntity* room = nullptr;
    // Starts at -1 because a downed player's elements are handed a zero eye, which must differ
    // from no call at all.
    GVector eye{-1, -1, -1};
    float heading = -1, pitch = -1;
    int views = 0, updates = 0;
    std::vector<uint32_t> keys;
    std::vector<int32_t> buttons;
};

class HudRootTest : public ::testing::Test {
protected:
    // The game is registered first because the root and its elements use it from their
    // construction on. The root is then shown, since a hidden one takes no input.
    void SetUp() override {
        SetHudGame(&game);
        root = std::make_unique<HudRoot>(player);
        root->Show();
    }
    // The root goes before the game is unregistered, so its elements can still reach the game
    // while they are destroyed.
    void TearDown() override {
        root.reset();
        SetHudGame(nullptr);
    }
    UIViewElement& View() { return *dynamic_cast<UIViewElement*>(root->FindHudElement(0)); }
    UIViewControl& Control() { return *dynamic_cast<UIViewControl*>(root->FindHudElement(1)); }
    // The root takes over the new element, so the test must not delete it. The reference holds
    // until the element is removed or another one takes its id.
    RecordingElement& AddRecorder(int32_t id = 50) {
        auto* element = new RecordingElement(*root, id);
        root->AddElement(element);
        return *element;
    }

    FakeGame game;
    FakeCharacter player;
    // Declared after the game and the player it refers to, so that it is destroyed before them
    // even without TearDown.
    std::unique_ptr<HudRoot> root;
};

TEST_F(HudRootTest, MakesTheMainViewAndTheViewControlAndKeepsTheRole) {
    ASSERT_NE(dynamic_cast<UIViewElement*>(root->FindHudElement(0)), nullptr);
    ASSERT_NE(dynamic_cast<UIViewControl*>(root->FindHudElement(1)), nullptr);
    EXPECT_EQ(root->FindHudElement(3), nullptr) << "no layout file: no indicators";
    EXPECT_EQ(root->Role(), 7u);
    EXPECT_EQ(root->PromptRole(), 7u);
    EXPECT_EQ(HudRoot::Current(), root.get());
    // Both start values differ from the expected angles, so the check fails if GetViewAngles
    // leaves one unwritten. The heading is taken from the character and the pitch starts level.
    float heading = 0, pitch = 1;
    Control().GetViewAngles(heading, pitch);
    EXPECT_FLOAT_EQ(heading, 0.5f);
    EXPECT_FLOAT_EQ(pitch, 0.0f);
    root.reset();
    EXPECT_EQ(HudRoot::Current(), nullptr);
}

TEST_F(HudRootTest, AnElementUnderATakenIdReplacesTheOlderOne) {
    RecordingElement& first = AddRecorder(50);
    RecordingElement& second = AddRecorder(50);
    EXPECT_EQ(root->FindHudElement(50), &second);
    // Only the address of the first element is compared, since the element itself has been
    // replaced and must not be used any more.
    EXPECT_NE(root->FindHudElement(50), &first);
    root->RemoveElement(50);
    EXPECT_EQ(root->FindHudElement(50), nullptr);
    root->RemoveElement(50); // nothing left to remove
    root->DeleteElement(nullptr);
}

TEST_F(HudRootTest, KeysGoToTheElementsAndThenTheBindings) {
    RecordingElement& element = AddRecorder();
    EXPECT_EQ(root->OnKeyDown(65, 0), 1);
    EXPECT_EQ(root->OnKeyUp(65, 7), 1);
    // The auto-repeat of a held key reaches the elements but runs no binding.
    EXPECT_EQ(root->OnKeyDown(65, 1u << 30), 1);
    EXPECT_EQ(element.keys, (std::vector<uint32_t>{65, 65}));
    // The release passes its flags 7 on unchanged, and the repeated press is missing from the list
    // although the element saw it.
    EXPECT_EQ(game.bindings, (std::vector<Binding>{{65, 0, true}, {65, 7, false}}));
    EXPECT_EQ(root->OnChar('a', 0), 0);
    EXPECT_EQ(root->OnWheelUp(nullptr), 0);
    EXPECT_EQ(root->OnMouseMove(nullptr), 1);
}

TEST_F(HudRootTest, MouseButtonsRunTheBindingsOfTheirKeyCodes) {
    struct Case {
        int32_t (HudRoot::*down)(const plat::Point*);
        int32_t (HudRoot::*up)(const plat::Point*);
        // These are the Windows virtual key codes of the mouse buttons, where the right button is
        // 2 and the middle one 4, so a mouse button can be bound like a key.
        uint32_t code;
    } cases[] = {{&HudRoot::OnLButtonDown, &HudRoot::OnLButtonUp, 1},
                 {&HudRoot::OnMButtonDown, &HudRoot::OnMButtonUp, 4},
                 {&HudRoot::OnRButtonDown, &HudRoot::OnRButtonUp, 2},
                 {&HudRoot::OnXButton1Down, &HudRoot::OnXButton1Up, 5},
                 {&HudRoot::OnXButton2Down, &HudRoot::OnXButton2Up, 6}};
    for (const Case& c : cases) {
        game.bindings.clear();
        EXPECT_EQ(((*root).*c.down)(nullptr), 1);
        EXPECT_EQ(((*root).*c.up)(nullptr), 1);
        EXPECT_EQ(game.bindings, (std::vector<Binding>{{c.code, 0, true}, {c.code, 0, false}})) << c.code;
    }
}

TEST_F(HudRootTest, AHiddenRootTakesNothing) {
    RecordingElement& element = AddRecorder();
    root->Hide();
    EXPECT_EQ(root->OnKeyDown(65, 0), 0);
    EXPECT_EQ(root->OnKeyUp(65, 0), 0);
    EXPECT_EQ(root->OnLButtonDown(nullptr), 0);
    EXPECT_EQ(root->OnMouseMove(nullptr), 0);
    // The button would set the remote command flag on a visible root, as the next test shows. Here
    // the flag stays 0 and the element hears nothing.
    root->HandleGameButton(47, 1);
    EXPECT_EQ(root->RemoteCommand(), 0);
    EXPECT_TRUE(game.bindings.empty());
    EXPECT_TRUE(element.keys.empty());
    EXPECT_TRUE(element.buttons.empty());
    // Hidden, the elements still update, without a view.
    root->Update();
    EXPECT_EQ(element.updates, 1);
    EXPECT_EQ(element.views, 0);
}

TEST_F(HudRootTest, GameButtonsSetTheSharedFlagsAndReachEveryElement) {
    RecordingElement& element = AddRecorder();
    // Button 47 works while held: the press sets the flag and the release clears it.
    root->HandleGameButton(47, 1);
    EXPECT_EQ(root->RemoteCommand(), 1);
    root->HandleGameButton(47, 0);
    EXPECT_EQ(root->RemoteCommand(), 0);
    // Button 34 switches on each press and ignores the release, so the side goes from 0 to 1 and,
    // with the second press, back to 0.
    root->HandleGameButton(34, 1);
    EXPECT_EQ(root->SelectedSide(), 1);
    root->HandleGameButton(34, 0);
    root->HandleGameButton(34, 1);
    EXPECT_EQ(root->SelectedSide(), 0);
    // The view size changes on the press alone. Button 40 is pressed and released and still counts
    // as one step.
    root->HandleGameButton(40, 1);
    root->HandleGameButton(40, 0);
    root->HandleGameButton(41, 1);
    EXPECT_EQ(game.grown, 1);
    EXPECT_EQ(game.shrunk, 1);
    // The element is told of all eight events in order, including the releases that the root
    // itself does nothing with.
    EXPECT_EQ(element.buttons, (std::vector<int32_t>{471, 470, 341, 340, 341, 401, 400, 411}));
}

TEST_F(HudRootTest, TheViewLooksFromThePlayersEyeAlongItsHeading) {
    RecordingElement& element = AddRecorder();
    // Any entity will do as the room, because only its address is compared.
    FakeCharacter room;
    game.room = &room;
    root->Draw();
    const GVector eye = View().Eye();
    EXPECT_FLOAT_EQ(eye.x, 100.0f);
    // The feet are at 0 and the view offset adds 6, so 24 of the 30 is the eye height.
    EXPECT_FLOAT_EQ(eye.y, 30.0f); // the feet, the eye height and the view offset
    EXPECT_FLOAT_EQ(eye.z, 200.0f);
    const GVector d = View().Direction();
    // Heading 0 looks along positive z and grows towards positive x. At 0.5 the direction is about
    // (0.479, 0, 0.878).
    EXPECT_NEAR(d.x, std::sin(0.5f), 1e-5f);
    EXPECT_NEAR(d.y, 0.0f, 1e-5f);
    EXPECT_NEAR(d.z, std::cos(0.5f), 1e-5f);

    root->Update();
    EXPECT_EQ(element.room, &room);
    EXPECT_FLOAT_EQ(element.eye.y, 30.0f);
    EXPECT_FLOAT_EQ(element.heading, 0.5f);
    GVector commandEye;
    float heading = 0, pitch = 0;
    root->GetCommandViewpoint(commandEye, heading, pitch);
    EXPECT_FLOAT_EQ(commandEye.y, 30.0f);
    EXPECT_FLOAT_EQ(heading, 0.5f);

    // Looking down, the target drops below the eye.
    Control().SetViewAngles(0.0f, 0.5f);
    root->Draw();
    // A positive pitch looks down, hence the minus sign: 0.5 gives a y of about -0.479.
    EXPECT_NEAR(View().Direction().y, -std::sin(0.5f), 1e-5f);
    Control().SetViewAngles(0.0f, 3.0f);
    float clampedPitch = 0;
    Control().GetViewAngles(heading, clampedPitch);
    // The pitch is held at 89 degrees in radians, just short of straight down.
    EXPECT_FLOAT_EQ(clampedPitch, 1.5533431f);
}

TEST_F(HudRootTest, WithHandsUpTheEyeMovesAheadOfTheBody) {
    game.handsUp = true;
    root->Draw();
    // The eye moves 7 units along the heading, to about 103.36 in x and 206.14 in z.
    EXPECT_NEAR(View().Eye().x, 100.0f + 7.0f * std::sin(0.5f), 1e-4f);
    EXPECT_NEAR(View().Eye().z, 200.0f + 7.0f * std::cos(0.5f), 1e-4f);
}

TEST_F(HudRootTest, ADownedPlayerGivesTheElementsNoRoomAndNoEye) {
    // Under a helmet camera's id, which the death view keeps.
    RecordingElement& element = AddRecorder(30);
    FakeCharacter room;
    game.room = &room;
    player.state = 3;
    root->Update();
    // The elements still get their call while the player is down, but with a null room and a zero
    // eye, so an element must be ready for both.
    EXPECT_EQ(element.views, 1);
    EXPECT_EQ(element.room, nullptr);
    EXPECT_FLOAT_EQ(element.eye.y, 0.0f);
    // For a downed player GetCommandViewpoint writes nothing, so a caller keeps whatever it put
    // into the arguments.
    GVector untouched{5, 5, 5};
    float heading = 9, pitch = 9;
    root->GetCommandViewpoint(untouched, heading, pitch);
    EXPECT_FLOAT_EQ(untouched.x, 5.0f);
    EXPECT_FLOAT_EQ(heading, 9.0f);
}

TEST_F(HudRootTest, TheFlashRepeatsByItsAmountAndKicksTheViewInDeathmatch) {
    // Outside deathmatch the flash adds no effect at all.
    View().AddEffect(1, 1);
    EXPECT_TRUE(View().Effects().empty());
    game.deathmatch = true;
    // The kick is random. A fixed seed gives the same kick on each run, so the check on the
    // heading cannot fail by chance.
    std::srand(1);
    View().AddEffect(1, 3);
    ASSERT_EQ(View().Effects().size(), 3u);
    // An amount of 3 adds three flashes, each weaker than the one before: 3 x 0.125 is 0.375, and
    // the next would be 0.25 but for the lower limit.
    EXPECT_FLOAT_EQ(View().Effects()[0]->amount, 0.375f);
    EXPECT_FLOAT_EQ(View().Effects()[1]->amount, 0.3f); // 2 x 0.125 is raised to 0.3
    EXPECT_FLOAT_EQ(View().Effects()[0]->value, 1.5f);
    float heading = 0, pitch = 0;
    Control().GetViewAngles(heading, pitch);
    EXPECT_NE(heading, 0.5f);
}

TEST_F(HudRootTest, AFadeToBlackBlocksEveryLaterEffect) {
    View().AddEffect(5, 0);
    View().AddEffect(2, 0);
    View().AddEffect(1, 3);
    ASSERT_EQ(View().Effects().size(), 1u);
    EXPECT_EQ(View().Effects()[0]->kind, 5);
    // The fade never ends by itself and stops at black.
    game.now += 1000.0f;
    // An effect that has ended is marked by one Update and removed by the next, so two calls are
    // needed to show that the fade stays.
    View().Update();
    View().Update();
    ASSERT_EQ(View().Effects().size(), 1u);
    EXPECT_FLOAT_EQ(View().Effects()[0]->value, 0.0f);
    View().ApplyEffects();
    EXPECT_FLOAT_EQ(game.scale[0], 0.0f);
}

TEST_F(HudRootTest, ARedFlashIsAQuadWhoseAlphaFollowsTheValue) {
    struct Case {
        // The alpha is 200 for each 1.0 above a value of 1, up to 255. So 1.5 gives 100 (0x64),
        // 2.0 gives 200 (0xC8), and 2.5 would give 300 and is cut to 0xFF.
        float value;
        uint32_t colour;
    } cases[] = {{2.0f, 0xC8FF0000u}, {2.5f, 0xFFFF0000u}, {1.5f, 0x64FF0000u}};
    View().AddEffect(2, 0);
    ScreenEffect& effect = *View().Effects()[0];
    for (const Case& c : cases) {
        effect.value = c.value;
        View().ApplyEffects();
        EXPECT_TRUE(effect.quadSet) << c.value;
        EXPECT_EQ(effect.quadColour, c.colour) << c.value;
        // The quad does the tinting here, so the multiplier stays neutral. Using both would colour
        // the picture twice.
        EXPECT_FLOAT_EQ(game.scale[0], 1.0f);
    }
}

TEST_F(HudRootTest, TheSoftwareRendererTintsThroughTheMultipliersOnly) {
    game.software = true;
    View().AddEffect(2, 0);
    // Under the software renderer the red flash starts at 1.5. The value goes straight into the
    // red multiplier while green and blue drop to 0, and no quad is set.
    EXPECT_FLOAT_EQ(View().Effects()[0]->value, 1.5f);
    View().ApplyEffects();
    EXPECT_FALSE(View().Effects()[0]->quadSet);
    EXPECT_FLOAT_EQ(game.scale[0], 1.5f);
    EXPECT_FLOAT_EQ(game.scale[1], 0.0f);
    EXPECT_FLOAT_EQ(game.scale[2], 0.0f);
}

TEST_F(HudRootTest, AnEndedEffectResetsTheMultipliersAndGoes) {
    View().AddEffect(3, 0); // 2.0 falling by 0.5 per second since its start
    game.now += 1.0f;
    View().Update();
    EXPECT_FLOAT_EQ(View().Effects()[0]->value, 1.5f);
    game.now += 1.0f;
    View().Update(); // 1.5 - 2 x 0.5: below 1, ended
    ASSERT_EQ(View().Effects().size(), 1u);
    // The ended effect stays one more round as kind 0, so that ApplyEffects can put the
    // multipliers back to 1. If it were removed at once, the last tint would remain on the screen.
    EXPECT_EQ(View().Effects()[0]->kind, 0);
    View().ApplyEffects();
    EXPECT_FLOAT_EQ(game.scale[1], 1.0f);
    // With the multipliers reset, this second Update drops the entry.
    View().Update();
    EXPECT_TRUE(View().Effects().empty());
}

TEST(HudInstall, TheServiceBuildsARootForACharacterOnly) {
    FakeGame game;
    SetHudGame(&game);
    InstallHud();
    FakeCharacter thing;
    thing.character = false;
    // An entity that is not a character gets no root, so callers have to expect null.
    EXPECT_EQ(TheHudService().CreateHudRoot(thing), nullptr);
    FakeCharacter player;
    player.role = 5;
    UIElement* root = TheHudService().CreateHudRoot(player);
    ASSERT_NE(dynamic_cast<HudRoot*>(root), nullptr);
    // The mode is the role of the current root's character, and 0 once there is no root.
    EXPECT_EQ(TheHudService().GetMode(), 5);
    TheHudService().Show();
    EXPECT_TRUE(root->IsVisible());
    TheHudService().OnGameButton(47, 1);
    EXPECT_EQ(static_cast<HudRoot*>(root)->RemoteCommand(), 1);
    TheHudService().Hide();
    EXPECT_FALSE(root->IsVisible());
    // The caller owns the root. The service follows its deletion by itself, as the mode of 0 and
    // the harmless Show below prove.
    delete root;
    EXPECT_EQ(TheHudService().GetMode(), 0);
    TheHudService().Show(); // no root: nothing happens
    UninstallHud();
    SetHudGame(nullptr);
}

} // namespace
