// Start places for officers, players and characters: picked on the
// navigation grid in the rooms a scenario names (or anywhere), never twice on
// one cube, written into the current scenario and spawned as start entities.
#include "game/app/ScenarioPlacement.h"

#include <algorithm>
#include <cstring>

#include "game/app/Career.h"
#include "game/app/GameQueries.h"
#include "game/app/GameSetup.h"
#include "game/data/CharDataTable.h"
#include "game/data/GunDataTable.h"
#include "game/data/Random.h"
#include "game/entity/CubeCellMapService.h"
#include "game/entity/EntityCreation.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/GameEntity.h"

namespace {

constexpr uint8_t kOfficerKind = 1;
constexpr uint8_t kCharacterKind = 0;
constexpr int32_t kOfficerMode = 2;
constexpr int32_t kScenarioCharacterMode = 0;
constexpr int32_t kRandomCivilianMode = 4;
// Entry ports come from map data; more entries than this are not made.
constexpr int32_t kMostStartEntries = 64;

// One start in the cell (anywhere for 65535), recorded in the usage list, in world co-ordinates.
void PlaceInCell(CubeCellMapService* nav, SpawnUsage& usage, uint8_t side, int32_t mode, uint8_t kind,
                 GVector& outOrigin, float& outYaw, uint16_t cell) {
    // The point is cleared and the yaw zeroed first, so without nav the outputs still hold defined
    // values: the cleared point is converted as it stands.
    GridPoint point;
    point.Clear();
    outYaw = 0.0f;
    uint32_t cube = 0xFFFFFFFFu;
    // The requested cell is the default here. PickSpawnCell takes this variable by reference to
    // report the cell it settled on, so a start asked for anywhere can be recorded under its real
    // room rather than under 65535.
    uint16_t used = cell;
    if (nav) {
        if (cell < kNoCubeCell)
            nav->PickSpawnPoint(cell, mode, usage, point, outYaw, cube);
        else
            nav->PickSpawnCell(side, mode, usage, point, outYaw, used, cube, nullptr);
    }
    // Recording comes right after the pick because the next pick receives this same usage list;
    // skipping it would let two starts land on one cube. Without nav the cube recorded is still
    // 0xFFFFFFFF.
    usage.Add(side, kind, used, cube);
    GridToWorld(point, outOrigin);
}

// The room text up to its first blank, as a navigation cell; 65535 for none.
uint16_t RoomCell(CubeCellMapService* nav, const char* room) {
    if (!nav || !room || !*room) return kNoCubeCell;
    // Only the first word is looked up: "Lobby 2" searches for "Lobby".
    const std::string name(room, std::strcspn(room, " "));
    return nav->FindCellByName(name.c_str());
}

// An entry port outside the entries uses entry 0; no entries give no room.
const char* EntryRoom(const std::vector<ScenarioStartEntry>& entries, int32_t port) {
    if (entries.empty()) return "";
    // With three entries, ports 0 to 2 select their own entry, while -1 and 3 both fall back to
    // entry 0. The sign is tested before the cast, which would otherwise turn -1 into a huge
    // index.
    const size_t index = port >= 0 && static_cast<size_t>(port) < entries.size() ? static_cast<size_t>(port) : 0;
    return PickRoom(entries[index]);
}

// The reverse of a placement: finds the cell and cube that hold a world position. Both outputs are
// reset first, so without nav the caller reads "no cell" instead of stale values.
void Locate(CubeCellMapService* nav, const GVector& world, uint16_t& cell, uint32_t& cube) {
    cell = kNoCubeCell;
    cube = 0xFFFFFFFFu;
    if (!nav) return;
    GridPoint point;
    WorldToGrid(world, point);
    nav->LocatePoint(point, cell, cube);
}

// The setup keeps two entry ports, one for element 0 and one shared by any higher element. Without
// a setup the port is 0, which EntryRoom resolves to the first entry.
int32_t EntryPortOf(const GameSetup* setup, int32_t element) {
    return setup ? setup->entryPointIndex[element > 0 ? 1 : 0] : 0;
}

// The deathmatch placements skip slots for which this is false, so without a setup they place no
// players at all.
bool SlotHasPlayer(const GameSetup* setup, int32_t slot) {
    return setup && setup->FindPlayerBySlot(slot) != nullptr;
}

bool UseBaseCamps(const GameSetup* setup) {
    return setup && setup->useBaseCamps != 0;
}

} // namespace

