/*
 * Gives the menu tests a whole game in memory and a view of what the menus do to it. The fixture
 * starts the engine, adds file managers over its maps, freezes the clock and sets the fakes and
 * the table registry as the globals that menu code asks. A test then writes a menu file and
 * sprites, and the table is read at its next use. What the menus ask of the services and the
 * career can be looked up in the fakes, and posted records in a Recorder once Deliver has run the
 * dispatcher. TearDown empties the registry before the engine stops.
 */
#pragma once
// A display-initialised game on a 640 x 480 screen with menu files in memory,
// a fake career and fake menu services that record what the menus ask, and a
// receiver that records the menu messages posted to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "UIElementTestSupport.h"
#include "engine/2d/tests/BmpBuilder.h"
#include "engine/EngineGlobals.h"
#include "engine/MessageDispatcher.h"
#include "engine/RegisteredObject.h"
#include "game/app/SessionStart.h"
#include "game/data/DataTableRegistry.h"
#include "platform/headless.h"
#include "ui/menus/ControlDataTable.h"
#include "ui/menus/MenuHandler.h"
#include "ui/menus/MenuMessages.h"
#include "ui/menus/MenuScreen.h"
#include "ui/menus/MenuServices.h"
#include "ui/menus/MenuVariables.h"

namespace menu_test {

struct FakeOfficer {
    std::string first, last, nick;
    int32_t personality = 0, years = 20, race = 0, health = 100;
    int32_t medals[4] = {};
};

class FakeCareer : public MenuCareer {
public:
    // An officer comes into being with the default values when first mentioned, so a test fills in
    // just the fields it needs. The reference stays good when others are added, as std::map does
    // not move its elements.
    FakeOfficer& O(int32_t o) { return officers[o]; }
    Str GetOfficerFirstName(int32_t o) override { return Str(O(o).first.c_str()); }
    Str GetOfficerLastName(int32_t o) override { return Str(O(o).last.c_str()); }
    Str GetOfficerNickName(int32_t o) override { return Str(O(o).nick.c_str()); }
    void SetOfficerFirstName(int32_t o, const char* t) override { O(o).first = t; }
    void SetOfficerLastName(int32_t o, const char* t) override { O(o).last = t; }
    void SetOfficerNickName(int32_t o, const char* t) override { O(o).nick = t; }
    int32_t GetOfficerPersonality(int32_t o) override { return O(o).personality; }
    void SetOfficerPersonality(int32_t o, int32_t p) override { O(o).personality = p; }
    int32_t GetOfficerYears(int32_t o) override { return O(o).years; }
    int32_t GetOfficerRace(int32_t o) override { return O(o).race; }
    int32_t GetOfficerHealth(int32_t o) override { return O(o).health; }
    // The medal number is not checked and has to be 0 to 3.
    int32_t GetOfficerMedal(int32_t o, int32_t m) override { return O(o).medals[m]; }
    bool HasYearsForRank(int32_t o, int32_t rank) override {
        // Indexed by rank 0 to 4 without a check. The default of 20 years is enough for ranks 0,
        // 2, 3 and 4 but not for rank 1, which needs 22.
        const int32_t need[] = {0, 22, 17, 13, 11};
        return O(o).years >= need[rank];
    }
    Str GetOfficerSerialNumber(int32_t) override { return Str("S-1"); }
    Str GetOfficerBiography(int32_t) override { return Str("Bio"); }
    Str FormatOfficerSerial(int32_t) override { return Str("Serial"); }
    Str FormatOfficerYears(int32_t) override { return Str("Years"); }
    ResourceHandle GetOfficerPortrait(int32_t o) override { return portraits.count(o) ? portraits[o] : 0; }
    void NextLeader() override { calls.push_back("NextLeader"); }
    void PrevLeader() override { calls.push_back("PrevLeader"); }
    void AssignOfficerToRole(int32_t role, int32_t position) override {
        calls.push_back("Assign " + std::to_string(role) + " " + std::to_string(position));
    }
    int32_t GetRoleOfPosition(int32_t position) override {
        return positionRoles.count(position) ? positionRoles[position] : -1;
    }
    int32_t GetPrimaryWeapon(int32_t o) override { return primary[o]; }
    void NextPrimaryWeapon(int32_t o) override { primary[o] = (primary[o] + 1) % 4; }
    // Adding 3 modulo 4 is one step back that stays out of the negative numbers: 0 becomes 3, and
    // 3 becomes 2.
    void PrevPrimaryWeapon(int32_t o) override { primary[o] = (primary[o] + 3) % 4; }
    void CopyLoadoutToAll(int32_t o) override { calls.push_back("CopyAll " + std::to_string(o)); }
    int32_t GetLoadoutCount(int32_t o, int32_t item) override { return counts[{o, item}]; }
    void IncLoadoutCount(int32_t o, int32_t item) override {
        ++counts[{o, item}];
        calls.push_back("Inc " + std::to_string(o) + " " + std::to_string(item));
    }
    void DecLoadoutCount(int32_t o, int32_t item) override {
        calls.push_back("Dec " + std::to_string(o) + " " + std::to_string(item));
    }
    void Reset() override { calls.push_back("Reset"); }
    void StartNewCareer() override { calls.push_back("StartNewCareer"); }
    Str GetMissionName() override { return Str(mission.c_str()); }
    void SetMissionByName(const char* map) override { mission = map; }
    int32_t DropInMissionSlot() override { return dropInSlot; }
    int32_t GetMissionDayFlag() override { return day; }
    Str GetEntryPortText(int32_t) override { return Str(entryText.c_str()); }
    int32_t GetEntryPort(int32_t) override { return 2; }
    void NextEntryPort(int32_t) override { calls.push_back("NextEntryPort"); }
    void PrevEntryPort(int32_t) override { calls.push_back("PrevEntryPort"); }
    bool GetStealthMode() override { return stealth; }
    void SetStealthMode(bool on) override { stealth = on; }
    int32_t GetMissionStat(int32_t code, int32_t, const char* name) override {
        statMission = name ? name : "";
        return stats[code];
    }
    // Different codes give different numbers, 7 for instance 107, so a mixed-up code shows in the
    // result.
    int32_t GetCareerStat(int32_t code, int32_t) override { return 100 + code; }
    int32_t CountCurrentMissionEvents(int32_t type, int32_t) override { return events[type]; }
    int32_t SumLeadership() override { return 77; }
    void GetLeadershipScores(int32_t (&totals)[17]) override {
        for (int32_t i = 0; i < 17; ++i)
            totals[i] = i;
    }

