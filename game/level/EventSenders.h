#pragma once
// The four sender entities the server game creates at its start: one-shot
// sounds, effects, bullet impacts and game events reach every client exactly
// once as slots of a fixed ring of replicated records. A slot written twice
// before a client's next update reaches that client only as its newer event.
#include <cstdint>

#include "game/characters/NetVarArray.h"
#include "game/entity/EntityClass.h"
#include "game/entity/GameEntity.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarSound.h"
#include "game/entity/NetVarString.h"
#include "game/level/EventRecords.h"

struct AmmoData;

// A sound channel of the client's own, never sent.
class LocalSoundChannel : public NetVarSound {
public:
    LocalSoundChannel() : NetVarSound(kModeLocal, 0) {}
};

// The low byte of the class's running counter, then the counter steps.
struct SequenceCounter {
    uint32_t next = 1;
    uint8_t Take() { return static_cast<uint8_t>(next++); }
};

class SoundSender : public GameEntity {
public:
    static constexpr int32_t kSlots = 16;
    static constexpr int32_t kChannels = 16;
    SoundSender();
    ENTITY_CLASS_OPERATIONS(sClass)

    // Sound table index; placed at the position only when the entry has an
    // inner distance above 0, else the slot keeps its last position.
    void PostSound(int32_t soundIndex, const GVector* position) override;
    void ClientStart() override;
    void UpdateRenderObject(float dt) override;

    NetVarArray<SoundEventVar, kSlots> mEvents;
    NetVarArray<NetVarU8, kSlots> mSeen;
    NetVarArray<LocalSoundChannel, kChannels> mChannels;
    NetVarInt mCurPos;

    static inline EntityClass<1> sClass{"SoundSender", 1011, "GameEntity"};
    static inline SequenceCounter sSequence;
};

class EffectSender : public GameEntity {
public:
    static constexpr int32_t kSlots = 64;
    EffectSender();
    ENTITY_CLASS_OPERATIONS(sClass)

    // Nothing for a name the effect table lacks.
    void PostEffect(const char* effectName, const GVector& position, const GVector& direction,
                    const char* parameters) override;
    void UpdateRenderObject(float dt) override;

    NetVarArray<EffectEventVar, kSlots> mEvents;
    NetVarArray<NetVarString, kSlots> mParameters;
    NetVarArray<NetVarU8, kSlots> mSeen;
    NetVarInt mCurPos;

    static inline EntityClass<1> sClass{"EffectSender", 1050, "GameEntity"};
    static inline SequenceCounter sSequence;
};

// Nothing posts into this ring: impacts reach the clients with the shots.
// Its client side presents whatever a slot holds.
class HitSolidSender : public GameEntity {
public:
    static constexpr int32_t kSlots = 32;
    HitSolidSender();
    ENTITY_CLASS_OPERATIONS(sClass)

    void UpdateRenderObject(float dt) override;
    // The impact's splat decals, material effect and sounds on this client,
    // with the ammunition of the gun the slot's shooter holds (nothing without).
    void PlayImpact(const HitEventVar& slot);
    void PlayImpact(const HitEventVar& slot, const AmmoData& ammo, GameEntity* shooter);

    NetVarArray<HitEventVar, kSlots> mEvents;
    NetVarArray<NetVarU8, kSlots> mSeen;
    NetVarInt mCurPos;

    static inline EntityClass<1> sClass{"HitSolidSender", 2006, "GameEntity"};
};

class GameEventSender : public GameEntity {
public:
    static constexpr int32_t kSlots = 100;
    GameEventSender();
    ENTITY_CLASS_OPERATIONS(sClass)

    void Init(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    int HandleCommand(const char* const* words, int count, const EntityMessage* reply) override;
    void PostEvent(uint32_t eventWord) override { Post(eventWord); }
    uint32_t PollEvent() override;

    // The career's result of recording the event on the host, else 0. Only
    // UsedFlashbang, HitPlane, BombExploded and BlownUpSelf go into the ring.
    int32_t Post(uint32_t eventWord);
    // "event <name> [<dest> [<src>]]".
    void CmdEvent(const char* const* words, int count);

    NetVarArray<GameEventVar, kSlots> mEvents;
    NetVarArray<NetVarU8, kSlots> mSeen;
    NetVarInt mCurPos;

    static inline EntityClass<1> sClass{"GameEventSender", 2001, "GameEntity"};
    static inline SequenceCounter sSequence;
};

// Game event codes the senders and their callers name.
inline constexpr int32_t kEventDownedNonThreat = 4;
inline constexpr int32_t kEventKilledNonThreat = 6;
inline constexpr int32_t kEventUsedFlashbang = 11;
inline constexpr int32_t kEventHitPlane = 18;
inline constexpr int32_t kEventBombExploded = 19;
inline constexpr int32_t kEventBlownUpSelf = 20;

// Every character downed (officers, at 15) or killed, each with its event
// posted straight to the sender: what a bomb leaves outside deathmatch.
void ApplyBombAftermath(GameEventSender& sender);
