#pragma once
// Everything about the game being set up or played: name, map and type, the
// ten roster slots with the players' records, options and limits, scenario and
// entry points, score rows, match end, and what this machine knows of the
// host. The application owns one for its life; the game browser keeps one
// more per listed game. A single-player mission is a co-op game (type 0) that
// is not multiplayer.
#include <cstdint>

#include "engine/PtrArray.h"
#include "engine/ResourceTable.h"
#include "game/data/RosterSource.h"
#include "game/data/Str.h"
#include "game/entity/NetTransport.h"

class GameSetup;
class DropInMission;
class OfficerProfile;
class ModManager;
struct MPModelData;
struct ScenarioInfo;

inline constexpr int32_t kRosterSlots = 10;
inline constexpr int32_t kScoreRows = 13;
inline constexpr int32_t kMissionNameSize = 32;

// Records exchanged before a game, little-endian, text fields zero-padded.
inline constexpr uint32_t kShortGameInfoSize = 242;
inline constexpr uint32_t kFullGameInfoSize = 1058;
inline constexpr uint32_t kPlayerRecordSize = 67;
// An ignored word, the full record, the change mask; what the session protocol adds follows.
inline constexpr uint32_t kGameInfoUpdateSize = 1064;
inline constexpr uint16_t kShortGameInfoVersion = 12;
inline constexpr uint16_t kFullGameInfoVersion = 109;

// Change mask bits of an update.
inline constexpr uint16_t kChangeRoster = 0x0001;
inline constexpr uint16_t kChangePlayers = 0x0002;
inline constexpr uint16_t kChangeSide0 = 0x0004;
inline constexpr uint16_t kChangeSide1 = 0x0008;
inline constexpr uint16_t kChangeOptions = 0x0010;
inline constexpr uint16_t kChangeLoadouts = 0x0020;
inline constexpr uint16_t kChangeEverything = 0x7FFF;
inline constexpr uint16_t kImposeLoadout = 0x8000;

// Pre-game message types (the pre-game ping is the probe, kMsgProbe 38).
inline constexpr int32_t kMsgGameInfoUpdate = 34;
inline constexpr int32_t kMsgModListRequest = 36;
inline constexpr int32_t kMsgModList = 37;
inline constexpr int32_t kMsgServerPingRequest = 40;

// Roster slot words; 0 or more is the occupant's index in the player list.
inline constexpr int32_t kSlotOpen = -1;
inline constexpr int32_t kSlotClosed = -2;
inline constexpr int32_t kSlotComputer = -3;

// Game types.
inline constexpr int32_t kGameCoop = 0;
inline constexpr int32_t kGameFreeForAll = 1;
inline constexpr int32_t kGameTeamDeathmatch = 2;
inline constexpr int32_t kGameLastManStanding = 3;

// Scenario indexes below 0.
inline constexpr int32_t kScenarioStandard = -2;
inline constexpr int32_t kScenarioRandom = -1;

// Bits of the tutorial flags.
inline constexpr uint32_t kTutorialOn = 1;
inline constexpr uint32_t kTutorialMessages = 2;
inline constexpr uint32_t kTutorialZappers = 4;
inline constexpr uint32_t kTutorialOfficerAI = 8;

// The words of a player's loadout.
enum LoadoutWord : int32_t {
    kPrimaryGun,
    kPrimaryAmmo1,
    kPrimaryAmmo2,
    kSecondaryGun,
    kSecondaryAmmo1,
    kSecondaryAmmo2,
    kFlashbangs,
    kC2Charges,
    kGasGrenades,
    kModel,
    kCamo,
    kLoadoutWords
};

struct ScoreRow {
    Str name;
    int32_t goodKills = 0;
    int32_t badKills = 0;
    int32_t timesDied = 0;
    int32_t evacuations = 0;
    int32_t score = 0;
    int32_t charId = -1;
    int32_t slot = 0;
    uint8_t firstSide = 0;

    void Clear() { *this = ScoreRow(); }
};

// One entry of the host's mods and drop-in missions.
struct RequiredMod {
    char name[32] = {};
    uint32_t checksum = 0;
};