// Any choice of 0 or above is a custom scenario; the negative values are the special choices. In
// co-op the order of tests matters: a random scenario is placed even outside roster mode, whereas
// the standard and custom ones need it and otherwise leave the map's starts alone. The deathmatch
// types ignore roster mode.
PlacementKind SelectPlacement(int32_t gameType, int32_t scenarioChoice, bool rosterMode) {
    const bool custom = scenarioChoice >= 0;
    switch (gameType) {
    case kGameCoop:
        if (scenarioChoice == kScenarioRandom) return PlacementKind::kCoopRandom;
        if (!rosterMode) return PlacementKind::kMapStarts;
        if (scenarioChoice == kScenarioStandard) return PlacementKind::kCoopStandard;
        return custom ? PlacementKind::kCoopScenario : PlacementKind::kMapStarts;
    case kGameTeamDeathmatch:
        return custom ? PlacementKind::kTeamDeathmatchScenario : PlacementKind::kTeamDeathmatch;
    case kGameFreeForAll:
    case kGameLastManStanding:
        return custom ? PlacementKind::kDeathmatchScenario : PlacementKind::kDeathmatch;
    default:
        return PlacementKind::kMapStarts;
    }
}

// Random and standard co-op must keep the officer starts, because BuildStandardScenario reads the
// entry rooms from those very entities. Deleting them first would leave it an empty list, and the
// officers would be placed anywhere.
bool PlacementDeletesOfficerStarts(PlacementKind kind) {
    return kind != PlacementKind::kMapStarts && kind != PlacementKind::kCoopRandom &&
           kind != PlacementKind::kCoopStandard;
}

// Unlike the officer starts, the character starts also go for random co-op, since
// PlaceRandomCharacters supplies its own cast. Standard co-op keeps them because it places
// officers only.
bool PlacementDeletesCharacterStarts(PlacementKind kind) {
    return kind != PlacementKind::kMapStarts && kind != PlacementKind::kCoopStandard;
}

void EntityPlacementWorld::ListOfficerStarts(std::vector<MapStart>& out) {
    out.clear();
    // The cursor carries the position of the walk from one call to the next, so it has to live
    // outside the loop.
    EntityHandle cursor;
    while (GameEntity* start = cursor.NextEntityOfClass("vsk_start")) {
        MapStart entry;
        entry.origin = start->GetStartOrigin();
        entry.position = start->GetStartPosition();
        entry.entryPort = start->GetStartEntryPort();
        out.push_back(entry);
    }
}

std::string EntityPlacementWorld::CellNameAt(const GVector& point) {
    const GameEntity* cell = FindCellEntityAt(point);
    // A cell entity without a name counts as no cell, which also keeps a null pointer out of the
    // std::string constructor.
    return cell && cell->GetName() ? cell->GetName() : "";
}

void EntityPlacementWorld::Spawn(const char* className, const std::vector<std::string>& texts) {
    // These pointers borrow from texts, so the array is good only while that vector is alive and
    // unchanged, which covers the call below.
    std::vector<const char*> strings;
    for (const std::string& text : texts)
        strings.push_back(text.c_str());
    CreateEntity(className, strings.data(), static_cast<int>(strings.size()));
}

// Gives an entry its room, growing the list as far as needed. Index 2 on an empty list creates
// entries 0, 1 and 2, and only the last receives the room. Indexes outside 0 to 63 are ignored, so
// a bad port in the map cannot grow the list without bound.
void Scenario::SetStartRoom(int32_t index, const char* room) {
    if (index < 0 || index >= kMostStartEntries) return;
    while (officerStarts.size() <= static_cast<size_t>(index)) {
        ScenarioStartEntry entry;
        entry.name.Assign("entry");
        entry.label.Assign("entry");
        // Each filler entry gets one empty room, so PickRoom has something to return; RoomCell
        // later reads that empty text as "anywhere".
        entry.rooms.emplace_back("");
        officerStarts.push_back(std::move(entry));
    }
    ScenarioStartEntry& entry = officerStarts[static_cast<size_t>(index)];
    // The first room wins: when several map starts share an entry port, later ones do not replace
    // the room already set.
    if (*PickRoom(entry) != '\0') return;
    entry.rooms.clear();
    entry.rooms.emplace_back(room);
}

