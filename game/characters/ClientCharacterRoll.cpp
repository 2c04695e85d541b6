/*
 * Reads scores and match state from the characters in the client game's main entity list. Each
 * query walks that list afresh and keeps nothing between calls, so an index is good only while the
 * list stays unchanged. The count and the lookup share one walk, which makes valid indexes run
 * from 0 to the count less one, in slot order. The install function hands a single static object
 * to the score code.
 */
#include "game/characters/ClientCharacterRoll.h"

#include <vector>

#include "game/app/CharacterRoll.h"
#include "game/app/GameApp.h"
#include "game/characters/Char.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityRecord.h"

namespace {

constexpr int32_t kRosterIds = 10;

std::vector<const Char*> ClientChars() {
    std::vector<const Char*> out;
    EntityClientGame* client = TheClientGame();
    if (!client) return out;
    const EntityList& list = client->MainList();
    for (int32_t slot = 0; slot < list.Count(); ++slot) {
        const EntityRecord* record = list.At(slot);
        // A null record, a null entity and an entity of another type all drop out here, so a
        // position in the result is not a slot number.
        if (const auto* c = record ? dynamic_cast<const Char*>(record->entity) : nullptr) out.push_back(c);
    }
    return out;
}

// The counters travel as 16-bit words; a score below zero comes back signed.
int32_t Signed(uint16_t value) {
    // For example 65535 comes back as -1, while 32767 and below are unchanged.
    return static_cast<int16_t>(value);
}

class ClientCharacterRoll final : public CharacterRoll {
public:
    bool IsGameScreenShown() const override {
        const GameApp* app = TheGameApp();
        return app && app->appScreen == kScreenGame;
    }
    int32_t CharacterCount() const override { return static_cast<int32_t>(ClientChars().size()); }
    ScoreCharacter CharacterAt(int32_t index) const override {
        const std::vector<const Char*> chars = ClientChars();
        // An index out of range yields a default-built entry instead of reading past the vector.
        if (index < 0 || index >= static_cast<int32_t>(chars.size())) return {};
        const Char& c = *chars[static_cast<size_t>(index)];
        ScoreCharacter out;
        out.score = Signed(c.mScore.value);
        out.timesDied = c.mTimesDied.value;
        out.goodKills = c.mGoodKills.value;
        out.badKills = c.mBadKills.value;
        out.evacuations = c.mEvacs.value;
        out.health = static_cast<float>(Signed(c.mHealth.value));
        out.deadTime = c.mDeadTime.value;
        out.charType = c.mCharType.value;
        out.charId = c.mCharID.value;
        // Ids below 10 double as the player slot; id 10 and above give -1.
        out.playerSlot = c.mCharID.value < kRosterIds ? c.mCharID.value : -1;
        out.clientControlled = c.IsClientControlled();
        out.firstSide = c.mAIFriendly.value == 1;
        // An evacuated or departed character is hidden and out of play.
        out.active = c.IsCharVisible();
        out.respawnWait = c.respawnDelay;
        return out;
    }
    float GameTime() const override { return TheEntityApp().GameTime(); }
};

} // namespace

void InstallClientCharacterRoll() {
    // Static, so the pointer handed over stays valid after this function returns.
    static ClientCharacterRoll roll;
    SetCharacterRoll(&roll);
}
