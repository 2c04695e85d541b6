#pragma once
// A message from one entity to another, delivered later by the server's
// delayed-message queue. Local only: it never travels and has no text form.
#include <cstdint>

#include "game/entity/NetVar.h"

class GameEntity;

inline constexpr float kFreeMessage = -1.0f;

class EntityMessage : public NetVar {
public:
    explicit EntityMessage(uint8_t mode = 0, uint8_t flag = 0) : NetVar(mode, flag) {}

    uint32_t GetTypeCode() const override { return kVarMessage; }
    uint32_t Pack(uint8_t*, uint32_t) override { return 0; }

    // Copies target, sender, code, serial and due time; null clears them all to 0.
    void Assign(const EntityMessage* other);
    // Target and sender handles, code 0, argument 0, a fresh serial.
    static void Create(EntityMessage& out, const GameEntity* target, const GameEntity* sender);

    int16_t targetSlot = 0;
    uint16_t targetMagic = 0;
    int16_t senderSlot = 0;
    uint16_t senderMagic = 0;
    uint32_t code = 0;
    uint32_t argument = 0;
    uint32_t serial = 0;
    float due = 0.0f;
};

// Queues a copy on the server's delayed-message queue, due after the delay; nothing without a server game.
void PostEntityMessage(const EntityMessage& message, uint32_t code, float delay);
