// The roll the score table and the match-end test read: the client game's
// characters with their counters as the match needs them.
#include "game/characters/ClientCharacterRoll.h"
#include "CharTestSupport.h"
#include "game/app/CharacterRoll.h"

namespace {

// A client whose main list shows the server's characters, without owning them.
class SharingClient : public TestClient {
public:
    // The roll reads its characters from the main list of the client game, so this list decides
    // what the test sees.
    EntityList& MainList() override { return shared; }
    EntityList shared{false};
};

class ClientCharacterRollTest : public CharTest {
protected:
    void SetUp() override {
        CharTest::SetUp();
        InstallClientCharacterRoll();
        // Must follow the base SetUp, which prepares the ordinary client that this one replaces.
        SetEntityClientGame(&sharing);
    }
    void TearDown() override {
        // The ordinary client goes back before the base TearDown, so the teardown does not work on
        // a list of borrowed records.
        SetEntityClientGame(&client);
        SetCharacterRoll(nullptr);
        CharTest::TearDown();
    }
    Char* Shared(const char* body) {
        Char* c = SpawnChar(body);
        // The order of these calls is the order in the roll: the player becomes entry 0 and the
        // suspect entry 1.
        if (c) sharing.shared.Add(c->Record());
        return c;
    }
    SharingClient sharing;
};

} // namespace

TEST_F(ClientCharacterRollTest, EachCharacterComesWithItsCountersSideAndPlace) {
    Char* player = Shared("VSK");
    Char* suspect = Shared("BG1");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(suspect, nullptr);
    player->mCharID.value = 0;
    player->mIsClientControlled.value = 1;
    player->mAIFriendly.value = 1;
    // Stored as 65534 in the unsigned field; the roll has to read it back as signed to give -2.
    player->mScore.value = static_cast<uint16_t>(-2);
    player->mTimesDied.value = 3;
    // The roster has places 0 to 9, so 10 is the first id without one and must give playerSlot -1,
    // while the player's 0 gives slot 0.
    suspect->mCharID.value = 10;
    suspect->mCharType.value = kSuspectCharType;
    suspect->mHealth.value = 0;
    suspect->mDeadTime.value = 7.5f;
    // Hiding is what takes the suspect out of play.
    suspect->SetCharVisible(false);

    const CharacterRoll& roll = TheCharacterRoll();
    ASSERT_EQ(roll.CharacterCount(), 2);
    const ScoreCharacter p = roll.CharacterAt(0);
    EXPECT_EQ(p.score, -2) << "a score below zero travels as a 16-bit word";
    EXPECT_EQ(p.timesDied, 3);
    EXPECT_EQ(p.charId, 0);
    EXPECT_EQ(p.playerSlot, 0);
    EXPECT_TRUE(p.clientControlled);
    EXPECT_TRUE(p.firstSide);
    EXPECT_TRUE(p.active);
    EXPECT_FLOAT_EQ(p.respawnWait, player->respawnDelay);
    const ScoreCharacter s = roll.CharacterAt(1);
    EXPECT_EQ(s.charType, kSuspectCharType);
    EXPECT_EQ(s.playerSlot, -1) << "off the roster";
    EXPECT_FLOAT_EQ(s.health, 0.0f);
    EXPECT_FLOAT_EQ(s.deadTime, 7.5f);
    EXPECT_FALSE(s.firstSide);
    EXPECT_FALSE(s.active) << "a hidden character is out of play";
    EXPECT_EQ(roll.CharacterAt(2).charId, ScoreCharacter{}.charId) << "past the end: an empty entry";

    // The same roll reference now answers 0, which shows that it asks for the current client game
    // at each call and keeps no list of its own.
    SetEntityClientGame(nullptr);
    EXPECT_EQ(roll.CharacterCount(), 0) << "no client game, no characters";
    SetEntityClientGame(&sharing);
}
