/*
 * Holds the defaults of a game setup, copies one setup to another, moves it from mission to
 * mission and steps its options. Roster words of 0 or more are indexes into the player list, so
 * the two must stay in step. PrepareMission and FinishMission first remove the players that left,
 * then recount, clear per-mission state and republish, so that what goes out describes the
 * remaining players. The career, scenarios and lobby are reached through the SetupLinks object,
 * which falls back to a default one.
 */
#include "game/app/GameSetup.h"

#include <algorithm>
#include <cstring>

#include "game/app/GameQueries.h"
#include "game/data/MapDataTable.h"
#include "game/data/StringLookup.h"

namespace {

SetupLinks gDefaultLinks;
// Borrowed, not owned: whoever installs links must keep them alive, or set null before they go.
// Null selects gDefaultLinks, so TheSetupLinks has an object to return either way.
SetupLinks* gLinks = nullptr;

constexpr int32_t kMostPeople = 60;

// A step or toggle made the value positive: it gives way to the other count.
void GiveWay(int32_t& self, int32_t& other) {
    if (other > 0) {
        other = std::min(other, kMostPeople);
        // The value just made positive is the one cut: with other at 45, a self of 20 becomes 15.
        if (self + other > kMostPeople) self = kMostPeople - other;
    } else {
        self = std::clamp(self, 0, kMostPeople);
    }
}

// Suspects and civilians share one limit; a negative count (random) is first made positive.
void StepPeople(int32_t& self, int32_t& other, int32_t step) {
    // Leaving random uses up the click: -5 becomes 5 for a step up or down, and the step itself is
    // not added.
    if (self < 0) {
        self = -self;
        GiveWay(self, other);
        return;
    }
    self = std::clamp(self + step, 0, kMostPeople);
    // Here the other count yields, unlike in GiveWay: stepping 40 to 41 beside 20 leaves the other
    // at 19.
    if (other > 0 && self + other > kMostPeople) other = kMostPeople - self;
}

void TogglePeople(int32_t& self, int32_t& other) {
    // The sign marks random and the magnitude is kept, so 5 and -5 swap back and forth. 0 has no
    // sign to flip and becomes -1.
    self = self == 0 ? -1 : -self;
    if (self > 0) GiveWay(self, other);
}

void StepTime(int32_t& minutes, int32_t step) {
    // As with people, a negative time only turns positive: -10 becomes 10 whatever the step. The
    // result is held to 0 to 120.
    minutes = minutes < 0 ? -minutes : minutes + step;
    minutes = std::clamp(minutes, 0, 120);
}

} // namespace

void SetSetupLinks(SetupLinks* links) {
    gLinks = links;
}
SetupLinks& TheSetupLinks() {
    return gLinks ? *gLinks : gDefaultLinks;
}

GameSetup::GameSetup() {
    // The lists own their elements; the setting is made before Reset, which clears the player list
    // and deletes its records.
    players.SetOwnsElements(true);
    requiredMapNames.SetOwnsElements(true);
    requiredMods.SetOwnsElements(true);
    entryPointLists[0].SetOwnsElements(true);
    entryPointLists[1].SetOwnsElements(true);
    Reset();
    // Reset leaves the difficulty alone, so it is read once here and survives later resets.
    difficulty = GetDifficulty();
}

GameSetup::~GameSetup() = default;

void GameSetup::Reset() {
    for (int32_t i = 0; i < kRosterSlots; ++i)
        roster[i] = i < 5 ? kSlotOpen : kSlotClosed;
    players.Clear(true);
    gameName.Assign(nullptr);
    gameType = kGameCoop;
    mapName.Assign(nullptr);
    tutorialFlags = 0;
    hostAddress = 0;
    hostPort = 0;
    multiplayer = 0;
    lan = 0;
    passwordRequired = 0;
    inProgress = 0;
    hostConnectivity = 1;
    pendingMissionSound = 0;
    pendingMissionSoundParam = 0;
    playerCount = 0;
    computerPlayerCount = 0;
    maxPlayers = 10;
    recordVersion = 0;
    dropInMission = nullptr;
    stealth[0] = stealth[1] = 1;
    entryPointNames[0].Assign(nullptr);
    entryPointNames[1].Assign(nullptr);
    assumeAI = 1;
    respawnAI = 1;
    respawnLimit = -1;
    lifeSupport = 0;
    useBaseCamps = 0;
    paintball = 0;
    suspects = -5;
    civilians = -2;
    timeLimit = 0;
    timeLimitStart = 0.0f;
    killLimit = 0;
    scenarioIndex = kScenarioStandard;
    scenarioName.Assign(nullptr);
    scenarioTitle.Assign(nullptr);
    objectivesText.Assign(nullptr);
    entryPointIndex[0] = entryPointIndex[1] = 0;
    matchOver = 0;
    matchResult = 0;
    careerGame = 0;
    singlePlayerMode = 0;
}

