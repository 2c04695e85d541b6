// The host's officer as the joining player sees it. Two programs on the demo, started from the command
// line: one hosts a co-op game (-host demo) and stands at its start, the other joins it (-join), walks
// ahead along the lobby and turns back to face the host's officer, whose front the lobby's lamp lights.
// Every player of a co-op game is an officer: each machine's copy of each player's character wears the
// officer's body, and the host's officer is drawn in its lit navy uniform, not as a dark figure.
#include <gtest/gtest.h>

#include "SanitizedBuild.h"
#include "TwoPrograms.h"
#include "platform/tests/DeviceCompare.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

// The joining machine's keys: well after the game runs, a walk ahead (east) and a turn of about 2.9 radians
// to the left (0.005 radians a pixel from the centre, 320 240) that faces the host's officer, the view of
// it, and the end.
std::string JoinKeys() {
    return e2e::ReadyAndLoadingKeys() + "," +
           e2e::AfterNote("Showing screen 6", 400,
                          "1800:hold w,1860:release w,1870:move 0 240,1872:move 60 240,1901:shot facing,1950:quit");
}
// The limit of a run that never gets there.
constexpr int kJoinFrames = 100000;

// Pixels of the officer's navy uniform where a light falls on it; in the dark it is nearly black.
int LitNavyPixels(const devicecompare::Image& image) {
    int count = 0;
    for (size_t at = 0; at + 2 < image.rgb.size(); at += 3) {
        const int r = image.rgb[at], g = image.rgb[at + 1], b = image.rgb[at + 2];
        count += b >= 45 && b > r + 20 && b > g + 15;
    }
    return count;
}

class RemoteOfficer : public e2e::TwoPrograms {
protected:
    // Hosts and joins; the host is ended once the joining machine has run its frames.
    e2e::CommandLinePair Run() {
        // Below the system's ephemeral ports (from 32768), which another program's connection may hold.
        const int port = 20000 + static_cast<int>(std::random_device{}() % 1200) * 10;
        const fs::path host = Folder("host", port), joining = Folder("join", port);
        const std::string network = "VESK_HEADLESS_BROADCAST=127.0.0.2,127.0.0.3 VESK_HEADLESS_PACE=10 ";
        const std::string hostCommand =
            Command(host, "VESK_HEADLESS_ADDRESS=127.0.0.2 " + network + "VESK_HEADLESS_FRAMES=200000 "
                          "VESK_HEADLESS_KEYS=" + e2e::ShellWord(e2e::kHostReadyAfterTheJoined),
                    "-nointro -noai -host demo", true);
        const std::string joinCommand =
            Command(joining,
                    "VESK_HEADLESS_ADDRESS=127.0.0.3 " + network + "VESK_HEADLESS_FRAMES=" +
                        std::to_string(kJoinFrames) + " VESK_HEADLESS_KEYS=" + e2e::ShellWord(JoinKeys()) +
                        " VESK_HEADLESS_SHOT='" +
                        (root / "view.png").string() + "'",
                    "-nointro -noai -join 127.0.0.2");
        return e2e::RunHostThenJoin(root, host, joining, hostCommand, joinCommand);
    }
};

TEST_F(RemoteOfficer, TheJoiningPlayerSeesTheHostsOfficerInTheOfficersBodyLitByTheLobbyLamp) {
    // Two paced programs take longer than their time limit in a sanitizer build.
    if (e2e::kSanitizedBuild) GTEST_SKIP() << "two-program view: normal build only";
    const auto [joinCode, hostLog, joinLog] = Run();
    ASSERT_EQ(joinCode, 0) << joinLog;
    ASSERT_NE(joinLog.find("Client 1 ready\n"), std::string::npos) << joinLog;

    // Both machines' copies of both players' characters wear the officer's body, not the gunman's.
    for (const std::string* log : {&hostLog, &joinLog})
        for (const char* note : {"Client copy of character 0 wears 'officer'\n",
                                 "Client copy of character 1 wears 'officer'\n"})
            EXPECT_NE(log->find(note), std::string::npos) << note << (log == &hostLog ? "on the host" : "joining");

    // The joining player's view of the host's officer, kept for a person to look at when it fails.
    const std::string shot = (root / "view-facing.png").string();
    devicecompare::Image view;
    ASSERT_TRUE(devicecompare::ReadPng(shot, &view)) << "no shot of the officer";
    const int lit = LitNavyPixels(view);
    if (lit < 2000)
        fs::copy_file(shot, fs::temp_directory_path() / "remote_officer_view.png",
                      fs::copy_options::overwrite_existing);
    EXPECT_GE(lit, 2000) << "the host's officer is not in view, or drawn unlit; the view is in "
                         << (fs::temp_directory_path() / "remote_officer_view.png");
}

} // namespace
