/*
 * Answers questions about entities by walking a list with a handle as cursor and a test for each
 * entity. The named and class lookups start a fresh cursor and return the first match, while the
 * handle's Next methods and the three iterators keep their cursor between calls and return one
 * match at a time until null. The lists are looked up again at each step, so a cursor holds only a
 * slot number and no pointer to a list. EntitiesOfClass keeps whole answers and checks them
 * against the list's identity and change count.
 */
#include "game/entity/EntityLookup.h"

#include <string>

#include "engine/EngineUtils.h"
#include "game/entity/EntityClassInfo.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameEntity.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarVectors.h"

namespace {

constexpr int32_t kCellClassId = 1020;

// The comparison ignores case, and so do all the name lookups below that use it.
bool HasName(const GameEntity& entity, const char* name) {
    return StrEqualNoCase(entity.GetName(), name);
}

template <class Test> GameEntity* FirstInMain(Test test) {
    // A new handle starts at slot 0, so the match in the lowest slot wins.
    EntityHandle cursor;
    return cursor.StepUntil(LookupMainList(), test);
}

// Guards the cast in GetActorPosition: a type may be listed here only if its variable can be read
// as a NetVarVector.
bool IsVectorType(uint32_t type) {
    return type == kVarVector || type == kVarVector16 || type == kVarVectorInt;
}

// Guards the cast to NetVarU8 in the touch test. The signed type can share it because the value is
// only compared with zero.
bool IsByteType(uint32_t type) {
    return type == kVarU8 || type == kVarS8;
}

} // namespace

GameEntity* FindEntity(const char* name, const char* className) {
    return FirstInMain([=](GameEntity& e) { return HasName(e, name) && (!className || e.IsKindOf(className)); });
}

GameEntity* FindEntityOfClassId(int32_t classId, const char* name) {
    return FirstInMain([=](GameEntity& e) { return HasName(e, name) && (classId == 0 || e.IsKindOfId(classId)); });
}

const std::vector<GameEntity*>& EntitiesOfClass(const char* className) {
    struct Kept {
        const EntityList* list = nullptr;
        uint64_t identity = 0, changes = 0;
        std::string className;
        std::vector<GameEntity*> entities;
    };
    // A few classes asked in turn each keep their own answer.
    static Kept kept[4];
    static unsigned next = 0;
    static const std::vector<GameEntity*> none;
    const EntityList* list = LookupMainList();
    if (!list || !className) return none;
    Kept* k = nullptr;
    // The class name is compared exactly, so another spelling of the same class takes an entry of
    // its own.
    for (Kept& c : kept)
        if (c.list == list && c.className == className) k = &c;
    if (!k) {
        // Entries are replaced in turn. After classes A, B, C and D, asking for E overwrites A's
        // entry, and a reference still held to A's answer then shows E's entities.
        k = &kept[next++ % 4];
        // Forces the refill below, even if the reused entry was filled from this same list.
        k->list = nullptr;
    }
    // The address alone is not enough, since a new list may be created where an old one stood; the
    // identity tells them apart. An equal change count means that no slot was written since the
    // fill.
    if (k->list != list || k->identity != list->Identity() || k->changes != list->Changes()) {
        k->list = list;
        k->identity = list->Identity();
        k->changes = list->Changes();
        k->className = className;
        k->entities.clear();
        EntityHandle cursor;
        while (GameEntity* e = cursor.StepUntil(list, [className](GameEntity& g) { return g.IsKindOf(className); }))
            k->entities.push_back(e);
    }
    return k->entities;
}

// Start with a cleared handle and call until null. The slot then stands at the list's count, so
// Clear is needed before another walk.
GameEntity* EntityHandle::NextActor() {
    return StepUntil(LookupActorList(), [](GameEntity&) { return true; });
}

GameEntity* EntityHandle::NextEntityOfClass(const char* className) {
    return StepUntil(LookupMainList(), [className](GameEntity& e) { return e.IsKindOf(className); });
}

GameEntity* EntityHandle::NextActorOfClass(const char* className) {
    return StepUntil(LookupActorList(), [className](GameEntity& e) { return e.IsKindOf(className); });
}

GameEntity* EntityHandle::NextActorOfClassId(int32_t classId) {
    return StepUntil(LookupActorList(), [classId](GameEntity& e) { return e.IsKindOfId(classId); });
}

GameEntity* EntityHandle::NextEntityNamed(const char* name) {
    return StepUntil(LookupMainList(), [name](GameEntity& e) { return HasName(e, name); });
}

GameEntity* EntityHandle::NextActorNamed(const char* name) {
    return StepUntil(LookupActorList(), [name](GameEntity& e) { return HasName(e, name); });
}

GameEntity* EntityHandle::NextEntityOfClassNamed(const char* className, const char* name) {
    return StepUntil(LookupMainList(), [=](GameEntity& e) { return e.IsKindOf(className) && HasName(e, name); });
}

GameEntity* EntityHandle::NextActorOfClassNamed(const char* className, const char* name) {
    return StepUntil(LookupActorList(), [=](GameEntity& e) { return e.IsKindOf(className) && HasName(e, name); });
}

GameEntity* EntityHandle::NextClientActorAny() {
    return NextClientActor();
}

