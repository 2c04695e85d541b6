#pragma once
// The one receiver of the screens' handler commands and show notices: it
// picks the screen handler by the sending screen's name, and after every
// handled record sends the sending screen one refresh.
#include <cstdint>

#include "engine/RegisteredObject.h"
#include "game/data/Str.h"
#include "ui/menus/MenuMessages.h"

class MenuHandler : public RegisteredObject {
public:
    MenuHandler() : name("test") {}
    ~MenuHandler() override = default;
    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;

    // A reply to the object in the received record's Param, freed once delivered.
    void Reply(int32_t action, const char* sender, const char* command, int32_t code = 0, int32_t state = 5);
    // Posts the application event with the current mission's name as data.
    void PostMissionEvent(uint32_t event);

    Str name;
    MenuCommand* record = nullptr;
    uint32_t primaryPageShown = 0;
    int32_t code = 0;
    Str currentScreenName;
};

void DispatchMenuMessage(MenuHandler& handler);
void HandleMainMenuCommand(MenuHandler& handler);
void HandleMissionMainCommand(MenuHandler& handler);
void HandleElementMainCommand(MenuHandler& handler);
void HandleWeaponMainCommand(MenuHandler& handler);
void HandleWeaponScreenCommand(MenuHandler& handler);
void HandleTacticalScreenCommand(MenuHandler& handler);
void HandleGearScreenCommand(MenuHandler& handler);
// The career, personnel and debrief screens.
void HandleDebriefCommand(MenuHandler& handler);
void HandleCoopDebriefCommand(MenuHandler& handler);
void HandleCareerDebriefCommand(MenuHandler& handler);
void HandlePlayerInfoCommand(MenuHandler& handler);
void HandleSquadCommand(MenuHandler& handler);
void HandleConfirmCommand(MenuHandler& handler);
void HandleCareerMissionCommand(MenuHandler& handler);
void HandleCareerElementCommand(MenuHandler& handler);
void HandleVanCommand(MenuHandler& handler);
void HandlePreBriefCommand(MenuHandler& handler);
void HandleEducationCommand(MenuHandler& handler);

// The 16 career missions in the board's order, whose buttons follow "MissionA".
extern const char* const CareerMissionScreens[16];

// The mission buttons' base slot, looked up once per run; -1 until then.
extern int32_t missionPageBase;
