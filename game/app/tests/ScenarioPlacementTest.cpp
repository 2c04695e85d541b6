// Start placement over a fake navigation database of named cells whose picks
// come in a fixed order: entry rooms, random counts, the slots each game type
// sets, base camps and the usage list.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "CareerTestSupport.h"
#include "game/app/ScenarioPlacement.h"
#include "game/data/Random.h"
#include "game/entity/CubeCellMapService.h"

using namespace careertest;

namespace {

// Cells by name and size; a pick in cell c gives grid x = 100 c + the pick's number, so the cell of
// a start can be read back from its world x.
class FakeNavigation : public CubeCellMapService {
public:
    struct Cell {
        std::string name;
        int32_t size;
    };
    // Placement is tested against the cell list below, so nothing is read and the load reports
    // success whatever number it gets.
    bool Load(int32_t) override { return true; }
    // Names must match in full, so a room written "Attic extra words" is found only if the caller
    // has cut it at the blank first. The first match wins, and an unknown name gives kNoCubeCell.
    uint16_t FindCellByName(const char* name) override {
        for (size_t i = 0; i < cells.size(); ++i)
            if (cells[i].name == name) return static_cast<uint16_t>(i);
        return kNoCubeCell;
    }
    int32_t CellCount() override { return static_cast<int32_t>(cells.size()); }
    // A number past the list, as after a failed name lookup, has size 0 instead of reading outside
    // the vector.
    int32_t CellSize(uint16_t cell) override { return cell < cells.size() ? cells[cell].size : 0; }
    // Undoes the numbering of PickSpawnPoint: grid x 203 is pick 3 in cell 2. An unset point has
    // no cell, while the cube is x itself, the same value a pick reports.
    void LocatePoint(const GridPoint& point, uint16_t& cell, uint32_t& cube) override {
        cell = point.IsSet() ? static_cast<uint16_t>(point.x / 100) : kNoCubeCell;
        cube = static_cast<uint32_t>(point.x);
    }
    // The choice is fixed at Yard and Attic and is also stored in bases, so GetBaseCell keeps
    // returning 1 and 2 until SetBaseCell overwrites them.
    void PickBaseCells(uint16_t& a, uint16_t& b) override {
        a = bases[0] = 1;
        b = bases[1] = 2;
    }
    uint16_t GetBaseCell(int32_t team) override { return bases[team & 1]; }
    void SetBaseCell(int32_t team, uint16_t cell) override { bases[team & 1] = cell; }
    // Stands for a pick with no given cell: it takes the fixed cell in anywhere and leaves the
    // rest to PickSpawnPoint. That call has just pushed a record, so back() is the one to mark
    // with the side.
    void PickSpawnCell(int32_t side, int32_t mode, const SpawnUsage& usage, GridPoint& point, float& yaw,
                       uint16_t& cell, uint32_t& cube, int32_t*) override {
        cell = anywhere;
        PickSpawnPoint(cell, mode, usage, point, yaw, cube);
        picks.back().anywhere = true;
        picks.back().side = side;
    }
    void PickSpawnPoint(uint16_t cell, int32_t mode, const SpawnUsage& usage, GridPoint& point, float& yaw,
                        uint32_t& cube) override {
        // Taken before the push, so numbers start at 0 and equal the index of the record in picks.
        // They must stay below 100: pick 100 in cell 1 would give x 200 and read back as cell 2.
        const int32_t n = static_cast<int32_t>(picks.size());
        point.x = cell * 100 + n;
        point.y = point.z = 0;
        yaw = static_cast<float>(n);
        cube = static_cast<uint32_t>(point.x);
        // Side -1 and false mark a pick in a cell the caller named; PickSpawnCell changes both
        // afterwards. The usage count is the one at the time of the call, before the caller can
        // add this start to its list.
        picks.push_back({cell, mode, -1, false, usage.Count()});
    }

