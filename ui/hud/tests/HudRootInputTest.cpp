// The root over a real character: where keys go, chat lines and their
// colours, the viewer mask, and the sending of the player's input.
#include <gtest/gtest.h>

#include <cmath>

#include "HudTestSupport.h"
#include "game/characters/CharItem.h"
#include "platform/headless.h"
#include "ui/hud/HudShellElements.h"
#include "ui/hud/UIViewControl.h"

namespace hudtest {
namespace {

// Drives a root through its input calls and reads the outcome from the fake game, which records
// the bindings run, the body masks, the packets sent, the gunshots and the shot traces. Build
// makes the root. The sending tests then set the clock with At, put bits into the root's input
// word and call SendPlayerInput or Update. The time between sends decides whether a packet goes
// out, so the clock has to be set before the call. The chat test reads the lines back from the
// text element instead.
class HudRootInput : public HudTest {
protected:
    // Looked up afresh on each call, because another Build makes new elements. It needs a root
    // that has the element, as the pointer is not checked.
    UIDialogText& Lines() { return *dynamic_cast<UIDialogText*>(root->FindHudElement(15)); }
    UIViewControl& Control() { return *dynamic_cast<UIViewControl*>(root->FindHudElement(1)); }
    // The headless platform's clock stands where it is put, so intervals can be tested to the
    // millisecond.
    void At(uint32_t ms) { plat::headless::SetTime(ms); }
};

TEST_F(HudRootInput, TheVisibleChatEntryKeepsKeyDownsFromTheRoot) {
    Build();
    root->FindHudElement(16)->Show();
    EXPECT_EQ(root->OnKeyDown(65, 0), 0);
    EXPECT_TRUE(game.bindings.empty());
    root->FindHudElement(16)->Hide();
    // Bit 30 of the flags marks a key that was already down, as in the Windows key messages.
    EXPECT_EQ(root->OnKeyDown(65, 1u << 30), 1) << "an auto-repeat is taken";
    EXPECT_TRUE(game.bindings.empty()) << "and runs no binding";
    EXPECT_EQ(root->OnKeyDown(65, 0), 1);
    ASSERT_EQ(game.bindings.size(), 1u);
    EXPECT_TRUE(game.bindings[0].down);
}

TEST_F(HudRootInput, ChatLinesAreColouredByTheSendersSlot) {
    Build();
    root->AddChatLine("r .", -1, 1);
    root->AddChatLine("R .", -1, 1);
    root->AddChatLine("from nobody", -1, 0);
    root->AddChatLine("from a stranger", 7, 0);
    // Four calls leave two lines. Slot 7 holds no character, so the stranger's line gets no name
    // in front and the plain font 16.
    ASSERT_EQ(Lines().Lines().size(), 2u);
    EXPECT_EQ(Lines().Lines()[0].font, 16);
    EXPECT_EQ(Lines().Lines()[1].text, "from a stranger");
    EXPECT_EQ(Lines().Lines()[1].font, 16);

    Char* sender = SpawnChar("BG1");
    sender->mCharName.value.Assign("Ray");
    game.slots[4] = sender;
    struct Case {
        // In type 0 roles 2 and 7 share font 4 and roles 3 and 9 share font 5, while in type 1
        // roles 0 to 5 each have their own. Role 12 falls back to 12 for the unfriendly sender in
        // type 0 and to 16 in type 1.
        int32_t type, role, friendly, font;
    } cases[] = {
        {0, 0, 1, 6},  {0, 2, 1, 4},  {0, 7, 1, 4},  {0, 3, 1, 5},  {0, 9, 1, 5},  {2, 5, 1, 6},
        {1, 0, 1, 13}, {1, 1, 1, 11}, {1, 2, 1, 5},  {1, 3, 1, 15}, {1, 4, 1, 14}, {1, 5, 1, 17},
        {3, 6, 1, 18}, {3, 7, 1, 19}, {3, 8, 1, 20}, {3, 9, 1, 21}, {0, 12, 0, 12}, {1, 12, 1, 16},
    };
    for (const Case& c : cases) {
        game.gameType = c.type;
        sender->mCurCharRole.value = static_cast<uint8_t>(c.role);
        sender->mAIFriendly.value = static_cast<uint8_t>(c.friendly);
        root->AddChatLine("go", 4, 0);
        EXPECT_EQ(Lines().Lines().back().text, "Ray: go");
        EXPECT_EQ(Lines().Lines().back().font, c.font) << c.type << "/" << c.role;
    }
    // A downed player sees only forced lines.
    player->mState.value = kCharDowned;
    // The last argument forces a line through: 0 is dropped while the player is down, 1 is shown.
    root->AddChatLine("quiet", -1, 0);
    root->AddChatLine("loud", -1, 1);
    EXPECT_EQ(Lines().Lines().back().text, "loud");
    EXPECT_EQ(Lines().Lines()[3].text, "Ray: go") << "the quiet line was never added";
}

TEST_F(HudRootInput, ThePlayerIsLeftOutOfItsOwnPicture) {
    Build();
    // The player's mask loses the bit that the viewer draws with. With bit 3, 0xFFFFFF becomes
    // 0xFFFFF7, and the body is left out of this view while the other bits stay set.
    EXPECT_EQ(game.masks[player], 0xFFFFFFu & ~(1u << 3));
    EXPECT_EQ(game.viewerBit, 1u << 3);
    game.handsUp = true;
    root->UpdateOwnBodyMask();
    EXPECT_EQ(game.masks[player], 0xFFFFFFu);
    Build();
    EXPECT_EQ(game.masks[player], 0xFFFFFFu) << "built with hands up";
    game.handsUp = false;
    root->UpdateOwnBodyMask();
    EXPECT_EQ(game.masks[player], 0xFFFFFFu & ~(1u << 3));
}

TEST_F(HudRootInput, SendsEvery50msOnTheHostAnd100msOnAClient) {
    struct Case {
        bool host;
        // The last millisecond without a send and the first with one. The interval must be
        // exceeded, not just reached: on the host 2050 sends nothing and 2051 does.
        uint32_t quiet, due;
    } cases[] = {{true, 50, 51}, {false, 100, 101}};
    for (const Case& c : cases) {
        game.host = c.host;
        At(1000);
        Build();
        game.sent.clear();
        // A full second after the build a send is due at either rate, which gives both cases the
        // same starting point of 2000.
        At(2000);
        root->Update();
        ASSERT_EQ(game.sent.size(), 1u);
        ASSERT_EQ(root->LastSendTime(), 2000u);
        At(2000 + c.quiet);
        root->Update();
        EXPECT_EQ(game.sent.size(), 1u) << c.host;
        At(2000 + c.due);
        root->Update();
        EXPECT_EQ(game.sent.size(), 2u) << c.host;
    }
}

TEST_F(HudRootInput, AChangeOfTheMovementBitsSendsAtOnceButAtMostEvery100ms) {
    game.host = false;
    At(1000);
    Build();
    root->SendPlayerInput();
    game.sent.clear();
    // Only 10 ms have passed, far less than a client's 100 ms, so this packet goes out because the
    // movement bits changed.
    At(1010);
    root->InputWord() |= 0x1;
    root->SendPlayerInput();
    ASSERT_EQ(game.sent.size(), 1u);
    EXPECT_EQ(game.sent[0].actions & 0x1, 0x1u);
    At(1050);
    root->InputWord() |= 0x2;
    root->SendPlayerInput();
    EXPECT_EQ(game.sent.size(), 1u) << "the last forced send was 40 ms ago";
    // 101 ms after the forced send at 1010.
    At(1111);
    root->InputWord() |= 0x2;
    root->SendPlayerInput();
    EXPECT_EQ(game.sent.size(), 2u);
    EXPECT_EQ(root->InputWord(), 0u) << "the word starts afresh after a send";
}

TEST_F(HudRootInput, OppositeRequestsLeaveOneOfThem) {
    constexpr uint32_t kStand = 0x1000, kCrouch = 0x2000, kL = 0x1000000, kR = 0x2000000, kNo = 0x4000000;
    struct Case {
        const char* what;
        uint32_t input;
        bool crouched;
        int32_t leanSide; // 1 right, 2 left
        // The request that fits the present posture wins. No lean with a side keeps the side if
        // the player already leans that way, drops both if it leans the other way, and keeps no
        // lean if it is upright.
        uint32_t kept;
    } cases[] = {
        {"stand and crouch, crouched", kStand | kCrouch, true, 0, kCrouch},
        {"stand and crouch, standing", kStand | kCrouch, false, 0, kStand},
        {"no lean and left, leaning left", kNo | kL, false, 2, kL},
        {"no lean and left, leaning right", kNo | kL, false, 1, 0},
        {"no lean and left, upright", kNo | kL, false, 0, kNo},
        {"no lean and right, leaning right", kNo | kR, false, 1, kR},
        {"no lean and right, leaning left", kNo | kR, false, 2, 0},
        {"no lean and right, upright", kNo | kR, false, 0, kNo},
        {"left and right, leaning left", kL | kR, false, 2, kL},
        {"left and right, upright", kL | kR, false, 0, kR},
    };
    Build();
    uint32_t now = 5000;
    for (const Case& c : cases) {
        // A player counts as crouched when the height of its view offset equals its crouch offset,
        // so there is no separate flag to set.
        player->mViewOffset.value.y = c.crouched ? player->mCrouchOffset.value : 0.0f;
        game.leanSide = c.leanSide;
        // Steps of 200 ms are longer than either send interval, so each case sends exactly one
        // packet.
        now += 200;
        At(now);
        root->InputWord() = c.input;
        game.sent.clear();
        root->SendPlayerInput();
        ASSERT_EQ(game.sent.size(), 1u) << c.what;
        // The mask leaves out action bits that have nothing to do with posture.
        EXPECT_EQ(game.sent[0].actions & (kStand | kCrouch | kL | kR | kNo), c.kept) << c.what;
    }
}

TEST_F(HudRootInput, AnEmptyGunClicksOnceAndTheShotTraceStaysLevel) {
    const int32_t gun = player->Inventory().IndexOfItem("lightgun");
    player->Inventory().mCurrentItem.value = static_cast<uint8_t>(gun);
    Build();
    player->GetItem(gun)->SetCount(0);
    for (int i = 0; i < 3; ++i) {
        root->InputWord() |= kInputItemUse;
        root->SendPlayerInput();
    }
    // A 1 records the click of an empty gun and a 0 a real shot. Three uses give one click.
    EXPECT_EQ(game.gunshots, (std::vector<int32_t>{1}));
    EXPECT_TRUE(game.traceEnds.empty());

    player->GetItem(gun)->SetCount(5);
    // The steep pitch of 1.2 must not reach the trace: its end stays at eye height, 12000 units
    // out along the heading, which is about 3546 in x.
    Control().SetViewAngles(0.3f, 1.2f);
    Char* target = SpawnChar("BG1");
    game.traceHit = target;
    root->InputWord() |= kInputItemUse;
    root->SendPlayerInput();
    ASSERT_EQ(game.traceEnds.size(), 1u);
    const GVector eye = player->GetViewPoint();
    EXPECT_FLOAT_EQ(game.traceEnds[0].y, eye.y);
    EXPECT_NEAR(game.traceEnds[0].x - eye.x, 12000.0f * std::sin(0.3f), 0.5f);
    EXPECT_EQ(game.gunshots, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(player->mUseTarget.GetServerEntity(), target);
    // A target about to fall is not worth aiming for.
    target->mHealth.value = 15;
    root->InputWord() |= kInputItemUse;
    root->SendPlayerInput();
    // The same trace still hits the same character. Only its health has changed, and that clears
    // the target set by the shot before.
    EXPECT_EQ(player->mUseTarget.GetServerEntity(), nullptr);
}

TEST_F(HudRootInput, ADownedPlayerSendsNothingWhileTheElementsStillUpdate) {
    Build();
    player->mState.value = kCharDowned;
    game.sent.clear();
    // Long past either send interval, so the silence is due to the player's state and not to the
    // clock.
    At(9000);
    root->Update();
    EXPECT_TRUE(game.sent.empty());
    // The death view takes the view control away; before it does, the control hides itself.
    HudElement* control = root->FindHudElement(1);
    EXPECT_TRUE(!control || !control->IsVisible());
}

} // namespace
} // namespace hudtest
