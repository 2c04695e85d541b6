/*
 * Game events are packed into one word and passed on here. Post hands the word to the mission's
 * records on the host and, for four kinds of event, also writes it into a ring of sent slots with
 * a fresh sequence number. PollEvent compares each slot's sequence with a local copy and returns
 * the words not yet seen, one per call. The "event" command builds a word from text and goes
 * through the same Post, as do the casualties of an exploding bomb.
 */
#include "engine/EngineUtils.h"
#include "game/app/MissionQueries.h"
#include "game/characters/Char.h"
#include "game/data/GameEvents.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/GameError.h"
#include "game/level/EventSenders.h"

namespace {

PluginRegistration<GameEntity, GameEventSender> gGameEventSenderPlugin(kPluginEntity, "GameEventSender", 2001);

constexpr int32_t kOfficer = 1;
constexpr uint16_t kDownedHealth = 15;

// 255 stands for no character, so a missing source or target still fills its byte.
uint32_t RoleOf(GameEntity* character) {
    return character ? static_cast<uint32_t>(character->GetCharRole()) & 0xFF : 255;
}

GameEntity* NamedCharacter(const char* name) {
    GameEntity* found = FindEntity(name, "char");
    return found && found->IsCharacter() ? found : nullptr;
}

} // namespace

GameEventSender::GameEventSender() {
    mEvents.Register(kModeServerToClient, 0);
    mSeen.Register(kModeLocal, 0);
    sClass.SetUp(*this, [this](FieldFiller& f) { f.Add<&GameEventSender::mCurPos>(*this, "mCurPos", kModeLocal, 0); });
}

void GameEventSender::Init(int32_t, int32_t, const EntityParams&) {
    mCurPos.value = 0;
}

// The low byte is the event code, bits 8 to 15 the source's role and bits 16 to 23 the target's. A
// bomb's casualties re-enter Post before the bomb's own word is recorded, so they come first.
int32_t GameEventSender::Post(uint32_t eventWord) {
    const int32_t code = static_cast<int32_t>(eventWord & 0xFF);
    MissionQueries& game = TheMissionQueries();
    if (code == kEventBombExploded && !game.IsDeathmatchGame()) ApplyBombAftermath(*this);
    const int32_t result = game.IsHost() ? game.RecordGameEvent(eventWord) : 0;
    if (code == kEventUsedFlashbang || code == kEventHitPlane || code == kEventBombExploded ||
        code == kEventBlownUpSelf) {
        if (mCurPos.value < 0 || mCurPos.value >= kSlots) mCurPos.value = 0;
        GameEventVar& slot = mEvents[mCurPos.value];
        slot.SetWord(eventWord);
        // The new sequence makes a slot count as unseen even when the same word is written again.
        slot.SetSequence(sSequence.Take());
        if (++mCurPos.value >= kSlots) mCurPos.value = 0;
    }
    return result;
}

// Call it until it returns 0. Words come in slot order, not in posting order once the ring has
// wrapped, and a slot overwritten before it is polled loses its older word.
uint32_t GameEventSender::PollEvent() {
    for (int32_t i = 0; i < kSlots; ++i) {
        if (mEvents[i].Sequence() == mSeen[i].value) continue;
        mSeen[i].value = mEvents[i].Sequence();
        return mEvents[i].Word();
    }
    return 0;
}

int GameEventSender::HandleCommand(const char* const* words, int count, const EntityMessage* reply) {
    if (count > 0 && StrEqualNoCase(words[0], "event")) {
        CmdEvent(words, count);
        return 1;
    }
    return GameEntity::HandleCommand(words, count, reply);
}

void GameEventSender::CmdEvent(const char* const* words, int count) {
    if (count < 2) {
        NoOp("EVENT cmd format: EVENT <event> [<dest> [<src>]]");
        return;
    }
    const uint32_t code = static_cast<uint32_t>(ParseGameEventType(words[1])) & 0xFF;
    GameEntity* dest = count > 2 ? NamedCharacter(words[2]) : nullptr;
    GameEntity* src = count > 3 ? NamedCharacter(words[3]) : nullptr;
    Post(code | RoleOf(src) << 8 | RoleOf(dest) << 16);
}

void ApplyBombAftermath(GameEventSender& sender) {
    EntityHandle cursor;
    while (Char* character = AsChar(cursor.NextActorOfClass("Char"))) {
        const bool officer = character->mCharType.value == kOfficer;
        // An officer is put at 15 whatever the health was before, anyone else at 0.
        character->mHealth.value = officer ? kDownedHealth : 0;
        character->mHealth.NoticeChange();
        const uint32_t code = officer ? kEventDownedNonThreat : kEventKilledNonThreat;
        sender.Post(code | 255u << 8 | (static_cast<uint32_t>(character->mCharRole.value) << 16));
    }
}