    struct Pick {
        uint16_t cell;
        int32_t mode;
        int32_t side;
        bool anywhere;
        int usageBefore;
    };
    // A cell's index here is its number in the checks: Hall 0, Yard 1, Attic 2, Cellar 3. The
    // sizes add up to 400.
    std::vector<Cell> cells{{"Hall", 100}, {"Yard", 100}, {"Attic", 100}, {"Cellar", 100}};
    // Cellar, which differs from both cells of PickBaseCells, so a base start and a free pick
    // cannot be mistaken for each other.
    uint16_t anywhere = 3;
    uint16_t bases[2] = {kNoCubeCell, kNoCubeCell};
    std::vector<Pick> picks;
};

// Plays the map's part for placement: it hands out the starts a test lists and records what is
// spawned instead of creating anything, so tests can count the spawns by class.
class FakeMap : public PlacementWorld {
public:
    void ListOfficerStarts(std::vector<MapStart>& out) override { out = starts; }
    // A negative x stands for a point outside the cells and gives an empty name. Other points are
    // in Yard unless a test changes cellName.
    std::string CellNameAt(const GVector& point) override { return point.x < 0 ? "" : cellName; }
    void Spawn(const char* className, const std::vector<std::string>& texts) override {
        spawned.emplace_back(className, texts);
    }
    int Count(const char* className) const {
        int n = 0;
        for (const auto& s : spawned)
            n += s.first == className;
        return n;
    }
    std::vector<MapStart> starts;
    std::string cellName = "Yard";
    std::vector<std::pair<std::string, std::vector<std::string>>> spawned;
};

// The cell a slot's start was picked in.
int32_t CellOf(const GVector& world) {
    // Turns world x back into grid x, taken as 1.5 units a step with an offset of 0.2. The added
    // 0.5 rounds, since the cast only cuts: 157.7 gives 105.5, then 105, and the whole division by
    // 100 gives cell 1.
    return static_cast<int32_t>((world.x - 0.2f) / 1.5f + 0.5f) / 100;
}

// The rooms keep the order given. Placement may start in one room of several, so a test that needs
// a certain cell passes a single name.
ScenarioStartEntry Entry(std::initializer_list<const char*> rooms) {
    ScenarioStartEntry entry;
    entry.label.Assign("entry");
    for (const char* room : rooms)
        entry.rooms.emplace_back(room);
    return entry;
}

class ScenarioPlacementTest : public CareerTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the files and the career state used below belong to
        // it.
        CareerTest::SetUp();
        // Four characters with four different skins, each skin also listed in skins.dat below, so
        // random placement has more than one to draw from.
        files->Put("characters.dat", "Characters\n{\n"
                                     "clerk 1 1 1 1 1 MHclerk default Clerk\nnurse 1 1 1 1 1 FHnurse default Nurse\n"
                                     "gunman 1 1 1 1 1 BGgun default Gunman\nthug 1 1 1 1 1 TACthug default Thug\n}\n");
        files->Put("skins.dat", "Skins\n{\nMHclerk a.gsm\nFHnurse b.gsm\nBGgun c.gsm\nTACthug d.gsm\n}\n");
        // The context only points at fixture members, so changes a test makes later to
        // state.setup, map or nav are seen by the next Place.
        context = PlacementContext{&state.setup, &career, &map, &nav};
    }
    // A custom scenario of the selected map made current.
    Scenario& Custom() {
        auto scenario = std::make_unique<Scenario>();
        // The raw pointer is taken before the move, after which the list owns the scenario. It
        // stays valid only while the list keeps that scenario.
        custom = scenario.get();
        list.SetOwnedCurrent(std::move(scenario));
        ScenarioCharacter boss;
        boss.name.Assign("boss");
        boss.friendly = 0;
        // The extra words are there to show that only the part before the first blank names the
        // cell.
        boss.rooms.emplace_back("Attic extra words");
        custom->characters.push_back(boss);
        // Entry 0 is Hall and entry 1 is Yard, with Cellar for the other side. With one room in
        // each, the cell of a start tells which entry it came from.
        custom->officerStarts = {Entry({"Hall"}), Entry({"Yard"})};
        custom->opposingStarts = {Entry({"Cellar"})};
        return *custom;
    }

    FakeNavigation nav;
    FakeMap map;
    ScenarioList list;
    PlacementContext context;
    Scenario* custom = nullptr;
};

} // namespace

