#include "TwoPrograms.h"

#include "DemoCopy.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace e2e {

namespace fs = std::filesystem;

using democopy::ReadAll;

namespace {

constexpr uint32_t kHostAddress = 0x7F000002, kJoinAddress = 0x7F000003;

sockaddr_in At(uint32_t address, int port) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(port));
    at.sin_addr.s_addr = htonl(address);
    return at;
}

} // namespace

std::string MissingInOrder(const std::string& log, const std::vector<std::string>& notes) {
    size_t at = 0;
    for (const std::string& note : notes) {
        const size_t found = log.find(note + "\n", at);
        if (found == std::string::npos) return note;
        at = found + note.size();
    }
    return "";
}

std::string ReadyAndLoadingKeys() {
    std::string keys = "200:enter";
    for (int frame = 760; frame <= 1400; frame += 40)
        keys += "," + std::to_string(frame) + ":space";
    return keys;
}

CommandLinePair RunHostThenJoin(const fs::path& root, const fs::path& host, const fs::path& joining,
                                const std::string& hostCommand, const std::string& joinCommand) {
    CommandLinePair pair;
    const fs::path pidFile = root / "host.pid";
    if (std::system(("(" + hostCommand + ") & echo $! > '" + pidFile.string() + "'").c_str()) != 0) return pair;
    // The joining machine starts once the host listens, so that its frames go to the game, not to waiting.
    for (int i = 0; i < 300 && ReadAll(host / "debug.txt").find("Hosting 'demo'") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pair.joinCode = std::system(joinCommand.c_str());
    std::system(("kill " + ReadAll(pidFile) + " 2>/dev/null; sleep 0.3").c_str());
    pair.hostLog = ReadAll(host / "debug.txt");
    pair.joinLog = ReadAll(joining / "debug.txt");
    return pair;
}

void ExpectNoMismatch(const std::string& log) {
    EXPECT_EQ(log.find("OUT OF SYNC"), std::string::npos) << log;
    EXPECT_EQ(log.find("Missing initial server update"), std::string::npos) << log;
}

void TwoPrograms::SetUp() {
    root = fs::temp_directory_path() / ("vesk-session-e2e-" + std::to_string(std::random_device{}()));
    fs::create_directories(root);
}

void TwoPrograms::TearDown() {
    fs::remove_all(root);
}

fs::path TwoPrograms::Folder(const std::string& name, int port) {
    const fs::path folder = root / name;
    fs::create_directories(folder);
    std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << VESK_DATA_DIR << "\n";
    std::ofstream(folder / "VESK.cfg") << "netport=" << port << "\n";
    return folder;
}

std::string TwoPrograms::Command(const fs::path& folder, const std::string& settings, const std::string& arguments,
                                 bool replace) {
    return "cd '" + folder.string() + "' && " + (replace ? "exec env " : "") +
           "VESK_PLATFORM=headless VESK_DEBUG_LOG='" + (folder / "debug.txt").string() + "' " + settings +
           " timeout 540 '" + VESK_BINARY + "' -screensize 640 480 " + arguments + " > '" +
           (folder / "out.txt").string() + "' 2>&1";
}

TwoPrograms::Pair TwoPrograms::RunPair(const std::string& joinFrames, const std::string& joinKeys,
                                       const std::string& hostKeys) {
    // Below the system's ephemeral ports (from 32768), which another program's connection may hold;
    // a port whose adverts another pair already listens to belongs to that pair, so draw again.
    const int adverts = ::socket(AF_INET, SOCK_DGRAM, 0);
    int port = 0, bound = -1;
    for (int tries = 0; tries < 50 && bound != 0; ++tries) {
        port = 20000 + static_cast<int>(std::random_device{}() % 1200) * 10;
        const sockaddr_in at = At(0x7F000005, port + 2);
        bound = ::bind(adverts, reinterpret_cast<const sockaddr*>(&at), sizeof at);
    }
    EXPECT_EQ(bound, 0) << "no free game port";
    const fs::path host = Folder("host", port), joining = Folder("join", port);
    const std::string lan = " VESK_HEADLESS_BROADCAST=127.0.0.2,127.0.0.3,127.0.0.5 VESK_HEADLESS_PACE=10 ";
    // Ready late on the host, once the joining machine is surely in; early on the joining one.
    const std::string hostCommand = Command(host,
                                            "VESK_HEADLESS_ADDRESS=127.0.0.2" + lan +
                                                "VESK_HEADLESS_FRAMES=200000 VESK_HEADLESS_KEYS='" + hostKeys + "'",
                                            "-nointro -noai -script lanlobby.con", true);
    const std::string joinCommand =
        Command(joining,
                "VESK_HEADLESS_ADDRESS=127.0.0.3" + lan + "VESK_HEADLESS_FRAMES=" + joinFrames +
                    " VESK_HEADLESS_KEYS='" + joinKeys + "'",
                "-nointro -noai -script lanlobby.con");
    const fs::path pidFile = root / "host.pid", joinDone = root / "join.done";
    Pair pair;
    EXPECT_EQ(std::system(("(" + hostCommand + ") & echo $! > '" + pidFile.string() + "'").c_str()), 0);
    // The joining machine starts once the host hosts, so that its frames go to the game, not to waiting.
    for (int i = 0; i < 300 && ReadAll(host / "debug.txt").find("Hosting 'Coop'") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(std::system(("(" + joinCommand + "; echo $? > '" + joinDone.string() + "') &").c_str()), 0);
    using Clock = std::chrono::steady_clock;
    Clock::time_point opened{};
    bool open = false;
    for (int i = 0; i < 12000 && !fs::exists(joinDone); ++i) {
        if (pair.listedAfterMs < 0) {
            const std::string log = ReadAll(joining / "debug.txt");
            if (!open && log.find("LAN lobby open") != std::string::npos) open = true, opened = Clock::now();
            if (open && log.find("Listed game 'Coop'") != std::string::npos)
                pair.listedAfterMs = static_cast<int>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - opened).count());
        }
        if (whilePlaying && ReadAll(joining / "debug.txt").find("Client 1 ready\n") != std::string::npos) {
            whilePlaying(port);
            whilePlaying = nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string code = ReadAll(joinDone);
    pair.joinCode = code.empty() ? -1 : std::atoi(code.c_str());
    // The joining machine has quit: the host notices the broken link and goes on without it.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const std::string pid = ReadAll(pidFile);
    pair.hostOutlivedItsClient = std::system(("kill -0 " + pid + " 2>/dev/null").c_str()) == 0;
    std::system(("kill " + pid + " 2>/dev/null; sleep 0.3").c_str());
    pair.hostLog = ReadAll(host / "debug.txt");
    pair.joinLog = ReadAll(joining / "debug.txt");
    char buffer[600];
    for (;;) {
        const ssize_t n = ::recv(adverts, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0) break;
        pair.advertSizes.push_back(static_cast<int>(n));
    }
    ::close(adverts);
    return pair;
}

void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> Frame(int16_t sender, uint8_t type, const std::vector<uint8_t>& payload, int64_t claimedLength,
                           uint16_t sequence, uint16_t target) {
    const auto length = static_cast<uint32_t>(claimedLength < 0 ? static_cast<int64_t>(payload.size()) : claimedLength);
    std::vector<uint8_t> frame;
    Put(frame, sequence, 2);
    Put(frame, target, 2);
    Put(frame, static_cast<uint16_t>(sender), 2);
    Put(frame, static_cast<uint32_t>(type) << 24 | (length & 0xFFFFFFu), 4);
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

RawDatagrams::RawDatagrams(int port) : socket_(::socket(AF_INET, SOCK_DGRAM, 0)), port_(port) {
    const sockaddr_in from = At(kJoinAddress, 0);
    bound_ = socket_ >= 0 && ::bind(socket_, reinterpret_cast<const sockaddr*>(&from), sizeof from) == 0;
}

RawDatagrams::~RawDatagrams() {
    if (socket_ >= 0) ::close(socket_);
}

void RawDatagrams::Send(const std::vector<uint8_t>& frame) const {
    const sockaddr_in to = At(kHostAddress, port_);
    ::sendto(socket_, frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

RawStream::RawStream(int port) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    const sockaddr_in from = At(kJoinAddress, 0), to = At(kHostAddress, port + 1);
    connected_ = socket_ >= 0 && ::bind(socket_, reinterpret_cast<const sockaddr*>(&from), sizeof from) == 0 &&
                 ::connect(socket_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
}

RawStream::~RawStream() {
    if (socket_ >= 0) ::close(socket_);
}

bool RawStream::Send(const std::vector<uint8_t>& frame) const {
    return ::send(socket_, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size());
}

} // namespace e2e