// Installs a fresh scenario as the current one, so starts and characters of the previous choice do
// not carry over. Callers keep the returned reference and must not replace the current scenario
// while they use it.
Scenario& ScenarioList::MakeOwnedScenario() {
    SetOwnedCurrent(std::make_unique<Scenario>());
    return *current_;
}

void ScenarioList::Place(PlacementKind kind, PlacementContext& c) {
    // Without a setup both counts are -1, which PlaceRandomCharacters treats as "draw a number",
    // not as none.
    const int32_t civilians = c.setup ? c.setup->civilians : -1;
    const int32_t suspects = c.setup ? c.setup->suspects : -1;
    switch (kind) {
    case PlacementKind::kCoopRandom:
        PlaceCoopRandom(civilians, suspects, c);
        break;
    case PlacementKind::kCoopStandard: {
        // The scenario has to be built before the placement, which takes its entry rooms from the
        // current scenario.
        BuildStandardScenario(c);
        SpawnUsage usage;
        PlaceElementAtEntryPort(1, usage, c);
        break;
    }
    case PlacementKind::kCoopScenario:
        PlaceCoopScenario(c);
        break;
    case PlacementKind::kTeamDeathmatch:
        PlaceTeamDeathmatch(civilians, suspects, c);
        break;
    case PlacementKind::kTeamDeathmatchScenario:
        PlaceTeamDeathmatchScenario(c);
        break;
    case PlacementKind::kDeathmatchScenario:
        PlaceDeathmatchScenario(c);
        break;
    case PlacementKind::kDeathmatch:
        PlaceDeathmatch(civilians, suspects, c);
        break;
    case PlacementKind::kMapStarts:
        break;
    }
}

// Derives the entry rooms from the map itself: each start at position 0 names the room of its
// entry port by the cell it stands in. Without a world the scenario is still replaced, but has no
// entries.
void ScenarioList::BuildStandardScenario(PlacementContext& c) {
    Scenario& scenario = MakeOwnedScenario();
    if (!c.world) return;
    std::vector<PlacementWorld::MapStart> starts;
    c.world->ListOfficerStarts(starts);
    for (const PlacementWorld::MapStart& start : starts) {
        // Only position 0 speaks for an entry; the other positions of the same entry are passed
        // over.
        if (start.position != 0) continue;
        const std::string cell = c.world->CellNameAt(start.origin);
        if (!cell.empty()) scenario.SetStartRoom(start.entryPort, cell.c_str());
    }
}

// Places the five slots of one element, 0 to 4 for element 0 and 5 to 9 otherwise, then spawns the
// officer starts. The scenario must already hold its entry rooms.
void ScenarioList::PlaceElementAtEntryPort(int32_t element, SpawnUsage& usage, PlacementContext& c) {
    if (!current_) return;
    Scenario& scenario = *current_;
    uint16_t cell = RoomCell(c.nav, EntryRoom(scenario.officerStarts, EntryPortOf(c.setup, element)));
    const uint8_t side = IsTeamDeathmatchGame() && element == 1 ? 0 : 1;
    const int32_t first = element == 0 ? 0 : 5;
    for (int32_t slot = first; slot < first + 5; ++slot) {
        PlaceInCell(c.nav, usage, side, kOfficerMode, kOfficerKind, scenario.startPositions[slot],
                    scenario.startAngles[slot], cell);
        uint32_t cube = 0;
        // Locate overwrites cell, so each following slot is asked for in the room where this one
        // came to stand. When the entry names no room, the first officer is picked anywhere and
        // the next ones start from his cell instead of scattering.
        Locate(c.nav, scenario.startPositions[slot], cell, cube);
        usage.Add(side, kOfficerKind, cell, cube);
    }
    if (c.world) scenario.SpawnOfficerStarts(*c.world, c.setup, c.career);
}

