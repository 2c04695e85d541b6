// A command menu rebuild in the demo's lobby, looking east through the office
// doorway: the look picker's traces and room lookups and the availability of
// every line of the order page, beside the same traces and room lookups made
// directly. The pair: menu_rebuild_lobby/ours and menu_rebuild_lobby/direct.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ai/core/AITeamStatus.h"
#include "engine/GMemStream.h"
#include "engine/Memory.h"
#include "engine/scene/SceneFileContents.h"
#include "engine/world/GWSolid.h"
#include "game/entity/GameEntity.h"
#include "game/entity/Trace.h"
#include "tools/scenec/SceneCompiler.h"
#include "ui/hud/CommandGame.h"
#include "ui/hud/CommandMenuTable.h"
#include "ui/hud/LookTarget.h"
#include "ui/hud/LookWorld.h"

namespace {

// Both benchmarks look from this point along this heading, so a change here moves them together
// and the pair stays comparable. The heading is a quarter turn in radians.
const GVector kEye{300, 64, 128};
const float kHeading = 1.5707964f; // east

// Forwards ray casts to the solid of the loaded scene. The pointer is borrowed and RayCast does
// not test it, so it must be set before the first cast.
class DemoWorld : public WorldCollision {
public:
    GSolidHit RayCast(const GVector& start, const GVector& end, float limit, uint32_t mask) override {
        GSolidHit hit;
        world->RayCast(hit, start, end, limit, mask);
        return hit;
    }
    GWSolid* world = nullptr;
};

// The demo's rooms by their cells; no characters, doors or triggers in sight.
class DemoLook : public LookWorld {
public:
    // The leading :: on the call inside is needed: without it the name would find this member,
    // which hides the global function.
    TraceResult Trace(const GVector& from, const GVector& to, GameEntity* ignore, uint32_t flags,
                      uintptr_t argument) override {
        TraceResult r;
        ::Trace(r, from, to, ignore, flags, argument);
        return r;
    }
    GameEntity* RoomAt(const GVector& point) override {
        int32_t index = -1;
        // The index starts at -1, so a lookup that succeeds without setting it is still turned
        // away. Cell 15 gives the last entity of the array; cell 16 and above count as no room,
        // which also ends a march through the rooms.
        if (!solid->FindCellAt(point, &index) || index < 0 || index >= kRooms) return nullptr;
        return &rooms[index];
    }
    // The direct benchmark uses the same 650 when its wall trace hits nothing; keep the two equal
    // so both sides look equally far.
    float MaxViewDistance() override { return 650.0f; }
    LookCharFacts CharFacts(GameEntity&) override { return {}; }
    LookDoorFacts DoorFacts(GameEntity&) override { return {}; }
    LookRoomFacts RoomFacts(GameEntity& e) override {
        LookRoomFacts f;
        f.isRoom = true;
        // The room's number is recovered by pointer subtraction, so the entity must be an element
        // of rooms, as those handed out by RoomAt are. An entity from elsewhere would give a
        // meaningless index.
        f.name = names[&e - rooms].c_str();
        return f;
    }
    bool IsTrigger(GameEntity&) override { return false; }
    bool TriggerTakesToolkit(GameEntity&) override { return false; }
    std::vector<GameEntity*> ClientOfficers() override { return {}; }
    bool HoldsItemNamed(GameEntity&, const char*) override { return false; }

