#pragma once
// Copies of the real program online: each in a game folder of its own with its own service user, against
// the test service on loopback, headless and paced, ended by its folder's quit file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "online/testservice/Standard.h"

namespace e2e {

// The menus' points (1920 x 1080): Multiplayer, Online Play, Log In, OK on the message of the day, then
// the hub's Games.
inline constexpr const char* kToTheGames = "3:click 960 612,8:click 960 644,14:click 960 544,70:click 960 592";
// Host on the games screen, the firewall warning away, the game's name, Host, then Join on the server
// picker.
inline constexpr const char* kHostCoop =
    ",130:click 1050 742,150:enter,170:type Coop,180:click 820 648,230:click 859 659";

class OnlinePrograms : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A game folder logging in as that user on that game port.
    std::filesystem::path Folder(const std::string& name, const std::string& user, const std::string& password,
                                 int port);
    // The program ends after its frames, or once the folder's "quit" file exists.
    static std::string Command(const std::filesystem::path& folder, const std::string& keys, int frames,
                               const char* shots, const char* arguments = "");
    // The command run in the background; its exit code lands in the mark file when it ends.
    static void StartInBackground(const std::string& command, const std::filesystem::path& mark);
    // Until a member of the chat room's groups is there (up to 30 s); whether one came.
    bool AwaitChatRoomMember();
    // A free block of ten game ports.
    static int PickPort();

    testservice::TestService service;
    std::filesystem::path root;
};

// The groups of a routing instance now: id and member count, in id order.
std::vector<std::pair<uint16_t, uint16_t>> Groups(testservice::TestService& service, const char* instance);

// Waits for the text in the file, up to 30 s unless told otherwise (in steps of 20 ms); whether it came.
bool AwaitLine(const std::filesystem::path& file, const std::string& text, int steps = 1500);

size_t Count(const std::string& text, const std::string& part);

// Waits for the programs' end marks when it goes, so that no failure leaves them running on.
struct Ends {
    std::vector<std::filesystem::path> marks;
    // The programs' quit files, made when a failure leaves before the test ends them.
    std::vector<std::filesystem::path> quits;
    ~Ends();
    void Wait();
};

} // namespace e2e
