// Scenario choice, the two sides' entry points and the packed entry point
// lists that the host sends its clients.
#include <string>

#include "game/app/GameSetup.h"
#include "game/app/ModManager.h"
#include "game/app/ObjectiveText.h"
#include "game/app/ScenarioInfo.h"
#include "game/data/StringLookup.h"

namespace {

// Each name sits between the open and close marks, and the break separates the two lists. Names A
// and B for the first list and C for the second pack as \x02A\x03\x02B\x03\x01\x02C\x03.
constexpr char kListBreak = '\x01';
constexpr char kNameOpen = '\x02';
constexpr char kNameClose = '\x03';
// A host's packed text holds no more names than this per list.
constexpr int32_t kMostListNames = 64;

bool DeathmatchType(int32_t type) {
    return type == kGameFreeForAll || type == kGameTeamDeathmatch || type == kGameLastManStanding;
}

} // namespace

void GameSetup::SetScenario(int32_t index) {
    SetupLinks& links = TheSetupLinks();
    scenarioIndex = index;
    // Both sides go back to entry 0, since an index kept from the previous scenario could lie
    // beyond the new lists. The career ports are reset with them to stay in step.
    entryPointIndex[0] = entryPointIndex[1] = 0;
    links.SetCareerEntryPort(0, 0);
    links.SetCareerEntryPort(1, 0);
    // Only a host with a non-negative index fills in the scenario texts; a client just stores the
    // index.
    if (index >= 0 && host) {
        scenarioName.Assign(links.GetScenarioName(index));
        if (const ScenarioInfo* scenario = links.GetScenario(index)) {
            links.SelectScenario(index);
            scenarioTitle = scenario->title;
            std::string text = scenario->description.Text();
            // This newline and the one before each objective leave a blank line after the
            // description, then put one objective on each line.
            text += '\n';
            Str line;
            for (const ScenarioObjective& objective : scenario->objectives) {
                BuildObjectiveLine(*scenario, objective, line);
                text += '\n';
                text += line.Text();
            }
            objectivesText.Assign(text.c_str());
        } else {
            scenarioIndex = kScenarioStandard;
        }
    }
    // Must come last, because the names are worked out from the scenario index and entry indexes
    // set above.
    RefreshEntryPointNames();
}

void GameSetup::RefreshEntryPointNames() {
    UpdateEntryPointName(0);
    UpdateEntryPointName(1);
}

namespace {

// The entry points a side steps through; null for a built-in map, whose career steps its own.
struct EntrySource {
    const std::vector<ScenarioStartEntry>* starts = nullptr;
    const ObjectPtrArray<Str>* received = nullptr;
    const std::vector<Str>* mission = nullptr;

    // Returns -1 when there is no list, which callers tell apart from 0 for an empty one.
    int32_t Count() const {
        if (starts) return static_cast<int32_t>(starts->size());
        if (received) return received->Count();
        if (mission) return static_cast<int32_t>(mission->size());
        return -1;
    }
};

} // namespace

// Picks at most one list: the scenario's own on a host, the received names on a client, or the
// drop-in mission's when no scenario is chosen. The result only points into those objects, so use
// it at once and don't keep it.
static EntrySource SourceOf(const GameSetup& setup, int32_t side, bool forName) {
    EntrySource source;
    // Side 1 has its own entries in the deathmatch types; its name comes from them in team deathmatch only.
    const bool own = side == 1 && (forName ? setup.gameType == kGameTeamDeathmatch : DeathmatchType(setup.gameType));
    if (setup.scenarioIndex >= 0) {
        if (setup.host) {
            if (const ScenarioInfo* scenario = TheSetupLinks().GetScenario(setup.scenarioIndex))
                source.starts = own ? &scenario->opposingStarts : &scenario->officerStarts;
        } else {
            source.received = &setup.entryPointLists[own ? 1 : 0];
        }
    } else if (setup.dropInMission) {
        source.mission = &setup.dropInMission->entryPoints;
    }
    return source;
}

void GameSetup::NextEntryPoint(int32_t side) {
    StepEntryPoint(side, 1);
}

void GameSetup::PreviousEntryPoint(int32_t side) {
    StepEntryPoint(side, -1);
}

