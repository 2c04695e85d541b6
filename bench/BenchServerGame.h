#pragma once
// The server game a benchmark's entities live in: its two lists and nothing
// else (no spawning, no messages, no rooms, no players).
#include "game/entity/EntityGames.h"
#include "game/entity/EntityList.h"

class BenchServerGame : public EntityServerGame {
public:
    EntityList& MainList() override { return main; }
    EntityList& ActorList() override { return actors; }
    void QueueChangedEntity(EntityRecord&) override {}
    void DeleteEntity(EntityRecord&) override {}
    EntityRecord* SpawnEntity(int32_t, int32_t, const EntityParams&) override { return nullptr; }
    void PostDelayedMessage(const EntityMessage&, uint32_t, float) override {}
    GameEntity* FindCellEntity(int32_t) override { return nullptr; }
    GameEntity* GetClientPlayerChar(int32_t) override { return nullptr; }

    EntityList main{true};
    EntityList actors{false};
};