// What the setup record tells and asks of the application's other objects:
// the career, the scenario list, the mods, the lobby and the mission set-up
// screen. The application installs its own; without one the answers are those
// of a machine with no career, scenarios, mods or lobby.
class SetupLinks {
public:
    virtual ~SetupLinks() = default;
    // The career object learns the mission by name, and that the entry points went back to 0.
    virtual void CareerMissionChosen(const char* /*mapName*/) {}
    virtual void CareerEntryPointsReset() {}
    virtual void SelectScenarioMap(const char* /*mapName*/) {}
    // The name of a custom scenario of the current map ("" when it has none); null past the list.
    virtual const char* GetScenarioName(int32_t /*index*/) { return nullptr; }
    // The custom scenario; null when it does not exist.
    virtual const ScenarioInfo* GetScenario(int32_t /*index*/) { return nullptr; }
    // The scenario list's current scenario becomes this one.
    virtual void SelectScenario(int32_t /*index*/) {}
    // The drop-in mission whose map this is; null for a built-in map.
    virtual DropInMission* FindDropInMission(const char* /*mapName*/) { return nullptr; }
    // The career's text of an entry port of a side (0 first, 1 second) of a built-in map; null for none.
    virtual const char* GetEntryPointName(int32_t /*side*/, int32_t /*index*/) { return nullptr; }
    // The career's entry port of a side, which it steps itself on a built-in map.
    virtual int32_t GetCareerEntryPort(int32_t /*side*/) { return 0; }
    virtual void SetCareerEntryPort(int32_t /*side*/, int32_t /*index*/) {}
    virtual void StepCareerEntryPort(int32_t /*side*/, int32_t /*step*/) {}
    // The career's current mission; "" for none.
    virtual const char* GetCareerMissionName() { return ""; }
    // This machine hosts an online game and the lobby has a game room for it.
    virtual bool HostsOnlineRoom() { return false; }
    virtual void PublishShortGameInfo(GameSetup& /*setup*/) {}
    // The player list index that the mission set-up screen shows; -1 when it is not open.
    virtual int32_t GetShownPlayer() { return -1; }
    virtual void ShowPlayer(int32_t /*index*/) {}
    // The active officer profile that the local player's loadout follows; null for none.
    virtual OfficerProfile* GetActiveProfile() { return nullptr; }
    // The career's officer records that computer players take their names and races from; null past the list.
    virtual const char* GetOfficerFirstName(int32_t /*index*/) { return nullptr; }
    virtual int32_t GetOfficerRace(int32_t /*index*/) { return 0; }
    // A pre-game message to the setup's host; by default one datagram to its address.
    virtual void SendToHost(const GameSetup& setup, int32_t type, const uint8_t* payload, uint32_t size, bool reliable);
    virtual ModManager* GetModManager() { return nullptr; }
    // This machine's data-file checksum.
    virtual uint32_t GetLocalDataChecksum() { return 0; }
    virtual void SetCustomCampaign(bool /*custom*/) {}
    // Texts for the developer's debug output; the game discards them.
    virtual void DebugText(const char* /*text*/) {}
};

// Null: the default answers above.
void SetSetupLinks(SetupLinks* links);
SetupLinks& TheSetupLinks();

class PlayerInfo {
public:
    PlayerInfo() = default;
    ~PlayerInfo();
    PlayerInfo(const PlayerInfo&) = delete;
    PlayerInfo& operator=(const PlayerInfo&) = delete;

    // Releases the transports, stores the values and clears the per-game
    // state; a local player takes its loadout from the profile, any other gets
    // the default loadout (full magazines when it is a computer player, client
    // id -1) and the side rules of its slot.
    void Set(const char* name, int32_t clientId, int32_t slot, int32_t race, int32_t playerId, int32_t extraId,
             uint32_t routingId, uint8_t firewall, int32_t local);
    // Copies the player's values (no transports, no per-mission counters).
    void CopyFrom(const PlayerInfo& other);
    void SetLocal(int32_t flag);
    void LoadLoadoutFromProfile();

    // Loadout setters; a local player's choice also goes to the active profile.
    void SetPrimaryGun(int32_t gun);
    void SetPrimaryAmmo1(int32_t count);
    void SetPrimaryAmmo2(int32_t count);
    void SetSecondaryGun(int32_t gun);
    void SetSecondaryAmmo1(int32_t count);
    void SetSecondaryAmmo2(int32_t count);
    void SetFlashbangs(int32_t count);
    void SetGasGrenades(int32_t count);
    void SetC2Count(int32_t count);
    // The side rules of the game type and slot may replace the model.
    void SetModel(int32_t model);
    void SetCamo(int32_t camo);

    void SetTransportA(NetTransport* transport) { transports[0] = TransportRef<NetTransport>(transport); }
    void SetDirectTransport(NetTransport* transport) { transports[1] = TransportRef<NetTransport>(transport); }
    void SetTransportB(NetTransport* transport) { transports[2] = TransportRef<NetTransport>(transport); }
    void SetTransportC(NetTransport* transport) { transports[3] = TransportRef<NetTransport>(transport); }
    void ReleaseTransports();

