/*
 * Answers the mission code's queries from the running application. Settings of the current game
 * come from the setup record or from the global query functions, roster answers from the setup's
 * slots, and officer answers from the career. The career may be absent, so each officer query has
 * a neutral answer for that case: an empty string, zero or false. InstallAppMissionQueries owns
 * the one installed object and registers it with SetMissionQueries, which has to happen before
 * mission code can reach these answers.
 */
#include "game/app/AppMissionQueries.h"

#include <memory>

#include "game/app/Career.h"
#include "game/app/GameApp.h"
#include "game/app/GameQueries.h"
#include "game/app/GameServices.h"
#include "game/app/GameSetup.h"
#include "game/app/Preferences.h"
#include "game/data/MPModelDataTable.h"

GameSetup& AppMissionQueries::Setup() {
    return app_.GetSetup();
}

bool AppMissionQueries::IsMultiplayer() {
    // The leading :: picks the global function; without it the method would call itself without
    // end. The same holds for the other forwarding methods of this class.
    return ::IsMultiplayer();
}
bool AppMissionQueries::IsHost() {
    return ::IsHost();
}
bool AppMissionQueries::IsSinglePlayerMode() {
    return ::IsSinglePlayerMode();
}
bool AppMissionQueries::IsCustomCareer() {
    return ::IsCustomCareer();
}
int32_t AppMissionQueries::GetGameType() {
    return Setup().gameType;
}
bool AppMissionQueries::IsPaintballGame() {
    return ::IsPaintballGame();
}
bool AppMissionQueries::IsLifeSupportOn() {
    return ::IsLifeSupportOn();
}
bool AppMissionQueries::IsTutorial() {
    return ::IsTutorial();
}
bool AppMissionQueries::IsTutorialMsgsOn() {
    return ::IsTutorialMsgsOn();
}
bool AppMissionQueries::IsTutorialZappersOn() {
    return ::IsTutorialZappersOn();
}
int32_t AppMissionQueries::GetGameSeed() {
    return ::GetGameSeed();
}
bool AppMissionQueries::IsLocalPlayerId(int32_t id) {
    // Ids outside 0 to 9 are refused before the local player is looked up, so -1 can never match a
    // local player whose client id is also -1.
    if (id < 0 || id >= 10) return false;
    const PlayerInfo* local = Setup().GetLocalPlayer();
    return local && local->clientId == id;
}

int32_t AppMissionQueries::GetDifficulty() {
    return ::GetDifficulty();
}
int32_t AppMissionQueries::GetDetailLevel() {
    return ::GetDetailLevel();
}
int32_t AppMissionQueries::GetBloodSetting() {
    return ::GetBloodSetting();
}
int32_t AppMissionQueries::GetShootGoodGuysSetting() {
    return ::GetShootGoodGuysSetting();
}
int32_t AppMissionQueries::GetDisplayDialogSetting() {
    return ::GetDisplayDialogSetting();
}
bool AppMissionQueries::IsHardwareRendering() {
    return ::IsHardwareRendering();
}
uint32_t AppMissionQueries::GetCheatFlags() {
    return app_.GetCheatFlags();
}

int32_t AppMissionQueries::GetRespawnOption() {
    return Setup().respawnAI;
}
bool AppMissionQueries::IsAssumeAIOn() {
    return Setup().assumeAI != 0;
}
int32_t AppMissionQueries::GetLivesLimit() {
    return Setup().respawnLimit;
}
int32_t AppMissionQueries::GetSideStealth(int32_t side) {
    // Side 1 reads the second entry and any other value the first, so an unexpected side cannot
    // index outside the pair: side 7 reads stealth[0].
    return Setup().stealth[side == 1 ? 1 : 0];
}
// The choice the career's advantage screen shows.
bool AppMissionQueries::IsCareerStealthOn() {
    // Without a career the answer is off.
    return app_.career && app_.career->GetStealthMode();
}
int32_t AppMissionQueries::GetAITimeBudget(int32_t which) {
    const Preferences& prefs = app_.GetQueryPrefs();
    // Zero asks for the officers' budget; any other value gives the suspects'.
    return which == 0 ? prefs.aiOfficerTime : prefs.aiSuspectTime;
}
void AppMissionQueries::SetTimeDivisor(float divisor) {
    app_.SetTimeDivisor(divisor);
}
void AppMissionQueries::SetChangeTracking(bool on) {
    app_.changeTracking = on ? 1 : 0;
}

