// The online front end of the real program, headless, against the test service
// on loopback: from the main menu's Multiplayer button through the LAN
// entrance's Online Play into the login screen, whose Log In with the
// preferences' account brings the service's message of the day. Each screen
// on the way is a golden image.
#include <gtest/gtest.h>

#include "DemoCopy.h"
#include "SanitizedBuild.h"
#include "ShotCompare.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "online/testservice/Auth.h"
#include "online/testservice/PatchSigning.h"
#include "online/testservice/Standard.h"

namespace {

namespace fs = std::filesystem;

// The service's answers land on the frames the program has reached by then, so the pictures are
// compared only in the normal build.
using e2e::kSanitizedBuild;

using democopy::ReadAll;

using shotcompare::SameOutside;
using shotcompare::Skip;

class OnlineEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        testservice::StandardOptions options;
        options.dataDir = VESK_TESTSERVICE_DATA;
        std::string error;
        ASSERT_TRUE(testservice::SetUpStandard(service, options, error)) << error;
        ASSERT_TRUE(service.Start());
        folder = fs::temp_directory_path() / ("vesk-online-e2e-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        std::ofstream(folder / "vesk.ini")
            << "[VESK]\nPaths=" << VESK_DATA_DIR
            << "\n[DirectoryServers]\nServer1=127.0.0.1:" << service.Port(service.FindInstance("dir")) << "\n";
        // The service's verifier key, where the game looks for it in its own folder.
        fs::create_directories(folder / "data");
        fs::copy_file(fs::path(VESK_DATA_DIR) / "kver.pub", folder / "data" / "kver.pub");
        // The account the login screen shows and logs in with (a clear password is sealed at the next save).
        std::ofstream(folder / "VESK.cfg") << "InetUsername=tester\nInetPassword=test\n";
    }
    void TearDown() override {
        service.Stop();
        fs::remove_all(folder);
    }

    testservice::TestService service;
    fs::path folder;

