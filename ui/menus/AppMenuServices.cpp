// The menus' services on the running game application, installed by the program.
#include <cstring>
#include <string>

#include "engine/EngineGlobals.h"
#include "engine/EngineUtils.h"
#include "game/app/Career.h"
#include "game/app/ConsoleServices.h"
#include "game/app/GameApp.h"
#include "game/app/GameButtonTable.h"
#include "game/app/GameSetup.h"
#include "game/app/MenuLayer.h"
#include "game/app/MissionRecord.h"
#include "game/app/ModManager.h"
#include "game/app/Prompts.h"
#include "game/app/GameQueries.h"
#include "game/app/SessionStart.h"
#include "game/data/ConsoleWindow.h"
#include "game/data/DialogDataTable.h"
#include "game/data/MapDataTable.h"
#include "game/data/StringDataTable.h"
#include "game/data/TextVariables.h"
#include "platform/window.h"
#include "ui/menus/MenuDialog.h"
#include "ui/menus/MenuServices.h"
#include "ui/menus/MissionMenuHooks.h"

namespace {

// Connects the menus to the running game application. InstallMenus registers one AppMenuServices
// object, the menus reach it through Menus(), and its methods pass their calls on to TheGameApp(),
// its tables, setup, preferences and prompts. Career questions take a second step through
// AppMenuCareer, which holds no state of its own and looks the career up on each call. Where a
// table, map or record can be absent, the adapter picks a plain fallback, such as the key itself
// for a menu text. The pointer here is not owned.
MenuServices* gServices = nullptr;

// The career save prompt until the prompt screens have theirs: it keeps its
// owner and codes, and Escape or Enter answers the cancel code (nothing is saved).
class SavePromptStandIn : public TextPrompt {
public:
    SavePromptStandIn(const RegisteredObject* owner, const char* text, uint32_t savedCode, uint32_t cancelCode)
        : TextPrompt("SavePrompt", owner, text), savedCode_(savedCode), cancelCode_(cancelCode) {}
    // Each key is reported with the same 1, whether it answered the prompt or was ignored.
    int32_t OnKeyDown(uint32_t key, uint32_t) override {
        if (key != 27 && key != 13) return 1;
        Answer(cancelCode_);
        return 1;
    }
    uint32_t SavedCode() const { return savedCode_; }

private:
    uint32_t savedCode_, cancelCode_;
};

// The menus' view of the application's career; answers read as "nothing"
// while the application is not there.
class AppMenuCareer : public MenuCareer {
public:
    ::Career& C() { return TheGameApp()->GetCareer(); }
    // The application is tested before C(), which dereferences it. Callers must test the record
    // they get for null.
    OfficerRecord* O(int32_t officer) { return TheGameApp() ? C().Officer(officer) : nullptr; }