// Random co-op in four steps that share one usage list: entry rooms from the map, the cubes of the
// map's starts, the officers, then the random characters. Each step sees what the earlier ones
// occupied.
void ScenarioList::PlaceCoopRandom(int32_t civilians, int32_t suspects, PlacementContext& c) {
    SpawnUsage usage;
    BuildStandardScenario(c);
    if (c.world) {
        std::vector<PlacementWorld::MapStart> starts;
        c.world->ListOfficerStarts(starts);
        for (const PlacementWorld::MapStart& start : starts) {
            uint16_t cell = kNoCubeCell;
            uint32_t cube = 0;
            Locate(c.nav, start.origin, cell, cube);
            // The map's officer starts stay in this mode, so their cubes are entered as taken
            // before anything new is picked.
            usage.Add(1, kOfficerKind, cell, cube);
        }
    }
    PlaceElementAtEntryPort(1, usage, c);
    PlaceRandomCharacters(civilians, suspects, usage, c);
    // Only the characters are spawned here; PlaceElementAtEntryPort has already spawned the
    // officers.
    if (c.world && current_) {
        for (const ScenarioCharacter& character : current_->characters)
            SpawnCharacterStart(character, *c.world);
    }
}

// Places each character in one of its own rooms, or anywhere when it has none, on side 1 if
// friendly and side 0 if not. There is no null check: callers must make sure a current scenario
// exists.
void ScenarioList::PlaceCharacters(SpawnUsage& usage, PlacementContext& c) {
    for (ScenarioCharacter& character : current_->characters) {
        const uint16_t cell = RoomCell(c.nav, PickRoom(character.rooms));
        PlaceInCell(c.nav, usage, character.friendly ? 1 : 0, kScenarioCharacterMode, kCharacterKind, character.origin,
                    character.angle, cell);
    }
}

void ScenarioList::PlaceCoopScenario(PlacementContext& c) {
    if (!current_) return;
    Scenario& scenario = *current_;
    SpawnUsage usage;
    // Each element's room is picked once, before the loop, so its slots share it even if the entry
    // lists several rooms.
    const uint16_t cells[2] = {RoomCell(c.nav, EntryRoom(scenario.officerStarts, EntryPortOf(c.setup, 0))),
                               RoomCell(c.nav, EntryRoom(scenario.officerStarts, EntryPortOf(c.setup, 1)))};
    // Slots are filled whether or not a player holds them, unlike in the deathmatch placements
    // that ask SlotHasPlayer.
    for (int32_t slot = 0; slot < kScenarioSlots; ++slot) {
        PlaceInCell(c.nav, usage, 1, kOfficerMode, kOfficerKind, scenario.startPositions[slot],
                    scenario.startAngles[slot], cells[slot < 5 ? 0 : 1]);
    }
    PlaceCharacters(usage, c);
    SpawnStarts(c);
}

void ScenarioList::PlaceTeamDeathmatch(int32_t civilians, int32_t suspects, PlacementContext& c) {
    SpawnUsage usage;
    Scenario& scenario = MakeOwnedScenario();
    uint16_t bases[2] = {kNoCubeCell, kNoCubeCell};
    if (c.nav) {
        c.nav->PickBaseCells(bases[0], bases[1]);
        // With base camps off, nav's two base cells are set to none, but the local bases still
        // hold the picked cells, so both teams start together without having a camp.
        if (!UseBaseCamps(c.setup)) {
            c.nav->SetBaseCell(0, kNoCubeCell);
            c.nav->SetBaseCell(1, kNoCubeCell);
        }
    }
    // Players go before the random characters, so they get first claim on the cubes in their base
    // cells.
    for (int32_t slot = 0; slot < kScenarioSlots; ++slot) {
        if (!SlotHasPlayer(c.setup, slot)) continue;
        const bool teamOne = slot < 5;
        PlaceInCell(c.nav, usage, teamOne ? 1 : 0, kOfficerMode, kOfficerKind, scenario.startPositions[slot],
                    scenario.startAngles[slot], bases[teamOne ? 0 : 1]);
    }
    PlaceRandomCharacters(civilians, suspects, usage, c);
    SpawnStarts(c);
}