GameEntity* EntityHandle::NextClientEntityOfClass(const char* className) {
    // Goes to the client game directly, because LookupMainList would choose the server's list when
    // both games exist.
    EntityClientGame* client = TheClientGame();
    return StepUntil(client ? &client->MainList() : nullptr,
                     [className](GameEntity& e) { return e.IsKindOf(className); });
}

GameEntity* EntityHandle::NextClientActorOfClass(const char* className) {
    EntityClientGame* client = TheClientGame();
    return StepUntil(client ? &client->ActorList() : nullptr,
                     [className](GameEntity& e) { return e.IsKindOf(className); });
}

GameEntity* EntityHandle::NextClientActorOfClassId(int32_t classId) {
    EntityClientGame* client = TheClientGame();
    return StepUntil(client ? &client->ActorList() : nullptr,
                     [classId](GameEntity& e) { return e.IsKindOfId(classId); });
}

LookupCounter& CellLookupCounter() {
    static LookupCounter counter;
    return counter;
}

LookupCounter& ClientCellLookupCounter() {
    static LookupCounter counter;
    return counter;
}

GameEntity* FindCellEntityAt(const GVector& point) {
    // Counted before any game is looked up, so a call that ends in null counts too.
    CellLookupCounter().Count();
    const int32_t cell = TheEntityApp().FindSceneCell(point);
    if (EntityServerGame* server = TheServerGame()) return server->FindCellEntity(cell);
    if (EntityClientGame* client = TheClientGame()) return client->FindCellEntity(cell);
    return nullptr;
}

GameEntity* FindClientCellEntityAt(const GVector& point) {
    ClientCellLookupCounter().Count();
    EntityClientGame* client = TheClientGame();
    if (!client) return nullptr;
    const int32_t cell = TheEntityApp().FindSceneCell(point);
    EntityHandle cursor;
    return cursor.StepUntil(&client->MainList(), [&](GameEntity& e) {
        // The class id is compared first, so CellNumberOf is asked only about cell entities. The
        // id must be equal; a kind derived from it does not match.
        return e.GetClassId() == kCellClassId && client->CellNumberOf(e) == cell;
    });
}

GameEntity* FindClientCharBySlot(int32_t rosterSlot) {
    EntityClientGame* client = TheClientGame();
    return client ? client->FindCharBySlot(rosterSlot) : nullptr;
}

GameEntity* GetLocalPlayerChar() {
    EntityClientGame* client = TheClientGame();
    return client ? client->GetLocalPlayerChar() : nullptr;
}

// Asks the server game only, so it answers null where just a client game exists.
GameEntity* GetClientPlayerChar(int32_t clientId) {
    EntityServerGame* server = TheServerGame();
    return server ? server->GetClientPlayerChar(clientId) : nullptr;
}

bool GetActorPosition(GameEntity& actor, GVector& out) {
    const EntityClassInfo* info = actor.GetClassInfo();
    const FieldDescriptor* field = info ? info->FindField("Pos") : nullptr;
    // On failure out keeps its old value, so callers must test the result before using the
    // position.
    if (!field || !IsVectorType(field->typeCode)) return false;
    out = static_cast<NetVarVector*>(field->VariableOf(actor))->value;
    return true;
}

GameEntity* ActorRadiusIterator::Next() {
    return cursor_.StepUntil(LookupActorList(), [this](GameEntity& e) {
        GVector pos, offset;
        // Comparing squares avoids a square root. With radius 5, an offset of 3, 4, 0 gives 25
        // against 25, so an actor exactly on the edge counts as inside. Actors without a position
        // are skipped.
        return GetActorPosition(e, pos) && pos.Subtract(centre_, offset).LengthSquared() <= radiusSquared_;
    });
}

GameEntity* ActorTouchIterator::Next() {
    EntityPhysics* physics = TheEntityPhysics();
    if (!physics) return nullptr;
    return cursor_.StepUntil(LookupActorList(), [&](GameEntity& e) {
        // The actor stands in the same list and would otherwise be tested against itself.
        if (&e == &actor_) return false;
        // The actor's own answer first: the field lookup by name is slow, and a door asks every step.
        if (e.CollidesWithActors()) return physics->TouchActor(actor_, e);
        const EntityClassInfo* info = e.GetClassInfo();
        const FieldDescriptor* field = info ? info->FindField("CollideActors") : nullptr;
        if (!field || !IsByteType(field->typeCode)) return false;
        // Reached only when CollidesWithActors said no; a nonzero field still lets the actor
        // through to the touch test.
        if (static_cast<NetVarU8*>(field->VariableOf(e))->value == 0) return false;
        return physics->TouchActor(actor_, e);
    });
}

GameEntity* ActorVisibleIterator::Next() {
    EntityPhysics* physics = TheEntityPhysics();
    if (!physics) return nullptr;
    return cursor_.StepUntil(LookupActorList(), [&](GameEntity& e) {
        GVector pos;
        if (&e == ignore_ || !GetActorPosition(e, pos)) return false;
        GameEntity* hit = nullptr;
        // The trace ends at the actor's own position, so it may well hit that actor. Both a free
        // path and a first hit on the actor itself count as visible; a hit on something else hides
        // it.
        return !physics->Trace(eye_, pos, flags_, ignore_, hit) || hit == &e;
    });
}
