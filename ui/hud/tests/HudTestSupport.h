/*
 * Answers the HUD's questions from public fields and maps, and notes its requests in vectors,
 * counters and last values that a test compares afterwards. A test changes the fake, the player or
 * the files first, then calls Build; the fake's fields may also be changed between updates, since
 * they are read at each call. A few methods work on the same state: the cursor is moved by the
 * centring call, and the sound calls share one map of what is playing.
 */
#pragma once
// The HUD over a fake game and a real character of the characters' fixture:
// layout and item files in memory, what the HUD sends and asks recorded, and
// the game's answers set by each test.
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "CharTestSupport.h"
#include "engine/GMemStream.h"
#include "ui/hud/HudGame.h"
#include "ui/hud/HudRoot.h"

namespace hudtest {

// One SendActions call; the entity it was sent for is not kept.
struct Sent {
    uint32_t actions;
    float heading, pitch;
};
// One PlayDialog call. The strings are copies, so an entry stays readable after the caller's
// pointers are gone.
struct Dialog {
    std::string speaker, event, variant;
    int32_t audience;
};

// The defaults describe a 640 by 480 screen and a hosted network game of type 0 at time 100. The
// fixture holds the fake by value, so each test starts from these again.
class FakeHudGame : public HudGame {
public:
    GEngine* Engine() override;
    ResourceHandle Scene() override { return 0; }
    // Reports no objects and leaves the caller's array untouched.
    int32_t CollectRenderObjects(GRenderable**, int32_t) override { return 0; }
    GameEntity* FindRoomAt(const GVector&) override { return room; }
    void RunBinding(uint32_t key, uint32_t flags, bool down) override { bindings.push_back({key, flags, down}); }
    bool IsHandsUp() override { return handsUp; }
    int32_t ViewPercent() override { return viewPercent; }
    void GrowView() override {}
    void ShrinkView() override {}
    bool IsSoftwareRenderer() override { return software; }
    // Overlaps with IsTeamGameType: type 0 is a team game only, type 1 deathmatch only, and type 2
    // answers yes to both.
    bool IsDeathmatchGame() override { return gameType >= 1; }
    float GameTime() override { return now; }
    // Keeps the last colour only, not a history.
    void SetColourScale(float r, float g, float b) override { scale = {r, g, b}; }
    int32_t ScreenWidth() override { return width; }
    int32_t ScreenHeight() override { return height; }

    int32_t GameType() override { return gameType; }
    bool IsHost() override { return host; }
    bool IsNetworkGame() override { return network; }
    // The same answer whichever number is asked about.
    bool StealthOn(int32_t) override { return stealth; }
    const char* StringText(const char* key) override;
    const char* KeyLabel(int32_t button) override;
    plat::Point CursorFromViewportCentre() override { return cursor; }
    // Positions are measured from the viewport's centre, so centring means 0, 0. The count lets a
    // test see that a look centred the cursor even when it was there already.
    void CentreCursor() override {
        cursor = {0, 0};
        ++centred;
    }
    // A running count that a test raises to say that the pointer's travel was interrupted; the
    // view control then drops the travel of its next look.
    uint32_t PointerBreaks() override { return pointerBreaks; }
    GameEntity* Trace(const GVector& start, const GVector& end, uint32_t mask, uint32_t, GameEntity*) override;
    GameEntity* FindCharBySlot(int32_t slot) override;
    float PlayDialog(const char* speaker, const char* event, const char* variant, int32_t, int32_t, int32_t,
                     int32_t audience, bool) override {
        // The three names are turned into strings here, so none may be null.
        dialogs.push_back({speaker, event, variant, audience});
        // With the default time of 100 this returns 102, a moment still ahead of GameTime.
        return now + 2.0f;
    }
    void ShowQuitPrompt() override { ++quitPrompts; }
    int32_t GunPrimaryAmmoCount(CharItem&) override { return ammo; }
    float GunShotInterval(CharItem&) override { return 0.0f; }
    // One flag serves all guns: what GunSetEmptyFlag stores for one item is read back for any
    // other.
    bool GunEmptyFlag(CharItem&) override { return emptyFlag; }
    void GunSetEmptyFlag(CharItem&, bool empty) override { emptyFlag = empty; }
    void GunPlayGunshot(CharItem&, int32_t empty) override { gunshots.push_back(empty); }
    // Three separate answers: use and exit go out through the references, the aim flag is the
    // return value.
    int32_t ItemAimState(GameEntity&, float, float, int32_t& use, int32_t& exit) override {
        use = useFlag;
        exit = exitFlag;
        return aimFlag;
    }
    void SendActions(GameEntity&, uint32_t actions, float heading, float pitch) override {
        sent.push_back({actions, heading, pitch});
    }
    // Holds the latest mask for each character; an earlier one is overwritten.
    void SetSkinTint(GameEntity& character, uint32_t mask) override { masks[&character] = mask; }
    void SetViewerBit(uint32_t bit) override { viewerBit = bit; }
    // The side is 0 for upright, 1 for right and 2 for left, so the three answers cannot
    // contradict each other.
    bool IsLeaning(GameEntity&) override { return leanSide != 0; }
    bool IsLeaningLeft(GameEntity&) override { return leanSide == 2; }
    bool IsLeaningRight(GameEntity&) override { return leanSide == 1; }