    // Copies count names of up to 31 characters each.
    void SetMissionNames(const char* const* names, int32_t count);
    // The names of a join request: a u32 count at byte 76, the 32-byte names from byte 80.
    // False, changing nothing, when the payload is shorter than its count says.
    bool SetMissionNames(const uint8_t* payload, uint32_t size);
    // The local player has every mission.
    bool HasMission(const char* name) const;

    // The 67-byte record of the player; reading it clears the local and
    // per-mission state and applies the side rules of the slot.
    void WriteRecord(uint8_t* out) const;
    void SetFromRecord(const uint8_t* record);

    Str name;
    int32_t race = 0; // 0..5
    int32_t clientId = -1;
    int32_t slot = 0;
    int32_t status = 0;
    int32_t local = 1;
    int32_t playerId = 0;
    int32_t secondAddress = 0;
    int32_t missionCounters[2] = {};
    // First link, direct link (preferred while open), second link, fourth link.
    TransportRef<NetTransport> transports[4];
    uint32_t routingId = 0;
    uint8_t firewall = 0;
    uint8_t ready = 0;
    uint8_t firstSide = 1;
    uint16_t loadout[kLoadoutWords] = {};
    uint8_t computer = 0;
    uint8_t kept = 0;
    uint8_t left = 0;
    int32_t missionNameCount = 0;
    char* missionNames = nullptr; // owned, missionNameCount x kMissionNameSize bytes

    // The record whose game type and side rules apply; set by GameSetup::AddPlayer.
    GameSetup* setup = nullptr;

    // The pre-game session's ping of the player (ms), and the timer values of its last
    // answer and of the last ping sent to it (0: none yet).
    int32_t ping = 0;
    uint32_t lastPingReply = 0;
    uint32_t lastPingSent = 0;

private:
    // The two counts of a gun slot kept within the gun's total.
    void SetAmmo(int32_t gunWord, int32_t word, int32_t otherWord, int32_t count);
    void StoreGun(int32_t gunWord, int32_t gun);
    // A local player's loadout word into the active profile.
    void WriteProfile(int32_t word);
};

class GameSetup : public RosterSource {
public:
    GameSetup();
    ~GameSetup() override;
    GameSetup(const GameSetup&) = delete;
    GameSetup& operator=(const GameSetup&) = delete;

    // Back to the reset defaults; deletes every player. Keeps the host flag,
    // difficulty, seed, the host's checksums, the mod-list state, the required
    // lists and the host mission text.
    void Reset();
    // Reset, then takes the other's game, roster and copies of its players.
    void CopyFrom(const GameSetup& other);
    // Before the next mission of a running network game.
    void PrepareMission(const char* mapName);
    // After a mission.
    void FinishMission();
    void SetGameType(int32_t type);
    void SetMap(const char* name);
    // Chooses the scenario by index (-2 standard, -1 random, else a custom one);
    // on the host a custom one sets the title and the objectives text.
    void SetScenario(int32_t index);
    void RefreshEntryPointNames();
    // Step the side's entry point through its source, wrapping at both ends.
    void NextEntryPoint(int32_t side);
    void PreviousEntryPoint(int32_t side);
    void UpdateEntryPointName(int32_t side);
    const char* GetEntryPointName(int32_t side) const;
    int32_t GetEntryPointIndex(int32_t side) const;
    // The chosen scenario's start entry names, packed for the clients: each
    // name between characters 2 and 3, the officers' first, then character 1,
    // then the opposing ones. A client answers what the host sent.
    Str BuildScenarioNameLists();
    // A client's copy of the host's packed lists.
    void ParseScenarioNameLists(const char* text);

    // The option steppers of the game-options screen.
    void IncSuspects();
    void DecSuspects();
    void ToggleRandomSuspects();
    void IncCivilians();
    void DecCivilians();
    void ToggleRandomCivilians();
    void SetTimeLimit(int32_t minutes) { timeLimit = minutes; }
    void IncTimeLimit();
    void DecTimeLimit();
    void ToggleRandomTime();
    void IncKillLimit();
    void DecKillLimit();
    void IncRespawnLimit();
    void DecRespawnLimit();

