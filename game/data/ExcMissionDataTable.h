#pragma once
// The rules that take career missions out of the choice: a mission is
// excluded once another was played without success, or once a game event
// happened (to a given character) in it.
#include <cstdint>
#include <vector>

#include "game/data/DataTable.h"
#include "game/data/GameEvents.h"
#include "game/data/Str.h"

struct ExcMissionRule {
    Str sourceMission;
    int32_t event = 0;
    Str character; // empty: any character
    Str excludedMission;
};

class ExcMissionDataTable : public DataTable {
public:
    static constexpr const char* kClassName = "ExcMissionDataTable";
    static constexpr uint32_t kClassId = 4000;

    ExcMissionDataTable();

    // Filled only by ReadSection.
    void LoadFile(const char*, int) override {}
    void Parse(GMemStream&, int) override {}
    const char* GetClassName() const override { return kClassName; }

    // 1 when the section was found; a bad rule or a section without its "}" is fatal.
    int ReadSection(const char* fileName, const char* sectionName);
    bool IsExcluded(const char* mission, const CareerRecords& career) const;

    const std::vector<ExcMissionRule>& Rules() const { return rules_; }

private:
    // The base's per-section reader is not used here.
    using DataTable::ReadSection;

    std::vector<ExcMissionRule> rules_;
};
