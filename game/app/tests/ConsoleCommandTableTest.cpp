// The console commands the application answers: start, single, stats, quit, showconsole.
#include "game/app/ConsoleCommandTable.h"
#include "AppFixture.h"
#include "game/data/ConsoleWindow.h"

namespace {

bool QuitQueued() {
    plat::Msg msg;
    bool quit = false;
    while (plat::PeekMessage(&msg, true))
        quit = quit || msg.message == plat::WM_QUIT;
    return quit;
}

TEST_F(AppTest, StartSingleAndPlusPostTheMap) {
    struct Case {
        const char* line;
        const char* map;
    };
    const Case cases[] = {
        {"start single demo", "demo"},
        {"START Single   office", "office"},
        {"single warehouse", "warehouse"},
        {"+ bank", "bank"},
        {"single", ""},
    };
    RecordingApp& app = Start();
    for (const Case& c : cases) {
        app.currentMap = Str("before");
        app.console->ExecuteCommand(c.line);
        Frame();
        EXPECT_STREQ(app.currentMap.Text(), c.map) << c.line;
    }
}

TEST_F(AppTest, StartTakesOnlySingleAndAMap) {
    RecordingApp& app = Start();
    for (const char* line : {"start host demo", "start join demo", "start single", "start singledemo"}) {
        app.currentMap = Str("before");
        app.console->ExecuteCommand(line);
        Frame();
        EXPECT_STREQ(app.currentMap.Text(), "before") << line;
        const std::string expected = std::string("Invalid parameter(s): \"") + (line + 6) + "\"";
        EXPECT_STREQ(app.console->Line(app.console->LineCount() - 1), expected.c_str()) << line;
    }
}

TEST_F(AppTest, StatsToggles) {
    RecordingApp& app = Start();
    app.console->ExecuteCommand("stats");
    EXPECT_EQ(app.showStats, 1);
    app.console->ExecuteCommand("STATS");
    EXPECT_EQ(app.showStats, 0);
}

TEST_F(AppTest, QuitEndsTheLoop) {
    RecordingApp& app = Start();
    QuitQueued();
    app.console->ExecuteCommand("quit");
    EXPECT_TRUE(QuitQueued());
}

TEST_F(AppTest, ShowConsoleNeedsShiftAndPermission) {
    RecordingApp& app = Start();
    app.console->ExecuteCommand("showconsole");
    EXPECT_FALSE(app.console->IsVisible());
    plat::headless::KeyDown(plat::VK_SHIFT);
    app.consoleAllowed = 0;
    app.console->ExecuteCommand("showconsole");
    EXPECT_FALSE(app.console->IsVisible());
    app.consoleAllowed = 1;
    app.console->ExecuteCommand("showconsole");
    EXPECT_TRUE(app.console->IsVisible());
    plat::headless::KeyUp(plat::VK_SHIFT);
}

TEST(ConsoleCommandTable, EndsWithANullRecordAndKeepsTheInterpretersOwn) {
    int count = 0;
    bool run = false;
    for (const ConsoleCommand* c = kConsoleCommandTable; c->name; ++c, ++count)
        run = run || std::string(c->name) == "run";
    EXPECT_TRUE(run);
    EXPECT_GE(count, 10);
}

} // namespace
