#pragma once
// The time the animation system takes to pass from one animation to another,
// by (from, to) pair, with the pair (default, default) as the fallback.
#include <cstdint>

#include "game/data/DataTable.h"
#include "game/data/Str.h"

struct TransData : TrackedObject {
    Str from;
    Str to;
    float time = 0.0f;

    bool Parse(const char* line, const char*& reason);
};

IndexKey TransDataKey(const TransData& entry);

class TransDataTable : public KeyedDataTable<TransData, &TransDataKey> {
public:
    static constexpr const char* kClassName = "TransDataTable";
    static constexpr uint32_t kClassId = 1002;

    void Parse(GMemStream& stream, int required) override;
    const char* GetClassName() const override { return kClassName; }

    // The pair's time, else that of (default, default), else defaultTime.
    float GetTime(const char* from, const char* to, float defaultTime) const;

protected:
    void* ParseEntry(DataFileReader& reader, const char*& reason) override;
};

// The running game's table of that transition file; null without game tables.
TransDataTable* GetTransDataTable(const char* fileName);
