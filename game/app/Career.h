#pragma once
// The player's career: the squad of 66 officers, the element, its leader and
// the four team roles, the five loadouts, the mission sequence and the records
// of the missions played. Outside a career the same object is a fresh squad
// for a single mission, and keeps the record of the mission being played.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/GResource.h"
#include "game/app/MissionRecord.h"
#include "game/data/GameEvents.h"
#include "game/data/Str.h"

class CampaignList;
class CareerWorld;
class DropInMission;
class ExcMissionDataTable;
class GEngine;
class GameSetup;
class MODataTable;
class ValorDataTable;
struct CareerCharacterView;
struct MissionObjective;

inline constexpr int32_t kCareerOfficers = 67; // records 1 to 66; 0 is spare
inline constexpr int32_t kCareerLoadouts = 5;  // the player, Red1, Red2, Blue1, Blue2
inline constexpr int32_t kOfficerMedalKinds = 4;
inline constexpr int32_t kOfficerRaces = 6;
inline constexpr int32_t kPrimaryWeapons = 4; // M4, MP5, Benelli, MP5SD
inline constexpr int32_t kMaxOfficerYears = 40;
inline constexpr size_t kMostNickNameChars = 127;
inline constexpr size_t kOfficerRecordSize = 313;
inline constexpr size_t kLoadoutRecordSize = 56;

// One readable career save as the save lists show it.
struct SavedCareer {
    Str name;        // the file's name without ".sav"
    Str nextMission; // the mission the save goes on with
    Str display;     // the name the save was made under
    bool multiplayer = false; // made in a custom campaign
};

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

    // The 313-byte save form.
    void Write(uint8_t (&out)[313]) const;
    void Read(const uint8_t (&in)[313]);
};

struct LoadoutRecord {
    uint32_t primaryWeapon = 0;
    uint32_t flashbangs = 0;
    uint32_t gasGrenades = 0;
    uint32_t c2Charges = 0;
    uint32_t firstLoad[5] = {};  // M4, MP5, Benelli, MP5SD, 1911
    uint32_t secondLoad[5] = {}; // the same guns

    // The 56-byte save form.
    void Write(uint8_t (&out)[56]) const;
    void Read(const uint8_t (&in)[56]);
};

// The map table's index of the map; -1 when the table has no such map.
int32_t MapIndexOf(const char* name);

class Career : public CareerRecords {
public:
    Career();
    ~Career() override;
    Career(const Career&) = delete;
    Career& operator=(const Career&) = delete;

    // The running game as the career sees it; null: no characters, no server game.
    void SetWorld(CareerWorld* world);
    // The same, owned by the career from now on.
    void AdoptWorld(std::unique_ptr<CareerWorld> world);
    void SetCampaignList(CampaignList* campaigns);
    // Reads the exclusion and valor rules, then resets; needs the game tables.
    void Init();

    // The setup record a load sets the career and network flags of.
    void SetGameSetup(GameSetup* setup) { setup_ = setup; }

    // The save file "careers\<name>.sav"; null: the AutoSaveFilename text. 1 on success, 0 when
    // not in a career, the name is not a plain file name, there are over 255 records or a write fails.
    int Save(const char* name);
    // 1 on success; on failure the career is a new career.
    int Load(const char* name);
    // The same over the bytes of a file; false for a file the load refuses.
    bool LoadBytes(const uint8_t* data, size_t size);
    // The next mission's name of a save; "" when it cannot be read. One static text.
    static const char* ReadSaveSummary(const char* name);
    static const char* ReadSaveSummaryBytes(const uint8_t* data, size_t size);
    // The readable saves of "careers", in name order without regard to case; with
    // multiplayerOnly only those made in a custom campaign.
    static std::vector<SavedCareer> ListSaves(bool multiplayerOnly = false);
    static void ListSavedCareers(std::vector<SavedCareer>& out, int32_t multiplayerOnly);
    // The name of the last mission of the history; "" when the history is empty.
    const char* GetLastHistoryName() const;
    // The objectives page text of the last mission.
    Str GetObjectiveMessage() const { return FormatObjectivesText(); }

    // Life cycle.
    // A fresh squad outside a career, on a random playable mission.
    void Reset();
    void StartNewCareer();
    // After a career mission's debrief: medals, healing, the new team, the history and the next mission.
    void FinishMission();