    Str GetOfficerFirstName(int32_t o) override { return Str(C().GetOfficerFirstName(o)); }
    Str GetOfficerLastName(int32_t o) override { return Str(C().GetOfficerLastName(o)); }
    Str GetOfficerNickName(int32_t o) override { return Str(C().GetOfficerNickName(o)); }
    // Cut shortens the typed name and turns a null into an empty string, so the career is given
    // real text in either case.
    void SetOfficerFirstName(int32_t o, const char* t) override { C().SetOfficerFirstName(o, Cut(t).c_str()); }
    void SetOfficerLastName(int32_t o, const char* t) override { C().SetOfficerLastName(o, Cut(t).c_str()); }
    void SetOfficerNickName(int32_t o, const char* t) override { C().SetOfficerNickName(o, t ? t : ""); }
    int32_t GetOfficerPersonality(int32_t o) override { return C().GetOfficerPersonality(o); }
    void SetOfficerPersonality(int32_t o, int32_t p) override { C().SetOfficerPersonality(o, p); }
    int32_t GetOfficerYears(int32_t o) override { return C().GetOfficerYears(o); }
    int32_t GetOfficerRace(int32_t o) override { return C().GetOfficerRace(o); }
    // An officer without a record counts as fully healthy.
    int32_t GetOfficerHealth(int32_t o) override { return O(o) ? O(o)->health : 100; }
    int32_t GetOfficerMedal(int32_t o, int32_t m) override { return C().GetOfficerMedal(o, m); }
    // The rank rule lives in the career as a static function; this looks up the officer's years
    // and passes them on.
    bool HasYearsForRank(int32_t o, int32_t rank) override {
        return ::Career::HasYearsForRank(GetOfficerYears(o), rank);
    }
    Str GetOfficerSerialNumber(int32_t o) override { return Str(C().GetOfficerSerialNumber(o)); }
    Str GetOfficerBiography(int32_t o) override { return Str(C().GetOfficerBiography(o)); }
    Str FormatOfficerSerial(int32_t o) override { return C().FormatOfficerSerial(o); }
    Str FormatOfficerYears(int32_t o) override { return C().FormatOfficerYears(o); }
    // The career keeps no portraits yet: the default picture.
    ResourceHandle GetOfficerPortrait(int32_t o) override { return C().GetOfficerPortrait(o); }
    void NextLeader() override { C().NextLeader(); }
    void PrevLeader() override { C().PrevLeader(); }
    void AssignOfficerToRole(int32_t role, int32_t position) override { C().AssignOfficerToRole(role, position); }
    int32_t GetRoleOfPosition(int32_t position) override { return C().GetRoleOfPosition(position); }
    int32_t GetPrimaryWeapon(int32_t o) override { return C().GetPrimaryWeapon(o); }
    void NextPrimaryWeapon(int32_t o) override { C().NextPrimaryWeapon(o); }
    void PrevPrimaryWeapon(int32_t o) override { C().PrevPrimaryWeapon(o); }
    void CopyLoadoutToAll(int32_t o) override { C().CopyLoadoutToAll(o); }
    int32_t GetLoadoutCount(int32_t o, int32_t item) override { return C().GetLoadoutCount(o, item); }
    void IncLoadoutCount(int32_t o, int32_t item) override { C().IncLoadoutCount(o, item); }
    void DecLoadoutCount(int32_t o, int32_t item) override { C().DecLoadoutCount(o, item); }
    void Reset() override { C().Reset(); }
    void StartNewCareer() override { C().StartNewCareer(); }
    Str GetMissionName() override { return Str(C().GetMissionName()); }
    // Only a map of the map table becomes the mission.
    void SetMissionByName(const char* map) override { C().SetMissionByName(map); }
    // Finds the dot of the current mission on the map if it came from a mod. The answer is -1 when
    // there is no mod manager or when the manager does not know the mission's name.
    int32_t DropInMissionSlot() override {
        const DropInMission* mission = TheGameApp()->mods ? TheGameApp()->mods->FindMission(C().GetMissionName())
                                                          : nullptr;
        return mission ? mission->mapDotId : -1;
    }
    int32_t GetMissionDayFlag() override {
        const MapData* map = GetMapData(C().GetMissionName());
        // A mission whose map is not in the table gets 1.
        return map ? map->timeframe : 1;
    }
    Str GetEntryPortText(int32_t element) override { return Str(C().GetEntryPortText(element)); }
    int32_t GetEntryPort(int32_t element) override { return C().GetEntryPort(element); }
    void NextEntryPort(int32_t element) override { C().NextEntryPort(element); }
    void PrevEntryPort(int32_t element) override { C().PrevEntryPort(element); }
    bool GetStealthMode() override { return C().GetStealthMode(); }
    void SetStealthMode(bool on) override { C().SetStealthMode(on); }
    int32_t GetMissionStat(int32_t code, int32_t o, const char* mission) override {
        return C().GetMissionStat(code, o, mission ? mission : "");
    }
    int32_t GetCareerStat(int32_t code, int32_t o) override { return C().GetCareerStat(code, o); }
    int32_t CountCurrentMissionEvents(int32_t type, int32_t character) override {
        return C().CountMissionEventsFor("", type, character);
    }
    int32_t SumLeadership() override { return C().SumLeadership(); }
    void GetLeadershipScores(int32_t (&totals)[17]) override {
        // A copy, so that the percentages never change the career's own totals.
        LeadershipTotals copy = C().GetLeadershipTotals();
        copy.ComputeScore();
        // The interface spells the array size as 17. If the career's totals change in number, the
        // build stops here instead of the loop running past the caller's array.
        static_assert(LeadershipTotals::kCount == 17);
        for (int32_t i = 0; i < LeadershipTotals::kCount; ++i)
            totals[i] = copy.value[i];
    }