    // The program run on the keys for that many frames, each of at least 10 ms so that the service's
    // answers arrive within a few frames; its shots against their golden images.
    void Run(const std::string& name, const std::string& keys, int frames,
             std::initializer_list<std::pair<std::string, const char*>> shots, const char* frameList,
             Skip skip = {}) {
        const std::string settings = "VESK_HEADLESS_KEYS='" + keys +
                                     "' VESK_HEADLESS_FRAMES=" + std::to_string(frames) +
                                     " VESK_HEADLESS_PACE=10 VESK_HEADLESS_SHOTS=" + frameList +
                                     " VESK_HEADLESS_SHOT='" + (folder / (name + ".png")).string() + "'";
        const std::string command = "cd '" + folder.string() + "' && VESK_PLATFORM=headless " + settings +
                                    " timeout 60 '" + VESK_BINARY + "' -nointro > '" +
                                    (folder / (name + ".out")).string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadAll(folder / (name + ".out"));
        for (const auto& [file, name] : shots) {
            const std::string shot = ReadAll(folder / file);
            ASSERT_FALSE(shot.empty()) << "no shot " << file;
            const fs::path golden = fs::path(VESK_TEST_FIXTURES) / name;
            if (std::getenv("VESK_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << shot;
            if (!kSanitizedBuild) {
                const bool same = skip.width > 0 ? SameOutside((folder / file).string(), golden, skip)
                                                 : shot == ReadAll(golden);
                EXPECT_TRUE(same) << file << " differs from " << golden;
            }
        }
    }
};

// Multiplayer on the menus, Online Play on the LAN entrance (800 by 600, centred on the 1920 by 1080
// menus), then Log In with the account of the preferences.
TEST_F(OnlineEndToEnd, OnlinePlayLeadsToTheLoginAndItsMessageOfTheDay) {
    Run("login", "3:click 960 612,8:click 960 644,14:click 960 544", 200,
        {{"login-12.png", "online_login.png"}, {"login.png", "online_login_motd.png"}}, "12");
}

// OK on the message of the day: the login goes on into the service's default room, and the hub shows
// its member list with the player in it, the room's name over its chat, the line that tells which room
// was entered, and a line typed in the chat entry under the player's name.
// The chat entry's cursor blinks from the moment the hub opens, which is when the service's answer
// arrives, so the cursor's place is left out of the comparison.
TEST_F(OnlineEndToEnd, TheLoginGoesOnIntoTheDefaultRoomAndTheHub) {
    Run("hub",
        "3:click 960 612,8:click 960 644,14:click 960 544,70:click 960 592,110:click 1056 706,112:type hello "
        "all,114:enter",
        200, {{"hub.png", "online_hub.png"}}, "", Skip{830, 696, 8, 16});
}

// The hub's Rooms (the 640 by 480 room list over it), then, in a second run, Games (the hosted games
// with their column headings) and that screen's Career.
TEST_F(OnlineEndToEnd, TheHubOpensTheRoomListTheGamesAndTheCareerLobby) {
    Run("rooms", "3:click 960 612,8:click 960 644,14:click 960 544,70:click 960 592,110:click 680 760", 160,
        {{"rooms.png", "online_rooms.png"}}, "");
    Run("games",
        "3:click 960 612,8:click 960 644,14:click 960 544,70:click 960 592,110:click 860 760,130:click 1180 742", 170,
        {{"games-128.png", "online_games.png"}, {"games.png", "online_career_lobby.png"}}, "128");
}

// Change Password on the login screen, the new password typed twice (masked), then Change: the
// service takes it and the preferences keep it sealed.
TEST_F(OnlineEndToEnd, TheChangePasswordScreenMasksItsFieldsAndTheServiceTakesTheNewPassword) {
    Run("chgpass",
        "3:click 960 612,8:click 960 644,14:click 960 672,18:click 1055 532,20:type fresh1,22:click 1055 568,"
        "24:type fresh1,28:click 830 640",
        200, {{"chgpass-26.png", "online_change_password.png"}, {"chgpass.png", "online_password_changed.png"}}, "26");
    {
        const auto lock = service.Lock();
        EXPECT_EQ(testservice::Auth(service).passwordChanges, 1u);
    }
    const std::string prefs = ReadAll(folder / "VESK.cfg");
    EXPECT_NE(prefs.find("InetPassword=vesk-protected:"), std::string::npos) << prefs;
    EXPECT_EQ(prefs.find("fresh1"), std::string::npos) << "never in clear";
}

// A service whose valid versions leave this one out, with a patch on its web server: the login's
// version check offers the patch, Yes downloads it, its signature holds, and the file is kept under
// its own name in "downloads"; nothing is started.
class OnlinePatchEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vesk-online-patch-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder / "data");
        fs::create_directories(folder / "web");
        fs::create_directories(folder / "service");
        std::ofstream(folder / "web" / "vesk-2.2.bin", std::ios::binary) << std::string(45000, 'p');
        // The web server first: the directory names its port.
        testservice::InstanceConfig web;
        web.name = "web";
        web.role = testservice::Role::Http;
        web.httpRoot = (folder / "web").string();
        web.patchKey = ReadAll(fs::path(VESK_TESTSERVICE_DATA) / testservice::kPatchKeyFile);
        ASSERT_GE(service.AddInstance(web), 0);
        for (const auto& entry : fs::directory_iterator(VESK_TESTSERVICE_DATA))
            if (entry.is_regular_file()) fs::copy_file(entry.path(), folder / "service" / entry.path().filename());
        std::string directory = ReadAll(folder / "service" / "directory.txt");
        const std::string accepted = "VESK3-1-ValidVersions 2.1;";
        const size_t at = directory.find(accepted);
        ASSERT_NE(at, std::string::npos);
        directory.replace(at, accepted.size(),
                          "VESK3-1-ValidVersions 2.0;2.2;\nobject /Vesk3/Vesk3/Settings VESK3-1-PatchUrl "
                          "http://127.0.0.1:" + std::to_string(service.Port(0)) +
                              "/vesk-2.2.bin\nobject /Vesk3/Vesk3/Settings VESK3-1-PatchFilename vesk-2.2.bin");
        std::ofstream(folder / "service" / "directory.txt", std::ios::binary | std::ios::trunc) << directory;
        testservice::StandardOptions options;
        options.dataDir = (folder / "service").string();
        std::string error;
        ASSERT_TRUE(testservice::SetUpStandard(service, options, error)) << error;
        ASSERT_TRUE(service.Start());
        std::ofstream(folder / "vesk.ini")
            << "[VESK]\nPaths=" << VESK_DATA_DIR
            << "\n[DirectoryServers]\nServer1=127.0.0.1:" << service.Port(service.FindInstance("dir")) << "\n";
        fs::copy_file(fs::path(VESK_DATA_DIR) / "kver.pub", folder / "data" / "kver.pub");
        fs::copy_file(fs::path(VESK_DATA_DIR) / "patchkey.pub", folder / "data" / "patchkey.pub");
        std::ofstream(folder / "VESK.cfg") << "InetUsername=tester\nInetPassword=test\n";
    }
    void TearDown() override {
        service.Stop();
        fs::remove_all(folder);
    }

    testservice::TestService service;
    fs::path folder;
};

TEST_F(OnlinePatchEndToEnd, YesDownloadsTheCheckedPatchAndKeepsItUnderItsName) {
    // Multiplayer, Online Play, Log In; OK on the message of the day; Yes on the patch offer (the
    // 800 by 600 prompts sit centred on the 1920 by 1080 menus).
    const std::string keys = "3:click 960 612,8:click 960 644,14:click 960 544,70:click 960 592,110:click 911 596";
    const std::string command = "cd '" + folder.string() + "' && VESK_PLATFORM=headless VESK_HEADLESS_KEYS='" + keys +
                                "' VESK_HEADLESS_FRAMES=400 VESK_HEADLESS_PACE=10 VESK_HEADLESS_SHOTS=105 "
                                "VESK_HEADLESS_SHOT='" + (folder / "patch.png").string() + "' VESK_DEBUG_LOG='" +
                                (folder / "debug.txt").string() + "' timeout 120 '" + VESK_BINARY +
                                "' -nointro > '" + (folder / "out.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadAll(folder / "out.txt");
    EXPECT_FALSE(ReadAll(folder / "patch-105.png").empty());
    EXPECT_EQ(ReadAll(folder / "downloads" / "vesk-2.2.bin"), std::string(45000, 'p')) << ReadAll(folder / "debug.txt");
    EXPECT_FALSE(fs::exists(folder / "downloads" / "vesk-2.2.bin.part"));
}

} // namespace
