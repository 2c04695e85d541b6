#pragma once
// The player's career: the squad of 66 officers, the element, its leader and
// the four team roles, the five loadouts, the mission sequence and the records
// of the missions played. Outside a career the same object is a fresh squad
// for a single mission, and keeps the record of the mission being played.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/app/MissionRecord.h"
#include "game/data/GameEvents.h"
#include "game/data/Str.h"

class CareerWorld;
class MODataTable;
struct MissionObjective;

inline constexpr int32_t kCareerOfficers = 67; // records 1 to 66; 0 is spare
inline constexpr int32_t kCareerLoadouts = 5;  // the player, Red1, Red2, Blue1, Blue2
inline constexpr int32_t kOfficerMedalKinds = 4;
inline constexpr int32_t kOfficerRaces = 6;
inline constexpr int32_t kPrimaryWeapons = 4; // M4, MP5, Benelli, MP5SD
inline constexpr int32_t kMaxOfficerYears = 40;

struct OfficerRecord {
    Str firstName;
    Str lastName;
    Str nickName;
    uint32_t race = 0;
    uint8_t attributes[3] = {};
    uint8_t years = 0;
    uint8_t attribute4 = 0;
    uint8_t leadership = 100;
    uint8_t health = 100;
    uint8_t medals[kOfficerMedalKinds] = {};
    uint8_t personality = 0;
};

struct LoadoutRecord {
    uint32_t primaryWeapon = 0;
    uint32_t flashbangs = 0;
    uint32_t gasGrenades = 0;
    uint32_t c2Charges = 0;
    uint32_t firstLoad[5] = {};  // M4, MP5, Benelli, MP5SD, 1911
    uint32_t secondLoad[5] = {}; // the same guns
};

class Career : public CareerRecords {
public:
    Career();
    ~Career() override;
    Career(const Career&) = delete;
    Career& operator=(const Career&) = delete;

    // The running game as the career sees it; null: no characters, no server game.
    void SetWorld(CareerWorld* world);

    // Mission records and game events.
    // Starts the current record from the world's characters and builds the objectives (server start).
    void BeginMission();
    // The objectives table on a client (and, for a custom scenario, sends them from the host).
    void LoadMissionObjectives();
    // An objective received from the host.
    void AddObjectiveRecord(const MissionObjective& objective);
    // The mission's objectives; null before they are built.
    MODataTable* Objectives() const { return objectives_.get(); }
    // Drops the objectives, so that the client builds them anew.
    void DeleteObjectives();
    // Every game event of the server; nothing in deathmatch or without a server game.
    void RecordGameEvent(uint32_t eventWord);
    // The current record when the name is empty or its own, else the history record of the name.
    MissionRecord* GetMissionRecord(const char* mission) const;
    MissionRecord* CurrentRecord() const { return current_.get(); }
    // Fills the results from the current record (server stop) and keeps a copy.
    void BuildMissionResults(MissionResults& out);
    // The header and the objectives' summaries of the record (null: the current one).
    void BuildMissionSummary(const MissionRecord* record, MissionSummaryHeader& header,
                             std::vector<ObjectiveSummary>& summaries);
    // On a client: the summary received with the results.
    void SetMissionSummary(const MissionSummaryHeader& header, const ObjectiveSummary* summaries, int32_t count);
    // The results of the last mission, built here or received from the host.
    MissionResults& Results() { return results_; }
    const MissionResults& Results() const { return results_; }
    bool ResultsReceived() const { return resultsReceived_; }
    void SetResultsReceived(bool received) { resultsReceived_ = received; }

    bool HasMissionRecord(const char* mission) const override;
    int32_t GetMissionStat(const char* mission, int32_t stat) const override;
    int32_t CountMissionEvents(const char* mission, int32_t eventType, const char* character) const override;

    // The record of the mission being played; false when there is none.
    bool HasCurrentMissionRecord() const { return false; }
    // "" without a current mission.
    const char* CurrentMissionName() const { return currentMission_.Text(); }
    // "victory" or "defeat" once the career has ended, else the next mission's name.
    const char* NextMissionEntry() const { return nextMission_.Text(); }
    void SetNextMissionEntry(const char* name) { nextMission_.Assign(name); }
    // The mission the setup record chose, and that its entry points went back to the first; a career
    // without missions keeps nothing of either.
    void ChooseMission(const char* /*mapName*/) {}
    void ResetEntryPoints() {}
    bool InCareer() const { return inCareer_; }
    void SetInCareer(bool inCareer) { inCareer_ = inCareer; }
    // Over once the next mission is "victory" (victory set) or "defeat"; never outside a career.
    bool IsCareerOver(bool& victory) const;

    // A random index of names[0..count) that is none of the special map names,
    // or -1 when none is; draws each candidate at most once, so it always ends.
    static int32_t PickPlayableMission(const char* const* names, int32_t count);

    // Record number of an officer number, -1 for none. 73 to 77 draw anew each call.
    int32_t GetOfficerSlot(int32_t number) const;
    OfficerRecord* Officer(int32_t number);
    uint32_t Element() const { return element_; }
    uint32_t Leader() const { return leader_; }
    uint32_t Role(int32_t roleNumber) const;
    void NextLeader();
    void PrevLeader();
    void SetElement(uint32_t element);
    void SetLeaderToPlayer() { leader_ = 12; }
    void AssignOfficerToRole(int32_t roleNumber, int32_t officer);
    // 69 to 72 for the role holding the officer at element position 78 to 85, else -1.
    int32_t GetRoleOfPosition(int32_t position) const;

    int32_t GetOfficerYears(int32_t number) const;
    void IncOfficerYears(int32_t number);
    void DecOfficerYears(int32_t number);
    int32_t GetOfficerRace(int32_t number) const;
    void NextOfficerRace(int32_t number);
    void PrevOfficerRace(int32_t number);
    static bool HasYearsForRank(int32_t years, int32_t rank);

    // Loadouts of numbers 68 (the player) and 69 to 72.
    int32_t GetPrimaryWeapon(int32_t number) const;
    void NextPrimaryWeapon(int32_t number);
    void PrevPrimaryWeapon(int32_t number);
    void CopyLoadoutToAll(int32_t number);
    int32_t GetLoadoutCount(int32_t number, int32_t item) const;
    void IncLoadoutCount(int32_t number, int32_t item);
    void DecLoadoutCount(int32_t number, int32_t item);
    // Greatest magazine count of a load code 9 to 18 (twice the gun's ammunition slot count).
    void SetMagazineLimit(int32_t item, uint32_t limit);

    // Each of the element's officers gains 20 health; 80 or more becomes 100.
    void HealElement();

private:
    void SetRolesForElement();
    LoadoutRecord* Loadout(int32_t number);
    const LoadoutRecord* Loadout(int32_t number) const;
    uint32_t* LoadoutItem(int32_t number, int32_t item);

    bool inCareer_ = false;
    uint32_t element_ = 1;
    uint32_t leader_ = 7;
    uint32_t roles_[4] = {19, 20, 21, 22};
    LoadoutRecord loadouts_[kCareerLoadouts];
    OfficerRecord officers_[kCareerOfficers];
    uint32_t magazineLimit_[10] = {};
    Str currentMission_;
    Str nextMission_;

    CareerWorld* world_ = nullptr;
    std::unique_ptr<MissionRecord> current_;
    std::vector<std::unique_ptr<MissionRecord>> history_;
    std::shared_ptr<MODataTable> objectives_;
    MissionResults results_;
    bool resultsReceived_ = false;
    MissionSummaryHeader summaryHeader_;
    std::vector<ObjectiveSummary> summaries_;
};
