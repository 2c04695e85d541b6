#pragma once
// The server game a benchmark's entities live in: its two lists and the rooms
// spawned into it, nothing else (no spawning, no messages, no players).
#include <cstring>
#include <vector>

#include "game/entity/EntityGames.h"
#include "game/entity/EntityList.h"
#include "game/entity/GameEntity.h"
#include "game/entity/NetVarList.h"

class BenchServerGame : public EntityServerGame {
public:
    EntityList& MainList() override { return main; }
    EntityList& ActorList() override { return actors; }
    void QueueChangedEntity(EntityRecord&) override {}
    void DeleteEntity(EntityRecord&) override {}
    EntityRecord* SpawnEntity(int32_t, int32_t, const EntityParams&) override { return nullptr; }
    void PostDelayedMessage(const EntityMessage&, uint32_t, float) override {}
    GameEntity* FindCellEntity(int32_t cellNumber) override {
        if (cellNumber == 0) return nullptr;
        for (GameEntity* c : cells)
            if (c->GetCellNumber() == cellNumber) return c;
        return nullptr;
    }
    GameEntity* GetClientPlayerChar(int32_t) override { return nullptr; }

    EntityList main{true};
    EntityList actors{false};
    std::vector<GameEntity*> cells;
};

// The same, keeping the records queued as changed since the benchmark last
// cleared them (a record queues once until its own list is emptied).
class PackingServerGame : public BenchServerGame {
public:
    void QueueChangedEntity(EntityRecord& record) override { changed.push_back(&record); }
    std::vector<EntityRecord*> changed;
};

// Packed variables appended to one growing buffer.
class BenchPackSink : public VariableUpdateSink {
public:
    BenchPackSink() { takesRuns_ = true; }
    void AddVariableUpdate(uint32_t, EntityRecord&, uint16_t, const uint8_t* data, uint32_t length) override {
        if (size + length > bytes.size()) bytes.resize(2 * (size + length));
        std::memcpy(bytes.data() + size, data, length);
        size += length;
    }
    void AddVariableUpdates(uint32_t, EntityRecord&, const uint8_t* data, uint32_t length, const PackedVarSpan*,
                            uint32_t) override {
        if (size + length > bytes.size()) bytes.resize(2 * (size + length));
        std::memcpy(bytes.data() + size, data, length);
        size += length;
    }
    std::vector<uint8_t> bytes = std::vector<uint8_t>(1 << 16);
    size_t size = 0;
};
