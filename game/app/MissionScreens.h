#pragma once
// The front-end screens of the drop-in missions, made while the menu data is
// read: a dot per mission on the mission map, and per mission an information
// screen, an advantage screen and, when it has a short description, a short
// screen, generated as menu text from template controls of the menu data.
#include <cstdint>
#include <string>

#include "game/data/Str.h"

class ModManager;

// A template control as the menu reader stored it.
struct MenuTemplate {
    Str name;
    Str art; // the font of a text box, the sprite of a button or sprite
    int32_t numbers[6] = {};
    char alignment = 'L';
    Str text;      // a text box's text
    Str words[2];  // a variable text box's two words
    Str fields[4]; // a button's sixth to ninth fields
};

// A "Buttons" line of a screen: name, sprite, three numbers, four more fields.
struct MenuButtonFields {
    std::string name, sprite;
    int32_t numbers[3] = {};
    std::string fields[4];
};

// What the generator asks of the menu reader.
class MissionMenuReader {
public:
    virtual ~MissionMenuReader() = default;
    // The control of a screen of the "Mission" definition; null when absent.
    virtual const MenuTemplate* FindTemplate(const char* screen, const char* control) = 0;
    // Reads a screen from the text and adds it to the definition; false when the text is rejected.
    virtual bool ReadScreen(const char* screenName, const std::string& text) = 0;
    virtual void SetMenuString(const char* key, const char* text) = 0;
    virtual void SetGameString(const char* key, const char* text) = 0;
};

// The screen whose "Buttons" section the reader has just opened.
class MissionMenuScreen {
public:
    virtual ~MissionMenuScreen() = default;
    // Adds the button; the id the screen gives it.
    virtual int32_t AddMenuButton(const MenuButtonFields& button) = 0;
};

class DropInMission;

// On "Mission_Main" (exact case) a dot button per drop-in mission.
void AddMissionDots(ModManager& mods, const char* screenName, MissionMenuScreen& screen);
// On the definition "Mission" (exact case) the three screens of each drop-in mission.
void BuildMissionScreens(ModManager& mods, const char* menuName, MissionMenuReader& reader);
// The same over a list of missions in mission-list order.
void AddMissionDots(DropInMission* const* missions, int32_t count, const char* screenName, MissionMenuScreen& screen);
void BuildMissionScreens(DropInMission* const* missions, int32_t count, const char* menuName,
                         MissionMenuReader& reader);