// In standard co-op the roster flag decides between the map's own starts and kCoopStandard, while
// an unknown type such as 9 falls back to the map's starts even with the flag set. The delete
// flags are asked of the chosen kind: the two standard co-op kinds delete nothing, and random
// co-op deletes the character starts but keeps the officers'.
TEST(PlacementChoice, ByGameTypeAndScenario) {
    struct Case {
        int32_t type, scenario;
        bool roster;
        PlacementKind kind;
        bool officers, characters;
    } const cases[] = {
        {kGameCoop, kScenarioRandom, false, PlacementKind::kCoopRandom, false, true},
        {kGameCoop, kScenarioStandard, false, PlacementKind::kMapStarts, false, false},
        {kGameCoop, kScenarioStandard, true, PlacementKind::kCoopStandard, false, false},
        {kGameCoop, 2, true, PlacementKind::kCoopScenario, true, true},
        {kGameTeamDeathmatch, kScenarioRandom, false, PlacementKind::kTeamDeathmatch, true, true},
        {kGameTeamDeathmatch, 0, false, PlacementKind::kTeamDeathmatchScenario, true, true},
        {kGameFreeForAll, kScenarioStandard, false, PlacementKind::kDeathmatch, true, true},
        {kGameLastManStanding, 1, false, PlacementKind::kDeathmatchScenario, true, true},
        {9, 0, true, PlacementKind::kMapStarts, false, false},
    };
    for (const Case& c : cases) {
        const PlacementKind kind = SelectPlacement(c.type, c.scenario, c.roster);
        EXPECT_EQ(kind, c.kind) << c.type << " " << c.scenario;
        EXPECT_EQ(PlacementDeletesOfficerStarts(kind), c.officers) << c.type << " " << c.scenario;
        EXPECT_EQ(PlacementDeletesCharacterStarts(kind), c.characters) << c.type << " " << c.scenario;
    }
}

// Slots 0-4 follow entryPointIndex[0] and slots 5-9 entryPointIndex[1]. The scenario has two
// entries, so index 7 is out of range and falls back to 0, while 1 is used as it stands.
TEST_F(ScenarioPlacementTest, AnEntryPortPastTheEntriesUsesEntryZero) {
    Custom();
    state.setup.entryPointIndex[0] = 7;
    state.setup.entryPointIndex[1] = 1;
    list.Place(PlacementKind::kCoopScenario, context);
    for (int32_t slot = 0; slot < 5; ++slot)
        EXPECT_EQ(CellOf(custom->startPositions[slot]), 0) << slot; // Hall
    for (int32_t slot = 5; slot < 10; ++slot)
        EXPECT_EQ(CellOf(custom->startPositions[slot]), 1) << slot; // Yard
    EXPECT_EQ(CellOf(custom->characters[0].origin), 2);             // "Attic", cut at its blank
    // The last pick is the boss's, made with mode 0. Random characters are picked with modes 4 and
    // 2, as the test with four civilians shows.
    EXPECT_EQ(nav.picks.back().mode, 0);
    EXPECT_EQ(map.Count("vsk_start"), 10);
    EXPECT_EQ(map.Count("char_start"), 1);
}

// The room is drawn at random, so one run proves little. Twelve fixed seeds make the result
// repeatable, and slot 0 must have started in each of the three rooms by the end.
TEST_F(ScenarioPlacementTest, AThreeRoomEntryStartsInEachOverSeededRuns) {
    Custom().officerStarts = {Entry({"Hall", "Yard", "Attic"})};
    std::set<int32_t> cells;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        GameSrand(seed);
        // Restarts the pick numbers. Eleven placements a run would pass 100 picks within the
        // twelve runs, and cells would then be read back one too high.
        nav.picks.clear();
        list.Place(PlacementKind::kCoopScenario, context);
        cells.insert(CellOf(custom->startPositions[0]));
    }
    EXPECT_EQ(cells, (std::set<int32_t>{0, 1, 2}));
}

