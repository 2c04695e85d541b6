#pragma once
// The objectives of one mission, keyed by (character name, objective type),
// read from a section of an objectives file and checked against the
// mission's characters on the host. There is no default entry.
#include <cstdint>

#include "game/data/DataTable.h"
#include "game/data/GameEvents.h"
#include "game/data/MissionObjective.h"

class GStream;

enum class MissionCharKind : int32_t { Other, Suspect, Hostage, Civilian };

// What the objectives ask of the mission being set up.
class ObjectiveContext {
public:
    virtual ~ObjectiveContext() = default;
    virtual bool IsHost() const = 0;
    // The game setup's scenario choice is the random scenario.
    virtual bool IsRandomScenario() const = 0;
    // Weapons lying in the world plus weapons carried by suspects.
    virtual int32_t EvidenceCount() const = 0;
    virtual int32_t BombTriggerCount() const = 0;
    // False when the mission's character list has no such character.
    virtual bool FindCharacter(const char* name, bool& present, MissionCharKind& kind) const = 0;
    virtual int32_t CountPresent(MissionCharKind kind) const = 0;
};

// The context ReadObjectives uses without one of its own; null: none, so no
// line is checked or lowered.
void SetObjectiveContext(const ObjectiveContext* context);

IndexKey MissionObjectiveKey(const MissionObjective& entry);

class MODataTable : public KeyedDataTable<MissionObjective, &MissionObjectiveKey> {
public:
    static constexpr const char* kClassName = "MODataTable";
    static constexpr uint32_t kClassId = 1035;

    // Filled by ReadObjectives and by adding records.
    void LoadFile(const char*, int) override {}
    void Parse(GMemStream&, int) override {}
    const char* GetClassName() const override { return kClassName; }

    void ReadObjectives(const char* fileName, const char* sectionName);
    void ReadObjectives(const char* fileName, const char* sectionName, const ObjectiveContext* context);
    // Keeps the index of a record of the same key.
    int32_t Add(const MissionObjective& objective);
    // Null when absent.
    MissionObjective* Find(const char* characterName, int32_t type) const;

    // A 4-byte count, then the packed records in index order.
    int Serialize(GStream& stream) const;
    // 0 when the count is missing; a record that reads short ends the loop.
    int Deserialize(GStream& stream);

private:
    // False when the host excludes the objective.
    bool PassesHostCheck(const MissionObjective& objective, const ObjectiveContext& context) const;
};