void GameSetup::CopyFrom(const GameSetup& other) {
    // Copying a setup onto itself would have Reset delete the very players that are to be copied.
    if (&other == this) return;
    // What is not assigned below keeps its reset default, among it the scenario, the people counts
    // and the time, kill and respawn limits.
    Reset();
    mapName = other.mapName;
    gameName = other.gameName;
    gameType = other.gameType;
    tutorialFlags = other.tutorialFlags;
    hostAddress = other.hostAddress;
    hostPort = other.hostPort;
    host = other.host;
    multiplayer = other.multiplayer;
    passwordRequired = other.passwordRequired;
    inProgress = other.inProgress;
    pendingMissionSound = other.pendingMissionSound;
    pendingMissionSoundParam = other.pendingMissionSoundParam;
    seed = other.seed;
    maxPlayers = other.maxPlayers;
    recordVersion = other.recordVersion;
    entryPointIndex[0] = other.entryPointIndex[0];
    entryPointIndex[1] = other.entryPointIndex[1];
    careerGame = other.careerGame;
    lan = other.lan;
    // Words of 0 or more index the player list, so the copies further down are added in the
    // source's order.
    std::copy(std::begin(other.roster), std::end(other.roster), roster);
    stealth[0] = other.stealth[0];
    stealth[1] = other.stealth[1];
    entryPointNames[0] = other.entryPointNames[0];
    entryPointNames[1] = other.entryPointNames[1];
    computerPlayerCount = 0;
    for (int32_t i = 0; i < other.players.Count(); ++i) {
        const PlayerInfo* source = other.players.At(i);
        if (!source) continue;
        auto* copy = new PlayerInfo();
        // Set before CopyFrom, ahead of AddPlayer, so the record already belongs to this setup
        // while its values are taken over.
        copy->setup = this;
        copy->CopyFrom(*source);
        AddPlayer(copy);
        if (copy->computer) ++computerPlayerCount;
    }
    playerCount = players.Count();
    // Reset keeps the state of these exchanges, so it is cleared here and the copy starts them
    // afresh.
    modListComplete = 0;
    playersReceived = 0;
    hostMissionTextReceived = 0;
}

// Readies the setup for the next mission. A null name counts as an empty one. The career, entry
// points and scenario are touched only when the map differs from the current one; players, counts
// and ready flags are refreshed either way.
void GameSetup::PrepareMission(const char* newMap) {
    if (!newMap) newMap = "";
    DropLeftPlayers();
    SetupLinks& links = TheSetupLinks();
    const bool changed = std::strcmp(newMap, mapName.Text()) != 0;
    if (changed) {
        const Str map(newMap); // the argument may be our own text
        SetMap(map.Text());
        links.CareerMissionChosen(map.Text());
        entryPointIndex[0] = entryPointIndex[1] = 0;
        links.CareerEntryPointsReset();
        links.SelectScenarioMap(map.Text());
        // A career game keeps its scenario. Otherwise a new map goes back to standard in co-op and
        // to random in the other game types.
        if (!careerGame) SetScenario(gameType == kGameCoop ? kScenarioStandard : kScenarioRandom);
    }
    dropInMission = links.FindDropInMission(mapName.Text());
    if (changed) RefreshEntryPointNames();
    inProgress = 0;
    RecountPlayers();
    ClearMissionState(0);
    PublishGameInfo();
    Republish();
}

void GameSetup::FinishMission() {
    DropLeftPlayers();
    RecountPlayers();
    // Everyone is marked ready after a mission, while PrepareMission marks everyone not ready.
    ClearMissionState(1);
    Republish();
}

