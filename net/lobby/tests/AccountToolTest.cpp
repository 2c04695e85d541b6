// The account tool: what "RegisterApp" may name, the argument list it is
// started with, and the game pausing while it runs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "SessionTestSupport.h"
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/Runner.h"
#include "net/lobby/LobbyClient.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/program.h"
#include "platform/system.h"
#include "platform/tests/TempDir.h"
#include "platform/window.h"

namespace {

// Runs the account tool launch from a temporary folder made the current directory, with a window
// registered under the engine's own procedure. SetUp saves the folder and the game's window, and
// TearDown puts both back, so later tests don't inherit a deleted folder or a dead handle.
class AccountTool : public session_test::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // This name matches the "[VESK]" section that the cases write to vesk.ini.
        std::snprintf(gEngineGlobals->appName, sizeof gEngineGlobals->appName, "VESK");
        previousFolder_ = plat::GetCurrentDirectory();
        ASSERT_TRUE(plat::SetCurrentDirectory(game.path()));
        // These two exist in the game folder with the execute bit set; "missing.exe" from the
        // table below is left out on purpose, so that its row tests a name with no file behind it.
        for (const char* program : {"Enlistor.exe", "tools/enlist"}) {
            game.Write(program, "#!/bin/sh\nexit 0\n");
            ::chmod((game / program).c_str(), 0755);
        }
        // The game's window answers through the engine's own procedure.
        plat::WndClass wc;
        wc.proc = AppWindowProc;
        wc.className = "AccountToolTestWindow";
        plat::RegisterClass(wc);
        window_ =
            plat::CreateWindowEx(0, "AccountToolTestWindow", "test", plat::WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, 0);
        ASSERT_NE(gEngineGlobals->game, nullptr);
        previousWindow_ = gEngineGlobals->game->window;
        gEngineGlobals->game->window = window_;
        // Starts at 1, so that a 0 after the launch can be put down to the launch itself.
        gEngineGlobals->game->active = 1;
    }
    void TearDown() override {
        // The old handle goes back before the window is destroyed, so the game never points at a
        // window that is gone.
        gEngineGlobals->game->window = previousWindow_;
        plat::DestroyWindow(window_);
        plat::SetCurrentDirectory(previousFolder_);
        SessionTest::TearDown();
    }
    // Each message is taken off the queue as it is read, so the loop ends once the queue is empty.
    void DeliverWindowMessages() {
        plat::Msg m;
        while (plat::PeekMessage(&m, true))
            plat::DispatchMessage(&m);
    }
    plat::test::TempDir game;

private:
    plat::HWND window_ = nullptr;
    plat::HWND previousWindow_ = nullptr;
    std::string previousFolder_;
};

// Each row is one "RegisterApp" setting with its expected outcome: a program started, an address
// opened, or, with both null, a refusal. A missing key and an empty value both start Enlistor.exe.
TEST_F(AccountTool, OnlyAProgramOfTheGameFolderOrAWebAddressIsOpened) {
    const struct {
        const char* setting; // null: no key at all
        const char* program; // the program started; null: none
        std::vector<std::string> arguments;
        const char* opened; // the web address opened; null: none
    } cases[] = {
        {nullptr, "Enlistor.exe", {}, nullptr},
        {"", "Enlistor.exe", {}, nullptr},
        {"tools/enlist --new \"two words\" ;touch", "tools/enlist", {"--new", "two words", ";touch"}, nullptr},
        {"https://accounts.example/new", nullptr, {}, "https://accounts.example/new"},
        {"../x", nullptr, {}, nullptr},
        {"/bin/sh", nullptr, {}, nullptr},
        {"missing.exe", nullptr, {}, nullptr},
        {"https://accounts.example/new -x", nullptr, {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(no key)");
        // The headless records keep growing from row to row, so the counts taken here let the
        // checks look at what this row added.
        const size_t startedBefore = plat::headless::StartedPrograms().size();
        const size_t openedBefore = plat::headless::OpenedTargets().size();
        debug.clear();
        gEngineGlobals->game->active = 1;
        game.Write("vesk.ini", c.setting ? std::string("[VESK]\nRegisterApp=") + c.setting + "\n" : "[VESK]\n");
        lobby::LobbyClient::LaunchAccountTool();
        std::vector<plat::ProgramStart> started = plat::headless::StartedPrograms();
        started.erase(started.begin(), started.begin() + static_cast<ptrdiff_t>(startedBefore));
        const std::vector<std::string> opened(plat::headless::OpenedTargets().begin() +
                                                  static_cast<ptrdiff_t>(openedBefore),
                                              plat::headless::OpenedTargets().end());
        const bool refused = !c.program && !c.opened;
        // An assertion rather than an expectation, because started[0] is read next.
        ASSERT_EQ(started.size(), c.program ? 1u : 0u);
        if (c.program) {
            EXPECT_EQ(started[0].path, game / c.program);
            EXPECT_EQ(started[0].arguments, c.arguments);
        }
        EXPECT_EQ(opened, c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{});
        EXPECT_EQ(gEngineGlobals->game->active, refused ? 1 : 0) << "the game pauses only for what it opened";
        // A refusal must leave a line in the debug log, and a launch must leave none; the log was
        // cleared at the top of the row.
        bool told = false;
        for (const std::string& line : debug)
            told = told || line.rfind("Account tool refused", 0) == 0;
        EXPECT_EQ(told, refused);
    }
}

// No INI file is written here, so the default program starts. Activate(true) plays the player's
// return to the window, and once the waiting messages have gone through AppWindowProc the game
// must be active again.
TEST_F(AccountTool, TheGamePausesWhileTheToolRunsAndGoesOnAfterwards) {
    lobby::LobbyClient::LaunchAccountTool();
    ASSERT_EQ(plat::headless::StartedPrograms().size(), 1u);
    EXPECT_EQ(gEngineGlobals->game->active, 0);
    EXPECT_NE(gEngineGlobals->game, nullptr) << "the game keeps running";
    plat::headless::Activate(true);
    DeliverWindowMessages();
    EXPECT_EQ(gEngineGlobals->game->active, 1);
}

} // namespace
