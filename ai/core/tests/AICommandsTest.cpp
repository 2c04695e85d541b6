// The AI manager's text commands through its command text: the AI off and on,
// the alarm at a trigger, the suspect sent to set one off, where the viewer
// stands, the help, the dumps and checks of the navigation, and the entity
// base's own words.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ManagerTestSupport.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/WaypointNodeRecord.h"
#include "engine/DebugPrint.h"
#include "engine/EngineGlobals.h"
#include "engine/GCamera.h"
#include "platform/files.h"

namespace {

// Run hands a line to RunCommandText and passes its result back, the debug sink gathers the
// printed lines, and Eye gives the engine a viewpoint. Most commands leave their effect in the
// manager or its suspects, so the tests place characters, make the manager, run a command and read
// those fields.
class AICommandsTest : public ManagerWorldTest {
protected:
    void SetUp() override {
        ManagerWorldTest::SetUp();
        // The sink captures this fixture, so TearDown has to unset it first; a debug line printed
        // later would be written into a destroyed vector.
        SetDebugSink([this](const char* line) { printed.emplace_back(line); });
    }
    void TearDown() override {
        SetDebugSink(nullptr);
        // A fatal error in the test has already taken the engine.
        if (gEngineGlobals->game == engine) engine->camera.reset();
        ManagerWorldTest::TearDown();
    }
    int Run(const char* text) { return manager->RunCommandText(text, nullptr); }
    // Returns null when the spawn fails, and only a live trigger goes into spawned, so callers
    // assert on the pointer before using it.
    GameEntity* Trigger(const char* name, const char* origin) {
        GameEntity* t = SpawnServer("trigger", {{"TargetName", name}, {"Origin", origin}});
        if (t) spawned.push_back(t);
        return t;
    }
    // The camera is made on the first call, so a test that has not called Eye yet has no viewer at
    // all. The showpos test relies on this.
    void Eye(const GVector& at) {
        if (!engine->camera) engine->camera = std::make_unique<GCamera>();
        engine->camera->eye = at;
    }
    std::vector<std::string> printed;
};

TEST_F(AICommandsTest, StopInAnyCaseFreezesTheAIAndStartWakesIt) {
    Officer(0, 0, 20, 30);
    ASSERT_NE(MakeManager(), nullptr);
    for (const char* stop : {"STOP", "Stop", "stop"}) {
        SCOPED_TRACE(stop);
        // Switched on again for each spelling; otherwise the second and third would pass on the
        // zero left by the first.
        manager->enabled = 1;
        EXPECT_EQ(Run(stop), 1);
        EXPECT_EQ(manager->enabled, 0);
    }
    EXPECT_EQ(Run("start"), 1);
    EXPECT_EQ(manager->enabled, 1);
}

TEST_F(AICommandsTest, TheAlarmIsHeardAtItsStrengthAndAWrongCountOrNameDoesNothing) {
    Officer(0, 0, 20, 30);
    Char* listener = Suspect(70, 40);
    ASSERT_NE(MakeManager(), nullptr);
    ASSERT_NE(Trigger("bell", "60 36 40"), nullptr);
    AISuspect& s = manager->suspects[0];
    ASSERT_EQ(s.character, listener);
    // With no number the strength is 500. 70000 is held at 32767, the signed 16-bit maximum,
    // instead of wrapping round to 4464. The command returns 1 in every row, so only the suspect's
    // fields tell a heard alarm from an ignored one.
    struct Case {
        const char* text;
        bool heard;
        uint16_t strength;
    } cases[] = {
        {"alarm", false, 0},
        {"alarm bell 70 extra", false, 0},
        {"alarm nosuch", false, 0},
        {"alarm bell", true, 500},
        {"alarm bell 70000", true, 32767},
        {"alarm bell loud", false, 0}, // no number: strength 0, heard by nobody
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // One suspect serves all the rows, so his sound is wiped first; the 32767 of the row
        // before would spoil the 0 expected of the last one.
        s.heardSound = 0;
        s.soundValue = 0;
        s.soundStrength = 0;
        s.soundTime = -100.0f;
        EXPECT_EQ(Run(c.text), 1);
        EXPECT_EQ(s.heardSound, c.heard ? 1 : 0);
        EXPECT_EQ(s.soundValue, c.strength);
    }
}

TEST_F(AICommandsTest, ASuspectAlreadyOnTheTriggerIsSentBeforeANearerOneAndABusyOneIsPassedOver) {
    Officer(0, 0, 20, 30);
    Suspect(150, 40); // far, already on the trigger
    Suspect(64, 40);  // near
    Suspect(220, 40); // farthest
    ASSERT_NE(MakeManager(), nullptr);
    // Measured along x from the bomb at 60, the suspects stand 90, 4 and 160 units away, in the
    // order they were placed.
    GameEntity* bomb = Trigger("bomb", "60 36 40");
    GameEntity* other = Trigger("other", "240 36 40");
    ASSERT_TRUE(bomb && other);
    AISuspect& far = manager->suspects[0];
    AISuspect& nearer = manager->suspects[1];
    AISuspect& farthest = manager->suspects[2];
    // The suspect who was sent stays in state 8, so each scenario starts again from state 3 with
    // no target. The friendly flag is not reset, which is why the scenario that sets it comes
    // last.
    auto reset = [&] {
        for (AISuspect* s : {&far, &nearer, &farthest}) {
            s->behaviourState = 3;
            s->bombTarget.Clear();
        }
    };

    reset();
    EXPECT_EQ(Run("bombtime"), 1);
    EXPECT_EQ(Run("bombtime nosuch"), 1);
    EXPECT_EQ(Run("bombtime bomb other"), 1);
    for (AISuspect* s : {&far, &nearer, &farthest})
        EXPECT_EQ(s->behaviourState, 3) << "nothing without exactly one known trigger";

    Run("bombtime bomb");
    EXPECT_EQ(nearer.behaviourState, 8) << "the nearest free suspect";
    EXPECT_EQ(far.behaviourState, 3);

    reset();
    // A target already held outweighs distance: this suspect is chosen at 90 units over a free one
    // at 4.
    far.bombTarget.SetFromEntity(bomb);
    Run("bombtime bomb");
    EXPECT_EQ(far.behaviourState, 8) << "already working on it";
    EXPECT_EQ(nearer.behaviourState, 3);

    reset();
    // With the first two ruled out for different reasons, the choice has to fall on the suspect
    // 160 units away.
    nearer.bombTarget.SetFromEntity(other);
    far.character->mAIFriendly.value = 1;
    Run("bombtime bomb");
    EXPECT_EQ(nearer.behaviourState, 3) << "busy with another bomb";
    EXPECT_EQ(far.behaviourState, 3) << "a friendly one is never sent";
    EXPECT_EQ(farthest.behaviourState, 8);
}

TEST_F(AICommandsTest, ShowposReportsTheViewersGridPlaceAndCell) {
    Officer(0, 0, 20, 30);
    ASSERT_NE(MakeManager(), nullptr);
    // Anything printed while the world was built would break the check for silence.
    printed.clear();
    Run("showpos");
    EXPECT_TRUE(printed.empty()) << "no view, nothing to report";

    // This point lies in no cell of the map, so the report falls back to index -1 and the name
    // None but still gives the coordinates.
    Eye({1000.0f, 36.0f, 10.0f});
    Run("showpos");
    ASSERT_FALSE(printed.empty());
    GridPoint g;
    // The expected grid numbers come from the same conversion, so the test fixes the wording of
    // the report and not the grid's origin or scale.
    WorldToGrid({1000.0f, 36.0f, 10.0f}, g);
    char expected[200];
    std::snprintf(expected, sizeof expected, "Index -1, Cell None, Location x=%d, y=%d, z=%d, Point x=1000 y=36, z=10",
                  static_cast<int>(g.x), static_cast<int>(g.y), static_cast<int>(g.z));
    EXPECT_EQ(printed.back(), expected);

    Eye({150.5f, 36.0f, 30.0f});
    Run("showpos");
    // rfind from position 0 is a starts-with test; the coordinates after the cell name are not
    // compared here.
    EXPECT_EQ(printed.back().rfind("Index " + std::to_string(map.FindCellByName("office")) + ", Cell office,", 0), 0u)
        << printed.back();
}

TEST_F(AICommandsTest, HelpNamesTheCommandsInItsOwnWords) {
    Officer(0, 0, 20, 30);
    ASSERT_NE(MakeManager(), nullptr);
    printed.clear();
    EXPECT_EQ(Run("HELP"), 1);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0], "Valid AI Commands are:  showpos, checknodes, stats, stop, start, paths, checkpaths, and printccm.");
}

