#pragma once
// The custom mission scenarios of the "Scenarios" folder, read once at
// start-up and grouped by the map they name; the selected map's group, the
// current scenario and the deathmatch scoring values in force.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/GVector.h"
#include "game/app/ScenarioInfo.h"
#include "game/data/Str.h"

class Career;
class CubeCellMapService;
class GameSetup;
class GMemStream;
class SpawnUsage;
struct PlacementContext;
enum class PlacementKind : int32_t;

inline constexpr int32_t kScenarioSlots = 10;
inline constexpr float kUnsetStart = 1e8f;

enum DeathmatchScore : int32_t {
    kScoreEnemyKill = 0,
    kScoreFriendlyKill = 1,
    kScoreUnarmedKill = 2,
    kScoreCapture = 3,
    kScoreDeath = 4,
    kDeathmatchScores = 5,
};

// Creates start entities from key=value texts; the program's goes to the entity layer, tests record.
class StartSpawner {
public:
    virtual ~StartSpawner() = default;
    virtual void Spawn(const char* className, const std::vector<std::string>& texts) = 0;
};

// The start texts of one character, in the order "char_start" reads them.
std::vector<std::string> CharacterStartTexts(const ScenarioCharacter& character);
void SpawnCharacterStart(const ScenarioCharacter& character, StartSpawner& spawner);
// One of the entry's rooms, uniformly by the game's random generator; "" for none.
const char* PickRoom(const ScenarioStartEntry& entry);
const char* PickRoom(const std::vector<Str>& rooms);

struct Scenario : ScenarioInfo {
    Scenario();

    // Fills a character the placement made: health 100, gas immunity from the skin table.
    static void SetCharacter(ScenarioCharacter& character, const char* skin, const char* targetName,
                             const char* displayName, int32_t type, bool friendly, int32_t weapon, int32_t ammoPercent,
                             int32_t weapon2, int32_t ammoPercent2);
    // The officer start entry of that number holds the room unless one of its rooms, drawn at random,
    // is already named; missing entries are added, labelled "entry".
    void SetStartRoom(int32_t index, const char* room);
    // The officer start entities of the slots whose start was set.
    void SpawnOfficerStarts(StartSpawner& spawner, GameSetup* setup, const Career* career) const;

    Str name;
    Str mapName;
    Str shortName; // also the title
    Str shortDesc;
    Str loadingText;
    GVector startPositions[kScenarioSlots];
    float startAngles[kScenarioSlots] = {};
    int32_t scoring[kDeathmatchScores] = {};
};

struct ScenarioGroup {
    std::vector<std::unique_ptr<Scenario>> scenarios;
};

class ScenarioList {
public:
    using Progress = void (*)(int percent);

    ScenarioList();
    ~ScenarioList();
    ScenarioList(const ScenarioList&) = delete;
    ScenarioList& operator=(const ScenarioList&) = delete;

    // Reads every file of the "Scenarios" folder, in case-blind name order.
    void Scan(Progress progress);
    void ScanScenarios(Progress progress) { Scan(progress); }
    // Reads one file; false when the file breaks a rule (nothing is kept of it).
    bool LoadScenarioFile(GMemStream& stream, const char* fileName);

    void SelectMap(const char* mapName);
    int32_t GetScenarioCount() const;
    Scenario* GetScenario(int32_t index) const;
    void SelectScenarioByIndex(int32_t index);
    // The name of a scenario of the selected map; null past the group.
    const char* ScenarioName(int32_t index) const;
    // The label of an entry of a side (0 officers, 1 the opposing team) of the current scenario.
    const char* EntryPointName(int32_t side, int32_t index) const;
    // The scoring values from config.dat again.
    void ReadDeathmatchScoring();
    // The current scenario's first character of that target name; all 0 when none.
    void GetCharacterWeapons(const char* targetName, int32_t& weapon, int32_t& ammoPercent, int32_t& weapon2,
                             int32_t& ammoPercent2) const;
    // The scenario of that name in any group, and its position in the group; null when none.
    Scenario* FindScenario(const char* name, int32_t* position = nullptr) const;

    Scenario* Current() const { return current_; }
    bool CurrentIsBorrowed() const { return borrowed_; }
    // The placement's own scenario becomes current; the list owns it.
    void SetOwnedCurrent(std::unique_ptr<Scenario> scenario);
    int32_t* Scoring() { return scoring_; }
    const int32_t* Scoring() const { return scoring_; }
    const std::vector<std::unique_ptr<ScenarioGroup>>& Groups() const { return groups_; }

    // Start placement at the server start, on the context's loaded navigation database; each fills
    // the current scenario and spawns its starts.
    void Place(PlacementKind kind, PlacementContext& context);
    void BuildStandardScenario(PlacementContext& context);
    void PlaceElementAtEntryPort(int32_t element, SpawnUsage& usage, PlacementContext& context);
    void PlaceCoopRandom(int32_t civilians, int32_t suspects, PlacementContext& context);
    void PlaceCoopScenario(PlacementContext& context);
    void PlaceTeamDeathmatch(int32_t civilians, int32_t suspects, PlacementContext& context);
    void PlaceTeamDeathmatchScenario(PlacementContext& context);
    void PlaceDeathmatch(int32_t civilians, int32_t suspects, PlacementContext& context);
    void PlaceDeathmatchScenario(PlacementContext& context);
    // Negative counts are random, within a limit from the map's size.
    void PlaceRandomCharacters(int32_t civilians, int32_t suspects, SpawnUsage& usage, PlacementContext& context);
    void SpawnStarts(PlacementContext& context);

private:
    void DropCurrent();
    Scenario& MakeOwnedScenario();
    void PlaceCharacters(SpawnUsage& usage, PlacementContext& context);

    std::vector<std::unique_ptr<ScenarioGroup>> groups_;
    Str selectedMap_;
    ScenarioGroup* selected_ = nullptr;
    Scenario* current_ = nullptr;
    bool borrowed_ = true;
    int32_t scoring_[kDeathmatchScores] = {};
};

// The five values of config.dat, with their defaults.
void ReadConfigScoring(int32_t (&out)[kDeathmatchScores]);
