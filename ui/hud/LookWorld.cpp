/*
 * Answers the look picker's questions from the live game: traces, the room at a point, and plain
 * fact structs copied from characters, doors and rooms. The picker gets it from TheLookWorld,
 * which hands out this built-in reader unless SetLookWorld has put another in its place. Asking
 * for facts of the wrong kind of entity returns the default struct, so callers can query whatever
 * a trace hit and then test isChar, isDoor or isRoom.
 */
#include "ui/hud/LookWorld.h"

#include <cstdlib>

#include "ai/nav/AITuning.h"
#include "engine/EngineUtils.h"
#include "game/characters/Char.h"
#include "game/characters/CharInventory.h"
#include "game/characters/DoorView.h"
#include "game/entity/EntityClassInfo.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/EntityLookup.h"
#include "game/level/Cell.h"

namespace {

// A replicated field by its registered name (the member name less its "m"); 0 when
// the entity has none. A door class without the door view is read so.
int32_t FieldInt(GameEntity& entity, const char* name) {
    char text[32];
    if (!GetFieldText(entity.GetClassInfo(), entity, name, text, sizeof text)) return 0;
    // Text that does not begin with a number gives 0 as well.
    return static_cast<int32_t>(std::strtol(text, nullptr, 10));
}

class GameLookWorld : public LookWorld {
public:
    TraceResult Trace(const GVector& from, const GVector& to, GameEntity* ignore, uint32_t flags,
                      uintptr_t argument) override {
        TraceResult result;
        TraceSurface(result, from, to, ignore, flags, argument);
        return result;
    }
    // The client's own cell: the team status names its rooms by the client's copies, also on
    // the host, whose server copies are other entities.
    GameEntity* RoomAt(const GVector& point) override { return FindClientCellEntityAt(point); }
    float MaxViewDistance() override { return static_cast<float>(gAITuning.MaxViewRange); }
    LookCharFacts CharFacts(GameEntity& entity) override {
        LookCharFacts facts;
        auto* c = dynamic_cast<Char*>(&entity);
        if (!c) return facts;
        facts.isChar = true;
        facts.type = c->mCharType.value;
        facts.state = c->mState.value;
        facts.role = c->mCurCharRole.value;
        facts.charId = c->mCharID.value;
        // Only the value 1 counts as friendly; this decides which cleared mark of a room the
        // picker reads.
        facts.friendly = c->mAIFriendly.value == 1;
        // Held index 0 stands for empty hands.
        facts.holdsItem = c->GetHeldItemIndex() != 0;
        facts.isKid = c->IsKindOf("kid");
        facts.isOfficerClass = c->IsKindOf("VSK");
        facts.markedToEvac = c->mMarkedToEvac.value != 0;
        facts.markedNeutralized = c->mMarkedNeutralized.value != 0;
        facts.markedDown = c->mMarkedDown.value != 0;
        return facts;
    }
    LookDoorFacts DoorFacts(GameEntity& entity) override {
        LookDoorFacts facts;
        if (!entity.IsKindOf("door")) return facts;
        facts.isDoor = true;
        // The view is asked first, and the named fields serve only doors without it. There an
        // unreadable State becomes 0, which is not the shut state 1, so the picker won't take such
        // a door.
        if (const auto* door = dynamic_cast<const DoorView*>(&entity)) {
            facts.state = door->GetDoorState();
            facts.flags = static_cast<uint32_t>(door->GetDoorFlags());
            facts.locked = door->IsLocked();
            facts.knownLocked = door->IsKnownLocked();
            return facts;
        }
        facts.state = FieldInt(entity, "State");
        facts.flags = static_cast<uint32_t>(FieldInt(entity, "Flags"));
        facts.locked = FieldInt(entity, "Locked") != 0;
        facts.knownLocked = FieldInt(entity, "KnownLocked") != 0;
        return facts;
    }
    LookRoomFacts RoomFacts(GameEntity& entity) override {
        LookRoomFacts facts;
        auto* room = dynamic_cast<cell*>(&entity);
        if (!room) return facts;
        facts.isRoom = true;
        facts.name = room->GetName();
        // A null text becomes an empty string, which the picker's name tests treat as no name.
        facts.baseName = room->mBaseName.value.Text() ? room->mBaseName.value.Text() : "";
        facts.associatedCell = room->GetAssociatedCell();
        facts.goodCleared = room->IsGoodCleared();
        facts.badCleared = room->IsBadCleared();
        facts.isOutside = room->IsOutside();
        facts.multiLevels = room->mMultiLevels.value;
        return facts;
    }
    bool IsTrigger(GameEntity& entity) override { return entity.IsKindOf("trigger"); }
    bool TriggerTakesToolkit(GameEntity& entity) override {
        const auto* trigger = dynamic_cast<const TriggerView*>(&entity);
        // An entity without the trigger view takes no toolkit.
        return trigger && trigger->CanUseToolkit(nullptr);
    }
    std::vector<GameEntity*> ClientOfficers() override {
        std::vector<GameEntity*> officers;
        EntityHandle cursor;
        // The cursor keeps its place between calls, and null ends the walk. The list is built anew
        // on each call.
        while (GameEntity* actor = cursor.NextClientActorOfClass("VSK"))
            officers.push_back(actor);
        return officers;
    }
    bool HoldsItemNamed(GameEntity& character, const char* itemName) override {
        auto* c = dynamic_cast<Char*>(&character);
        if (!c) return false;
        const int32_t index = c->Inventory().IndexOfItem(itemName);
        // The item must be carried before the indices are compared, so a lookup that found nothing
        // can't match the held index.
        return index >= 0 && c->GetHeldItemIndex() == index;
    }
};

GameLookWorld sGameWorld;
LookWorld* sWorld = nullptr;

} // namespace

// The pointer is kept but not owned, so the object must live for as long as it is set. Passing
// null brings back the game's own world.
void SetLookWorld(LookWorld* world) {
    sWorld = world;
}

LookWorld& TheLookWorld() {
    return sWorld ? *sWorld : sGameWorld;
}