TEST_F(AICommandsTest, TheFlagsAndTheEntityBaseWords) {
    Officer(0, 0, 20, 30);
    ASSERT_NE(MakeManager(), nullptr);
    // The word count decides: stats alone sets the flag, one name leaves it as it is, and two
    // clear it. showshots differs, as a single name already clears it.
    Run("stats");
    EXPECT_EQ(manager->statistics, 1);
    Run("stats officer0");
    EXPECT_EQ(manager->statistics, 1) << "one name only looks the character up";
    Run("stats a b");
    EXPECT_EQ(manager->statistics, 0);
    Run("showshots");
    EXPECT_EQ(manager->showShots, 1);
    Run("showshots officer0");
    EXPECT_EQ(manager->showShots, 0);

    for (const char* base : {"set x 1", "get x", "dump", "log on", "trigger"}) {
        SCOPED_TRACE(base);
        EXPECT_EQ(Run(base), 1) << "the entity base answers";
    }
    EXPECT_EQ(Run("nosuchcommand"), 0);
    EXPECT_EQ(Run(""), 0);

    EXPECT_EQ(Run("delete"), 1);
    // The tick is ended before the lookup, and from here on manager points to an entity that is
    // gone.
    server.EndTick();
    EXPECT_EQ(FindServer("AI_Entity"), nullptr) << "the base's delete removed the manager";
    // The stale pointer is taken out of spawned and cleared, so that nothing in the teardown can
    // reach the removed manager.
    spawned.erase(std::remove(spawned.begin(), spawned.end(), manager), spawned.end());
    manager = nullptr;
}

