#pragma once
// What the characters and level entities ask of the application about the
// game being played: its type and options, preferences, cheats, the seed,
// the roster of players and the career's officers. The application installs
// its answers; without them every question gets the "nothing" answer (no
// network game, no cheats, no roster, an empty career), and tests install
// answers of their own.
#include <cstdint>

// A roster player's loadout; the defaults are the answer for a player without one.
struct RosterLoadout {
    int32_t primaryGun = 0;
    int32_t secondaryGun = 3;
    int32_t loads[4] = {5, 5, 5, 5};
    int32_t flashbangs = 11;
    int32_t gasGrenades = 11;
    int32_t charges = 11;
};

// The attribute bytes of an officer's career record.
struct OfficerAttributes {
    uint8_t stress = 0;
    uint8_t marksmanship = 0;
    uint8_t aggression = 0;
    uint8_t experience = 0;
    uint8_t leadership = 0;
};

class MissionQueries {
public:
    virtual ~MissionQueries() = default;

    // Game setup and options. Game types: 0 co-operative, 1 free-for-all,
    // 2 team deathmatch, 3 last man standing.
    virtual bool IsMultiplayer() { return false; }
    virtual bool IsHost() { return false; }
    virtual bool IsSinglePlayerMode() { return false; }
    virtual bool IsCustomCareer() { return false; }
    virtual int32_t GetGameType() { return 0; }
    virtual bool IsPaintballGame() { return false; }
    virtual bool IsLifeSupportOn() { return false; }
    virtual bool IsTutorial() { return false; }
    virtual bool IsTutorialMsgsOn() { return false; }
    virtual bool IsTutorialZappersOn() { return false; }
    // -1 when none was given.
    virtual int32_t GetGameSeed() { return -1; }
    // The game setup's player of that id (below 10) is this machine's.
    virtual bool IsLocalPlayerId(int32_t) { return false; }

    bool IsDeathmatchGame() { return GetGameType() >= 1 && GetGameType() <= 3; }
    bool IsTeamGameType() { return GetGameType() == 0 || GetGameType() == 2; }
    bool IsLastManStandingGame() { return GetGameType() == 3; }

    // Preferences: difficulty 0 easy to 2 hard; detail 0 low to 2 high.
    virtual int32_t GetDifficulty() { return 0; }
    virtual int32_t GetDetailLevel() { return 2; }
    virtual int32_t GetBloodSetting() { return 0; }
    virtual int32_t GetShootGoodGuysSetting() { return 0; }
    virtual int32_t GetDisplayDialogSetting() { return 0; }
    virtual bool IsHardwareRendering() { return true; }
    bool IsHighDetail() { return GetDetailLevel() == 2; }
    bool ShowBloodEffects() { return GetBloodSetting() != 0 && !IsTutorial(); }

    // The flags the console's cheat words toggle.
    virtual uint32_t GetCheatFlags() { return 0; }
    bool IsCheatOn(uint32_t mask) { return (GetCheatFlags() & mask) != 0; }

    // The speed of flowing textures, kept by the application.
    virtual void SetTextureFlowRate(float rate) { textureFlowRate_ = rate; }
    virtual float GetTextureFlowRate() { return textureFlowRate_; }

    // The roster, by slot 0..9.
    virtual bool IsRosterSlotFilled(int32_t) { return false; }
    // Never null: the empty text for none.
    virtual const char* GetRosterModelName(int32_t) { return ""; }
    virtual const char* GetRosterPlayerName(int32_t) { return ""; }
    virtual const char* GetRosterCamoName(int32_t) { return ""; }
    virtual const char* GetRosterArmorClass(int32_t) { return ""; }
    // -1 for a computer-controlled player or none.
    virtual int32_t GetRosterClientId(int32_t) { return -1; }
    // -1 to 5; a slot without a record draws one.
    virtual int32_t GetRosterRace(int32_t slot);
    // 1 when none or 0.
    virtual float GetRosterSpeedMult(int32_t) { return 1.0f; }
    virtual void GetRosterLoadout(int32_t, RosterLoadout& out) { out = RosterLoadout{}; }
    // The current scenario's entry of that character; all 0 when none.
    virtual void GetScenarioCharacterLoadout(const char*, int32_t& primary, int32_t& primaryPercent, int32_t& secondary,
                                             int32_t& secondaryPercent) {
        primary = primaryPercent = secondary = secondaryPercent = 0;
    }

    // The career; officer numbers 68 + p are the officers of roster positions p.
    // Never null: the empty text for none.
    virtual const char* GetOfficerFirstName(int32_t) { return ""; }
    virtual const char* GetOfficerLastName(int32_t) { return ""; }
    // False (and zeros) for no such officer.
    virtual bool GetOfficerAttributes(int32_t, OfficerAttributes& out) {
        out = OfficerAttributes{};
        return false;
    }
    virtual int32_t GetOfficerRace(int32_t) { return 0; }
    // The entry port chosen for element 0 or 1.
    virtual int32_t GetEntryPort(int32_t) { return 0; }
    // 0 "m4", 1 "mp5", 2 "benelli", 3 "MP5S".
    virtual int32_t GetPrimaryWeapon(int32_t) { return 0; }
    virtual int32_t GetLoadoutCount(int32_t, int32_t) { return 0; }
    virtual bool WasCharacterKilled(const char*) { return false; }
    // On the host: the event word into the current mission's record.
    virtual int32_t RecordGameEvent(uint32_t) { return 0; }

    // What the AI reads of the setup, the preferences and the career, and the
    // one application value it sets.
    // 1: computer-controlled characters respawn too.
    virtual int32_t GetRespawnOption() { return 1; }
    // A player may take over a computer-controlled officer of the roster; on, as a fresh setup has it.
    virtual bool IsAssumeAIOn() { return true; }
    // -1 unlimited.
    virtual int32_t GetLivesLimit() { return -1; }
    // Side 0 or 1: 0 lets the side go dynamic at once.
    virtual int32_t GetSideStealth(int32_t) { return 1; }
    virtual bool IsCareerStealthOn() { return true; }
    // The preferences' AI budgets in milliseconds (1-20): 0 officers, 1 the others.
    virtual int32_t GetAITimeBudget(int32_t) { return 20; }
    virtual void SetTimeDivisor(float) {}
    // The application's change tracking of replicated values; off, values set count as first state.
    virtual void SetChangeTracking(bool) {}

private:
    float textureFlowRate_ = 1.0f;
};

// Never null: the null answers while nothing is installed. Null uninstalls.
MissionQueries& TheMissionQueries();
void SetMissionQueries(MissionQueries* queries);
