#pragma once
// What the player sets outside a mission: resolution and adapter, blood,
// lightmaps, friendly fire, volumes, detail, difficulty, mouse, brightness,
// the AI times, dialog text, the network port, the user names, the key of
// each game button, the officer profiles and the custom chat lines. Kept in a
// text file of "key=value" lines (the engine name + ".cfg") in the current
// folder; the online password is stored there only in protected form. The
// same object gives the options screen each option's text and steppers.
#include <cstdint>
#include <string>

#include "engine/PtrArray.h"
#include "game/app/CustomChatLine.h"
#include "game/app/OfficerProfile.h"
#include "game/data/Str.h"

inline constexpr int32_t kGameButtons = 65;

// The options of the options screen, by index.
enum PrefOption : int32_t {
    kOptResolution,
    kOptAdapter,
    kOptDetail,
    kOptSoundVolume,
    kOptMusicVolume,
    kOptDialogVolume,
    kOptDifficulty,
    kOptBlood,
    kOptBrightness,
    kOptInvertMouse,
    kOptMouseSensitivity,
    kOptAIOfficerTime,
    kOptAISuspectTime,
};

// What the preferences ask of the application: the console, the layers and
// the processor clock. Without a host notices go nowhere.
class PreferencesHost {
public:
    virtual ~PreferencesHost() = default;
    virtual void ConsoleNotice(const char* /*text*/) {}
    virtual void RefreshLayers() {}
    // The processor clock in MHz (a measurement of half a second).
    virtual int32_t MeasureCpuMhz();
};

class Preferences {
public:
    Preferences();
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // 1 when the file was read, 0 when it does not open (then nothing changes).
    // adapterOnly: only the adapter, display modes and adapter identifiers,
    // read before the display exists.
    int Load(const char* fileName, bool adapterOnly);
    // 1 when written (through a temporary file renamed over the old one), 0
    // when the file cannot be created; then neither "mpofc.dat" nor
    // "CustomChat.dat" is written.
    int Save();
    // The key map, detail flags, brightness and volumes to the console and engine.
    void Apply();

    void IncreaseOption(int32_t option);
    void DecreaseOption(int32_t option);
    Str GetOptionText(int32_t option) const;
    // Moves through the usable modes of the adapter, wrapping; an unoffered
    // resolution becomes 640 by 480.
    void StepResolution(int32_t direction);
    void StepAdapter(int32_t direction);

    // Key bindings (the key-map prompt and the preferences file).
    int32_t GetIndexedWord(int32_t button) const;
    Str GetButtonBindingText(int32_t button, Str& outKeyText) const;
    // 1 when the key was given to the button; message gets the refusal or what was lost.
    int BindCommandKey(int32_t key, int32_t button, Str& message);
    void ResetKeyBindings();
    void RebuildKeyMap();

    // Custom chat lines. Without a table or for a slot of 10 or more the
    // setters do nothing and the getters answer null (0 for the code).
    void LoadCustomChat(const char* fileName);
    void SetCustomChatName(int32_t page, int32_t slot, const char* text);
    void SetCustomChatText(int32_t page, int32_t slot, const char* text);
    void SetCustomChatSound(int32_t page, int32_t slot, const char* text);
    void SetCustomChatSendTo(int32_t page, int32_t slot, int32_t code);
    const char* GetCustomChatName(int32_t page, int32_t slot) const;
    const char* GetCustomChatText(int32_t page, int32_t slot) const;
    const char* GetCustomChatSound(int32_t page, int32_t slot) const;
    int32_t GetCustomChatSendTo(int32_t page, int32_t slot) const;

    // Officer profiles ("mpofc.dat").
    void LoadOfficerProfiles();
    void SaveOfficerProfiles();
    OfficerProfile* GetActiveOfficerProfile();
    void SelectOfficerProfile(OfficerProfile* profile);
    void SelectOfficerProfileByIndex(int32_t index);
    void SetDefaultProfileNames();
    void RemoveOfficerProfile(OfficerProfile* profile);

    // Set by the application; may stay null.
    PreferencesHost* host = nullptr;

    int32_t resWidth = 640, resHeight = 480;
    int32_t blood = 1;
    int32_t lightmaps = 1;
    int32_t shootGoodGuys = 1;
    int32_t soundVolume = 100, musicVolume = 100, dialogVolume = 100;
    int32_t detail = 2;     // 0 low, 1 medium, 2 high
    int32_t difficulty = 1; // 0 easy, 1 medium, 2 hard
    int32_t invertMouse = 0;
    uint32_t buttonKeys[kGameButtons] = {}; // key code 1..255 per button, 0 for none
    int32_t adapter = 0;                    // 1 secondary, 2 primary, 3 software; 0 until known
    // The adapter came from the file or the options screen. The start-up's own pick is not
    // written: a start where no device could be made would otherwise keep later starts in software.
    bool adapterChosen = false;
    Str fileName;
    uint32_t CheatFlags = 0; // never read from or written to the file
    int32_t brightness = 0;
    int32_t netPort = 16638;
    float mouseSensitivity = 0.005f;
    int32_t aiOfficerTime = 10, aiSuspectTime = 10;
    int32_t displayDialog = 0;
    CustomChatLine* customChat = nullptr; // owned, kCustomChatLines lines, or null
    Str lanUserName;
    Str inetUserName;
    Str inetPassword; // in clear only in memory
    ObjectPtrArray<OfficerProfile> officerProfiles{20};
    int32_t selectedProfile = 0;
    OfficerProfile editProfile;
    OfficerProfile onlineProfile;

private:
    PreferencesHost& Host() const;
    void ReadFullLine(const char* key, const char* value, bool& sawDetail);
    void ReadAdapterLine(const char* key, const char* value);
    // A fresh table of empty lines, the old one freed.
    void ReplaceCustomChat();
    CustomChatLine* ChatLine(int32_t page, int32_t slot) const;
    // The text that Save writes.
    std::string FormatLines() const;
};
