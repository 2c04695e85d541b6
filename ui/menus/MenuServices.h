#pragma once
// What the menus ask of the rest of the game: menu texts, dialog lines,
// prompts, scripts, application events, the game set-up and the career. The
// program's services sit on the game application; tests install fakes.
#include <cstdint>
#include <string>

#include <memory>

#include "engine/GResource.h"
#include "game/data/Str.h"

class RegisteredObject;
struct SessionStartParams;

// The career's side as the menus use it; officers are numbered as the menu
// variables number them (68 the player's loadout, 69-72 the team roles).
class MenuCareer {
public:
    virtual ~MenuCareer() = default;
    virtual Str GetOfficerFirstName(int32_t officer) = 0;
    virtual Str GetOfficerLastName(int32_t officer) = 0;
    virtual Str GetOfficerNickName(int32_t officer) = 0;
    virtual void SetOfficerFirstName(int32_t officer, const char* text) = 0;
    virtual void SetOfficerLastName(int32_t officer, const char* text) = 0;
    virtual void SetOfficerNickName(int32_t officer, const char* text) = 0;
    virtual int32_t GetOfficerPersonality(int32_t officer) = 0;
    virtual void SetOfficerPersonality(int32_t officer, int32_t personality) = 0;
    virtual int32_t GetOfficerYears(int32_t officer) = 0;
    virtual int32_t GetOfficerRace(int32_t officer) = 0;
    virtual int32_t GetOfficerHealth(int32_t officer) = 0;
    virtual int32_t GetOfficerMedal(int32_t officer, int32_t medal) = 0;
    virtual bool HasYearsForRank(int32_t officer, int32_t rank) = 0;
    virtual Str GetOfficerSerialNumber(int32_t officer) = 0;
    virtual Str GetOfficerBiography(int32_t officer) = 0;
    virtual Str FormatOfficerSerial(int32_t officer) = 0;
    virtual Str FormatOfficerYears(int32_t officer) = 0;
    // The portrait sprite; 0 for the default picture.
    virtual ResourceHandle GetOfficerPortrait(int32_t officer) = 0;

    virtual void NextLeader() = 0;
    virtual void PrevLeader() = 0;
    virtual void AssignOfficerToRole(int32_t role, int32_t position) = 0;
    virtual int32_t GetRoleOfPosition(int32_t position) = 0;

    virtual int32_t GetPrimaryWeapon(int32_t officer) = 0;
    virtual void NextPrimaryWeapon(int32_t officer) = 0;
    virtual void PrevPrimaryWeapon(int32_t officer) = 0;
    virtual void CopyLoadoutToAll(int32_t officer) = 0;
    virtual int32_t GetLoadoutCount(int32_t officer, int32_t item) = 0;
    virtual void IncLoadoutCount(int32_t officer, int32_t item) = 0;
    virtual void DecLoadoutCount(int32_t officer, int32_t item) = 0;

    virtual void Reset() = 0;
    virtual void StartNewCareer() = 0;
    virtual Str GetMissionName() = 0;
    virtual void SetMissionByName(const char* map) = 0;
    // The menu entry of the current drop-in mission's dot; -1 for a built-in mission.
    virtual int32_t DropInMissionSlot() = 0;
    virtual int32_t GetMissionDayFlag() = 0;
    virtual Str GetEntryPortText(int32_t element) = 0;
    virtual int32_t GetEntryPort(int32_t element) = 0;
    virtual void NextEntryPort(int32_t element) = 0;
    virtual void PrevEntryPort(int32_t element) = 0;
    virtual bool GetStealthMode() = 0;
    virtual void SetStealthMode(bool on) = 0;
    // Statistic code of the mission (empty name: the current mission).
    virtual int32_t GetMissionStat(int32_t code, int32_t officer, const char* mission) = 0;
    virtual int32_t GetCareerStat(int32_t code, int32_t officer) = 0;
    virtual int32_t CountCurrentMissionEvents(int32_t eventType, int32_t character) = 0;
    virtual int32_t SumLeadership() = 0;
    // The 17 totals, the last six as percentages.
    virtual void GetLeadershipScores(int32_t (&totals)[17]) = 0;

