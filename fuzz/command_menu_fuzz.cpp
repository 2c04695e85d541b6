// The "Menu" section of a HUD layout file from arbitrary bytes, then every
// page of it rebuilt and every shown line chosen, as a player would. Without a
// game object the fatal reports return, so each read runs to its end; nothing
// may crash, overrun or hang.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "ai/core/AITeamStatus.h"
#include "engine/GMemStream.h"
#include "game/entity/GameEntity.h"
#include "platform/platform.h"
#include "ui/hud/CommandGame.h"
#include "ui/hud/CommandMenuTable.h"
#include "ui/hud/LookWorld.h"

namespace {

// Stands in for the game behind the menu: requests such as orders, chat and dialogue are
// swallowed, and questions get fixed answers, so a run depends only on the input bytes.
class QuietGame : public CommandGame {
public:
    // The clock stands still, so no step of the walk sees time pass.
    float GameTime() override { return 0.0f; }
    GameEntity* LocalPlayer() override { return nullptr; }
    void SendOrder(GameEntity&, int32_t, const EntityHandle&, const EntityHandle&, const GVector&, uint8_t,
                   uint8_t) override {}
    void ShowQuitPrompt() override {}
    float PlayDialog(const char*, const char*, const char*, int32_t, int32_t, int32_t) override { return 0.0f; }
    void SendChatLine(const char*, const char*, int32_t) override {}
    int32_t QueuedSpeechLines(GameEntity&) override { return 0; }
    int32_t ComplianceLevel(GameEntity&) override { return 2; }
    void RaiseCompliance(GameEntity&) override {}
    // The key comes back as its own text, so no string table is needed and the caller's pointer
    // must stay valid as long as the result is used.
    const char* LookupString(const char* key) override { return key; }
    Font* GetFont(const char*) override { return nullptr; }
    bool IsMultiplayer() override { return true; }
    bool IsTeamGameType() override { return true; }
    bool CommandsAllowed() override { return true; }
    // Odd slots have a name and even ones an empty string, so both cases occur: slot 3 gives
    // "chat", slot 4 gives "".
    const char* CustomChatName(int32_t, int32_t slot) override { return slot % 2 ? "chat" : ""; }
    // The text holds printf conversions on purpose: code that used it as a format instead of plain
    // text would read arguments nobody passed.
    const char* CustomChatText(int32_t, int32_t) override { return "%s%n%d"; }
    const char* CustomChatSound(int32_t, int32_t) override { return ""; }
    int32_t CustomChatSendTo(int32_t, int32_t slot) override { return slot; }
};

class AllTeamsStatus : public AITeamStatusService {
public:
    // The command differs by team, so team 2 reports 14 and team 3 reports 21.
    int32_t GetCommand(int32_t team) override { return team * 7; }
    GameEntity* GetCharacter(int32_t) override { return nullptr; }
    GameEntity* GetLastCell(int32_t) override { return nullptr; }
    GameEntity* GetLastDoor(int32_t) override { return nullptr; }
    GVector GetLastPoint(int32_t) override { return {0, 0, 0}; }
    // Only team 2 is valid, whatever the class name suggests.
    bool IsTeamValid(int32_t team) override { return team == 2; }
    GameEntity* GetLeaderTarget(int32_t, int32_t) override { return nullptr; }
};

// Nothing to see: every look finds only the room the eye is in.
class EmptyWorld : public LookWorld {
public:
    TraceResult Trace(const GVector&, const GVector&, GameEntity*, uint32_t, uintptr_t) override { return {}; }
    // The room belongs to this object, so the returned pointer lives as long as the world does.
    GameEntity* RoomAt(const GVector&) override { return &room; }
    float MaxViewDistance() override { return 650.0f; }
    LookCharFacts CharFacts(GameEntity&) override { return {}; }
    LookDoorFacts DoorFacts(GameEntity&) override { return {}; }
    LookRoomFacts RoomFacts(GameEntity&) override { return {}; }
    bool IsTrigger(GameEntity&) override { return false; }
    bool TriggerTakesToolkit(GameEntity&) override { return false; }
    std::vector<GameEntity*> ClientOfficers() override { return {}; }
    bool HoldsItemNamed(GameEntity&, const char*) override { return false; }
    GameEntity room;
};

class Player : public GameEntity {
public:
    int32_t GetCurCharRole() const override { return 7; }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Static because the setters below are handed their addresses; the objects outlive each run
    // and carry over to the next input.
    static QuietGame game;
    static AllTeamsStatus status;
    static EmptyWorld world;
    static Player player;
    SetCommandGame(&game);
    SetAITeamStatus(&status);
    SetLookWorld(&world);
    // A writable copy, declared before the stream that reads it so that it is destroyed after it.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    GMemStream stream;
    stream.OpenOnBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), false, GStream::kRead);
    UICommandMenuDataTable table;
    // The input's length also picks the second argument, 0 to 4: 12 bytes give 2.
    table.Load("UIOfficer.dat", size % 5, stream);
    LookInfo look;
    // Walk the pages the lines open, a bounded number of steps.
    for (int32_t step = 0; step < 64; ++step) {
        table.CollectPageLines();
        table.BuildCommandMenuContext(look, step % 2 == 0, 7, 1, &player);
        const int32_t shown = table.ShownLines().count;
        // Guards the modulo below against zero. The pass still counts as a step, so a table that
        // never shows a line ends after 64.
        if (shown == 0) {
            table.resetPending = 1;
            continue;
        }
        // The remainder keeps the index below the count: with 3 lines, steps 0 to 3 choose 0, 1,
        // 2, 0. The parity flag above and this multiple-of-three flag meet in all four
        // combinations within six steps.
        table.ExecuteMenuLine(step % shown, 3, nullptr, &player, step % 3 == 0);
    }
    return 0;
}
