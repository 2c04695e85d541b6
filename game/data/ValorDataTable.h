#pragma once
// The valor rules of missions: a number of game events (of one character, or
// of any) that earns the mission's award.
#include <cstdint>
#include <vector>

#include "game/data/DataTable.h"
#include "game/data/GameEvents.h"
#include "game/data/Str.h"

struct ValorRule {
    Str mission;
    int32_t event = 0;
    Str character; // empty: every character
    int32_t count = 0;
};

class ValorDataTable : public DataTable {
public:
    static constexpr const char* kClassName = "ValorDataTable";
    static constexpr uint32_t kClassId = 4001;

    ValorDataTable();

    // Filled only by ReadSection.
    void LoadFile(const char*, int) override {}
    void Parse(GMemStream&, int) override {}
    const char* GetClassName() const override { return kClassName; }

    // Appends the section's rules; 0 when the file or the section is missing.
    int ReadSection(const char* fileName, const char* sectionName);
    // The first rule of the mission that is met decides.
    bool IsAwardEarned(const char* mission, const CareerRecords& career) const;

    const std::vector<ValorRule>& Rules() const { return rules_; }

private:
    // The base's per-section reader is not used here.
    using DataTable::ReadSection;

    std::vector<ValorRule> rules_;
};