bool AppMissionQueries::IsRosterSlotFilled(int32_t slot) {
    return Setup().IsSlotOccupied(slot);
}
const char* AppMissionQueries::GetRosterModelName(int32_t slot) {
    return Setup().GetSlotModelName(slot);
}
const char* AppMissionQueries::GetRosterPlayerName(int32_t slot) {
    return Setup().GetSlotPlayerName(slot);
}
const char* AppMissionQueries::GetRosterCamoName(int32_t slot) {
    return Setup().GetSlotCamoName(slot);
}
const char* AppMissionQueries::GetRosterArmorClass(int32_t slot) {
    const MPModelData* model = Setup().GetSlotModel(slot);
    // Both a missing model and a null armour name become an empty string, so the caller never gets
    // null.
    return model && model->armorName.Text() ? model->armorName.Text() : "";
}
int32_t AppMissionQueries::GetRosterClientId(int32_t slot) {
    return Setup().GetSlotClientId(slot);
}
int32_t AppMissionQueries::GetRosterRace(int32_t slot) {
    return Setup().GetSlotRace(slot);
}
float AppMissionQueries::GetRosterSpeedMult(int32_t slot) {
    const MPModelData* model = Setup().GetSlotModel(slot);
    // A factor of exactly 0 counts as not set and gives the neutral multiplier 1, as does a slot
    // without a model.
    return model && model->armorFactor != 0.0f ? model->armorFactor : 1.0f;
}
void AppMissionQueries::GetScenarioCharacterLoadout(const char* name, int32_t& primary, int32_t& primaryPercent,
                                                    int32_t& secondary, int32_t& secondaryPercent) {
    GetScenarioValues(name, primary, primaryPercent, secondary, secondaryPercent);
}
void AppMissionQueries::GetRosterLoadout(int32_t slot, RosterLoadout& out) {
    // The result is cleared first, so an empty slot yields a default loadout and not what the
    // caller's record held before.
    out = RosterLoadout{};
    GameSetup& setup = Setup();
    if (!setup.IsSlotOccupied(slot)) return;
    int32_t words[9];
    // The setup keeps loadouts by client id, not by slot, hence the conversion. The nine words are
    // the two guns, four loads, flashbangs, gas grenades and charges, in that order.
    setup.GetPlayerLoadout(setup.GetSlotClientId(slot), words);
    out.primaryGun = words[0];
    out.secondaryGun = words[1];
    // Words 2 to 5 go to loads 0 to 3; for example, loads[3] comes from words[5].
    for (int i = 0; i < 4; ++i)
        out.loads[i] = words[2 + i];
    out.flashbangs = words[6];
    out.gasGrenades = words[7];
    out.charges = words[8];
}

OfficerRecord* AppMissionQueries::Officer(int32_t officer) {
    return app_.career ? app_.career->Officer(officer) : nullptr;
}

const char* AppMissionQueries::GetOfficerFirstName(int32_t officer) {
    OfficerRecord* record = Officer(officer);
    // The returned text belongs to the officer's record, so it should be used at once and not
    // kept.
    return record && record->firstName.Text() ? record->firstName.Text() : "";
}
const char* AppMissionQueries::GetOfficerLastName(int32_t officer) {
    OfficerRecord* record = Officer(officer);
    return record && record->lastName.Text() ? record->lastName.Text() : "";
}
bool AppMissionQueries::GetOfficerAttributes(int32_t officer, OfficerAttributes& out) {
    // Cleared before the lookup, so a false return also leaves defaults in the caller's record.
    out = OfficerAttributes{};
    OfficerRecord* record = Officer(officer);
    if (!record) return false;
    out.stress = record->attributes[0];
    out.marksmanship = record->attributes[1];
    out.aggression = record->attributes[2];
    out.experience = record->years;
    out.leadership = record->leadership;
    return true;
}
int32_t AppMissionQueries::GetOfficerRace(int32_t officer) {
    return app_.career ? app_.career->GetOfficerRace(officer) : 0;
}
int32_t AppMissionQueries::GetPrimaryWeapon(int32_t officer) {
    return app_.career ? app_.career->GetPrimaryWeapon(officer) : 0;
}
int32_t AppMissionQueries::GetLoadoutCount(int32_t officer, int32_t item) {
    return app_.career ? app_.career->GetLoadoutCount(officer, item) : 0;
}
int32_t AppMissionQueries::RecordGameEvent(uint32_t word) {
    // The word's bits are passed on as a signed value. The event is dropped when there is no
    // career, and the result is 0 in both cases.
    if (app_.career) app_.career->RecordGameEvent(static_cast<int32_t>(word));
    return 0;
}

void InstallAppMissionQueries(GameApp* app) {
    static std::unique_ptr<AppMissionQueries> installed;
    // The old object is unregistered before reset frees it, so the registered pointer never refers
    // to a deleted object. The new one is registered only after it is fully built.
    SetMissionQueries(nullptr);
    installed.reset(app ? new AppMissionQueries(*app) : nullptr);
    SetMissionQueries(installed.get());
}
