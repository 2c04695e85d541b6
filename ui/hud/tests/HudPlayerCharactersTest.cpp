// The characters the quit prompt and the take-over read, over the client copies
// of the test building, with the HUD root on one of them.
#include <gtest/gtest.h>

#include <memory>

#include "TestWorld.h"
#include "engine/EngineGlobals.h"
#include "engine/render/GTexture.h"
#include "game/app/PlayerCharacters.h"
#include "game/characters/Char.h"
#include "ui/hud/HudInstall.h"
#include "ui/hud/HudRoot.h"

using namespace testworld;

namespace {

class HudPlayerCharactersTest : public TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        ASSERT_TRUE(LoadScene());
        MarkOfficerTexturesLoaded();
        InstallHud();
    }
    void TearDown() override {
        root.reset();
        UninstallHud();
        TestWorld::TearDown();
    }
    // An officer of the roster slot, and its client copy.
    Char* Officer(const char* slot, const char* x) {
        Char* officer = AsChar(SpawnServer("VSK", {{"Origin", std::string(x) + " 36 128"},
                                                   {"Skin", "officer"},
                                                   {"BoundRadius", "12"},
                                                   {"HeightOffGround", "36"},
                                                   {"Position", slot},
                                                   {"Type", "1"}}));
        Step();
        return officer ? AsChar(ClientCopy(*officer)) : nullptr;
    }
    void MakeRoot(Char& player) {
        // The HUD's elements load nothing without an engine; only the root's fields are read.
        GEngine* keep = gEngineGlobals->game;
        gEngineGlobals->game = nullptr;
        root = std::make_unique<HudRoot>(player);
        gEngineGlobals->game = keep;
    }
    std::unique_ptr<HudRoot> root;
};

} // namespace

TEST_F(HudPlayerCharactersTest, TheClientsCharactersTheHudPlayerAndTheControlRequests) {
    PlayerCharacters* characters = ThePlayerCharacters();
    ASSERT_NE(characters, nullptr) << "installed with the HUD";
    Char* lead = Officer("0", "64");
    Char* red = Officer("1", "128");
    ASSERT_NE(lead, nullptr);
    ASSERT_NE(red, nullptr);
    ASSERT_EQ(characters->Count(), 2);
    // In the order the client lists them.
    const int32_t first = characters->RosterSlot(0) == 0 ? 0 : 1, second = 1 - first;
    EXPECT_EQ(characters->RosterSlot(first), 0);
    EXPECT_EQ(characters->RosterSlot(second), 1);
    EXPECT_EQ(characters->StandsForSlot(second), 1);
    EXPECT_EQ(characters->Health(second), red->GetHealth());
    EXPECT_FALSE(characters->IsPlayerControlled(second));
    // Without a HUD nobody is the player and nobody is down.
    EXPECT_FALSE(characters->IsLocalPlayerDown());
    EXPECT_EQ(characters->LocalCharacter(), -1);
    EXPECT_EQ(characters->OrderRow(), 0);

    lead->mCurCharRole.value = 2;
    MakeRoot(*lead);
    EXPECT_EQ(characters->LocalCharacter(), first);
    EXPECT_EQ(characters->OrderRow(), 2) << "the role the root was built with";
    for (const uint8_t state : {0, 1, 2, 3, 4, 5}) {
        lead->mState.value = state;
        EXPECT_EQ(characters->IsLocalPlayerDown(), state == 3 || state == 4) << int(state);
    }

    // A take-over asks the server: the new character's request is the client's id, the old one's 10.
    characters->SetController(second, 0);
    characters->SetController(first, 10);
    EXPECT_EQ(red->mClientRequestID.value, 0);
    EXPECT_EQ(lead->mClientRequestID.value, 10);
    characters->SetController(second, -1);
    EXPECT_EQ(red->mClientRequestID.value, 10) << "no client id: back to the computer";
    // Indices outside the list change nothing.
    characters->SetController(2, 0);
    characters->SetController(-1, 0);
    EXPECT_EQ(characters->RosterSlot(5), 10);
    EXPECT_EQ(characters->Health(-1), 0);
    EXPECT_FALSE(characters->IsPlayerControlled(7));
}
