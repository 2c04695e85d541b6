/*
 * Declares the adapter through which mission code, knowing only the MissionQueries interface,
 * reaches the application. It holds a reference to the application and no state of its own, so
 * each answer reflects the moment of the call. Use it through InstallAppMissionQueries, which
 * creates, registers and frees the object.
 */
#pragma once
// The application's answers to the mission queries: the game setup record,
// the preferences and the career of the running GameApp.
#include "game/app/MissionQueries.h"

class GameApp;
class GameSetup;
struct OfficerRecord;

class AppMissionQueries : public MissionQueries {
public:
    // The application is borrowed, so it has to outlive this object; uninstall with null before
    // destroying it.
    explicit AppMissionQueries(GameApp& app) : app_(app) {}

    bool IsMultiplayer() override;
    bool IsHost() override;
    bool IsSinglePlayerMode() override;
    bool IsCustomCareer() override;
    int32_t GetGameType() override;
    bool IsPaintballGame() override;
    bool IsLifeSupportOn() override;
    bool IsTutorial() override;
    bool IsTutorialMsgsOn() override;
    bool IsTutorialZappersOn() override;
    int32_t GetGameSeed() override;
    // True only when a local player exists and its client id equals this id.
    bool IsLocalPlayerId(int32_t id) override;

    int32_t GetDifficulty() override;
    int32_t GetDetailLevel() override;
    int32_t GetBloodSetting() override;
    int32_t GetShootGoodGuysSetting() override;
    int32_t GetDisplayDialogSetting() override;
    bool IsHardwareRendering() override;
    uint32_t GetCheatFlags() override;
    int32_t GetRespawnOption() override;
    bool IsAssumeAIOn() override;
    int32_t GetLivesLimit() override;
    int32_t GetSideStealth(int32_t side) override;
    bool IsCareerStealthOn() override;
    int32_t GetAITimeBudget(int32_t which) override;
    // Together with SetChangeTracking, one of the two calls here that write to the application
    // object itself.
    void SetTimeDivisor(float divisor) override;
    void SetChangeTracking(bool on) override;

    // The roster queries take a slot number, not a client id; GetRosterClientId converts one to
    // the other.
    bool IsRosterSlotFilled(int32_t slot) override;
    const char* GetRosterModelName(int32_t slot) override;
    const char* GetRosterPlayerName(int32_t slot) override;
    const char* GetRosterCamoName(int32_t slot) override;
    const char* GetRosterArmorClass(int32_t slot) override;
    int32_t GetRosterClientId(int32_t slot) override;
    int32_t GetRosterRace(int32_t slot) override;
    float GetRosterSpeedMult(int32_t slot) override;
    // Overwrites the whole output, also for an empty slot.
    void GetRosterLoadout(int32_t slot, RosterLoadout& out) override;
    void GetScenarioCharacterLoadout(const char* name, int32_t& primary, int32_t& primaryPercent,
                                     int32_t& secondary, int32_t& secondaryPercent) override;

    const char* GetOfficerFirstName(int32_t officer) override;
    const char* GetOfficerLastName(int32_t officer) override;
    // False when there is no such officer; the output is then all defaults.
    bool GetOfficerAttributes(int32_t officer, OfficerAttributes& out) override;
    int32_t GetOfficerRace(int32_t officer) override;
    int32_t GetPrimaryWeapon(int32_t officer) override;
    int32_t GetLoadoutCount(int32_t officer, int32_t item) override;
    int32_t RecordGameEvent(uint32_t word) override;

private:
    // Fetched anew on each use and not stored, so a replaced setup record is picked up.
    GameSetup& Setup();
    // Null without a career or for no such officer.
    OfficerRecord* Officer(int32_t officer);

    GameApp& app_;
};

// Installs the answers of the application (null uninstalls and frees them).
void InstallAppMissionQueries(GameApp* app);
