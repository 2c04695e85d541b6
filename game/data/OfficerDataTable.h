#pragma once
// The pool of officers a career can recruit: number, rank, squad, race,
// portrait, medals, and their texts from the string section of the same file.
#include <cstdint>
#include <memory>

#include "engine/GResource.h"
#include "game/data/DataTable.h"
#include "game/data/Str.h"

class StringDataTable;

enum OfficerRace : int32_t {
    kRaceWhiteBlueEyes = 0,
    kRaceWhiteBrownEyes = 1,
    kRaceWhiteGreenEyes = 2,
    kRaceBlack = 3,
    kRaceAsian = 4,
    kRaceHispanic = 5,
};

inline constexpr int32_t kOfficerMedals = 4;

struct OfficerData : TrackedObject {
    int32_t number = 0;
    Str firstName;
    Str lastName;
    Str nickName;
    Str biography;
    int32_t rank = 0;  // 0 "S", 1 "E", 2 "A"
    int32_t squad = 0; // 0..5
    Str codeName;
    int32_t race = 0;
    ResourceHandle portrait = 0; // sprite
    int32_t medals[kOfficerMedals] = {};

    // The line's fields; false with the reason (or null) when it is invalid.
    bool Parse(const char* line, const char*& reason);
};

IndexKey OfficerDataKey(const OfficerData& entry);

class OfficerDataTable : public KeyedDataTable<OfficerData, &OfficerDataKey> {
public:
    static constexpr const char* kClassName = "OfficerDataTable";
    static constexpr uint32_t kClassId = 1040;

    OfficerDataTable();
    ~OfficerDataTable() override;

    // Reads the file's strings into the own string table, then the officers.
    void LoadFile(const char* fileName, int required) override;
    void Parse(GMemStream&, int) override {}
    const char* GetClassName() const override { return kClassName; }

    // Entry 0 and index 0 when absent.
    OfficerData* FindByNumber(int32_t number, int32_t* outIndex = nullptr) const;
    const StringDataTable* Strings() const { return strings_.get(); }

private:
    void FillTexts(OfficerData& officer) const;

    std::unique_ptr<StringDataTable> strings_;
};

// The running game's "Officers.dat"; null without game tables.
OfficerDataTable* GetOfficerTable();