    // Hands out the queued words oldest first, one a call. An empty queue gives 0, so a 0 put in
    // the queue cannot be told from its end.
    uint32_t PollGameEvent() override {
        if (events.empty()) return 0;
        const uint32_t word = events.front();
        events.erase(events.begin());
        return word;
    }
    bool IsMultiplayer() override { return multiplayer; }
    bool IsTutorial() override { return tutorial; }
    bool IsSinglePlayerMode() override { return singlePlayerMode; }
    bool IsLifeSupportOn() override { return lifeSupport; }
    // True when at least one bit of the mask is on: cheats of 6 answer yes to a mask of 2 and no
    // to a mask of 1.
    bool IsCheatOn(uint32_t mask) override { return (cheats & mask) != 0; }
    bool IsPaintballGame() override { return paintball; }
    float ConfigFloat(const char* key, float fallback) override {
        auto it = config.find(key);
        return it == config.end() ? fallback : it->second;
    }
    // Shares its map with ConfigFloat, so a whole number is stored as a float and a fraction is
    // cut off: 2.9 reads as 2. The fallback is used only when the key is absent, not when its
    // value is 0.
    int32_t ConfigInt(const char* key, int32_t fallback) override {
        auto it = config.find(key);
        return it == config.end() ? fallback : static_cast<int32_t>(it->second);
    }
    int32_t MissionResult() override { return missionResult; }
    bool CheckMatchOver() override { return matchOver; }
    bool IsMatchOver() override { return matchOver; }
    bool MatchTimeRanOut() override { return matchTimeRanOut; }
    int32_t RespawnLimit() override { return respawnLimit; }
    void PostAppEvent(uint32_t code) override { appEvents.push_back(code); }
    void PlayNamedSound(const char* instance, const char* data) override {
        namedSounds.push_back(std::string(instance) + "/" + data);
    }
    void BroadcastScores() override { ++scoreBroadcasts; }
    void RequestMissionText() override { ++missionTextRequests; }
    void RunConsoleScript(const char* fileName) override { scripts.emplace_back(fileName); }
    // Spells out its arguments in place of a real text: a header starting with 1, three objectives
    // and the final flag give "result 1 objectives 3 final". A null header counts as 0.
    std::string MissionText(const uint8_t* header, const uint8_t*, uint32_t count, bool final) override {
        return "result " + std::to_string(header ? header[0] : 0) + " objectives " + std::to_string(count) +
               (final ? " final" : "");
    }
    void OpenObjectivesPrompt(const char* text) override { prompts.push_back(std::string("objectives: ") + text); }
    // Result 2 with the text "x" is noted as "result 2 host network: x" on a network host, and as
    // "result 2 client: x" for a client outside a network game.
    void OpenResultPrompt(uint32_t result, const char* text, bool isHost, bool network) override {
        prompts.push_back("result " + std::to_string(result) + (isHost ? " host" : " client") +
                          (network ? " network: " : ": ") + text);
    }