    void IncOfficerYears(int32_t o) override { C().IncOfficerYears(o); }
    void DecOfficerYears(int32_t o) override { C().DecOfficerYears(o); }
    void NextOfficerRace(int32_t o) override { C().NextOfficerRace(o); }
    void PrevOfficerRace(int32_t o) override { C().PrevOfficerRace(o); }
    void FillDefaultNames(int32_t o) override { C().FillDefaultNames(o); }
    void SetElement(int32_t element) override { C().SetElement(static_cast<uint32_t>(element)); }
    void SetOfficerMedal(int32_t o, int32_t m, int32_t count) override {
        // A missing officer or a medal index outside 0 to kOfficerMedalKinds - 1 changes nothing.
        // The count is kept as a byte, so 255 is the highest that survives; 256 would become 0.
        if (OfficerRecord* r = O(o); r && m >= 0 && m < kOfficerMedalKinds) r->medals[m] = static_cast<uint8_t>(count);
    }
    void SetLeaderToPlayer() override { C().SetLeaderToPlayer(); }
    bool HasMissionRecord(const char* mission) override { return C().HasMissionRecord(mission); }
    Str GetLastHistoryName() override { return Str(C().GetLastHistoryName()); }
    bool IsCareerOver(bool& victory) override { return C().IsCareerOver(victory); }
    void FinishMission() override { C().FinishMission(); }
    int32_t Save() override { return C().Save(nullptr); }

private:
    // Names typed in the menus keep at most 127 characters, as nick names do.
    static std::string Cut(const char* text) { return std::string(text ? text : "").substr(0, kMostNickNameChars); }
};

class AppMenuServices : public MenuServices {
public:
    GameApp& App() { return *TheGameApp(); }
    MenuCareer& Career() override { return career_; }
    // Without the application or its string table the key itself is returned, so a menu has
    // something to show. Text from the table has its variables expanded on each read.
    Str GetMenuString(const char* key) override {
        StringDataTable* table = TheGameApp() ? App().tables.GetMenuStringTable() : nullptr;
        if (!table) return Str(key);
        return ExpandTextVariables(table->Lookup(key)->Text());
    }
    // The text is stored as given. Variables in it are expanded later, when GetMenuString reads
    // the entry.
    void SetMenuString(const char* key, const char* text) override {
        if (StringDataTable* table = App().tables.GetMenuStringTable()) table->Replace(key, text);
    }
    // Gives the sound of the entry's first line; further lines are not considered. A missing
    // table, a missing entry or an entry without lines gives an empty name.
    Str DialogSound(const char* noun, const char* verb, const char* caseWord) override {
        auto* table = static_cast<DialogDataTable*>(App().tables.Get(GameTable::Dialog));
        DialogEntry* entry = table ? table->Find(noun, verb, caseWord) : nullptr;
        if (!entry || entry->lines.empty()) return Str();
        return entry->lines.front()->soundName;
    }
    void PostAppEvent(uint32_t code, const void* data, uint32_t size) override { App().PostAppEvent(code, data, size); }
    void PushYesNoPrompt(const RegisteredObject* owner, const char* text, uint32_t yes, uint32_t no) override {
        App().PushPrompt(MakeYesNoPrompt(owner, text, 0, yes, no));
    }
    // The prompt screens' save prompt; without them a stand-in that saves nothing.
    void PushSavePrompt(const RegisteredObject* owner, uint32_t saved, uint32_t cancel) override {
        PromptBase* prompt = MakeSavePrompt(owner, saved, cancel);
        if (!prompt) prompt = new SavePromptStandIn(owner, LookupMenuText("SaveGame").Text(), saved, cancel);
        App().PushPrompt(prompt);
    }
    // The script is run through the console as a typed "run" command. Without a console the call
    // does nothing.
    void RunScript(const char* fileName) override {
        if (ConsoleWindow* console = App().GetConsole())
            console->ExecuteCommand(("run " + std::string(fileName)).c_str());
    }
    void Quit() override { plat::PostQuitMessage(0); }
    // The leading :: picks the global function. Without it the name would find this method, which
    // would call itself without end. The same holds for FindGameButton, IsCustomCareer and
    // TakePendingTransports below.
    void SetPromptMusic(const char* track, const void* owner) override { ::SetPromptMusic(track, owner); }
    // An open prompt pauses the game and its closing resumes it, so a call here needs its
    // counterpart in LowerOpenPromptCount.
    void RaiseOpenPromptCount() override { App().PauseGame(); }
    void LowerOpenPromptCount() override { App().ResumeGame(); }
    void OpenAddress(const char* address) override {
        // Content never opens programs: only a web address is opened.
        const bool web = std::strncmp(address, "http://", 7) == 0 || std::strncmp(address, "https://", 8) == 0;
        if (web)
            OpenSystemTarget(address);
        else
            App().ConsoleText("Refused to open a non-web address");
    }
    Str StudioAddress() override { return Str("https://vesk.example.org/"); }
    // The index is filled in by the lookup through the pointer; the map data it returns is not
    // needed. It starts at 0, which stands if the lookup writes nothing.
    int32_t MapIndex(const char* map) override {
        int32_t index = 0;
        GetMapData(map, &index);
        return index;
    }
    int32_t MapCount() override {
        const MapDataTable* maps = GetMapTable();
        return maps ? maps->Count() : 0;
    }
    // An index with no map behind it counts as not offered, so a menu can step through numbers
    // without checking them first.
    bool IsMapOffered(int32_t index) override {
        const MapData* map = GetMapDataByIndex(index);
        return map && map->playable;
    }
    int32_t FindGameButton(const char* name) override { return ::FindGameButton(name); }
    Str GameButtonText(int32_t button) override { return Str(GameButtonName(button)); }
    Str GameButtonKeyText(int32_t button) override {
        Str key;
        App().prefs.GetButtonBindingText(button, key);
        return key;
    }
    void ResetGameSetup() override { App().GetSetup().Reset(); }
    // A negative argument leaves its setting as it was. For example, 1, -1, 0 sets the
    // single-player mode to 1 and lan to 0 and keeps the multiplayer value.
    void SetSetupModes(int32_t single, int32_t multi, int32_t lan) override {
        GameSetup& s = App().GetSetup();
        if (single >= 0) s.singlePlayerMode = single;
        if (multi >= 0) s.multiplayer = multi;
        if (lan >= 0) s.lan = lan;
    }
    int32_t SinglePlayerMode() override { return App().GetSetup().singlePlayerMode; }
    void ClearCustomCampaign() override {}
    void LeaveOnlineLobby() override {}
    uintptr_t MenuLayerHandle() override { return MenuHandle(App().GetMenuDialog()); }