    // The player list and roster. The list owns its records.
    void AddPlayer(PlayerInfo* player);
    // Takes the record out of the list without deleting it.
    void RemovePlayer(PlayerInfo* player);
    // As RemovePlayer, then deletes the record; it serves to remove computer players.
    void DeletePlayer(PlayerInfo* player);
    // A computer player with a random officer's name and a random loadout on the slot.
    PlayerInfo* AddAIPlayer(int32_t slot);
    // Every slot change of the set-up screens: request -1 open, -2 closed, -3
    // a computer player, else a player list index to move or swap here.
    void SetSlot(int32_t slot, int32_t request);
    // The first other slot of the slot's search range whose word is wanted (any
    // player index when wanted is 0 or more); the slot itself when none.
    int32_t FindSlot(int32_t slot, int32_t wanted) const;
    // Stores the slot and applies the side rules of the game type.
    void SetPlayerSlot(PlayerInfo& player, int32_t slot);
    void GetSlotLabel(int32_t slot, Str& out) const;
    // 0 for no player, else the side (1 or 2) the game type gives the player's slot; 0 outside the team types.
    int32_t GetPlayerTeam(const PlayerInfo* player) const;
    // 0 for no player, 1 for a first-side model, 2 for a second-side one.
    int32_t GetModelTeam(const PlayerInfo* player) const;
    // The first human player of slots 0-4 and of slots 5-9; either may be null.
    void GetTeamLeaders(PlayerInfo*& first, PlayerInfo*& second) const;
    PlayerInfo* FindPlayerByRoutingId(uint32_t routingId) const;
    PlayerInfo* FindPlayerByName(const char* name) const;

    // What the server's character creation reads of a player; the defaults when there is none.
    // Nine words: primary gun, secondary gun, the two primary counts, the two
    // secondary counts, flashbangs, gas grenades, C2 charges.
    void GetPlayerLoadout(int32_t clientId, int32_t out[9]) const;
    bool IsSlotOccupied(int32_t slot) const;
    const char* GetSlotModelName(int32_t slot) const;
    const MPModelData* GetSlotModel(int32_t slot) const;
    const char* GetSlotPlayerName(int32_t slot) const;
    const char* GetSlotCamoName(int32_t slot) const;
    int32_t GetSlotRace(int32_t slot) const;
    // -1, no machine's id, for a slot without a player.
    int32_t GetSlotClientId(int32_t slot) const;

    // The records of the game for other machines.
    void BuildGameInfo(uint8_t* out) const;     // kShortGameInfoSize bytes
    void BuildFullGameInfo(uint8_t* out) const; // kFullGameInfoSize bytes
    // kGameInfoUpdateSize bytes: the record and the mask (everything from a host, with the
    // mask's loadout imposition).
    void FillGameInfoUpdate(uint16_t mask, uint8_t* out) const;

    // Each reader refuses (false, nothing changed) a record that is too short
    // or of another version, and an extension shorter than its counts say.
    // A listed game from its announcement; extended: the extension follows the record.
    bool LoadFromGameInfo(const uint8_t* data, uint32_t size, uint32_t address, uint32_t port, int32_t lanGame,
                          bool extended);
    // A joining machine's setup from the host's full record.
    bool JoinFromFullGameInfo(const uint8_t* data, uint32_t size, uint32_t address, uint32_t port);
    // The roster, options, scenario and entry points of a full record.
    bool LoadFromFullGameInfo(const uint8_t* data, uint32_t size);
    // Merges an update under the authority rules: the host owns roster and
    // options, each side's leader its entry point and its computer players'
    // loadouts, every player its own loadout. sender is the client id that the
    // message's link is bound to, never one the message claims.
    bool ApplyGameInfoUpdate(const uint8_t* update, uint32_t size, int32_t sender);
    // An update message as it arrived: the host drops one whose claimed
    // sender is not the client bound to the link it came on; a client takes
    // updates from the host's link only (bound is kServerPeerId there).
    bool AcceptGameInfoUpdate(int32_t claimedSender, int32_t bound, const uint8_t* payload, uint32_t size);
    // Player entries of 34 bytes: firewall, computer, name.
    void LoadPlayers(int32_t count, const uint8_t* entries);
    // Answer 41: host mission text and player entries.
    bool SetServerPingReply(const uint8_t* data, uint32_t size);

    // The joining machine's mod list exchange.
    void RequestModList();
    // Answer 37; false when ignored.
    bool ReadModList(const uint8_t* data, uint32_t size);
    // n 36-byte entries: name, checksum.
    void SetRequiredMods(int32_t n, const uint8_t* entries, bool first, bool last);
    bool AllRequiredMapsPresent() const;
    void ActivateRequiredMods();
    void SendPing();
    void RequestServerPing();