    // The mission sequence.
    void SetMission(int32_t mapIndex);
    void SetMissionByName(const char* name);
    const char* GetMissionName() const { return currentMission_.Text(); }
    int32_t GetMissionIndex() const { return missionIndex_; }
    void SetMissionReady(bool ready) { missionReady_ = ready; }
    bool IsMissionReady() const { return missionReady_; }
    // Element 0 for positions 0 to 4, 1 for the rest.
    int32_t GetEntryPort(int32_t element) const;
    void SetEntryPort(int32_t element, int32_t port);
    void NextEntryPort(int32_t element) { StepEntryPort(element, 1); }
    void PrevEntryPort(int32_t element) { StepEntryPort(element, -1); }
    // The drop-in mission's name of the element's entry point; "" for a built-in mission.
    const char* GetEntryPortText(int32_t element) const;
    // The map index after the current mission that the exclusions leave; the last when none; -1 without maps.
    int32_t NextMissionIndex() const;

    // Officer names, personality and medals.
    const char* GetOfficerFirstName(int32_t number) const;
    const char* GetOfficerLastName(int32_t number) const;
    const char* GetOfficerNickName(int32_t number) const;
    void SetOfficerFirstName(int32_t number, const char* name);
    void SetOfficerLastName(int32_t number, const char* name);
    // At most 127 characters are kept.
    void SetOfficerNickName(int32_t number, const char* name);
    int32_t GetOfficerPersonality(int32_t number) const;
    void SetOfficerPersonality(int32_t number, int32_t personality);
    int32_t GetOfficerMedal(int32_t number, int32_t kind) const;
    // The code name of the officer's officer-table entry, shown as the serial number; in a network
    // game a slot without a player asks for officer 0.
    const char* GetOfficerSerialNumber(int32_t number) const;
    const char* GetOfficerBiography(int32_t number) const;
    // "elem_serial" text and the serial; "elem_years" text and the years.
    Str FormatOfficerSerial(int32_t number) const;
    Str FormatOfficerYears(int32_t number) const;
    // The officer's picture: a network player's model picture, the player's own face in a
    // career, else the officer table's portrait. With no fallback, a network slot without a
    // player has none (0).
    ResourceHandle GetOfficerPortrait(int32_t number, bool noFallback = false) const;
    // Empty names get the string table's random defaults.
    void FillDefaultNames(int32_t number);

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
    // 0 incomplete, 1 complete, 2 failed; fills the objective's summary.
    int32_t EvaluateObjective(const MissionRecord* record, const MissionObjective& objective,
                              ObjectiveSummary& summary) const;
    // 0 undecided, 1 success, 2 failure; stored in the record. Null: the received summary's.
    uint32_t GetMissionResult(MissionRecord* record) const;
    bool CheckMissionFailures(const MissionRecord* record, bool& allDown, bool& civilianKilled, bool& hostageKilled,
                              bool& suspectKilled) const;
    // Statistic codes 0 to 22 of the mission (empty: the current one); numbers 68 to 77 name a player slot.
    int32_t GetMissionStat(int32_t code, int32_t number, const char* mission) const;
    // The same over the current mission and every other mission of the history.
    int32_t GetCareerStat(int32_t code, int32_t number) const;
    int32_t CountMissionEventsFor(const char* mission, int32_t eventType, int32_t index) const;
    bool HasOfficerEvidenceObjective() const;
    bool HasOfficerBombObjective() const;
    const MissionSummaryHeader& SummaryHeader() const { return summaryHeader_; }
    const std::vector<ObjectiveSummary>& Summaries() const { return summaries_; }
    const std::vector<std::unique_ptr<MissionRecord>>& History() const { return history_; }
    // Whether the character was killed in some mission of the history.
    bool WasCharacterKilled(const char* name) const;

    // Scoring.
    // Scores the current record at game stop.
    void ScoreMission();
    // Award pair of the officer (68 to 77) in the record; null: from the received results.
    uint32_t GetAwards(const MissionRecord* record, int32_t number) const;
    void GetOfficerAwards(int32_t number, int32_t& first, int32_t& second) const;
    int32_t SumLeadership() const;
    LeadershipTotals& GetLeadershipTotals() { return totals_; }

    // The debrief's objectives page of the stored summary.
    Str FormatObjectivesText() const;

    // The results of the last mission, built here or received from the host.
    MissionResults& Results() { return results_; }
    const MissionResults& Results() const { return results_; }
    bool ResultsReceived() const { return resultsReceived_; }
    void SetResultsReceived(bool received) { resultsReceived_ = received; }