    void AddLayer(UIElement* element) override { layers.push_back(element); }
    // Takes out each entry for the element, so one that was added twice is gone after one call.
    // The list does not own its elements.
    void RemoveLayer(UIElement* element) override { std::erase(layers, element); }
    void SendChatMessage(const uint8_t* header, const char* text) override {
        // Copies 51 bytes, so the header must be at least that long.
        chats.push_back({std::vector<uint8_t>(header, header + 51), text});
    }
    bool IsTeamGameType() override { return gameType == 0 || gameType == 2; }
    bool IsShiftDown() override { return shift; }
    // The name is recorded whether or not such a player exists; the return value tells which.
    bool KickPlayer(const char* name) override {
        kicked.emplace_back(name);
        return playerNames.count(name) != 0;
    }
    void ToggleDisplayDialog() override { ++dialogToggles; }
    uint32_t StartSound(const char* name, bool looped, int32_t volume) override {
        sounds.push_back(std::string(name) + (looped ? " looped " : " ") + std::to_string(volume));
        // The handle is the number of sounds started so far: 1 for the first, 2 for the second,
        // never 0. Such a sound is not entered in the playing map, which PlayLooped fills.
        return static_cast<uint32_t>(sounds.size());
    }
    void StopSound(uint32_t sound) override {
        // Recorded even when the sound was not playing.
        stoppedSounds.push_back(sound);
        playing.erase(sound);
    }
    void SetSoundVolume(uint32_t sound, int32_t volume) override {
        volumes[sound] = volume;
        // Without this check the assignment would add the sound to the map, and setting a volume
        // would count as starting it.
        if (playing.count(sound)) playing[sound] = volume;
    }
    // Sounds of the table by index, each with one instance; what plays at which volume.
    bool FindSoundEntry(int32_t index, SoundEntry& out) override {
        auto it = soundEntries.find(index);
        // For an unknown index the caller's entry is left as it was.
        if (it == soundEntries.end()) return false;
        out = it->second;
        return true;
    }
    // The data handle doubles as the sound's handle, so a test finds an entry's sound in the
    // playing map under its data.
    uint32_t BindSound(ResourceHandle data, const char*) override { return data; }
    bool IsSoundPlaying(uint32_t sound) override { return playing.count(sound) != 0; }
    int32_t SoundVolumeIfPlaying(uint32_t sound) override {
        auto it = playing.find(sound);
        return it == playing.end() ? 0 : it->second;
    }
    void PlayLooped(uint32_t sound, int32_t category, int32_t volume) override {
        playing[sound] = volume;
        // Packs both numbers into one: sound 7 in category 2 is noted as 72. This reads back
        // clearly only for categories 0 to 9.
        started.push_back(sound * 10 + static_cast<uint32_t>(category));
    }
    // The music left playing from before the mission, taken once.
    bool TakePendingMusic(uint32_t& sound, int32_t& track) override {
        // Handle 0 stands for no music; the outputs are then left alone.
        if (!pendingMusic) return false;
        sound = pendingMusic;
        track = pendingTrack;
        // Clearing the handle is what makes a second call return false.
        pendingMusic = 0;
        return true;
    }
    void SetSoundCategory(uint32_t sound, int32_t category) override { categories[sound] = category; }
    uint32_t pendingMusic = 0;
    int32_t pendingTrack = 0;
    std::map<uint32_t, int32_t> categories;
    void SetDebugLines(const void*, int32_t count) override { debugLineSets.push_back(count); }
    std::vector<int32_t> debugLineSets;
    std::map<int32_t, SoundEntry> soundEntries;
    std::map<uint32_t, int32_t> playing;
    std::vector<uint32_t> started;
    GameEntity* Attacker(GameEntity&) override { return attacker; }
    bool IsPromptOpen() override { return promptOpen; }
    GameEntity* attacker = nullptr;
    bool promptOpen = false;
    std::vector<std::string> sounds;
    std::vector<uint32_t> stoppedSounds;
    std::map<uint32_t, int32_t> volumes;