void GameSetup::SetGameType(int32_t type) {
    gameType = type;
    // The three deathmatch types, 1 to 3, take the random scenario. Co-op takes the standard one,
    // except in a custom career, where the scenario stays as it is.
    if (type >= kGameFreeForAll && type <= kGameLastManStanding)
        SetScenario(kScenarioRandom);
    else if (type == kGameCoop && !IsCustomCareer())
        SetScenario(kScenarioStandard);
    // Each call overwrites a limit chosen earlier: one life for last man standing, unlimited for
    // the rest.
    respawnLimit = type == kGameLastManStanding ? 1 : -1;
}

void GameSetup::SetMap(const char* name) {
    mapName.Assign(name);
    // Below 0 there is no custom scenario, so the label is the map's own description, or the
    // standard text if the table has no such map. From 0 up it is the scenario's name, or a
    // general text when the index is past the list.
    if (scenarioIndex < 0) {
        MapDataTable* maps = GetMapTable();
        const MapData* row = maps && maps->Contains(mapName.Text()) ? maps->FindEntryQuiet(mapName.Text()) : nullptr;
        subTypeLabel.Assign(row ? row->description.Text() : LookupString("OPS_GAMESUBTYPE_STANDARD"));
    } else {
        const char* scenario = TheSetupLinks().GetScenarioName(scenarioIndex);
        subTypeLabel.Assign(scenario ? scenario : LookupString("OPS_GAMESUBTYPE_SCENARIO"));
    }
}

void GameSetup::IncSuspects() {
    StepPeople(suspects, civilians, 1);
}
void GameSetup::DecSuspects() {
    StepPeople(suspects, civilians, -1);
}
void GameSetup::ToggleRandomSuspects() {
    TogglePeople(suspects, civilians);
}
void GameSetup::IncCivilians() {
    StepPeople(civilians, suspects, 1);
}
void GameSetup::DecCivilians() {
    StepPeople(civilians, suspects, -1);
}
void GameSetup::ToggleRandomCivilians() {
    TogglePeople(civilians, suspects);
}
void GameSetup::IncTimeLimit() {
    StepTime(timeLimit, 1);
}
void GameSetup::DecTimeLimit() {
    StepTime(timeLimit, -1);
}

void GameSetup::ToggleRandomTime() {
    // Same sign rule as the people counts: 30 becomes -30 and back, and 0 becomes -1.
    timeLimit = timeLimit == 0 ? -1 : -timeLimit;
    if (timeLimit > 0) timeLimit = std::min(timeLimit, 120);
}

void GameSetup::IncKillLimit() {
    killLimit = std::clamp(killLimit + 1, 0, 100);
}
void GameSetup::DecKillLimit() {
    killLimit = std::clamp(killLimit - 1, 0, 100);
}

void GameSetup::IncRespawnLimit() {
    if (respawnLimit < 100) ++respawnLimit;
    // 0 is not a valid limit, so a step up from -1 (unlimited) passes over it to 1.
    if (respawnLimit == 0) respawnLimit = 1;
}

void GameSetup::DecRespawnLimit() {
    if (respawnLimit > -1) --respawnLimit;
    // The way down mirrors this: from 1 the value passes over 0 to -1.
    if (respawnLimit == 0) respawnLimit = -1;
    // Unlimited lives would never end a last-man-standing match.
    if (gameType == kGameLastManStanding && respawnLimit == -1) respawnLimit = 1;
}

void GameSetup::DropLeftPlayers() {
    // Runs from the end, so taking an entry out does not shift those still to be visited.
    for (int32_t i = players.Count() - 1; i >= 0; --i) {
        PlayerInfo* player = players.At(i);
        if (!player || !player->left) continue;
        RemovePlayer(player);
        // RemovePlayer only takes the record out of the list; freeing it is left to this line.
        delete player;
    }
}

void GameSetup::RecountPlayers() {
    playerCount = players.Count();
    computerPlayerCount = 0;
    for (int32_t i = 0; i < players.Count(); ++i)
        if (players.At(i) && players.At(i)->computer) ++computerPlayerCount;
}

void GameSetup::ClearMissionState(uint8_t ready) {
    for (int32_t i = 0; i < players.Count(); ++i) {
        PlayerInfo* player = players.At(i);
        if (!player) continue;
        player->missionCounters[0] = player->missionCounters[1] = 0;
        player->ready = ready;
    }
}

void GameSetup::Republish() {
    SetupLinks& links = TheSetupLinks();
    // Only the host of an online game with a lobby room publishes; LAN and single-player games
    // stop here.
    if (host && multiplayer && !lan && links.HostsOnlineRoom()) links.PublishShortGameInfo(*this);
}