    // The career and debrief screens.
    void IncOfficerYears(int32_t o) override { O(o).years = std::min(O(o).years + 1, 40); }
    void DecOfficerYears(int32_t o) override { O(o).years = std::max(O(o).years - 1, 0); }
    void SetElement(int32_t element) override { calls.push_back("SetElement " + std::to_string(element)); }
    void SetOfficerMedal(int32_t o, int32_t m, int32_t count) override { O(o).medals[m] = count; }
    void SetLeaderToPlayer() override { calls.push_back("SetLeaderToPlayer"); }
    void FillDefaultNames(int32_t o) override { calls.push_back("FillDefaultNames " + std::to_string(o)); }
    // The parameter hides the member of the same name, so the search is for the name passed in and
    // not for the mission in progress.
    bool HasMissionRecord(const char* mission) override {
        for (const std::string& m : history)
            if (m == mission) return true;
        return false;
    }
    Str GetLastHistoryName() override { return Str(history.empty() ? "" : history.back().c_str()); }
    bool IsCareerOver(bool& victory) override {
        victory = next == "victory";
        return next == "victory" || next == "defeat";
    }
    void FinishMission() override { calls.push_back("FinishMission"); }
    int32_t Save() override {
        calls.push_back("Save");
        return 1;
    }
    std::vector<std::string> history;
    std::string next;

