/*
 * Answers the questions of the menu, the order queue and the HUD from plain public fields and
 * writes down what they send back, so a test needs no running game. A test sets fields such as
 * now, teams or walls, lets the code under test run, then compares orders, dialogs, chats or
 * calls. Those lists keep growing until the test clears them, and time moves only when the test
 * changes now. The classes share no state: LayoutGame's GameTime stays 0 whatever now says, and
 * each fake is handed to the interface separately.
 */
#pragma once
// The command interface's fakes: the game as the menu and the queue see it,
// the teams' status, a world of boxes to look into, a painter that keeps its
// calls and the HUD's game over one layout file.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ai/core/AITeamStatus.h"
#include "game/entity/EntityHandle.h"
#include "ui/hud/CommandGame.h"
#include "ui/hud/CommandMenuPainter.h"
#include "ui/hud/HudGame.h"
#include "ui/hud/LookWorld.h"

class FakeCommandGame : public CommandGame {
public:
    struct Dialog {
        std::string first, second, third;
        int32_t speaker, destination, friendly;
    };
    // Entities are kept as plain pointers, resolved from their handles when the order arrives, so
    // a test compares them directly with what it spawned. The team flags are widened from bytes to
    // int32_t, which makes a mismatch print as a number and not as a character.
    struct Order {
        int32_t command;
        GameEntity* target;
        GameEntity* door;
        GVector point;
        int32_t red, blue;
    };
    float GameTime() override { return now; }
    GameEntity* LocalPlayer() override { return player; }
    void SendOrder(GameEntity&, int32_t command, const EntityHandle& target, const EntityHandle& door,
                   const GVector& point, uint8_t red, uint8_t blue) override {
        orders.push_back({command, target.GetServerEntity(), door.GetServerEntity(), point, red, blue});
    }
    void ShowQuitPrompt() override { ++quitPrompts; }
    float PlayDialog(const char* a, const char* b, const char* c, int32_t speaker, int32_t destination,
                     int32_t friendly) override {
        dialogs.push_back({a, b, c, speaker, destination, friendly});
        // The caller gets back whatever time the test chose. The default 0 lies before now, which
        // starts at 100.
        return dialogEnd;
    }
    void SendChatLine(const char* text, const char* sound, int32_t destination) override {
        // One string with bars between text, sound and destination, for example "Hold your
        // fire|hold.wav|6", lets a test check all three with a single comparison.
        chats.push_back(std::string(text) + "|" + sound + "|" + std::to_string(destination));
    }
    int32_t QueuedSpeechLines(GameEntity&) override { return speechLines; }
    int32_t ComplianceLevel(GameEntity&) override { return compliance; }
    // No upper limit is kept here, so compliance also tells how many times it was raised from its
    // starting value.
    void RaiseCompliance(GameEntity&) override { ++compliance; }
    // Keys read as themselves in brackets, so a test sees which key a text came from.
    const char* LookupString(const char* key) override {
        // The caller receives a pointer into the stored string, so the string has to outlive this
        // call. Every lookup adds another entry, even for a key asked before.
        strings.push_back("[" + std::string(key) + "]");
        return strings.back().c_str();
    }
    Font* GetFont(const char* name) override { return fonts ? fonts(name) : nullptr; }
    bool IsMultiplayer() override { return multiplayer; }
    bool IsTeamGameType() override { return teamGame; }
    bool CommandsAllowed() override { return allowed; }
    const char* CustomChatName(int32_t page, int32_t slot) override { return Chat(page, slot, 0); }
    const char* CustomChatText(int32_t page, int32_t slot) override { return Chat(page, slot, 1); }
    const char* CustomChatSound(int32_t page, int32_t slot) override { return Chat(page, slot, 2); }
    // Page 1, slot 1 gives 1 * 10 + 1 = 11 and so send mode 6, matching the one line that Chat
    // fills in.
    int32_t CustomChatSendTo(int32_t page, int32_t slot) override { return page * 10 + slot == 11 ? 6 : 0; }