    // The host's match-end test over the client game's characters; sets the
    // result bits and, on the host only, the match-over byte it returns.
    uint8_t CheckMatchOver();
    uint8_t GetMatchResult(bool& killLimitReached, bool& timeLimitReached, bool& oneLeft) const;
    // Recounts the maximum players and republishes a change.
    void PublishGameInfo();
    PlayerInfo* GetLocalPlayer() const;
    PlayerInfo* FindPlayerByClientId(int32_t clientId) const;
    PlayerInfo* FindPlayerByPlayerId(int32_t playerId) const;
    PlayerInfo* FindPlayerBySlot(int32_t slot) const;
    PlayerInfo* PlayerAt(int32_t index) const {
        return index >= 0 && index < players.Count() ? players.At(index) : nullptr;
    }
    int32_t GetPlayerListSize() const { return players.Count(); }

    // RosterSource: the players that have not left, by slot.
    int32_t GetPlayerCount() const override;
    RosterEntry GetPlayer(int32_t index) const override;

    int32_t roster[kRosterSlots] = {};
    ObjectPtrArray<PlayerInfo> players{20};
    Str gameName;
    int32_t gameType = kGameCoop;
    int32_t difficulty = 1;
    Str mapName;
    ObjectPtrArray<Str> requiredMapNames{20};
    Str subTypeLabel;
    uint32_t hostMissionChecksum = 0;
    uint32_t tutorialFlags = 0;
    uint32_t hostAddress = 0;
    uint32_t hostPort = 0;
    Str hostAddressText;
    int32_t host = 0;
    int32_t multiplayer = 0;
    int32_t lan = 0;
    int32_t passwordRequired = 0;
    int32_t inProgress = 0;
    int32_t contentMismatch = 1;
    int32_t hostConnectivity = 1;
    ResourceHandle pendingMissionSound = 0;
    int32_t pendingMissionSoundParam = 0;
    int32_t seed = -1;
    int32_t playerCount = 0;
    int32_t computerPlayerCount = 0;
    int32_t maxPlayers = 10;
    int32_t recordVersion = 0;
    DropInMission* dropInMission = nullptr;
    int32_t stealth[2] = {1, 1}; // 1 stealth, 0 dynamic; slots 0-4, then 5-9
    Str entryPointNames[2];
    int32_t assumeAI = 1;
    int32_t respawnAI = 1;
    int32_t respawnLimit = -1; // -1 unlimited
    int32_t lifeSupport = 0;
    int32_t useBaseCamps = 0;
    int32_t paintball = 0;
    int32_t suspects = -5;  // negative: random, the magnitude kept
    int32_t civilians = -2; // negative: random
    int32_t timeLimit = 0;  // minutes; 0 or less: none
    float timeLimitStart = 0.0f;
    int32_t killLimit = 0;
    int32_t scenarioIndex = kScenarioStandard;
    uint32_t hostDataChecksum = 0;
    Str scenarioName;
    Str scenarioTitle;
    Str objectivesText;
    int32_t entryPointIndex[2] = {};
    ScoreRow scoreRows[kScoreRows];
    uint8_t matchOver = 0;
    uint32_t matchResult = 0; // bit 0 kill limit, bit 1 time limit, bit 2 one contender left
    int32_t modListComplete = 0;
    int32_t modChunkCount = 0;
    int32_t modLastChunk = 0;
    int32_t modRequestId = 0;
    ObjectPtrArray<RequiredMod> requiredMods{20};
    int32_t playersReceived = 0;
    int32_t hostMissionTextReceived = 0;
    Str hostMissionText;
    int32_t careerGame = 0;
    int32_t singlePlayerMode = 0;
    ObjectPtrArray<Str> entryPointLists[2]{ObjectPtrArray<Str>(20), ObjectPtrArray<Str>(20)};
    Str packedEntryPointLists;

private:
    // Deletes the players that left and recounts; ready is what every player's flag becomes.
    void DropLeftPlayers();
    void RecountPlayers();
    void ClearMissionState(uint8_t ready);
    void Republish();
    void StepEntryPoint(int32_t side, int32_t step);
    // The slot change without the second side's followers.
    void ChangeSlot(int32_t slot, int32_t request);
    // Stores the slot in the player and its list index in the roster.
    void MovePlayer(PlayerInfo& player, int32_t slot);
    void SwapPlayers(PlayerInfo& a, PlayerInfo& b);
    // The occupant of a slot, by its roster word or, for a computer player's -3, by its slot.
    PlayerInfo* Occupant(int32_t slot) const;
    // The occupants of the roster, by slot, leaving out those that left.
    int32_t CollectShown(const PlayerInfo** out) const;
};