    std::map<int32_t, FakeOfficer> officers;
    std::map<int32_t, int32_t> primary, positionRoles, stats, events;
    std::string statMission; // the mission name of the last statistic asked
    std::map<std::pair<int32_t, int32_t>, int32_t> counts;
    // The noted calls in the order they came, with their numbers as text, so that tests can check
    // the sequence as well as the arguments.
    std::vector<std::string> calls;
    std::map<int32_t, ResourceHandle> portraits;
    std::string mission, entryText;
    int32_t dropInSlot = -1, day = 1;
    bool stealth = false;
};

class FakeServices : public MenuServices {
public:
    MenuCareer& Career() override { return career; }
    Str GetMenuString(const char* key) override {
        auto it = strings.find(key);
        // A key without a text comes back in angle brackets, so a missing text can be told from an
        // empty one. The temporary string lives until the end of the full expression, long enough
        // for Str to be built from it.
        return Str(it == strings.end() ? ("<" + std::string(key) + ">").c_str() : it->second.c_str());
    }
    void SetMenuString(const char* key, const char* text) override { strings[key] = text; }
    Str DialogSound(const char* noun, const char* verb, const char* caseWord) override {
        // The three words are joined by dots: A, B and C look up A.B.C. An unknown one gives an
        // empty text, which the voice-over test uses as the case with no line.
        auto it = dialog.find(std::string(noun) + "." + verb + "." + caseWord);
        return Str(it == dialog.end() ? "" : it->second.c_str());
    }
    void PostAppEvent(uint32_t code, const void* data, uint32_t size) override {
        // The bytes are copied by length, so they may hold zeros and outlive the caller's data.
        // Null data or size 0 is stored as an empty string.
        events.emplace_back(code, data && size ? std::string(static_cast<const char*>(data), size) : std::string());
    }
    void PushYesNoPrompt(const RegisteredObject* owner, const char* text, uint32_t yes, uint32_t no) override {
        prompts.push_back(std::string("YesNo ") + text + " " + std::to_string(yes) + " " + std::to_string(no));
        promptOwner = owner;
    }
    void PushSavePrompt(const RegisteredObject* owner, uint32_t saved, uint32_t cancel) override {
        prompts.push_back("Save " + std::to_string(saved) + " " + std::to_string(cancel));
        promptOwner = owner;
    }
    void RunScript(const char* fileName) override { scripts.push_back(fileName); }
    void Quit() override { ++quits; }
    void SetPromptMusic(const char* track, const void*) override { music.push_back(track); }
    void RaiseOpenPromptCount() override { ++openCount; }
    void LowerOpenPromptCount() override { --openCount; }
    void OpenAddress(const char* address) override { addresses.push_back(address); }
    Str StudioAddress() override { return Str("https://studio.example/"); }
    // An unknown map gives 0, as does a map stored with index 0. Checking count first keeps the
    // question from adding a name and so raising MapCount.
    int32_t MapIndex(const char* map) override { return maps.count(map) ? maps[map] : 0; }
    int32_t MapCount() override { return static_cast<int32_t>(maps.size()); }
    bool IsMapOffered(int32_t index) override { return !notOffered.count(index); }
    int32_t FindGameButton(const char* name) override {
        // Counts the questions, so a test can tell from the difference how often a variable was
        // read.
        ++buttonLookups;
        return std::string(name) == "fire" ? 0 : std::string(name) == "reload" ? 18 : -1;
    }
    Str GameButtonText(int32_t b) override { return Str(b == 0 ? "Fire" : "Reload"); }
    Str GameButtonKeyText(int32_t b) override { return Str(b == 0 ? "Left Mouse" : ""); }
    void ResetGameSetup() override { setupCalls.push_back("Reset"); }
    void SetSetupModes(int32_t single, int32_t multi, int32_t lan) override {
        setupCalls.push_back("Modes " + std::to_string(single) + " " + std::to_string(multi) + " " +
                             std::to_string(lan));
    }
    int32_t SinglePlayerMode() override { return 0; }
    void ClearCustomCampaign() override { setupCalls.push_back("ClearCampaign"); }
    void LeaveOnlineLobby() override {}
    uintptr_t MenuLayerHandle() override { return menuLayer; }