    static constexpr int kRooms = 16;
    GameEntity rooms[kRooms];
    std::string names[kRooms];
    GWSolid* solid = nullptr;
};

// A team service with fixed answers: no characters, cells, doors or targets, and no valid team.
// The availability checks therefore see the same state on every pass.
class IdleStatus : public AITeamStatusService {
public:
    int32_t GetCommand(int32_t) override { return 1; }
    GameEntity* GetCharacter(int32_t) override { return nullptr; }
    GameEntity* GetLastCell(int32_t) override { return nullptr; }
    GameEntity* GetLastDoor(int32_t) override { return nullptr; }
    GVector GetLastPoint(int32_t) override { return {0, 0, 0}; }
    bool IsTeamValid(int32_t) override { return false; }
    GameEntity* GetLeaderTarget(int32_t, int32_t) override { return nullptr; }
};

// Answers from constants and drops orders, speech and prompts, so a rebuild can be repeated
// without changing what the next one sees. LookupString hands back its key, which spares the
// fixture a string table.
class BenchGame : public CommandGame {
public:
    float GameTime() override { return 0.0f; }
    GameEntity* LocalPlayer() override { return nullptr; }
    void SendOrder(GameEntity&, int32_t, const EntityHandle&, const EntityHandle&, const GVector&, uint8_t,
                   uint8_t) override {}
    void ShowQuitPrompt() override {}
    float PlayDialog(const char*, const char*, const char*, int32_t, int32_t, int32_t) override { return 0.0f; }
    void SendChatLine(const char*, const char*, int32_t) override {}
    int32_t QueuedSpeechLines(GameEntity&) override { return 0; }
    int32_t ComplianceLevel(GameEntity&) override { return 0; }
    void RaiseCompliance(GameEntity&) override {}
    const char* LookupString(const char* key) override { return key; }
    Font* GetFont(const char*) override { return nullptr; }
    bool IsMultiplayer() override { return false; }
    bool IsTeamGameType() override { return true; }
    bool CommandsAllowed() override { return true; }
    const char* CustomChatName(int32_t, int32_t) override { return ""; }
    const char* CustomChatText(int32_t, int32_t) override { return ""; }
    const char* CustomChatSound(int32_t, int32_t) override { return ""; }
    int32_t CustomChatSendTo(int32_t, int32_t) override { return 0; }
};

// A file that cannot be opened gives an empty string and no error, so the caller has to notice the
// failure from the contents.
std::string ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Fixture {
    SceneFileContents scene;
    DemoWorld world;
    DemoLook look;
    IdleStatus status;
    BenchGame game;
    GameEntity player;
    UICommandMenuDataTable table;

    Fixture() {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!scenec::CompileBuilding(ReadFile(VESK_DEMO_SOURCE), "demo.bld", bytes, error)) std::abort();
        GMemStream stream;
        // The compiled bytes are copied into a tracked block, which this constructor does not free
        // and which is opened with true. The layout below is opened with false, and its string
        // frees its own buffer; the two flags are not interchangeable.
        void* block = TrackedNew(bytes.size());
        std::memcpy(block, bytes.data(), bytes.size());
        stream.OpenOnBuffer(block, static_cast<uint32_t>(bytes.size()), true, GStream::kRead);
        if (!scene.Load(stream, "demo.scn", "demo")) std::abort();
        // Ray casts and room lookups share one solid, so walls and cells agree. This has to follow
        // the load, which produces the solid.
        world.world = look.solid = scene.World();
        for (int i = 0; i < DemoLook::kRooms; ++i)
            look.names[i] = "room" + std::to_string(i);
        // These four calls register the addresses of members, so the fixture must neither move nor
        // die while anything still uses the services. The static in Shared gives it that lifetime.
        SetWorldCollision(&world);
        SetLookWorld(&look);
        SetAITeamStatus(&status);
        SetCommandGame(&game);

        std::string layout = ReadFile(VESK_LAYOUT_FILE);
        GMemStream menu;
        menu.OpenOnBuffer(layout.data(), static_cast<uint32_t>(layout.size()), false, GStream::kRead);
        table.Load("UIOfficerLead.dat", 0, menu);
        // Set after Load, so that loading cannot overwrite the page chosen here.
        table.resetPending = 0;
        table.currentMenu = 2; // the orders about what the player looks at
    }
};

// Built on the first call and then shared. Both benchmarks call it before their timing loop, which
// keeps compiling and loading the demo out of the results.
Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

// Each pass first collects the lines of the current page, then works out their context from the
// view. The counters are read after the loop and show what the last pass produced: zero lines
// would mean that an empty page was timed.
void BM_MenuRebuild_Ours(benchmark::State& state) {
    Fixture& f = Shared();
    LookInfo info;
    info.eye = kEye;
    info.heading = kHeading;
    int32_t shown = 0;
    for (auto _ : state) {
        f.table.CollectPageLines();
        f.table.BuildCommandMenuContext(info, false, 0, 1, &f.player);
        shown = f.table.ShownLines().count;
    }
    state.counters["lines"] = shown;
    // The candidate list may be empty, so its first entry is read only after a test.
    state.counters["stack"] = f.table.Candidates().empty() ? 0 : f.table.Candidates()[0].available;
}

// Does the look picker's work by hand: a lookup at the eye, two traces that ignore the player, one
// trace that ignores nothing, then a march through the rooms as far as the wall.
void BM_MenuRebuild_Direct(benchmark::State& state) {
    Fixture& f = Shared();
    const GVector dir = ViewDirection(kHeading, 0.0f);
    // The pitch is zero, so the ray is level and y stays at the height of the eye.
    const GVector far{kEye.x + dir.x * kLookFarDistance, kEye.y, kEye.z + dir.z * kLookFarDistance};
    int32_t rooms = 0;
    for (auto _ : state) {
        rooms = 0;
        rooms += f.look.RoomAt(kEye) != nullptr;
        TraceResult first, behind, wall;
        ::Trace(first, kEye, far, &f.player, kLookTraceFlags, 3);
        ::Trace(behind, kEye, far, &f.player, kLookBehindTraceFlags, 3);
        ::Trace(wall, kEye, far, nullptr, kLookWorldTraceFlags, 0);
        // The trace reports a squared distance, hence the root. The march stops 3 units short of
        // the wall: a squared distance of 10000 gives 100 - 3 = 97.
        const float dW = wall.IsHit() ? std::sqrt(wall.distance) - 3.0f : 650.0f;
        // This second lookup at the eye is timed but not added to the count.
        GameEntity* eyeRoom = f.look.RoomAt(kEye);
        // Starts one step out, as the eye itself has been looked up. It ends at a point without a
        // room or at the first room other than the eye's, which is still counted: four samples in
        // the eye's room and a fifth in the next make 1 + 5 = 6.
        for (float t = kRoomMarchStep; t < dW; t += kRoomMarchStep) {
            GameEntity* room = f.look.RoomAt({kEye.x + dir.x * t, kEye.y, kEye.z + dir.z * t});
            if (!room) break;
            ++rooms;
            if (room != eyeRoom) break;
        }
        // The march needs the wall trace, but nothing else reads these two results, so they are
        // kept alive for the optimiser here.
        benchmark::DoNotOptimize(first);
        benchmark::DoNotOptimize(behind);
    }
    state.counters["rooms"] = rooms;
}

} // namespace

BENCHMARK(BM_MenuRebuild_Ours)->Name("menu_rebuild_lobby/ours");
BENCHMARK(BM_MenuRebuild_Direct)->Name("menu_rebuild_lobby/direct");
BENCHMARK_MAIN();
