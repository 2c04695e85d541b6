/*
 * Fills, copies and posts the messages that one entity sends another. Create sets both ends as
 * slot and magic pairs with a fresh serial, and posting then passes the code and delay to the
 * server game separately.
 */
#include "game/entity/EntityMessage.h"

#include "game/entity/EntityGames.h"
#include "game/entity/EntityHandle.h"

namespace {

uint32_t gNextMessageSerial = 0;

} // namespace

void EntityMessage::Assign(const EntityMessage* other) {
    if (!other) {
        targetSlot = senderSlot = 0;
        targetMagic = senderMagic = 0;
        code = argument = serial = 0;
        due = 0.0f;
        return;
    }
    targetSlot = other->targetSlot;
    targetMagic = other->targetMagic;
    senderSlot = other->senderSlot;
    senderMagic = other->senderMagic;
    code = other->code;
    argument = other->argument;
    serial = other->serial;
    due = other->due;
}

void EntityMessage::Create(EntityMessage& out, const GameEntity* target, const GameEntity* sender) {
    EntityHandle handle;
    handle.SetFromEntity(target);
    out.targetSlot = handle.slot;
    out.targetMagic = handle.magic;
    handle.SetFromEntity(sender);
    out.senderSlot = handle.slot;
    out.senderMagic = handle.magic;
    out.code = 0;
    out.argument = 0;
    // Counted up before use, so the first serial is 1, apart from the 0 of a default or cleared
    // message.
    out.serial = ++gNextMessageSerial;
}

void PostEntityMessage(const EntityMessage& message, uint32_t code, float delay) {
    if (EntityServerGame* server = TheServerGame()) server->PostDelayedMessage(message, code, delay);
}