TEST_F(ScenarioPlacementTest, RandomCountsWithinTheMapsLimit) {
    nav.cells = {{"a", 200}, {"b", 299}}; // 499 in all: at most 5
    Scenario& scenario = Custom();
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        GameSrand(seed);
        // Characters are added to the current scenario, so without this the counts would grow from
        // seed to seed. The usage list is new each turn for the same reason.
        scenario.characters.clear();
        SpawnUsage usage;
        // A count of -1 asks for a random number. Whatever is drawn, the total may not pass the
        // map's limit of 5, and at least two suspects must remain.
        list.PlaceRandomCharacters(-1, -1, usage, context);
        int suspects = 0;
        for (const ScenarioCharacter& character : scenario.characters)
            suspects += character.type == 3;
        EXPECT_LE(scenario.characters.size(), 5u) << seed;
        EXPECT_GE(suspects, 2) << seed;
    }
}

// The four default cells total 400 and allow five characters. The four civilians asked for are
// kept, and the random suspect count has to fit the one place left.
TEST_F(ScenarioPlacementTest, FourCiviliansLeaveRoomForOneSuspect) {
    Scenario& scenario = Custom();
    scenario.characters.clear();
    // As with the counts, -1 leaves the value to chance. The drawn limit is written back into the
    // setup, where the last two checks find it between 1 and 120.
    state.setup.timeLimit = -1;
    SpawnUsage usage;
    list.PlaceRandomCharacters(4, -1, usage, context);
    ASSERT_EQ(scenario.characters.size(), 5u);
    const ScenarioCharacter& suspect = scenario.characters[4];
    EXPECT_EQ(suspect.type, 3);
    EXPECT_EQ(suspect.friendly, 0);
    EXPECT_EQ(suspect.ammoPercent, 100);
    EXPECT_EQ(scenario.characters[0].type, 2);
    EXPECT_EQ(scenario.characters[0].health, 100);
    EXPECT_NE(std::string(scenario.characters[0].skin.Text()), std::string(scenario.characters[1].skin.Text()));
    // One pick is made for each character in list order, so picks 0-3 are the civilians and pick 4
    // is the suspect. The mode is what tells the two kinds apart for the navigation.
    EXPECT_EQ(nav.picks[0].mode, 4);
    EXPECT_EQ(nav.picks[4].mode, 2);
    EXPECT_EQ(nav.picks[4].side, 0);
    EXPECT_GE(state.setup.timeLimit, 1);
    EXPECT_LE(state.setup.timeLimit, 120);
}

TEST_F(ScenarioPlacementTest, FreeForAllSetsOnlyTheOccupiedSlots) {
    // Slots with gaps between them show that the starts go by slot number: filling the first three
    // would also give three starts but set 0, 1 and 2.
    for (const int32_t slot : {0, 4, 7})
        AddPlayer(("p" + std::to_string(slot)).c_str(), slot, slot);
    // With no characters to place, the picks are the players' alone, so picks[0] is a player's
    // start.
    state.setup.civilians = 0;
    state.setup.suspects = 0;
    list.Place(PlacementKind::kDeathmatch, context);
    // Custom() was not called, so this is the scenario the list itself holds after the placement.
    const Scenario& scenario = *list.Current();
    for (int32_t slot = 0; slot < 10; ++slot) {
        const bool set = slot == 0 || slot == 4 || slot == 7;
        EXPECT_EQ(scenario.startPositions[slot].x != kUnsetStart, set) << slot;
    }
    EXPECT_EQ(map.Count("vsk_start"), 3);
    // A free-for-all start is asked for with no cell named, through PickSpawnCell.
    EXPECT_TRUE(nav.picks[0].anywhere);
}

