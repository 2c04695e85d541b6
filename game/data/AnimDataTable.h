#pragma once
// The skeletal animations a kind of character plays: the skeleton region,
// the kind of motion, the priority, the placement and timed events.
#include <cstdint>
#include <vector>

#include "engine/GResource.h"
#include "game/data/DataTable.h"
#include "game/data/Str.h"

// Longest animation name kept; longer names are cut.
inline constexpr size_t kAnimNameMax = 31;

enum AnimRegion : int32_t { kAnimFull = 0, kAnimLower = 1, kAnimUpper = 2 };
enum AnimType : int32_t { kAnimNone = 0, kAnimRun = 1, kAnimWalk = 2, kAnimAim = 3, kAnimAbs = 4, kAnimRel = 5 };

struct AnimEvent {
    float time = 0.0f;
    Str name;
};

struct AnimData : TrackedObject {
    Str name;
    Str secondName;
    int32_t region = 0;
    int32_t type = 0;
    int32_t priority = 0;
    Str name7;
    std::vector<AnimEvent> events;
    float position[9] = {};
    ResourceHandle handle = 0;
    Str name8;
    Str name9;
    Str name10;
    int32_t sameAsSecond = 0;

    bool Parse(const char* line, const char*& reason);
};

IndexKey AnimDataKey(const AnimData& entry);

class AnimDataTable : public KeyedDataTable<AnimData, &AnimDataKey> {
public:
    static constexpr const char* kClassName = "AnimDataTable";
    static constexpr uint32_t kClassId = 1001;

    void Parse(GMemStream& stream, int required) override;
    const char* GetClassName() const override { return kClassName; }

protected:
    void* ParseEntry(DataFileReader& reader, const char*& reason) override;
};

// The running game's table of that animation file; null without game tables.
AnimDataTable* GetAnimDataTable(const char* fileName);
