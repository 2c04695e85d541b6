/*
 * Sets up the loopback service and a temporary root, builds each program's folder and shell
 * command, and polls for the programs' progress. The programs are separate processes, so a test
 * follows them through files in their folders and through the service's own state. Folder has to
 * run before Command's result is used, because the command changes into that folder and writes its
 * logs and pictures there.
 */
#include "OnlinePrograms.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#include "DemoCopy.h"
#include "TwoPrograms.h"
#include "online/testservice/Bytes.h"
#include "online/testservice/Routing.h"
#include "online/testservice/State.h"

namespace e2e {

namespace fs = std::filesystem;

void OnlinePrograms::SetUp() {
    testservice::StandardOptions options;
    options.dataDir = VESK_TESTSERVICE_DATA;
    std::string error;
    ASSERT_TRUE(testservice::SetUpStandard(service, options, error)) << error;
    ASSERT_TRUE(service.Start());
    root = fs::temp_directory_path() / ("vesk-online-programs-" + std::to_string(std::random_device{}()));
    fs::create_directories(root);
    // The service's own log beside the programs' debug logs; VESK_KEEP_E2E keeps them all.
    service.SetLog(
        [this](const std::string& line) { std::ofstream(root / "service.txt", std::ios::app) << line << "\n"; });
}

void OnlinePrograms::TearDown() {
    // Stopped before the folder goes, since the service's log callback appends to a file under
    // root.
    service.Stop();
    if (!std::getenv("VESK_KEEP_E2E")) fs::remove_all(root);
}

fs::path OnlinePrograms::Folder(const std::string& name, const std::string& user, const std::string& password,
                                int port) {
    const fs::path folder = root / name;
    fs::create_directories(folder / "data");
    std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << VESK_DATA_DIR
                                       << "\n[DirectoryServers]\nServer1=127.0.0.1:"
                                       << service.Port(service.FindInstance("dir")) << "\n";
    // copy_file throws when the target exists, so each name can be used once per test.
    fs::copy_file(fs::path(VESK_DATA_DIR) / "kver.pub", folder / "data" / "kver.pub");
    std::ofstream(folder / "VESK.cfg") << "InetUsername=" << user << "\nInetPassword=" << password
                                       << "\nnetport=" << port << "\n";
    return folder;
}

// Only the keys go through ShellWord, as they can hold quotes themselves; the paths stand in plain
// single quotes. A program still running after 120 s is ended by timeout, which then exits with a
// nonzero code.
std::string OnlinePrograms::Command(const fs::path& folder, const std::string& keys, int frames, const char* shots,
                                    const char* arguments) {
    return "cd '" + folder.string() + "' && VESK_PLATFORM=headless VESK_DEBUG_LOG='" + (folder / "debug.txt").string() +
           "' VESK_HEADLESS_KEYS=" + ShellWord(keys) + " VESK_HEADLESS_QUIT_FILE='" + (folder / "quit").string() +
           "' VESK_HEADLESS_FRAMES=" + std::to_string(frames) + " VESK_HEADLESS_PACE=10 VESK_HEADLESS_SHOTS=" + shots +
           " VESK_HEADLESS_SHOT='" + (folder / "shot.png").string() + "' timeout 120 '" + VESK_BINARY + "' -nointro " +
           arguments + " > '" + (folder / "out.txt").string() + "' 2>&1";
}

void OnlinePrograms::StartInBackground(const std::string& command, const fs::path& mark) {
    // The trailing & lets system return at once, so 0 here says nothing about how the program
    // ends.
    ASSERT_EQ(std::system(("(" + command + "; echo $? > '" + mark.string() + "') &").c_str()), 0);
}

bool OnlinePrograms::AwaitChatRoomMember() {
    for (int i = 0; i < 1500; ++i) {
        for (const auto& [id, members] : Groups(service, "chat"))
            if (members > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

int OnlinePrograms::PickPort() {
    // Steps of ten from 20000 to 31990: a remainder of 37 gives 20370, leaving 20371 to 20379 for
    // further programs.
    return 20000 + static_cast<int>(std::random_device{}() % 1200) * 10;
}

std::vector<std::pair<uint16_t, uint16_t>> Groups(testservice::TestService& service, const char* instance) {
    const auto lock = service.Lock();
    const testservice::Bytes list = testservice::GroupListData(service, service.FindInstance(instance));
    testservice::ByteReader r(list);
    uint16_t content = 0, count = 0;
    r.U16(content), r.U16(count);
    std::vector<std::pair<uint16_t, uint16_t>> groups;
    // Each record: its size, the id first and the member count last.
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t size = 0;
        testservice::Bytes record;
        // The size leaves out its own two bytes, and four is the least that holds id and count.
        // Both are low byte first: 5, 0 at the start is id 5. A short record ends the loop,
        // keeping the groups read so far.
        if (!r.U16(size) || size < 4 || !r.Raw(size, record)) break;
        groups.emplace_back(record[0] | record[1] << 8, record[size - 2] | record[size - 1] << 8);
    }
    return groups;
}

bool AwaitLine(const fs::path& file, const std::string& text, int steps) {
    for (int i = 0; i < steps; ++i) {
        if (democopy::ReadAll(file).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    // Matches don't overlap: "aa" counts twice in "aaaa". An empty part would never move the
    // search on.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

Ends::~Ends() {
    for (const fs::path& quit : quits)
        std::ofstream(quit) << "";
    Wait();
}

void Ends::Wait() {
    // Up to 150 s per mark, longer than the 120 s limit in Command.
    for (const fs::path& mark : marks)
        for (int i = 0; i < 1500 && !fs::exists(mark); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // With no marks left, the destructor's own Wait returns at once.
    marks.clear();
}

} // namespace e2e