TEST_F(AICommandsTest, PrintccmWritesBothDumpsOfEveryCell) {
    Officer(0, 0, 20, 30);
    ASSERT_NE(MakeManager(), nullptr);
    const std::string folder = plat::GameFolder();
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "vesk-printccm-test";
    std::filesystem::create_directories(scratch);
    plat::SetGameFolder(scratch.string());
    Run("printccm");
    // The game folder is global, so it is put back straight after the command, before an assertion
    // can leave the test early.
    plat::SetGameFolder(folder);
    std::ifstream in(scratch / "AIDebug.txt");
    std::vector<std::string> cells;
    // Only the heading lines count. Three cells written twice give six, so index 3 is where the
    // second dump begins again at cell 0.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("CELL ", 0) == 0) cells.push_back(line);
    std::filesystem::remove_all(scratch);
    ASSERT_EQ(cells.size(), 6u) << "three cells, movement then cover";
    EXPECT_EQ(cells[0], "CELL 0 - lobby");
    EXPECT_EQ(cells[3], "CELL 0 - lobby");
}

TEST_F(AICommandsTest, TheChecksAndTheOverlayReachTheNavigation) {
    Officer(0, 0, 20, 30);
    ASSERT_NE(MakeManager(), nullptr);
    int nodeChecks = 0, legs = 0, lines = 0;
    // The three hooks below are global and capture this test's counters by reference. They are all
    // unhooked before the expectations, while the counters still exist.
    WaypointPathCheck keptCheck = gWaypointPathCheck;
    // The comma counts the call and then answers true, so that every path checked is reported as
    // clear.
    gWaypointPathCheck = [&](const WaypointNodeRecord&, const WaypointNodeRecord&) { return ++nodeChecks, true; };
    SetCubeLegSearch([&](const CubeCell&, const GridPoint&, const GridPoint&) { return ++legs, true; });
    SetNavDebugLineSink([&](const NavDebugLine*, int count, bool) { lines += count; });
    Run("checknodes");
    Run("checkpaths");
    Eye({20.0f, 36.0f, 30.0f});
    Run("paths");
    gWaypointPathCheck = keptCheck;
    SetCubeLegSearch(nullptr);
    SetNavDebugLineSink(nullptr);
    EXPECT_GT(nodeChecks, 0);
    EXPECT_GT(legs, 0);
    EXPECT_GT(lines, 0);
}

} // namespace