    bool IsCustomCareer() override { return ::IsCustomCareer(); }
    bool IsMenuVisible() override { return App().GetMenuDialog() && App().GetMenuDialog()->IsVisible(); }
    // IsMenuVisible also covers the case of no dialog at all, so the pointer is there when Hide is
    // called.
    void HideMenus() override {
        if (IsMenuVisible()) App().GetMenuDialog()->Hide();
    }
    // Called for what fetching the table does; the returned table is not used here.
    void LoadMapTable() override { GetMapTable(); }
    int32_t IsHost() override { return App().GetSetup().host; }
    int32_t IsLanGame() override { return App().GetSetup().lan; }
    // Nick names identify the profiles. A profile with exactly this nick name is overwritten with
    // the new names, race and years; otherwise one is made and added to the preferences. Calling
    // twice with the same nick name therefore leaves one profile holding the later data. The
    // chosen profile is selected in both cases.
    void SelectOfficerProfile(const char* first, const char* last, const char* nick, int32_t race,
                              int32_t years) override {
        Preferences& prefs = App().prefs;
        OfficerProfile* profile = nullptr;
        // The second condition ends the search at the first match, so the list order decides if
        // two profiles share a nick name.
        for (int32_t i = 0; i < prefs.officerProfiles.Count() && !profile; ++i)
            if (std::strcmp(prefs.officerProfiles.At(i)->nickName.Text(), nick) == 0)
                profile = prefs.officerProfiles.At(i);
        // Remembered here because the pointer is no longer null once a profile has been made, and
        // only a new one may be added to the list.
        const bool made = !profile;
        if (made) profile = new OfficerProfile;
        profile->firstName.Assign(first);
        profile->lastName.Assign(last);
        profile->nickName.Assign(nick);
        profile->race = race;
        profile->years = years;
        // The profile is added after its fields are filled, and before it is selected, so the
        // selection refers to an entry already in the list.
        if (made) prefs.officerProfiles.Add(profile);
        prefs.SelectOfficerProfile(profile);
    }
    void TakePendingTransports(SessionStartParams& record) override { ::TakePendingTransports(record); }
    // Ownership of the record passes to the event; the caller's pointer is empty afterwards.
    void PostSessionStart(std::unique_ptr<SessionStartParams> record) override {
        App().PostAppEventRecord(21, std::move(record));
    }

private:
    Str LookupMenuText(const char* key) { return GetMenuString(key); }
    // Handed out by reference from Career(), so it lives as long as the services object.
    AppMenuCareer career_;
};

// Has the signature that the layer factory asks for; the owner in the second argument is not used.
MenuLayer* MakeMenuDialog(const char* fileName, const RegisteredObject*) {
    return new MenuDialog(fileName);
}

} // namespace

// Null until InstallMenus or SetMenuServices has run.
MenuServices* Menus() {
    return gServices;
}

// Replaces the pointer without deleting the old object. The caller keeps the new one alive for as
// long as it is set.
void SetMenuServices(MenuServices* services) {
    gServices = services;
}

// The object is created on the first call and lasts until the program ends, so the stored pointer
// stays valid. A second call installs the same object again. The read hooks and the dialog factory
// are set here too, so one call prepares the menus completely enough to be opened by the
// application.
void InstallMenus() {
    static AppMenuServices services;
    SetMenuServices(&services);
    SetMenuReadHooks(&ModMenuReadHooks());
    InstallMenuLayerFactory(&MakeMenuDialog);
}