void GameSetup::StepEntryPoint(int32_t side, int32_t step) {
    if (side < 0 || side > 1) return;
    SetupLinks& links = TheSetupLinks();
    const EntrySource source = SourceOf(*this, side, false);
    const int32_t count = source.Count();
    // A host whose chosen scenario can't be found also has a count of -1, but it must not step the
    // career; it takes the other branch and ends at entry 0.
    if (count < 0 && !(scenarioIndex >= 0 && host)) {
        links.StepCareerEntryPort(side, step);
        entryPointIndex[side] = links.GetCareerEntryPort(side);
    } else {
        // Wraps both ways. With three entries, stepping back from 0 gives (-1 % 3 + 3) % 3 = 2,
        // and stepping on from 2 gives 0. The test for a positive count also avoids dividing by
        // zero.
        entryPointIndex[side] = count > 0 ? ((entryPointIndex[side] + step) % count + count) % count : 0;
        links.SetCareerEntryPort(side, entryPointIndex[side]);
    }
    UpdateEntryPointName(side);
}

void GameSetup::UpdateEntryPointName(int32_t side) {
    if (side < 0 || side > 1) return;
    SetupLinks& links = TheSetupLinks();
    Str& name = entryPointNames[side];
    const int32_t index = entryPointIndex[side];
    const EntrySource source = SourceOf(*this, side, true);
    // A count of -1 makes this false too, so no list is read without a valid index.
    const bool inRange = index >= 0 && index < source.Count();
    if (source.starts) {
        name.Assign(inRange ? (*source.starts)[static_cast<size_t>(index)].label.Text() : nullptr);
    } else if (source.received) {
        name.Assign(inRange ? source.received->At(index)->Text() : nullptr);
    } else if (source.mission) {
        name.Assign(inRange ? (*source.mission)[static_cast<size_t>(index)].Text() : nullptr);
    } else if (scenarioIndex >= 0) {
        name.Assign(nullptr); // a custom scenario that is gone
    } else {
        const char* port = links.GetEntryPointName(side, index);
        if (port && port[0]) {
            name.Assign(port);
        } else {
            // Without a port name, the menu text is looked up by the mission name followed by the
            // index, so a mission called M at index 2 uses the key M2.
            const Str key((std::string(links.GetCareerMissionName()) + std::to_string(index)).c_str());
            LookupMenuString(key, name);
        }
    }
}

const char* GameSetup::GetEntryPointName(int32_t side) const {
    return side >= 0 && side < 2 ? entryPointNames[side].Text() : "";
}

int32_t GameSetup::GetEntryPointIndex(int32_t side) const {
    return side >= 0 && side < 2 ? entryPointIndex[side] : 0;
}

// A client hands back the text it last received. A host rebuilds it on each call, and without a
// scenario the result is empty, without even a list break.
Str GameSetup::BuildScenarioNameLists() {
    if (!host) return packedEntryPointLists;
    std::string text;
    const ScenarioInfo* scenario = scenarioIndex >= 0 ? TheSetupLinks().GetScenario(scenarioIndex) : nullptr;
    if (scenario) {
        for (const ScenarioStartEntry& entry : scenario->officerStarts)
            text += kNameOpen + std::string(entry.name.Text()) + kNameClose;
        text += kListBreak;
        for (const ScenarioStartEntry& entry : scenario->opposingStarts)
            text += kNameOpen + std::string(entry.name.Text()) + kNameClose;
    }
    packedEntryPointLists.Assign(text.c_str());
    return packedEntryPointLists;
}

// Replaces a client's lists with the host's; a host ignores the call because it reads its scenario
// directly.
void GameSetup::ParseScenarioNameLists(const char* text) {
    if (host) return;
    packedEntryPointLists.Assign(text);
    entryPointLists[0].Clear(true);
    entryPointLists[1].Clear(true);
    int32_t list = 0;
    const char* open = nullptr;
    for (const char* p = packedEntryPointLists.Text(); *p; ++p) {
        if (*p == kListBreak) {
            // Names after a break go to the second list, and further breaks change nothing. A name
            // still unclosed at the break is dropped.
            list = 1;
            open = nullptr;
        } else if (*p == kNameOpen) {
            open = p + 1;
        } else if (*p == kNameClose && open) {
            // Names beyond the limit are skipped but the scan goes on, so a long first list
            // doesn't stop the second from being read. An empty name is still added, which keeps
            // later names at the host's indexes.
            if (entryPointLists[list].Count() < kMostListNames)
                entryPointLists[list].Add(new Str(std::string(open, static_cast<size_t>(p - open)).c_str()));
            open = nullptr;
        }
    }
    // The new lists may be shorter: index 4 with three names falls back to 0, as does any index of
    // zero or more with an empty list.
    if (entryPointIndex[0] >= entryPointLists[0].Count()) entryPointIndex[0] = 0;
    // This must pick the same list that SourceOf uses for stepping, or side 1 would be checked
    // against the wrong length.
    const int32_t sideOneList = DeathmatchType(gameType) ? 1 : 0;
    if (entryPointIndex[1] >= entryPointLists[sideOneList].Count()) entryPointIndex[1] = 0;
    RefreshEntryPointNames();
}