    float now = 100.0f;
    float dialogEnd = 0.0f;
    GameEntity* player = nullptr;
    int32_t speechLines = 0, compliance = 0, quitPrompts = 0;
    bool multiplayer = false, teamGame = true, allowed = true;
    std::vector<Dialog> dialogs;
    std::vector<Order> orders;
    std::vector<std::string> chats;
    // It must stay a deque: adding at the end leaves the existing strings where they are, while a
    // vector would move them when it grows and break the pointers LookupString has handed out.
    std::deque<std::string> strings;
    std::function<Font*(const char*)> fonts;
    // Custom chat line 1 of page 1 is set; the others are empty.
private:
    // The field number picks name, text or sound in the order of kLine. An unset line answers an
    // empty string and not null, so callers can measure or compare it without a check.
    const char* Chat(int32_t page, int32_t slot, int field) {
        static const char* const kLine[3] = {"Hold", "Hold your fire", "hold.wav"};
        return page == 1 && slot == 1 ? kLine[field] : "";
    }
};

class FakeTeamStatus : public AITeamStatusService {
public:
    struct Team {
        int32_t command = 1;
        GameEntity* character = nullptr;
        GameEntity* lastCell = nullptr;
        GameEntity* lastDoor = nullptr;
        GVector lastPoint{0, 0, 0};
        bool valid = false;
    };
    int32_t GetCommand(int32_t team) override { return At(team).command; }
    // Alone among the team queries this one answers null for a number outside 0 to 5; the others
    // fall back to team 2 through At.
    GameEntity* GetCharacter(int32_t team) override { return team >= 0 && team <= 5 ? At(team).character : nullptr; }
    GameEntity* GetLastCell(int32_t team) override { return At(team).lastCell; }
    GameEntity* GetLastDoor(int32_t team) override { return At(team).lastDoor; }
    GVector GetLastPoint(int32_t team) override { return At(team).lastPoint; }
    bool IsTeamValid(int32_t team) override { return At(team).valid; }
    GameEntity* GetLeaderTarget(int32_t side, int32_t kind) override {
        // A search, and not the index operator, keeps a question about an unknown pair from adding
        // an entry to the map.
        auto found = leaderTargets.find({side, kind});
        return found == leaderTargets.end() ? nullptr : found->second;
    }
    // Returns a reference, so tests set a status through it as well as read one. Numbers outside 0
    // to 5 land on team 2: At(7) and At(-1) both give teams[2].
    Team& At(int32_t team) { return teams[team >= 0 && team <= 5 ? team : 2]; }

    Team teams[6];
    std::map<std::pair<int32_t, int32_t>, GameEntity*> leaderTargets;
};

// Rooms, walls and things as boxes; a ray hits the nearest box its flags reach.
class BoxWorld : public LookWorld {
public:
    struct Box {
        GVector min, max;
        GameEntity* entity; // null for a wall
    };
    TraceResult Trace(const GVector& from, const GVector& to, GameEntity* ignore, uint32_t flags,
                      uintptr_t argument) override;
    GameEntity* RoomAt(const GVector& point) override;
    float MaxViewDistance() override { return 650.0f; }
    // The count comes first because indexing a map adds a missing key. An entity the test never
    // described gets default facts and leaves the map as it was; the door and room queries work
    // the same way.
    LookCharFacts CharFacts(GameEntity& e) override { return chars.count(&e) ? chars[&e] : LookCharFacts{}; }
    LookDoorFacts DoorFacts(GameEntity& e) override { return doors.count(&e) ? doors[&e] : LookDoorFacts{}; }
    LookRoomFacts RoomFacts(GameEntity& e) override { return rooms.count(&e) ? rooms[&e] : LookRoomFacts{}; }
    bool IsTrigger(GameEntity& e) override { return triggers.count(&e) != 0; }
    // Being in the map makes an entity a trigger; the stored value tells whether it takes the
    // toolkit. The count must be tested first, or asking about another entity would turn it into a
    // trigger for IsTrigger.
    bool TriggerTakesToolkit(GameEntity& e) override { return triggers.count(&e) && triggers[&e]; }
    std::vector<GameEntity*> ClientOfficers() override { return officers; }
    // Asking about a character without an entry adds one with an empty name, which matches no real
    // item name.
    bool HoldsItemNamed(GameEntity& c, const char* name) override { return heldItems[&c] == name; }