// No player is added here, yet the ten slots get a start, unlike in the random kinds, which look
// at the occupied ones. With base camps on, the bases are the cells of the two entries, Hall and
// Cellar, and not the 1 and 2 that PickBaseCells would give.
TEST_F(ScenarioPlacementTest, ATeamDeathmatchScenarioSetsAllTenSlots) {
    Custom();
    state.setup.gameType = kGameTeamDeathmatch;
    state.setup.useBaseCamps = 1;
    list.Place(PlacementKind::kTeamDeathmatchScenario, context);
    for (int32_t slot = 0; slot < 10; ++slot)
        EXPECT_NE(custom->startPositions[slot].x, kUnsetStart) << slot;
    EXPECT_EQ(CellOf(custom->startPositions[9]), 3); // the opposing entry's Cellar
    EXPECT_EQ(nav.GetBaseCell(0), 0);
    EXPECT_EQ(nav.GetBaseCell(1), 3);
    EXPECT_EQ(map.Count("vsk_start"), 10);
}

// PickBaseCells stores 1 and 2 in the fake as it picks them, so finding kNoCubeCell afterwards
// means the placement cleared them again. The starts still lie in those cells, slot 0 in Yard and
// slot 5 in Attic.
TEST_F(ScenarioPlacementTest, BaseCampsOffKeepNoBasesButTheTeamsStartThere) {
    AddPlayer("one", 0, 0);
    AddPlayer("two", 1, 5);
    state.setup.gameType = kGameTeamDeathmatch;
    state.setup.civilians = state.setup.suspects = 0;
    list.Place(PlacementKind::kTeamDeathmatch, context);
    EXPECT_EQ(nav.GetBaseCell(0), kNoCubeCell);
    EXPECT_EQ(nav.GetBaseCell(1), kNoCubeCell);
    EXPECT_EQ(CellOf(list.Current()->startPositions[0]), 1);
    EXPECT_EQ(CellOf(list.Current()->startPositions[5]), 2);
}

TEST_F(ScenarioPlacementTest, StandardCoopPlacesTheSecondElementInTheMapsEntryRoom) {
    // The last number of a start is its entry. Entries 0 and 2 occur, so the list must reach size
    // 3, and entry 1 between them gets one room with an empty name.
    map.starts = {{GVector{1, 0, 0}, 0, 0}, {GVector{2, 0, 0}, 0, 2}, {GVector{3, 0, 0}, 3, 0}};
    list.Place(PlacementKind::kCoopStandard, context);
    const Scenario& scenario = *list.Current();
    ASSERT_EQ(scenario.officerStarts.size(), 3u); // entries 0 and 2 from the map, 1 made on the way
    EXPECT_STREQ(scenario.officerStarts[0].rooms.at(0).Text(), "Yard");
    EXPECT_STREQ(scenario.officerStarts[1].rooms.at(0).Text(), "");
    // The first five slots stay unset because those players use the starts already in the map;
    // only slots 5-9 are picked and spawned, which gives the count of 5.
    for (int32_t slot = 0; slot < 5; ++slot)
        EXPECT_EQ(scenario.startPositions[slot].x, kUnsetStart);
    for (int32_t slot = 5; slot < 10; ++slot)
        EXPECT_EQ(CellOf(scenario.startPositions[slot]), 1) << slot;
    EXPECT_EQ(map.Count("vsk_start"), 5);
}

TEST_F(ScenarioPlacementTest, TheUsageListStopsAt99) {
    // More starts than the usage list can hold. Their x is never negative, so each of them lies in
    // a named cell.
    for (int i = 0; i < 120; ++i)
        map.starts.push_back({GVector{static_cast<float>(i), 0, 0}, 1, 0});
    state.setup.civilians = 1;
    state.setup.suspects = 0;
    state.setup.scenarioIndex = kScenarioRandom;
    list.Place(PlacementKind::kCoopRandom, context);
    // The last pick is the civilian's. The list was full by then and had stopped growing, yet the
    // placement still went on to the end.
    EXPECT_EQ(nav.picks.back().usageBefore, SpawnUsage::kCapacity);
    EXPECT_EQ(map.Count("vsk_start"), 5); // element 1 only; element 0 keeps the map's starts
    EXPECT_EQ(map.Count("char_start"), 1);
}