    // The career and debrief screens.
    virtual void IncOfficerYears(int32_t) {}
    virtual void DecOfficerYears(int32_t) {}
    virtual void NextOfficerRace(int32_t) {}
    virtual void PrevOfficerRace(int32_t) {}
    virtual void FillDefaultNames(int32_t) {}
    virtual void SetElement(int32_t) {}
    virtual void SetOfficerMedal(int32_t, int32_t, int32_t) {}
    virtual void SetLeaderToPlayer() {}
    virtual bool HasMissionRecord(const char*) { return false; }
    virtual Str GetLastHistoryName() { return Str(); }
    // Over once the next mission is "victory" (victory set) or "defeat".
    virtual bool IsCareerOver(bool& victory) {
        victory = false;
        return false;
    }
    virtual void FinishMission() {}
    // Saves under the career's own name; 1 on success.
    virtual int32_t Save() { return 0; }
};

class MenuServices {
public:
    virtual ~MenuServices() = default;
    virtual MenuCareer& Career() = 0;
    // The menu string of the key with its text variables filled in; the not-found text when missing.
    virtual Str GetMenuString(const char* key) = 0;
    virtual void SetMenuString(const char* key, const char* text) = 0;
    // The sound of the first line of the dialog entry; empty when there is none.
    virtual Str DialogSound(const char* noun, const char* verb, const char* caseWord) = 0;
    // Posts the application event, with the data copied when given.
    virtual void PostAppEvent(uint32_t code, const void* data, uint32_t size) = 0;
    // A yes/no question that leaves the game running (the menus are not in a game).
    virtual void PushYesNoPrompt(const RegisteredObject* owner, const char* text, uint32_t yesCode,
                                 uint32_t noCode) = 0;
    virtual void PushSavePrompt(const RegisteredObject* owner, uint32_t savedCode, uint32_t cancelCode) = 0;
    virtual void RunScript(const char* fileName) = 0;
    virtual void Quit() = 0;
    virtual void SetPromptMusic(const char* track, const void* owner) = 0;
    virtual void RaiseOpenPromptCount() = 0;
    virtual void LowerOpenPromptCount() = 0;
    // Opens an http or https address; anything else is refused.
    virtual void OpenAddress(const char* address) = 0;
    virtual Str StudioAddress() = 0;
    // The map's index in the map table (0 when absent).
    virtual int32_t MapIndex(const char* map) = 0;
    // The map table's size, and whether the map at an index is offered for choice (a career
    // map is not: the single-mission screen keeps its button hidden).
    virtual int32_t MapCount() = 0;
    virtual bool IsMapOffered(int32_t index) = 0;
    // Game buttons: index by name (-1), display text, and the display text of the bound key.
    virtual int32_t FindGameButton(const char* name) = 0;
    virtual Str GameButtonText(int32_t button) = 0;
    virtual Str GameButtonKeyText(int32_t button) = 0;
    // The main menu's set-up changes.
    virtual void ResetGameSetup() = 0;
    virtual void SetSetupModes(int32_t singlePlayer, int32_t multiplayer, int32_t lan) = 0;
    virtual int32_t SinglePlayerMode() = 0;
    virtual void ClearCustomCampaign() = 0;
    virtual void LeaveOnlineLobby() = 0;
    // The menu layer's handle, where the handler's prompt answers send the menus.
    virtual uintptr_t MenuLayerHandle() = 0;

    // The career screens' set-up side.
    virtual bool IsCustomCareer() { return false; }
    virtual bool IsMenuVisible() { return true; }
    virtual void HideMenus() {}
    virtual void LoadMapTable() {}
    virtual int32_t IsHost() { return 0; }
    virtual int32_t IsLanGame() { return 0; }
    // Selects the officer profile of the nick name (made with the defaults when new) after copying the names,
    // race and years into it.
    virtual void SelectOfficerProfile(const char*, const char*, const char*, int32_t, int32_t) {}
    // The transports a previous network game left pending move into the record.
    virtual void TakePendingTransports(SessionStartParams&) {}
    // Application event 21 with the record, owned by the event.
    virtual void PostSessionStart(std::unique_ptr<SessionStartParams>) {}
};

// The installed services; null until the program or a test installs them.
MenuServices* Menus();
void SetMenuServices(MenuServices* services);