void ScenarioList::PlaceTeamDeathmatchScenario(PlacementContext& c) {
    if (!current_) return;
    Scenario& scenario = *current_;
    SpawnUsage usage;
    // The second team draws from opposingStarts, a separate list, with the second entry port as
    // its index.
    const uint16_t cells[2] = {RoomCell(c.nav, EntryRoom(scenario.officerStarts, EntryPortOf(c.setup, 0))),
                               RoomCell(c.nav, EntryRoom(scenario.opposingStarts, EntryPortOf(c.setup, 1)))};
    // The camps are the rooms the teams start in. They are set only when the option is on;
    // otherwise nav's base cells are left as they were.
    if (c.nav && UseBaseCamps(c.setup)) {
        c.nav->SetBaseCell(0, cells[0]);
        c.nav->SetBaseCell(1, cells[1]);
    }
    for (int32_t slot = 0; slot < kScenarioSlots; ++slot) {
        const bool teamOne = slot < 5;
        PlaceInCell(c.nav, usage, teamOne ? 1 : 0, kOfficerMode, kOfficerKind, scenario.startPositions[slot],
                    scenario.startAngles[slot], cells[teamOne ? 0 : 1]);
    }
    PlaceCharacters(usage, c);
    SpawnStarts(c);
}

void ScenarioList::PlaceDeathmatch(int32_t civilians, int32_t suspects, PlacementContext& c) {
    SpawnUsage usage;
    Scenario& scenario = MakeOwnedScenario();
    for (int32_t slot = 0; slot < kScenarioSlots; ++slot) {
        if (!SlotHasPlayer(c.setup, slot)) continue;
        // No cell is asked for, so each player may land in any room; the shared usage list is what
        // keeps them apart.
        PlaceInCell(c.nav, usage, 1, kOfficerMode, kOfficerKind, scenario.startPositions[slot],
                    scenario.startAngles[slot], kNoCubeCell);
    }
    PlaceRandomCharacters(civilians, suspects, usage, c);
    SpawnStarts(c);
}

void ScenarioList::PlaceDeathmatchScenario(PlacementContext& c) {
    if (!current_) return;
    Scenario& scenario = *current_;
    SpawnUsage usage;
    // Here the characters go first: they are bound to the rooms the scenario names, while players
    // can be placed anywhere and take what is left.
    PlaceCharacters(usage, c);
    for (int32_t slot = 0; slot < kScenarioSlots; ++slot) {
        if (!SlotHasPlayer(c.setup, slot)) continue;
        PlaceInCell(c.nav, usage, 1, kOfficerMode, kOfficerKind, scenario.startPositions[slot],
                    scenario.startAngles[slot], kNoCubeCell);
    }
    SpawnStarts(c);
}