    // The career screens' set-up side.
    bool IsCustomCareer() override { return customCareer; }
    bool IsMenuVisible() override { return menuVisible; }
    void HideMenus() override { menuVisible = false; }
    int32_t IsLanGame() override { return lan; }
    void SelectOfficerProfile(const char* first, const char*, const char* nick, int32_t, int32_t years) override {
        setupCalls.push_back(std::string("Profile ") + first + " " + nick + " " + std::to_string(years));
    }
    // Ownership passes to the list, so the record can be examined after the menu that made it has
    // gone.
    void PostSessionStart(std::unique_ptr<SessionStartParams> record) override { sessions.push_back(std::move(record)); }
    bool customCareer = false, menuVisible = true;
    int32_t lan = 0;
    std::vector<std::unique_ptr<SessionStartParams>> sessions;

    FakeCareer career;
    std::map<std::string, std::string> strings, dialog;
    std::map<std::string, int32_t> maps;
    std::set<int32_t> notOffered; // map indexes
    std::vector<std::pair<uint32_t, std::string>> events;
    std::vector<std::string> prompts, scripts, music, addresses, setupCalls;
    const RegisteredObject* promptOwner = nullptr;
    int quits = 0, openCount = 0, buttonLookups = 0;
    uintptr_t menuLayer = 0;
};

// Keeps a copy of every menu record posted or handed to it.
class Recorder : public RegisteredObject {
public:
    struct Entry {
        int32_t code;
        std::string sender, command;
        int32_t action, state;
        uintptr_t param;
        uint8_t deleteAfter;
        std::string text1;
        int32_t number;
        uint8_t flag;
    };
    // Copies the words out at once: a record marked for deletion goes with its message, so a
    // pointer to it would be of no use to the test later.
    void HandleMessage(uint32_t code, uintptr_t a, uintptr_t) override {
        const MenuCommand* r = MenuRecordOf(a);
        if (!r) {
            // A message without a record is still listed, with -1 for action and state, so the
            // number of entries equals the number of messages received.
            entries.push_back({static_cast<int32_t>(code), "", "", -1, -1, 0, 0, "", 0, 0});
            return;
        }
        entries.push_back({static_cast<int32_t>(code), r->Sender.Text(), r->Command.Text(), r->Action, r->State,
                           r->Param, r->DeleteAfter, r->Text1.Text(), r->Number, r->Flag});
    }
    std::vector<Entry> entries;
};

// The memory files, also opened as regions (how sounds are read).
class RegionFiles : public MemoryFiles {
public:
    // Holds the map by reference: files added after the fixture's SetUp are seen, and the map has
    // to outlive this object.
    explicit RegionFiles(std::map<std::string, std::string>& files) : MemoryFiles(files), files_(files) {}
    GStream* OpenRegion(const char* name, uint32_t* offset, uint32_t* size, int) override {
        if (!files_.count(name)) return nullptr;
        // The whole file is the region, so it starts at 0. Either pointer may be null when the
        // caller does not want the number.
        if (offset) *offset = 0;
        if (size) *size = static_cast<uint32_t>(files_[name].size());
        return Open(name);
    }

private:
    std::map<std::string, std::string>& files_;
};

// Names found as native paths, the way movies are opened.
class PathFiles : public FileManager {
public:
    explicit PathFiles(std::map<std::string, std::string>& paths) : paths_(paths) {}
    GMemStream* Open(const char*) override { return nullptr; }
    GStream* OpenRegion(const char*, uint32_t*, uint32_t*, int) override { return nullptr; }
    bool Find(const char* name, char* buffer, uint32_t size) override {
        auto it = paths_.find(name);
        // The buffer is written in either case, empty when the name is unknown; a path longer than
        // the buffer is cut by snprintf and still ends with a zero.
        std::snprintf(buffer, size, "%s", it == paths_.end() ? "" : it->second.c_str());
        return it != paths_.end();
    }

private:
    std::map<std::string, std::string>& paths_;
};

class MenuTest : public ui_test::UITest {
protected:
    void SetUp() override {
        // Comes first, as the engine globals used in the next lines are set up by it.
        UITest::SetUp();
        gEngineGlobals->fileManager->Add(new RegionFiles(files));
        gEngineGlobals->fileManager->Add(new PathFiles(paths));
        // From here time moves when a test sets or advances it, which makes delays exact to the
        // millisecond.
        plat::headless::FreezeClock(100000);
        plat::headless::ClearMessageBoxes();
        SetMenuServices(&services);
        SetMenuTableRegistry(&registry);
        SetMenuReadHooks(nullptr);
        // These are globals of the process, so what one test left in them would be seen by the
        // next.
        TheMenuVariables() = MenuVariables{};
        missionPageBase = -1;
        for (const char* sound : {"Rollover", "Click", "default"})
            files[std::string(sound) + ".wav"] = Wav(400);
    }
    // A 16-bit mono PCM file of that many samples.
    static std::string Wav(uint32_t samples) {
        std::string s;
        const uint32_t bytes = samples * 2;
        auto put = [&](uint32_t v, int n) { bmptest::Put(s, v, n); };
        s += "RIFF";
        // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and
        // 8 for the data header make 36, so 400 samples give 836.
        put(36 + bytes, 4);
        s += "WAVEfmt ";
        put(16, 4), put(1, 2), put(1, 2), put(22050, 4), put(44100, 4), put(2, 2), put(16, 2);
        s += "data";
        put(bytes, 4);
        // A rising ramp that wraps at 16 bits: sample 218 is 65400, sample 219 is 65700 - 65536 =
        // 164.
        for (uint32_t i = 0; i < samples; ++i)
            put(i * 300u & 0xFFFF, 2);
        return s;
    }
    void TearDown() override {
        // The tables go first, while the engine they were read with still runs; the globals are
        // set to null because the fixture's members, to which they point, are about to end.
        registry.Clear();
        SetMenuTableRegistry(nullptr);
        SetMenuServices(nullptr);
        UITest::TearDown();
    }
    // The menu file of the tests; the table is read again on the next use.
    void MenuFile(const std::string& text) {
        // Without the release the registry could hand back the table of the previous text. Entries
        // taken from that table must not be used afterwards.
        registry.Release(ControlDataTable::kClassName, "m3nu.dat");
        files["m3nu.dat"] = text;
    }
    ControlDataTable* Table() { return MenuTable("m3nu.dat"); }
    void Deliver() { gEngineGlobals->dispatcher->DispatchObjectMessages(); }
    // A strip sprite file: every pixel solid except the right half of each frame's last column keyed.
    void Sprite(const std::string& name, int width, int height, uint32_t colour = 0x00808080) {
        bmptest::Spec spec;
        spec.width = width;
        spec.height = height;
        // The colour is the same at each position, so with the default colour the whole strip is
        // solid. A test that needs keyed pixels builds its own picture.
        files[name + ".bmp"] = bmptest::Make(spec, [&](int, int) { return colour; });
    }
    // The fatal text of the call; the game is started again for the next one.
    template <typename Call> std::string Fatal(Call call) {
        const std::string text = FatalText(call);
        // A fatal error can take the game down with it. It is then started again, and the host is
        // given the new screen sprite, since the old one belonged to the ended game.
        if (!game) {
            StartGame(640, 480);
            host.screen = game->screenSprite;
        }
        return text;
    }
    std::vector<std::string> Boxes() {
        std::vector<std::string> texts;
        for (const auto& b : plat::headless::MessageBoxes())
            texts.push_back(b.text);
        return texts;
    }

    FakeServices services;
    DataTableRegistry registry;
    std::map<std::string, std::string> paths;
};

} // namespace menu_test