    std::vector<Box> walls;    // hit by every trace
    std::vector<Box> things;   // characters, doors, triggers: only traces with actor bits
    std::vector<Box> roomBoxes; // each room's volume
    std::map<GameEntity*, LookCharFacts> chars;
    std::map<GameEntity*, LookDoorFacts> doors;
    std::map<GameEntity*, LookRoomFacts> rooms;
    std::map<GameEntity*, bool> triggers;
    std::map<GameEntity*, std::string> heldItems;
    std::vector<GameEntity*> officers;
    // Tests use the size of this list to count the traces that one rebuild of the menu lines
    // costs.
    std::vector<uint32_t> traceFlags;
};

// Frames, line texts and blits, each as a line of text.
class RecordingPainter : public CommandMenuPainter {
public:
    void FrameRect(const plat::Rect& r, uint32_t colour) override;
    void ClearLines() override { calls.push_back("clear"); }
    void DrawLineText(int32_t slot, const char* font, const char* text, int32_t x) override;
    void BlitLine(int32_t slot, int32_t x, int32_t y) override;
    // Fixed sizes make frames predictable without a font, which is ignored: "Hold" is 4 * 7 = 28
    // wide and 12 high. Empty text measures 0 by 0.
    void MeasureText(Font*, const char* text, int32_t& width, int32_t& height) override {
        width = 7 * static_cast<int32_t>(std::string(text).size());
        height = text[0] ? 12 : 0;
    }
    std::vector<std::string> calls;
};

// The HUD's game over one officer's layout file (and an empty "Items.dat"),
// with an engine and fonts when a test draws for real.
class LayoutGame : public HudGame {
public:
    // Only the pointer is kept, so the layout text must outlive this object; a string literal
    // does.
    explicit LayoutGame(const char* layout) : layout_(layout) {}
    GEngine* Engine() override { return engine; }
    ResourceHandle Scene() override { return 0; }
    int32_t CollectRenderObjects(GRenderable**, int32_t) override { return 0; }
    GameEntity* FindRoomAt(const GVector&) override { return nullptr; }
    void RunBinding(uint32_t, uint32_t, bool) override {}
    bool IsHandsUp() override { return false; }
    int32_t ViewPercent() override { return 100; }
    void GrowView() override {}
    void ShrinkView() override {}
    bool IsSoftwareRenderer() override { return false; }
    bool IsDeathmatchGame() override { return false; }
    float GameTime() override { return 0.0f; }
    void SetColourScale(float, float, float) override {}
    int32_t ScreenWidth() override { return width; }
    int32_t ScreenHeight() override { return height; }
    GMemStream* OpenFile(const char* name) override;
    Font* GetFont(const char* name) override { return fonts ? fonts(name) : nullptr; }
    const char* StringText(const char* key) override { return key; }
    void SendChatMessage(const uint8_t* header, const char* text) override {
        // The 51 header bytes are copied, since the caller's buffer need not last beyond the call.
        // The caller must supply at least that many.
        chats.push_back({std::vector<uint8_t>(header, header + 51), text});
    }

    struct Chat {
        std::vector<uint8_t> header;
        std::string text;
    };
    std::vector<Chat> chats;
    GEngine* engine = nullptr;
    int32_t width = 640, height = 480;
    std::function<Font*(const char*)> fonts;

private:
    const char* layout_;
};