// Appends random civilians and suspects to the current scenario and places each one. A negative
// count is drawn at random within a limit set by the size of the map; a count of 0 or more is used
// as given, even above that limit.
void ScenarioList::PlaceRandomCharacters(int32_t civilians, int32_t suspects, SpawnUsage& usage, PlacementContext& c) {
    if (!current_) return;
    // A negative time limit is also drawn here and written back to the setup, where CheckMatchOver
    // reads it as minutes.
    if (c.setup && c.setup->timeLimit < 0) c.setup->timeLimit = RandomInt(1, 120);
    int64_t size = 0;
    const int32_t cells = c.nav ? c.nav->CellCount() : 0;
    for (int32_t i = 0; i < cells; ++i)
        size += c.nav->CellSize(static_cast<uint16_t>(i));
    // The summed cell sizes set the cap: a total of 1500 gives 15, and 3000 or more gives 30.
    // Without nav or cells it is 5.
    const int32_t limit = cells == 0 || size < 500 ? 5 : size < 1000 ? 10 : size < 2000 ? 15 : size < 3000 ? 20 : 30;

    int32_t n = civilians;
    int32_t s = suspects;
    // Suspects are drawn first and civilians from what remains: with a limit of 10 and 7 suspects,
    // the civilians come from 0 to 3.
    if (s < 0 && n < 0) {
        s = RandomInt(2, limit);
        n = RandomInt(0, limit - s);
    } else if (s < 0) {
        // The lower bound tops the total up to at least two. With a limit of 5, one civilian gives
        // a suspect range of 1 to 4, while three civilians fail the test and give exactly one
        // suspect.
        if (n < limit - 2)
            s = n < 2 ? RandomInt(2 - n, limit - n) : RandomInt(1, limit - n);
        else
            s = 1;
    } else if (n < 0) {
        // The same for missing civilians, except that none is acceptable once there are two
        // suspects: with a limit of 5, no suspects gives a range of 2 to 5, and four suspects give
        // 0.
        if (s < limit - 2)
            n = s < 2 ? RandomInt(2 - s, limit - s) : RandomInt(0, limit - s);
        else
            n = 0;
    }

    const CharDataTable* people = GetCharTable();
    const GunDataTable* guns = GetGunTable();
    // Indexes drawn so far, civilians and suspects alike, passed to every further draw from the
    // character table.
    std::vector<int32_t> chosen;
    auto add = [&](bool suspect) {
        const int32_t index =
            people ? people->PickRandom(!suspect, suspect, chosen.data(), static_cast<int32_t>(chosen.size())) : 0;
        chosen.push_back(index);
        const CharData* entry = people ? people->GetEntry(index) : nullptr;
        ScenarioCharacter character;
        const char* skin = entry ? entry->model.Text() : "";
        const int32_t weapon = suspect && guns ? guns->PickRandomPrimary(true) : 0;
        const int32_t sidearm = suspect && guns ? guns->PickRandomSidearm(true) : 0;
        if (*skin) {
            Scenario::SetCharacter(character, skin, entry->name.Text(), entry->description.Text(), suspect ? 3 : 2,
                                   !suspect, weapon, suspect ? 100 : 0, sidearm, suspect ? 100 : 0);
        } else {
            // Without a usable table entry the character is still added, with health, type and
            // side only, so the counts hold.
            character.health = 100;
            character.type = suspect ? 3 : 2;
            character.friendly = !suspect;
        }
        current_->characters.push_back(std::move(character));
        // The reference is taken after the push and used at once; the next push may move the
        // vector's elements and invalidate it.
        ScenarioCharacter& placed = current_->characters.back();
        // Suspects are picked with the officers' mode; only civilians use the random civilian
        // mode.
        PlaceInCell(c.nav, usage, suspect ? 0 : 1, suspect ? kOfficerMode : kRandomCivilianMode, kCharacterKind,
                    placed.origin, placed.angle, kNoCubeCell);
    };
    for (int32_t i = 0; i < n; ++i)
        add(false);
    for (int32_t i = 0; i < s; ++i)
        add(true);
}

void ScenarioList::SpawnStarts(PlacementContext& c) {
    if (!current_ || !c.world) return;
    // Random co-op gets its officer starts from PlaceElementAtEntryPort, so spawning them here as
    // well would repeat them.
    if (!(IsCoopGameType() && c.setup && c.setup->scenarioIndex == kScenarioRandom))
        current_->SpawnOfficerStarts(*c.world, c.setup, c.career);
    for (const ScenarioCharacter& character : current_->characters)
        SpawnCharacterStart(character, *c.world);
}

// Scoring is read before the early return, so it also happens when the map's own starts are used.
// The world object lives on this stack frame and is only valid for the duration of Place.
void RunScenarioPlacement(ScenarioList& scenarios, GameSetup& setup, const Career* career, CubeCellMapService* nav) {
    const bool rosterMode = IsMultiplayer() || IsSinglePlayerMode() || IsCustomCareer();
    const PlacementKind kind = SelectPlacement(setup.gameType, setup.scenarioIndex, rosterMode);
    scenarios.ReadDeathmatchScoring();
    if (kind == PlacementKind::kMapStarts) return;
    EntityPlacementWorld world;
    PlacementContext context{&setup, career, &world, nav};
    scenarios.Place(kind, context);
}