    bool HasMissionRecord(const char* mission) const override;
    int32_t GetMissionStat(const char* mission, int32_t stat) const override;
    int32_t CountMissionEvents(const char* mission, int32_t eventType, const char* character) const override;

    // The record of the mission being played; false when there is none.
    bool HasCurrentMissionRecord() const { return current_ != nullptr; }
    // "" without a current mission.
    const char* CurrentMissionName() const { return currentMission_.Text(); }
    // "victory" or "defeat" once the career has ended, else the next mission's name.
    const char* NextMissionEntry() const { return nextMission_.Text(); }
    void SetNextMissionEntry(const char* name) { nextMission_.Assign(name); }
    // The mission the setup record chose, and that its entry points went back to the first.
    void ChooseMission(const char* mapName);
    void ResetEntryPoints();
    // The player's stealth choice for the mission; a career mission's first side starts dynamic
    // without it. On after Reset and StartNewCareer, as the setup's side flags start.
    bool GetStealthMode() const { return stealthMode_; }
    void SetStealthMode(bool on) { stealthMode_ = on; }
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
    // Overrides the greatest magazine count of a load code 9 to 18, which is otherwise twice the
    // gun table's magazines of the gun's primary slot.
    void SetMagazineLimit(int32_t item, uint32_t limit);

    // Each of the element's officers gains 20 health; 80 or more becomes 100.
    void HealElement();

private:
    CareerWorld& World() const;
    void BuildObjectives(const std::vector<CareerCharacterView>& characters, bool sendToClients);
    static void AddObjective(MODataTable& table, const char* name, int32_t type, int32_t count, const char* textKey);
    MissionObjective* FindObjective(const char* name, int32_t type) const;
    void RecordOfficerEvent(MissionRecord& record, MissionCharacter& officer, uint32_t type, bool wasDowned);
    void RecordInnocentHurt(uint32_t targetType);
    float ElapsedSeconds(const MissionRecord& record) const;
    int32_t RecordStat(MissionRecord& record, int32_t code, int32_t number) const;
    int32_t ResultsStat(int32_t code, int32_t number) const;
    int32_t CampaignOutcome() const;
    void LoadValorTable();

    void ClearMissions();
    // The record of the player on the roster slot where players have their own; -1 otherwise.
    int32_t PlayerRecord(int32_t slot) const;
    bool BuildSave(const char* name, std::vector<uint8_t>& out) const;
    bool LoadFile(const char* name);
    void FillOfficers();
    static void SetNickName(OfficerRecord& officer, const char* name);
    void StepEntryPort(int32_t element, int32_t step);
    int32_t EntryPortCount() const;
    uint32_t MagazineLimit(int32_t item) const;
    // The face of the race cut from the face strip; 0 without one.
    ResourceHandle PlayerFace(uint32_t race) const;

    void SetRolesForElement();
    LoadoutRecord* Loadout(int32_t number);
    const LoadoutRecord* Loadout(int32_t number) const;
    uint32_t* LoadoutItem(int32_t number, int32_t item);

    bool inCareer_ = false;
    bool missionReady_ = true;
    int32_t missionIndex_ = -1;
    DropInMission* dropInMission_ = nullptr;
    bool loadoutsCopied_ = false;
    uint32_t entryPorts_[2] = {};
    bool stealthMode_ = true;
    uint32_t element_ = 1;
    uint32_t leader_ = 7;
    uint32_t roles_[4] = {19, 20, 21, 22};
    LoadoutRecord loadouts_[kCareerLoadouts];
    OfficerRecord officers_[kCareerOfficers];
    uint32_t magazineLimit_[10] = {};
    mutable GEngine* faceEngine_ = nullptr;
    mutable ResourceHandle playerFaces_[kOfficerRaces] = {};
    Str currentMission_;
    Str nextMission_;

    CareerWorld* world_ = nullptr;
    std::unique_ptr<CareerWorld> ownedWorld_;
    CampaignList* campaigns_ = nullptr;
    GameSetup* setup_ = nullptr;
    LeadershipTotals totals_;
    std::unique_ptr<ValorDataTable> valor_;
    std::unique_ptr<ExcMissionDataTable> exclusions_;
    std::unique_ptr<MissionRecord> current_;
    std::vector<std::unique_ptr<MissionRecord>> history_;
    std::shared_ptr<MODataTable> objectives_;
    MissionResults results_;
    bool resultsReceived_ = false;
    MissionSummaryHeader summaryHeader_;
    std::vector<ObjectiveSummary> summaries_;
};