    struct Binding {
        uint32_t key, flags;
        bool down;
    };
    struct Chat {
        std::vector<uint8_t> header;
        std::string text;
    };
    std::vector<Chat> chats;
    std::vector<UIElement*> layers;
    std::vector<std::string> kicked;
    std::set<std::string> playerNames;
    int32_t dialogToggles = 0;
    bool shift = false;
    std::vector<uint32_t> events;
    std::vector<uint32_t> appEvents;
    std::vector<std::string> namedSounds, scripts, prompts;
    std::map<std::string, float> config;
    int32_t missionResult = 0, scoreBroadcasts = 0, missionTextRequests = 0, respawnLimit = -1;
    uint32_t cheats = 0;
    bool multiplayer = false, tutorial = false, singlePlayerMode = false, lifeSupport = false, paintball = false;
    bool matchOver = false, matchTimeRanOut = false;
    std::vector<Binding> bindings;
    std::vector<Sent> sent;
    std::vector<Dialog> dialogs;
    std::vector<int32_t> gunshots;
    // One end point for each trace asked for, in order, hit or not.
    std::vector<GVector> traceEnds;
    std::map<GameEntity*, uint32_t> masks;
    std::map<int32_t, GameEntity*> slots;
    std::map<std::string, std::string> strings;
    std::map<int32_t, std::string> keyLabels;
    GameEntity* room = nullptr;
    // What a trace hits: the entity, at this distance from the start.
    GameEntity* traceHit = nullptr;
    float traceHitDistance = 0.0f;
    // A wall nearer than the hit hides it; the default is so far off that it hides nothing.
    float wallDistance = 1e9f;
    plat::Point cursor{0, 0};
    int32_t centred = 0;
    uint32_t pointerBreaks = 0;
    std::vector<float> scale{1, 1, 1};
    uint32_t viewerBit = 0;
    int32_t width = 640, height = 480, viewPercent = 100, gameType = 0, quitPrompts = 0;
    int32_t aimFlag = 1, useFlag = 0, exitFlag = 0, ammo = 0, leanSide = 0;
    float now = 100.0f;
    bool handsUp = false, software = false, host = true, network = true, stealth = true,
         emptyFlag = false;
};

// A stream over a copy of the text.
std::unique_ptr<GMemStream> StreamOf(const std::string& text);

// Layout lines: every kind of indicator and the buttons.
std::string IndicatorLine(const char* kind, const char* sprite = "NONE", int sprites = 0, int anchor = 7,
                          int frames = 0);
// The "Indicators" section with kinds 1-17 (less those skipped) and the buttons.
std::string LayoutText(const std::vector<std::string>& skipKinds = {}, const std::string& buttons = "");

// A derived fixture that overrides SetUp or TearDown must call these as well, its own preparation
// coming after SetUp and its own clearing before TearDown.
class HudTest : public CharTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes a file the HUD reads.
    void Put(const std::string& name, const std::string& text) { files->files->files[name] = text; }
    // The root over the player, built now.
    HudRoot& Build();
    std::string FatalBuildText();

    FakeHudGame game;
    Char* player = nullptr;
    // Empty until a test calls Build, so the layout, role and game type can still be chosen first.
    std::unique_ptr<HudRoot> root;
};

} // namespace hudtest
